// The FTP session against a real server: the connect with its texts and
// pointer, lookups, reads, and closing the two handles.
#include "TransferTestSupport.h"

#include "common/FtpServer.h"
#include "transfer/FtpHandles.h"
#include "transfer/modFTP.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

using namespace patchwell;

namespace {

// These are the label texts FTPConnect leaves. The first is shown while connecting and stays after
// any failure. The second appears only after a login succeeds.
const QString kConnecting = QStringLiteral("Internet connect...");
const QString kConnected = QStringLiteral("You are connected to the Patchwell Server.");

// remote is the folder the FTP server serves. program receives the settings file that useSettings
// writes for FTPConnect to read.
class FtpSessionTest : public TransferTest {
protected:
    /// Reads a whole remote file through the handles, block by block.
    static std::optional<std::string> readAll(FtpFile& file)
    {
        std::string bytes;
        char block[4096];
        // Reads in 4096-byte blocks until a read reports zero bytes, which marks the end. Any
        // failed read drops what was gathered and gives nullopt, so a partial file is never
        // returned.
        for (;;) {
            std::uint32_t count = 0;
            if (!file.Read(block, sizeof block, count))
                return std::nullopt;
            if (count == 0)
                return bytes;
            bytes.append(block, count);
        }
    }

    // Converts the list's count to int so it compares directly with integer literals in EXPECT_EQ.
    static int count(const QStringList& events, const QString& event) { return static_cast<int>(events.count(event)); }

