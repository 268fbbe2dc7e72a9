// The FTP session against a real server: connects, lookups, reads, and closing
// the two handles.
#include "ftp/FtpSession.h"
#include "common/FtpServer.h"
#include "common/LoopbackPort.h"
#include "common/SilentServer.h"
#include "common/TempFolder.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpFile.h"
#include "ftp/InternetSession.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

class FtpSessionTest : public ::testing::Test {
protected:
    /// Reads a whole remote file through the handles, block by block.
    static std::optional<std::string> readAll(FtpFile& file)
    {
        std::string bytes;
        char block[4096];
        for (;;) {
            const Result<std::uint32_t> count = file.Read(block, sizeof block);
            if (!count)
                return std::nullopt;
            if (*count == 0)
                return bytes;
            bytes.append(block, *count);
        }
    }

    /// A connection logged in to `server` as its user.
    static std::unique_ptr<FtpConnection> connectTo(InternetSession& library, const FtpServer& server)
    {
        Result<std::unique_ptr<FtpConnection>> connected =
            library.Connect(server.host(), server.options().user, server.options().password);
        EXPECT_TRUE(connected) << connected.reason();
        return connected ? connected.take() : nullptr;
    }

    static std::unique_ptr<InternetSession> openLibrary(const FtpTimeouts& timeouts = {})
    {
        Result<std::unique_ptr<InternetSession>> opened = InternetSession::Open(timeouts);
        EXPECT_TRUE(opened) << opened.reason();
        return opened ? opened.take() : nullptr;
    }

    static int count(const QStringList& events, const QString& event) { return static_cast<int>(events.count(event)); }

    TempFolder remote;
};

TEST_F(FtpSessionTest, AServerThatNeverAnswersFailsWithinTheReplyTimeLimit)
{
    // A server that accepts the connection and never answers: the reply time
    // limit ends the wait.
    SilentServer silent;
    FtpTimeouts quick;
    quick.connect = std::chrono::milliseconds(1000);
    quick.response = std::chrono::seconds(1);
    const std::unique_ptr<InternetSession> library = openLibrary(quick);
    ASSERT_NE(library, nullptr);
    QElapsedTimer clock;
    clock.start();
    const Result<std::unique_ptr<FtpConnection>> connected =
        library->Connect(QStringLiteral("127.0.0.1:%1").arg(silent.port()), "quorvane", "s3cret pass");
    EXPECT_FALSE(connected);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(connected.reason().startsWith("the server cannot be reached (")) << connected.reason();
}

TEST_F(FtpSessionTest, ClosingTheSessionLogsOutWhateverStateItIsIn)
{
    FtpServer server(remote.path());

    FtpSession never; // unloading before any connect
    never.Close();
    EXPECT_EQ(never.hConnect, nullptr);
    EXPECT_EQ(never.hInternet, nullptr);

    FtpSession failed; // after a refused login: the library is open
    ASSERT_FALSE(failed.Open(server.host(), "quorvane", "wrong"));
    ASSERT_NE(failed.hInternet, nullptr);
    failed.Close();
    EXPECT_EQ(failed.hInternet, nullptr);

    FtpSession connected;
    ASSERT_TRUE(connected.Open(server.host(), "quorvane", "s3cret pass"));
    ASSERT_TRUE(server.waitForEvent("login quorvane"));
    connected.Close();
    EXPECT_EQ(connected.hConnect, nullptr);
    EXPECT_EQ(connected.hInternet, nullptr);
    EXPECT_TRUE(server.waitForEvent("disconnect")) << "the server did not see the connection close";
    connected.Close(); // closing again is harmless
}

