// A download is accepted only when its length is certain: servers that send
// more or less than they announce, announce sizes that are no sizes, or give
// the size only in a listing, or not at all.
#include "DownloadTestSupport.h"

using namespace patchwell;

namespace {

constexpr std::int64_t kFileSize = 10000;

// One server behaviour: the options for the FTP server, the size that FindFirstFile should report
// (nullopt when none can be learnt), and the download's expected outcome and full reason.
struct SizeCase {
    const char* name;
    FtpServer::Options options;
    std::optional<std::int64_t> lookedUpSize; // what the lookup learns
    DownloadOutcome outcome;
    const char* reason;
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Starts from default options and applies one change, so each case names only how it differs from
// a well-behaved server.
FtpServer::Options serverThat(std::function<void(FtpServer::Options&)> change)
{
    FtpServer::Options options;
    change(options);
    return options;
}

constexpr const char* kNoSize =
    "the server gives no size for the file, so a whole file could not be told from a cut-off one";

class ServerSizes : public DownloadTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ServerSizes, DecideWhetherTheDownloadIsWhole)
{
    const SizeCase& c = GetParam();
    const std::string update = randomBytes(kFileSize, 11);
    remote.write("Update.exe", update);
    local.write("Update.exe", "the update downloaded last time");
    FtpServer server(remote.path(), c.options);
    ASSERT_NO_FATAL_FAILURE(connectTo(server));

    // The size found here is the one that the download is later held to.
    const Result<FtpFindData> found = session.hConnect->FindFirstFile("Update.exe");
    ASSERT_TRUE(found) << found.reason();
    EXPECT_EQ(found->size, c.lookedUpSize);
    // nFileSizeLow keeps only the low 32 bits, or 0 when no size was found. For 4294977296 that is
    // 10000, the same as the real file's size.
    EXPECT_EQ(found->nFileSizeLow, static_cast<std::uint32_t>(c.lookedUpSize.value_or(0) & 0xFFFFFFFF));