    TempFolder remote;
    TempFolder program;
};

TEST_F(FtpSessionTest, ConnectLogsInWithTheUnscrambledPasswordUnderTheHourglass)
{
    FtpServer server(remote.path());
    // The settings file holds the password scrambled. The "login quorvane" event checked at the
    // end shows that FTPConnect unscrambled it before logging in.
    useSettings(program, server.host(), server.options().user, server.options().password);

    QLabel lblEnd;
    FtpSession session;
    // Runs in the connect's one event pump, before the blocking calls.
    std::optional<Qt::CursorShape> pointerWhileConnecting;
    QString textWhileConnecting;
    // A zero-delay timer fires only when the event loop runs. So this captures the cursor and
    // label during the connect's event pump. If that pump is removed, both values stay empty and
    // the two expectations below fail.
    QTimer::singleShot(0, [&] {
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            pointerWhileConnecting = cursor->shape();
        textWhileConnecting = lblEnd.text();
    });

    // Starts non-empty, so the empty result shows that FTPConnect clears the reason on success.
    QString reason = "left over";
    EXPECT_TRUE(FTPConnect(session, lblEnd, &reason));
    EXPECT_EQ(reason, "");
    EXPECT_EQ(pointerWhileConnecting, Qt::WaitCursor);
    EXPECT_EQ(textWhileConnecting, kConnecting);
    EXPECT_EQ(lblEnd.text(), kConnected);
    // No override cursor is left afterwards, so the wait cursor is removed once it has been set.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(session.hInternet, nullptr);
    EXPECT_NE(session.hConnect, nullptr);
    EXPECT_TRUE(server.waitForEvent("login quorvane"));
}

// name only labels the case. It becomes the suffix of the generated test name and is all that
// PrintTo shows.
struct RefusedLogin {
    const char* name;
    const char* user;
    const char* password;
};

// Prints only the case name, which keeps the user and password fields out of gtest's failure
// output.
void PrintTo(const RefusedLogin& login, std::ostream* out)
{
    *out << login.name;
}

class RefusedLogins : public FtpSessionTest, public ::testing::WithParamInterface<RefusedLogin> {};

// A refused login keeps hInternet open and hConnect null, and the label still shows the connecting
// text.
TEST_P(RefusedLogins, LeaveTheLibraryOpenAndTheFirstText)
{
    FtpServer server(remote.path());
    useSettings(program, server.host(), GetParam().user, GetParam().password);

    QLabel lblEnd;
    FtpSession session;
    QString reason;
    EXPECT_FALSE(FTPConnect(session, lblEnd, &reason));
    EXPECT_TRUE(reason.startsWith("the server refused the login (")) << reason.toStdString();
    // Checks that the reason text does not echo the password used in one of the cases.
    EXPECT_FALSE(reason.contains("s3cret")) << "the password is never shown";
    EXPECT_EQ(lblEnd.text(), kConnecting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(session.hInternet, nullptr);
    EXPECT_EQ(session.hConnect, nullptr);
    EXPECT_TRUE(server.waitForEvent("login-failed ")) << server.seen().join(", ").toStdString();
}

// Names each instance after its name field, giving test names that end in /WrongPassword,
// /UnknownUser, /Anonymous and /NoUserAtAll.
INSTANTIATE_TEST_SUITE_P(Logins, RefusedLogins,
                         ::testing::Values(RefusedLogin{"WrongPassword", "quorvane", "wrong"},
                                           RefusedLogin{"UnknownUser", "someone", "s3cret pass"},
                                           RefusedLogin{"Anonymous", "anonymous", "guest@example.com"},
                                           RefusedLogin{"NoUserAtAll", "", ""}),
                         [](const auto& param) { return std::string(param.param.name); });

// Checks three ways of failing that must each end well before a long network wait.
TEST_F(FtpSessionTest, UnreachableServersFailWithinTheirTimeLimits)
{
    QLabel lblEnd;
    FtpSession session;
    QElapsedTimer clock;

    // Nothing listens: refused at once.
    useSettings(program, QStringLiteral("127.0.0.1:%1").arg(FreeLoopbackPort()), "quorvane", "s3cret pass");
    clock.start();
    QString reason;
    EXPECT_FALSE(FTPConnect(session, lblEnd, &reason));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(lblEnd.text(), kConnecting);
    EXPECT_EQ(session.hConnect, nullptr);
    EXPECT_TRUE(reason.startsWith("the server cannot be reached (")) << reason.toStdString();

    // A name that cannot be a server is not tried.
    useSettings(program, QStringLiteral("user@127.0.0.1/x"), "quorvane", "s3cret pass");
    // reason still holds the previous failure, so the exact match shows it was overwritten and not
    // appended to.
    EXPECT_FALSE(FTPConnect(session, lblEnd, &reason));
    EXPECT_EQ(reason, "\"user@127.0.0.1/x\" is not the name of a server");

    // A server that accepts the connection and never answers: the reply time
    // limit ends the wait.
    SilentServer silent;
    // Both limits are one second, and the 4000 ms bound below leaves room for both plus overhead.
    // The library is opened directly so these limits apply instead of the ones FTPConnect would
    // use.
    FtpTimeouts quick;
    quick.connect = std::chrono::milliseconds(1000);
    quick.response = std::chrono::seconds(1);
    const std::unique_ptr<InternetSession> library = InternetSession::Open(quick);
    ASSERT_NE(library, nullptr);
    clock.restart();
    // The listening socket lets the system finish the TCP handshake, so the connect limit is not
    // what ends this wait. Only the reply limit does.
    EXPECT_EQ(library->Connect(QStringLiteral("127.0.0.1:%1").arg(silent.port()), "quorvane", "s3cret pass"), nullptr);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(library->LastError().startsWith("the server cannot be reached ("))
        << library->LastError().toStdString();
}

TEST_F(FtpSessionTest, ClosingTheSessionLogsOutWhateverStateItIsIn)
{
    FtpServer server(remote.path());
    QLabel lblEnd;

    FtpSession never; // unloading before any connect
    never.Close();
    EXPECT_EQ(never.hConnect, nullptr);
    EXPECT_EQ(never.hInternet, nullptr);

    FtpSession failed; // after a refused login: the library is open
    useSettings(program, server.host(), "quorvane", "wrong");
    ASSERT_FALSE(FTPConnect(failed, lblEnd));
    ASSERT_NE(failed.hInternet, nullptr);
    failed.Close();
    // hConnect was already null after the refused login, so only hInternet needs checking here.
    EXPECT_EQ(failed.hInternet, nullptr);

    FtpSession connected;
    useSettings(program, server.host(), "quorvane", "s3cret pass");
    ASSERT_TRUE(FTPConnect(connected, lblEnd));
    ASSERT_TRUE(server.waitForEvent("login quorvane"));
    connected.Close();
    EXPECT_EQ(connected.hConnect, nullptr);
    EXPECT_EQ(connected.hInternet, nullptr);
    // Waiting for "disconnect" shows that Close told the server, rather than only clearing the two
    // pointers.
    EXPECT_TRUE(server.waitForEvent("disconnect")) << "the server did not see the connection close";
    connected.Close(); // closing again is harmless
}

TEST_F(FtpSessionTest, ClosingWhenTheServerNoLongerAnswersWaitsOnlyForTheFarewell)
{
    // The file is large and the server is throttled, so the busy session below is still
    // mid-transfer when it is closed.
    remote.write("big.bin", std::string(1024 * 1024, 'b'));
    FtpServer::Options slow;
    slow.throttle = 64 * 1024;
    FtpServer server(remote.path(), slow);
    useSettings(program, server.host(), slow.user, slow.password);
    QLabel lblEnd;
    // The upper bound is the farewell timeout in milliseconds plus 1500 ms of slack. With a 2000
    // ms timeout, for example, the bound would be 3500 ms.
    const auto limit = std::chrono::milliseconds(kFtpFarewellTimeout).count() + 1500;

    // An idle session: the goodbye is not answered.
    FtpSession idle;
    ASSERT_TRUE(FTPConnect(idle, lblEnd));
    // A lookup that succeeds shows the login is complete and the connection is idle before the
    // server stops answering.
    ASSERT_TRUE(idle.hConnect->FindFirstFile("big.bin"));
    // freeze stops the server from replying, so Close can end only by giving up on the farewell.
    server.freeze();
    QElapsedTimer clock;
    clock.start();
    idle.Close();
    EXPECT_LT(clock.elapsed(), limit);
    // The 100 ms tolerance covers timer granularity. The bound shows Close really waited instead
    // of dropping the connection at once.
    EXPECT_GE(clock.elapsed(), std::chrono::milliseconds(kFtpFarewellTimeout).count() - 100)
        << "the farewell was not waited for at all";
    // The server must answer again so that the busy session can log in.
    server.thaw();

    // A session closed in the middle of a download.
    FtpSession busy;
    ASSERT_TRUE(FTPConnect(busy, lblEnd));
    std::unique_ptr<FtpFile> file = busy.hConnect->OpenFile("big.bin", FtpTransferType::Binary);
    char block[4096];
    std::uint32_t count = 0;
    ASSERT_TRUE(file->Read(block, sizeof block, count));
    server.freeze();
    clock.restart();
    busy.Close();
    // The file is released after its session closes. The timed span covers both steps, so
    // destroying the file also must not wait past the limit.
    file.reset();
    EXPECT_LT(clock.elapsed(), limit);
}

TEST_F(FtpSessionTest, ASecondConnectClosesTheFirstSession)
{
    FtpServer server(remote.path());
    useSettings(program, server.host(), "quorvane", "s3cret pass");
    QLabel lblEnd;
    FtpSession session;

    ASSERT_TRUE(FTPConnect(session, lblEnd));
    ASSERT_TRUE(server.waitForEvent("login quorvane"));
    ASSERT_TRUE(FTPConnect(session, lblEnd));
    ASSERT_TRUE(server.waitForEvent("login quorvane"));
    // The first connection ended before the second logged in.
    const QStringList& events = server.seen();
    // The exact order shows the first session was closed, with its "disconnect", before the second
    // "connect".
    EXPECT_EQ(events, QStringList({"connect", "login quorvane", "disconnect", "connect", "login quorvane"}));
}

TEST_F(FtpSessionTest, LookupsAndReadsShareOneLogin)
{
    // This content is 23 bytes: ten for the first line and thirteen for the second, each with its
    // newline. That is the size expected in nFileSizeLow below.
    remote.write("Version.ini", "[Version]\nVersion=3.95\n");
    remote.write("Quorvane Update.exe", std::string(10000, 'q'));
    remote.write("empty.bin", "");
    ASSERT_TRUE(QDir(remote.path()).mkdir("sub"));
    remote.write("sub/inner.txt", "inner");
    FtpServer server(remote.path());

    const std::unique_ptr<InternetSession> library = InternetSession::Open();
    const std::unique_ptr<FtpConnection> connection =
        library->Connect(server.host(), server.options().user, server.options().password);
    ASSERT_NE(connection, nullptr);

    const std::optional<FtpFindData> version = connection->FindFirstFile("Version.ini");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->nFileSizeLow, 23u);
    const std::optional<FtpFindData> update = connection->FindFirstFile("Quorvane Update.exe");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->size, 10000);
    // These lookups dereference the result without checking it, so a missing file would crash here
    // rather than fail an expectation.
    EXPECT_EQ(connection->FindFirstFile("empty.bin")->size, 0);
    EXPECT_EQ(connection->FindFirstFile("sub/inner.txt")->size, 5);
    EXPECT_FALSE(connection->FindFirstFile("Missing.exe"));
    EXPECT_FALSE(connection->FindFirstFile(" Version.ini ")); // names are taken as given; callers trim
    EXPECT_FALSE(connection->FindFirstFile("sub"));           // a folder is not a file
    EXPECT_FALSE(connection->FindFirstFile(""));