TEST_F(FtpSessionTest, ClosingWhenTheServerNoLongerAnswersWaitsOnlyForTheFarewell)
{
    remote.write("big.bin", std::string(1024 * 1024, 'b'));
    FtpServer::Options slow;
    slow.throttle = 64 * 1024;
    FtpServer server(remote.path(), slow);
    const auto limit = std::chrono::milliseconds(kFtpFarewellTimeout).count() + 1500;

    // An idle session: the goodbye is not answered.
    FtpSession idle;
    ASSERT_TRUE(idle.Open(server.host(), slow.user, slow.password));
    ASSERT_TRUE(idle.hConnect->FindFirstFile("big.bin"));
    server.freeze();
    QElapsedTimer clock;
    clock.start();
    idle.Close();
    EXPECT_LT(clock.elapsed(), limit);
    EXPECT_GE(clock.elapsed(), std::chrono::milliseconds(kFtpFarewellTimeout).count() - 100)
        << "the farewell was not waited for at all";
    server.thaw();

    // A session closed in the middle of a download.
    FtpSession busy;
    ASSERT_TRUE(busy.Open(server.host(), slow.user, slow.password));
    std::unique_ptr<FtpFile> file = busy.hConnect->OpenFile("big.bin", FtpTransferType::Binary);
    char block[4096];
    ASSERT_TRUE(file->Read(block, sizeof block));
    server.freeze();
    clock.restart();
    busy.Close();
    file.reset();
    EXPECT_LT(clock.elapsed(), limit);
}

TEST_F(FtpSessionTest, ASecondConnectClosesTheFirstSession)
{
    FtpServer server(remote.path());
    FtpSession session;

    ASSERT_TRUE(session.Open(server.host(), "quorvane", "s3cret pass"));
    ASSERT_TRUE(server.waitForEvent("login quorvane"));
    ASSERT_TRUE(session.Open(server.host(), "quorvane", "s3cret pass"));
    ASSERT_TRUE(server.waitForEvent("login quorvane"));
    // The first connection ended before the second logged in.
    const QStringList& events = server.seen();
    EXPECT_EQ(events, QStringList({"connect", "login quorvane", "disconnect", "connect", "login quorvane"}));
}

TEST_F(FtpSessionTest, LookupsAndReadsShareOneLogin)
{
    remote.write("Version.ini", "[Version]\nVersion=3.95\n");
    remote.write("Quorvane Update.exe", std::string(10000, 'q'));
    remote.write("empty.bin", "");
    ASSERT_TRUE(QDir(remote.path()).mkdir("sub"));
    remote.write("sub/inner.txt", "inner");
    FtpServer server(remote.path());

    const std::unique_ptr<InternetSession> library = openLibrary();
    ASSERT_NE(library, nullptr);
    const std::unique_ptr<FtpConnection> connection = connectTo(*library, server);
    ASSERT_NE(connection, nullptr);

    const Result<FtpFindData> version = connection->FindFirstFile("Version.ini");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->nFileSizeLow, 23u);
    const Result<FtpFindData> update = connection->FindFirstFile("Quorvane Update.exe");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->size, 10000);
    EXPECT_EQ(connection->FindFirstFile("empty.bin")->size, 0);
    EXPECT_EQ(connection->FindFirstFile("sub/inner.txt")->size, 5);
    EXPECT_FALSE(connection->FindFirstFile("Missing.exe"));
    EXPECT_FALSE(connection->FindFirstFile(" Version.ini ")); // names are taken as given; callers trim
    EXPECT_FALSE(connection->FindFirstFile("sub"));           // a folder is not a file
    EXPECT_FALSE(connection->FindFirstFile(""));

    std::unique_ptr<FtpFile> file = connection->OpenFile("Version.ini", FtpTransferType::Binary);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(connection->FindFirstFile("Version.ini")) << "one transfer at a time";
    EXPECT_EQ(connection->OpenFile("Version.ini", FtpTransferType::Binary), nullptr);
    EXPECT_EQ(readAll(*file), "[Version]\nVersion=3.95\n");
    char byte = 0;
    const Result<std::uint32_t> afterEnd = file->Read(&byte, 1);
    ASSERT_TRUE(afterEnd);
    EXPECT_EQ(*afterEnd, 0u);
    file.reset();

    file = connection->OpenFile("Missing.exe", FtpTransferType::Binary);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(*file), std::nullopt) << "a file the server refuses fails on the first read";
    file.reset();
    EXPECT_TRUE(connection->FindFirstFile("Version.ini"));

    library->Connect(server.host(), "quorvane", "wrong"); // a second, refused connection
    ASSERT_TRUE(server.waitForEvent("login-failed quorvane"));
    EXPECT_EQ(count(server.seen(), "connect"), 2);
    EXPECT_EQ(count(server.seen(), "login quorvane"), 1);
}