    // Only the low 32 bits are passed here, yet in the over-4-GiB case the reason names all
    // 4294977296 bytes.
    const DownloadResult result = download("Update.exe", "Update.exe", static_cast<std::int32_t>(found->nFileSizeLow));
    EXPECT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(result.expectedSize, c.lookedUpSize);
    // A complete download leaves exactly the server's bytes; any failure leaves the copy from last
    // time untouched.
    if (c.outcome == DownloadOutcome::Complete) {
        EXPECT_EQ(result.bytesReceived, kFileSize);
        EXPECT_TRUE(local.read("Update.exe") == update) << "the copy differs";
    } else {
        EXPECT_EQ(local.read("Update.exe"), "the update downloaded last time");
    }
    // Whatever the outcome, no partial or temporary file is left beside Update.exe.
    EXPECT_EQ(local.entries(), QStringList({"Update.exe"}));
    // When no size can be learnt the file must never be transferred; waiting briefly for an event
    // that never comes gives any transfer report time to reach seen().
    if (!c.lookedUpSize) {
        server.waitForEvent("never", 300);
        EXPECT_FALSE(server.seen().join(' ').contains("sent")) << "a file without a size was fetched";
    }
}

// A SIZE reply that is negative, has letters or overflows is not used, and the size comes from
// MLST or LIST instead. A real size above 4 GiB is kept whole, so 10000 bytes count as cut off.
// Bytes beyond the size fail even when the size came from a listing.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ServerSizes,
    ::testing::Values(SizeCase{"Honest", {}, kFileSize, DownloadOutcome::Complete, ""},
                      SizeCase{"SendsMoreThanItAnnounces", serverThat([](auto& o) { o.extraBytes = 5000; }), kFileSize,
                               DownloadOutcome::RemoteFailed,
                               "the server sent more than the 10000 bytes that it gave as the file's size"},
                      SizeCase{"SendsLessButClaimsSuccess", serverThat([](auto& o) {
                                   // The server cuts the transfer after 4000 bytes yet replies
                                   // 226, so only the byte count shows that the file is
                                   // incomplete.
                                   o.dropAfter = 4000;
                                   o.dropReply = 226;
                               }),
                               kFileSize, DownloadOutcome::RemoteFailed, "only 4000 of 10000 bytes arrived"},
                      SizeCase{"AnnouncesANegativeSize", serverThat([](auto& o) { o.sizeReply = "-5"; }), kFileSize,
                               DownloadOutcome::Complete, ""},
                      SizeCase{"AnnouncesDigitsWithLetters", serverThat([](auto& o) { o.sizeReply = "12abc"; }),
                               kFileSize, DownloadOutcome::Complete, ""},
                      SizeCase{"AnnouncesANumberBeyondAnySize",
                               serverThat([](auto& o) { o.sizeReply = "99999999999999999999"; }), kFileSize,
                               DownloadOutcome::Complete, ""},
                      SizeCase{"AnnouncesMoreThanFourGibibytes",
                               serverThat([](auto& o) { o.sizeReply = "4294977296"; }), 4294977296,
                               DownloadOutcome::RemoteFailed, "only 10000 of 4294977296 bytes arrived"},
                      SizeCase{"RefusesSizeButListsItInMlst", serverThat([](auto& o) { o.refuse = "SIZE"; }), kFileSize,
                               DownloadOutcome::Complete, ""},
                      SizeCase{"ListsTheSizeInListOnly", serverThat([](auto& o) { o.refuse = "SIZE,MLST"; }), kFileSize,
                               DownloadOutcome::Complete, ""},
                      SizeCase{"SendsMoreThanItLists", serverThat([](auto& o) {
                                   o.refuse = "SIZE,MLST";
                                   o.extraBytes = 1;
                               }),
                               kFileSize, DownloadOutcome::RemoteFailed,
                               "the server sent more than the 10000 bytes that it gave as the file's size"},
                      SizeCase{"GivesNoSizeAtAll", serverThat([](auto& o) { o.refuse = "SIZE,MLST,LIST"; }),
                               std::nullopt, DownloadOutcome::RemoteFailed, kNoSize},
                      SizeCase{"AnnouncesGarbageAndListsNothing", serverThat([](auto& o) {
                                   // A bad SIZE reply with no listing to fall back on leaves no
                                   // size at all.
                                   o.sizeReply = "-5";
                                   o.refuse = "MLST,LIST";
                               }),
                               std::nullopt, DownloadOutcome::RemoteFailed, kNoSize}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DownloadTest, MissingFilesAndFoldersAreNotFoundWhateverTheServerLacks)
{
    ASSERT_TRUE(QDir(remote.path()).mkdir("Updates"));
    remote.write("Updates/One.exe", "one");
    remote.write("Updates/Two.exe", "two");
    // The same lookups are tried against a server that answers SIZE, one that refuses SIZE, and
    // one that refuses both SIZE and MLST.
    for (const QString refuse : {"", "SIZE", "SIZE,MLST"}) {
        SCOPED_TRACE(refuse.toStdString());
        FtpServer::Options options;
        options.refuse = refuse;
        FtpServer server(remote.path(), options);
        ASSERT_NO_FATAL_FAILURE(connectTo(server));
        // A name that does not exist and a name that is a folder both count as not found, in the
        // lookup and in the download.
        for (const char* name : {"Missing.exe", "Updates"}) {
            const Result<FtpFindData> found = session.hConnect->FindFirstFile(name);
            EXPECT_FALSE(found) << name;
            EXPECT_TRUE(found.reason().startsWith("the server refused the file")) << found.reason();
            const DownloadResult result = download(name, "Update.exe", 0);
            EXPECT_EQ(result.outcome, DownloadOutcome::RemoteFailed) << name;
            EXPECT_TRUE(result.reason.startsWith("the server refused the file")) << result.reason.toStdString();
        }
        // Each round ends by closing the session, and none of the refused downloads has left a
        // file in the local folder.
        session.Close();
        EXPECT_TRUE(local.entries().isEmpty());
    }
}

} // namespace