    std::unique_ptr<FtpFile> file = connection->OpenFile("Version.ini", FtpTransferType::Binary);
    ASSERT_NE(file, nullptr);
    // While a file is open, the connection refuses both lookups and a second open, and the open
    // file still reads completely.
    EXPECT_FALSE(connection->FindFirstFile("Version.ini")) << "one transfer at a time";
    EXPECT_EQ(connection->OpenFile("Version.ini", FtpTransferType::Binary), nullptr);
    EXPECT_EQ(readAll(*file), "[Version]\nVersion=3.95\n");
    // Starts at 1, so the zero shows that a read past the end succeeds and sets the count to zero.
    std::uint32_t countAfterEnd = 1;
    char byte = 0;
    EXPECT_TRUE(file->Read(&byte, 1, countAfterEnd));
    EXPECT_EQ(countAfterEnd, 0u);
    file.reset();

    // Opening a missing file still returns an object. The server's refusal shows up only when it
    // is read.
    file = connection->OpenFile("Missing.exe", FtpTransferType::Binary);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(*file), std::nullopt) << "a file the server refuses fails on the first read";
    file.reset();
    // Once the failed file is released, the same connection answers lookups again.
    EXPECT_TRUE(connection->FindFirstFile("Version.ini"));

    // The refused second connection's result is discarded. The counts show two TCP connects but
    // only the first login succeeding.
    library->Connect(server.host(), "quorvane", "wrong"); // a second, refused connection
    ASSERT_TRUE(server.waitForEvent("login-failed quorvane"));
    EXPECT_EQ(count(server.seen(), "connect"), 2);
    EXPECT_EQ(count(server.seen(), "login quorvane"), 1);
}