TEST_F(FtpSessionTest, TextModeConvertsLineEndsAndBinaryModeKeepsEveryByte)
{
    remote.write("notes.txt", "one\r\ntwo\r\n");
    FtpServer server(remote.path());
    const std::unique_ptr<InternetSession> library = openLibrary();
    ASSERT_NE(library, nullptr);
    const std::unique_ptr<FtpConnection> connection = connectTo(*library, server);
    ASSERT_NE(connection, nullptr);

    std::unique_ptr<FtpFile> text = connection->OpenFile("notes.txt", FtpTransferType::Ascii);
    EXPECT_EQ(readAll(*text), "one\ntwo\n");
    text.reset();
    std::unique_ptr<FtpFile> binary = connection->OpenFile("notes.txt", FtpTransferType::Binary);
    EXPECT_EQ(readAll(*binary), "one\r\ntwo\r\n");
}

TEST_F(FtpSessionTest, AFileOutlivingItsConnectionFailsSafely)
{
    remote.write("big.bin", std::string(2 * 1024 * 1024, 'b'));
    FtpServer::Options slow;
    slow.throttle = 256 * 1024;
    FtpServer server(remote.path(), slow);
    std::unique_ptr<InternetSession> library = openLibrary();
    ASSERT_NE(library, nullptr);
    std::unique_ptr<FtpConnection> connection = connectTo(*library, server);
    ASSERT_NE(connection, nullptr);
    std::unique_ptr<FtpFile> file = connection->OpenFile("big.bin", FtpTransferType::Binary);
    char block[4096];
    const Result<std::uint32_t> first = file->Read(block, sizeof block);
    ASSERT_TRUE(first);
    EXPECT_GT(*first, 0u);

    // The window unloads mid-transfer: connection first, then the library.
    connection.reset();
    library.reset();
    const Result<std::uint32_t> afterClose = file->Read(block, sizeof block);
    EXPECT_FALSE(afterClose);
    EXPECT_EQ(afterClose.reason(), "the connection to the server was closed");
    file.reset();
    EXPECT_TRUE(server.waitForEvent("disconnect"));
}

TEST_F(FtpSessionTest, AWaitHookKeepsCallingWhileTheServerIsSlowAndCanStopTheRead)
{
    remote.write("big.bin", std::string(1024 * 1024, 'b'));
    FtpServer::Options slow;
    slow.throttle = 64 * 1024;
    FtpServer server(remote.path(), slow);
    const std::unique_ptr<InternetSession> library = openLibrary();
    ASSERT_NE(library, nullptr);
    const std::unique_ptr<FtpConnection> connection = connectTo(*library, server);
    ASSERT_NE(connection, nullptr);
    std::unique_ptr<FtpFile> file = connection->OpenFile("big.bin", FtpTransferType::Binary);

    int calls = 0;
    file->SetWaitHook([&calls] { return ++calls < 5; });
    QElapsedTimer clock;
    clock.start();
    char block[4096];
    bool ok = true;
    while (ok && clock.elapsed() < 5000)
        ok = static_cast<bool>(file->Read(block, sizeof block));
    EXPECT_FALSE(ok) << "the hook's refusal ends the read";
    EXPECT_EQ(calls, 5);
    EXPECT_FALSE(file->Read(block, sizeof block)) << "and the transfer";
    file.reset();
    EXPECT_TRUE(connection->FindFirstFile("big.bin")) << "the connection serves the next request";
}

} // namespace
