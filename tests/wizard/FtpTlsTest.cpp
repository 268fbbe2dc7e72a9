// The encrypted FTP session, as the installation's defaults ask for it: a real
// vsftpd that requires TLS, with certificates made by the test, and a plain
// listener that shows what a client sends to a server offering no encryption.
#include "TransferTestSupport.h"

#include "common/TlsFtpServer.h"
#include "ftp/FtpFile.h"
#include "ftp/FtpSession.h"
#include "settings/VendorTrust.h"
#include "wizard/FtpConnect.h"

#include <QLabel>

#include <atomic>
#include <mutex>
#include <poll.h>
#include <thread>

using namespace patchwell;

namespace {

const QString kConnected = QStringLiteral("You are connected to the Patchwell Server.");

/// A server on loopback that speaks plain FTP only: it greets, refuses AUTH and
/// everything else, and keeps every byte the client sends.
class PlainOnlyListener {
public:
    PlainOnlyListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The address is value-initialized, so its port is 0 and the kernel picks a free one,
        // which getsockname reads back. The thread starts only after port_ is set, so host() is
        // correct as soon as the constructor returns.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    // Serve checks stop_ after every poll of at most 50 ms, so join returns shortly after the flag
    // is set. The listening socket is closed only once the thread using it has ended.
    ~PlainOnlyListener()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    /// Everything the clients have sent so far.
    std::string received() const
    {
        // The serving thread appends under the same mutex, so the copy returned is consistent;
        // mutex_ is mutable for this const reader.
        const std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    // Waits at most 50 ms for input. The short wait lets both loops in Serve notice stop_ instead
    // of blocking in accept4 or recv.
    static bool Ready(int fd)
    {
        pollfd watched{fd, POLLIN, 0};
        return ::poll(&watched, 1, 50) > 0;
    }

    static void Send(int fd, const char* reply)
    {
        // MSG_NOSIGNAL makes a send to a client that has gone away fail rather than raise SIGPIPE;
        // the result is ignored.
        static_cast<void>(::send(fd, reply, std::strlen(reply), MSG_NOSIGNAL));
    }

    // Serves one client at a time. It greets the client, stores every byte the client sends, and
    // answers each complete line with 502 if the line starts with AUTH and with 530 otherwise, so
    // no login can succeed. When recv returns 0 on close or fails, that client ends and the loop
    // waits for the next.
    void Serve()
    {
        while (!stop_) {
            if (!Ready(listener_))
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Send(client, "220 Plain FTP only\r\n");
            std::string line;
            while (!stop_) {
                if (!Ready(client))
                    continue;
                char byte = 0;
                if (::recv(client, &byte, 1, 0) != 1)
                    break;
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    received_ += byte;
                }
                line += byte;
                if (byte != '\n')
                    continue;
                // rfind at position 0 matches only at the start, so "AUTH TLS\r\n" gets 502 while
                // "USER quorvane\r\n" gets 530.
                Send(client, line.rfind("AUTH", 0) == 0 ? "502 Command not implemented.\r\n"
                                                        : "530 Please login with USER and PASS.\r\n");
                line.clear();
            }
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

class FtpTlsTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // Every test here is skipped, with the reason given, when no TLS server can be run.
        if (const QString why = TlsFtpServer::unavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The file is 41 bytes: the ten of "#!/bin/sh\n" and the 31 of the echo line. That is the
        // size FindFirstFile must report below.
        remote.write("setup.run", "#!/bin/sh\necho the Quorvane 3.30 updater\n");
        vendor = TestCertificates::Make(keys.path(), "vendor");
    }

    /// The installation's defaults, beside the settings in use.
    void defaults(const std::string& lines) const
    {
        // Each call replaces the whole defaults file, so one case's lines never add to the
        // previous case's.
        program.write("PatchwellDefaults.ini", "[Patchwell]\nSEECONFIG=1\n" + lines);
    }

    /// Connects with the settings written so far, as the connecting page does.
    Result<void> connect()
    {
        return FTPConnect(session, lblEnd, programState().strAppPath + programState().strSettingsFile,
                          ReadVendorTrust());
    }

    TempFolder remote;
    TempFolder program;
    TempFolder keys;
    TestCertificates vendor;
    FtpSession session;
    QLabel lblEnd;
};

TEST_F(FtpTlsTest, AServerThatOffersEncryptionIsLoggedInToAndFilesArriveOverIt)
{
    TlsFtpServer server(remote.path(), vendor);
    ASSERT_TRUE(server.ready());
    useSettings(program, server.host(), server.user(), server.password());
    // A relative certificate file is taken from the program's folder.
    ASSERT_TRUE(QFile::copy(vendor.authority, program.file("vendor-ca.pem")));
    defaults("FtpTls=1\nFtpCaFile=vendor-ca.pem\n");

    const Result<void> connected = connect();
    ASSERT_TRUE(connected) << connected.reason();
    EXPECT_EQ(lblEnd.text(), kConnected);

    // Lookups and data connections over the encrypted session.
    const Result<FtpFindData> found = session.hConnect->FindFirstFile("setup.run");
    ASSERT_TRUE(found) << found.reason();
    EXPECT_EQ(found->size, 41);
    std::unique_ptr<FtpFile> file = session.hConnect->OpenFile("setup.run", FtpTransferType::Binary);
    ASSERT_NE(file, nullptr);
    std::string bytes;
    char block[4096];
    // count starts at 1 only to enter the loop; a read of 0 bytes marks the end of the file.
    for (std::uint32_t count = 1; count > 0;) {
        const Result<std::uint32_t> read = file->Read(block, sizeof block);
        ASSERT_TRUE(read) << read.reason();
        count = *read;
        bytes.append(block, count);
    }
    EXPECT_EQ(bytes, remote.read("setup.run"));
    EXPECT_FALSE(session.hConnect->FindFirstFile("missing.run"));
}

TEST_F(FtpTlsTest, ACertificateThatCannotBeVerifiedIsAConnectionErrorWithItsReason)
{
    const TestCertificates stranger = TestCertificates::Make(keys.path(), "stranger");
    TlsFtpServer server(remote.path(), vendor);
    ASSERT_TRUE(server.ready());
    // The same trusted authority, but a certificate for another host than the one connected to.
    const TestCertificates misnamed = TestCertificates::Make(keys.path(), "misnamed", "update.quorvane.example");
    TlsFtpServer impostor(remote.path(), misnamed);
    ASSERT_TRUE(impostor.ready());
    useSettings(program, server.host(), server.user(), server.password());
    // Each case rewrites only the defaults, while the settings and server stay the same and one
    // session is reused after each failure. missing-ca.pem is relative, so it is looked for in the
    // program folder, where no such file exists.
    const struct {
        const char* name;
        std::string defaults;
        const char* reason;
    } cases[] = {
        {"an authority the system does not trust", "FtpTls=1\n", "the server's certificate could not be verified ("},
        {"another authority's certificate file", "FtpTls=1\nFtpCaFile=" + stranger.authority.toStdString() + "\n",
         "the server's certificate could not be verified ("},
        {"a certificate file that does not exist", "FtpTls=1\nFtpCaFile=missing-ca.pem\n",
         "the certificate file cannot be used ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults(c.defaults);
        const Result<void> connected = connect();
        EXPECT_FALSE(connected);
        EXPECT_TRUE(connected.reason().startsWith(c.reason)) << connected.reason();
        EXPECT_EQ(lblEnd.text(), "Internet connect...");
        // Each failure leaves the session without a connection, so the next case starts from the
        // same state.
        EXPECT_EQ(session.hConnect, nullptr);
    }
    SCOPED_TRACE("a trusted authority's certificate for another host name");
    useSettings(program, impostor.host(), impostor.user(), impostor.password());
    defaults("FtpTls=1\nFtpCaFile=" + misnamed.authority.toStdString() + "\n");
    const Result<void> connected = connect();
    EXPECT_FALSE(connected);
    EXPECT_TRUE(connected.reason().startsWith("the server's certificate could not be verified ("))
        << connected.reason();
    EXPECT_EQ(session.hConnect, nullptr);
}

TEST_F(FtpTlsTest, AServerWithoutEncryptionIsRefusedBeforeThePasswordIsSent)
{
    PlainOnlyListener plain;
    useSettings(program, plain.host(), "quorvane", "s3cret pass");
    // The user's own settings cannot switch encryption off.
    program.write("Patchwell.ini", program.read("Patchwell.ini") + "FtpTls=0\n");
    defaults("FtpTls=1\n");

    const Result<void> connected = connect();
    EXPECT_FALSE(connected);
    EXPECT_TRUE(connected.reason().startsWith("the server does not offer an encrypted connection ("))
        << connected.reason();
    EXPECT_EQ(session.hConnect, nullptr);
    const std::string sent = plain.received();
    // The client asked for encryption with AUTH, got 502, and stopped there, so neither the user
    // name nor the password reached the server.
    EXPECT_NE(sent.find("AUTH "), std::string::npos) << sent;
    EXPECT_EQ(sent.find("USER"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("PASS"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("s3cret"), std::string::npos) << sent;

    // Without the setting the same server gets the plain login, as before.
    defaults("FtpTls=0\n");
    // This connect fails too, because the listener answers every command other than AUTH with 530.
    EXPECT_FALSE(connect());
    EXPECT_NE(plain.received().find("USER quorvane"), std::string::npos) << plain.received();
}

} // namespace