TEST_F(FtpSessionTest, TextModeConvertsLineEndsAndBinaryModeKeepsEveryByte)
{
    remote.write("notes.txt", "one\r\ntwo\r\n");
    FtpServer server(remote.path());
    const std::unique_ptr<InternetSession> library = InternetSession::Open();
    const std::unique_ptr<FtpConnection> connection =
        library->Connect(server.host(), server.options().user, server.options().password);
    ASSERT_NE(connection, nullptr);

    // An Ascii transfer turns CRLF into LF. The Binary read of the same file keeps all ten bytes.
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
    std::unique_ptr<InternetSession> library = InternetSession::Open();
    std::unique_ptr<FtpConnection> connection = library->Connect(server.host(), slow.user, slow.password);
    ASSERT_NE(connection, nullptr);
    std::unique_ptr<FtpFile> file = connection->OpenFile("big.bin", FtpTransferType::Binary);
    char block[4096];
    std::uint32_t count = 0;
    ASSERT_TRUE(file->Read(block, sizeof block, count));
    EXPECT_GT(count, 0u);

    // The window unloads mid-transfer: connection first, then the library.
    connection.reset();
    library.reset();
    // count was above zero after the first read, so the zero shows that the failed read also
    // resets it.
    EXPECT_FALSE(file->Read(block, sizeof block, count));
    EXPECT_EQ(count, 0u);
    file.reset();
    EXPECT_TRUE(server.waitForEvent("disconnect"));
}

TEST_F(FtpSessionTest, AWaitHookKeepsCallingWhileTheServerIsSlowAndCanStopTheRead)
{
    remote.write("big.bin", std::string(1024 * 1024, 'b'));
    FtpServer::Options slow;
    slow.throttle = 64 * 1024;
    FtpServer server(remote.path(), slow);
    const std::unique_ptr<InternetSession> library = InternetSession::Open();
    const std::unique_ptr<FtpConnection> connection = library->Connect(server.host(), slow.user, slow.password);
    ASSERT_NE(connection, nullptr);
    std::unique_ptr<FtpFile> file = connection->OpenFile("big.bin", FtpTransferType::Binary);

    int calls = 0;
    // The hook returns true for its first four calls and false on the fifth. The Read waiting at
    // that point then returns false.
    file->SetWaitHook([&calls] { return ++calls < 5; });
    QElapsedTimer clock;
    clock.start();
    char block[4096];
    std::uint32_t count = 0;
    bool ok = true;
    // The five-second limit ends the loop if the hook is never called, so the expectations report
    // the failure instead of the test hanging.
    while (ok && clock.elapsed() < 5000)
        ok = file->Read(block, sizeof block, count);
    EXPECT_FALSE(ok) << "the hook's refusal ends the read";
    EXPECT_EQ(calls, 5);
    // Once the hook has refused, later reads also fail: the transfer is abandoned, not paused.
    EXPECT_FALSE(file->Read(block, sizeof block, count)) << "and the transfer";
    file.reset();
    EXPECT_TRUE(connection->FindFirstFile("big.bin")) << "the connection serves the next request";
}

} // namespace
