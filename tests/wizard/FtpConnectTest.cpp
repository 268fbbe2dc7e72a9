// The connect of the connecting page against a real server: the settings it
// reads, its texts and pointer, and why it fails.
#include "TransferTestSupport.h"

#include "common/FtpServer.h"
#include "ftp/FtpSession.h"
#include "settings/VendorTrust.h"
#include "wizard/FtpConnect.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

using namespace patchwell;

namespace {

// The label shows kConnecting while connecting and kConnected only after a successful login; every
// failure below leaves it at kConnecting.
const QString kConnecting = QStringLiteral("Internet connect...");
const QString kConnected = QStringLiteral("You are connected to the Patchwell Server.");

class FtpConnectTest : public TransferTest {
protected:
    /// Connects `session` with the settings in use, as the connecting page does.
    Result<void> connect(FtpSession& session)
    {
        // Each call reads the settings written by the latest useSettings. The unreachable-server
        // test relies on this when it changes the host between two connects of one session.
        return FTPConnect(session, lblEnd, programState().strAppPath + programState().strSettingsFile,
                          ReadVendorTrust());
    }

    TempFolder remote;
    TempFolder program;
    QLabel lblEnd;
};

TEST_F(FtpConnectTest, ConnectLogsInWithTheUnscrambledPasswordUnderTheHourglass)
{
    FtpServer server(remote.path());
    useSettings(program, server.host(), server.options().user, server.options().password);

    FtpSession session;
    // Runs in the connect's one event pump, before the blocking calls.
    std::optional<Qt::CursorShape> pointerWhileConnecting;
    QString textWhileConnecting;
    // A zero-delay timer fires only when an event loop runs. These values are therefore captured
    // only if the connect pumps events before it blocks; otherwise pointerWhileConnecting stays
    // empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            pointerWhileConnecting = cursor->shape();
        textWhileConnecting = lblEnd.text();
    });

    const Result<void> connected = connect(session);
    EXPECT_TRUE(connected) << connected.reason();
    EXPECT_EQ(pointerWhileConnecting, Qt::WaitCursor);
    EXPECT_EQ(textWhileConnecting, kConnecting);
    EXPECT_EQ(lblEnd.text(), kConnected);
    // After the connect, the override pointer has been removed again, leaving none set.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(session.hInternet, nullptr);
    EXPECT_NE(session.hConnect, nullptr);
    EXPECT_TRUE(server.waitForEvent("login quorvane"));
}

struct RefusedLogin {
    const char* name;
    const char* user;
    const char* password;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const RefusedLogin& login, std::ostream* out)
{
    *out << login.name;
}

class RefusedLogins : public FtpConnectTest, public ::testing::WithParamInterface<RefusedLogin> {};

TEST_P(RefusedLogins, LeaveTheLibraryOpenAndTheFirstText)
{
    FtpServer server(remote.path());
    useSettings(program, server.host(), GetParam().user, GetParam().password);

    FtpSession session;
    const Result<void> connected = connect(session);
    EXPECT_FALSE(connected);
    EXPECT_TRUE(connected.reason().startsWith("the server refused the login (")) << connected.reason();
    // The UnknownUser case logs in with "s3cret pass", and no part of it may appear in the reason.
    EXPECT_FALSE(connected.reason().contains("s3cret")) << "the password is never shown";
    EXPECT_EQ(lblEnd.text(), kConnecting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A refused login keeps the internet handle open but leaves no connection handle.
    EXPECT_NE(session.hInternet, nullptr);
    EXPECT_EQ(session.hConnect, nullptr);
    EXPECT_TRUE(server.waitForEvent("login-failed ")) << server.seen().join(", ").toStdString();
}

// Each instance is named after its name field, such as WrongPassword, so those names hold only
// letters.
INSTANTIATE_TEST_SUITE_P(Logins, RefusedLogins,
                         ::testing::Values(RefusedLogin{"WrongPassword", "quorvane", "wrong"},
                                           RefusedLogin{"UnknownUser", "someone", "s3cret pass"},
                                           RefusedLogin{"Anonymous", "anonymous", "guest@example.com"},
                                           RefusedLogin{"NoUserAtAll", "", ""}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(FtpConnectTest, UnreachableServersFailWithinTheirTimeLimits)
{
    FtpSession session;
    QElapsedTimer clock;

    // Nothing listens: refused at once.
    useSettings(program, QStringLiteral("127.0.0.1:%1").arg(FreeLoopbackPort()), "quorvane", "s3cret pass");
    // The 5 second bound shows the refusal is reported at once rather than after waiting out a
    // timeout.
    clock.start();
    Result<void> connected = connect(session);
    EXPECT_FALSE(connected);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(lblEnd.text(), kConnecting);
    EXPECT_EQ(session.hConnect, nullptr);
    EXPECT_TRUE(connected.reason().startsWith("the server cannot be reached (")) << connected.reason();

    // A name that cannot be a server is not tried.
    useSettings(program, QStringLiteral("user@127.0.0.1/x"), "quorvane", "s3cret pass");
    // The same session is reused after the failed connect, and the reason quotes the host exactly
    // as the settings hold it.
    connected = connect(session);
    EXPECT_FALSE(connected);
    EXPECT_EQ(connected.reason(), "\"user@127.0.0.1/x\" is not the name of a server");

}

} // namespace
