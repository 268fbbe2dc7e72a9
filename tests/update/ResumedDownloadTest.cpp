// An update download that ends early leaves its bytes for the next run, which
// asks only for the rest when the file on the server is still the same: the
// update check (update-run, the real run in a process of its own) against the
// real FTP server, dropped part-way and killed part-way, then run again against
// the server as each case has it.
#include "common/FtpServer.h"
#include "common/Minisign.h"
#include "common/SignedDescriptor.h"
#include "common/TempFolder.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>

namespace {

constexpr qint64 kSize = 1024 * 1024;
constexpr qint64 kDropAt = 900 * 1024;
/// The kept bytes that the server sends again before the rest, to show that it
/// starts where they end.
constexpr qint64 kTail = 64 * 1024;

/// Bytes that never repeat in a way that a server starting at the wrong place
/// could hide.
std::string Noise(qint64 size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return "#!/bin/sh\n" + bytes.substr(10);
}

class ResumedDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir top(root.path());
        ASSERT_TRUE(top.mkpath("App") && top.mkpath("Data/Update") && top.mkpath("Server/Updates"));
        root.write("App/Patchwell.ini",
                   "[Patchwell]\nFILES1=Updates/setup.run\nPATH1=" + data("Update/setup.run").toStdString() + "\n");
    }

    QString data(const QString& name) const { return root.file("Data/" + name); }

    /// The server offers 3.30: `update`, vouched for by a signed descriptor when `signedRun`.
    void offer(const std::string& update, bool signedRun)
    {
        root.write("Server/Updates/setup.run", update);
        if (signedRun) {
            root.write("Server/Version.ini", VouchingDescriptor("3.30", root.file("Server/Updates/setup.run")));
            ASSERT_TRUE(vendor.sign(root.file("Server/Version.ini")));
            root.write("App/PatchwellDefaults.ini",
                       "[Patchwell]\nUpdatePublicKey=" + vendor.publicKey().toStdString() + "\n");
        } else {
            root.write("Server/Version.ini", "[Version]\nVersion=3.30\n");
            root.write("App/PatchwellDefaults.ini", "[Patchwell]\n");
        }
    }

    void serve(FtpServer::Options options)
    {
        options.port = port;
        server.reset(); // the same port again: the same server for the run
        server = std::make_unique<FtpServer>(root.file("Server"), options);
        port = server->host().section(':', -1).toUShort();
    }

    struct Ran {
        int exitCode = -1;
        QString output;
    };

    Ran run(QProcess& process) const
    {
        Ran ran;
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "update-run did not end";
            process.kill();
            process.waitForFinished();
            return ran;
        }
        ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ran.output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
        return ran;
    }

    void start(QProcess& process) const
    {
        process.start(PATCHWELL_BIN_DIR "/update-run",
                      {"--app", root.file("App"), "--data", root.file("Data"), "--host", server->host(), "--user",
                       server->options().user, "--password", server->options().password});
    }

    Ran run() const
    {
        QProcess process;
        start(process);
        return run(process);
    }

    /// The bytes of the update that the server sent whole last, as it reports them.
    std::optional<qint64> lastSent() const
    {
        while (server->waitForEvent("sent Updates/setup.run ", 1000)) {}
        const QStringList seen = server->seen();
        for (auto line = seen.rbegin(); line != seen.rend(); ++line) {
            if (line->startsWith("sent Updates/setup.run "))
                return line->section(' ', -1).toLongLong();
        }
        return std::nullopt;
    }

    QStringList updateFolder() const
    {
        return QDir(data("Update")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    TempFolder root;
    TempFolder keys;
    MinisignKey vendor{keys.path(), "vendor"};
    std::unique_ptr<FtpServer> server;
    quint16 port = 0;
};

/// The first run is dropped at kDropAt; the second goes as the case says.
struct ResumeCase {
    const char* name;
    bool signedRun;
    QString rest;         ///< the second server's REST: "", "refuse" or "ignore"
    bool fileChanged;     ///< the server offers another file, of another size, before the second run
    bool keptPartAltered; ///< a kept byte is changed before the second run
    bool onlyTheRest;     ///< the second run fetches only the rest, else the whole file
    bool kept;            ///< the second run keeps the update
};

void PrintTo(const ResumeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResumedDownload : public ResumedDownloadTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumedDownload, AskForTheRestOnlyWhenTheKeptBytesStillBelongAndCheckTheWhole)
{
    const ResumeCase& c = GetParam();
    std::string update = Noise(kSize, 1);
    ASSERT_NO_FATAL_FAILURE(offer(update, c.signedRun));
    FtpServer::Options dropping;
    dropping.dropAfter = kDropAt;
    // Not so fast that the cut and its "426" come before the client has taken
    // the data connection, which a busy machine would otherwise see now and then.
    dropping.throttle = 4 * 1024 * 1024;
    ASSERT_NO_FATAL_FAILURE(serve(dropping));

    const Ran dropped = run();
    EXPECT_EQ(dropped.exitCode, 1);
    EXPECT_TRUE(dropped.output.startsWith("DownloadFailed")) << dropped.output.toStdString();
    // The bytes that arrived wait beside the update, with where they came from.
    EXPECT_EQ(updateFolder(), QStringList({".setup.run.partial", ".setup.run.partial.ini"}));
    EXPECT_TRUE(root.read("Data/Update/.setup.run.partial") == update.substr(0, kDropAt));
    EXPECT_NE(root.read("Data/Update/.setup.run.partial.ini").find("Size=" + std::to_string(kSize)), std::string::npos);

    if (c.fileChanged) {
        update = Noise(kSize + 1000, 2);
        ASSERT_NO_FATAL_FAILURE(offer(update, c.signedRun));
    }
    if (c.keptPartAltered) {
        std::string kept = root.read("Data/Update/.setup.run.partial");
        kept[1000] = static_cast<char>(kept[1000] ^ 1);
        root.write("Data/Update/.setup.run.partial", kept);
    }
    FtpServer::Options second;
    second.rest = c.rest;
    ASSERT_NO_FATAL_FAILURE(serve(second));
    const Ran next = run();

    const std::optional<qint64> sent = lastSent();
    ASSERT_TRUE(sent) << server->seen().join('\n').toStdString();
    if (c.onlyTheRest)
        EXPECT_EQ(*sent, kSize - kDropAt + kTail);
    else
        EXPECT_EQ(*sent, static_cast<qint64>(update.size()));
    if (c.kept) {
        EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
        EXPECT_TRUE(root.read("Data/Update/setup.run") == update);
        EXPECT_EQ(updateFolder(), QStringList({"setup.run"}));
    } else {
        EXPECT_EQ(next.exitCode, 1);
        EXPECT_EQ(next.output, "Rejected 2: its BLAKE2b-512 digest is not the one that the update information gives");
        EXPECT_EQ(updateFolder(), QStringList()); // nothing kept, and nothing left to continue
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResumedDownload,
                         ::testing::Values(ResumeCase{"Signed", true, "", false, false, true, true},
                                           ResumeCase{"WithoutAKey", false, "", false, false, true, true},
                                           ResumeCase{"FileChangedOnTheServer", true, "", true, false, false, true},
                                           ResumeCase{"FileChangedWithoutAKey", false, "", true, false, false, true},
                                           ResumeCase{"ServerRefusesRest", true, "refuse", false, false, false, true},
                                           ResumeCase{"ServerIgnoresRest", true, "ignore", false, false, false, true},
                                           ResumeCase{"KeptPartAltered", true, "", false, true, true, false}),
                         [](const ::testing::TestParamInfo<ResumeCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(ResumedDownloadTest, AKillDuringTheDownloadLeavesTheBytesThatTheNextRunContinues)
{
    const std::string update = Noise(kSize, 3);
    ASSERT_NO_FATAL_FAILURE(offer(update, true));
    FtpServer::Options slow;
    slow.throttle = 256 * 1024; // the update takes about four seconds
    ASSERT_NO_FATAL_FAILURE(serve(slow));
    QProcess process;
    start(process);
    ASSERT_TRUE(server->waitForEvent("sent Version.ini.minisig ", 10000)) << server->seen().join('\n').toStdString();
    QTest::qWait(2000); // about half of the update
    ASSERT_EQ(process.state(), QProcess::Running);
    process.kill();
    ASSERT_TRUE(process.waitForFinished(5000));

    const qint64 kept = QFileInfo(data("Update/.setup.run.partial")).size();
    ASSERT_GT(kept, kTail);
    ASSERT_LT(kept, kSize);
    EXPECT_TRUE(root.read("Data/Update/.setup.run.partial") == update.substr(0, static_cast<std::size_t>(kept)));
    EXPECT_FALSE(root.exists("Data/Update/setup.run")) << "nothing is in the update's place yet";

    ASSERT_NO_FATAL_FAILURE(serve({}));
    const Ran next = run();
    EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
    EXPECT_EQ(lastSent(), kSize - kept + kTail);
    EXPECT_TRUE(root.read("Data/Update/setup.run") == update);
    EXPECT_EQ(updateFolder(), QStringList({"setup.run"}));
}

TEST_F(ResumedDownloadTest, ALinkInPlaceOfTheKeptBytesOrTheirRecordIsNeverWrittenThrough)
{
    ASSERT_NO_FATAL_FAILURE(offer(Noise(kSize, 4), true));
    FtpServer::Options dropping;
    dropping.dropAfter = kDropAt;
    dropping.throttle = 4 * 1024 * 1024;
    ASSERT_NO_FATAL_FAILURE(serve(dropping));
    for (const char* name : {".setup.run.partial", ".setup.run.partial.ini"}) {
        SCOPED_TRACE(name);
        QDir(data("Update")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data("Update")));
        root.write("outside", "not Patchwell's");
        ASSERT_TRUE(QFile::link(root.file("outside"), data("Update/") + name));

        const Ran dropped = run();
        EXPECT_TRUE(dropped.output.startsWith("DownloadFailed")) << dropped.output.toStdString();
        EXPECT_EQ(root.read("outside"), "not Patchwell's");
    }
}

} // namespace
