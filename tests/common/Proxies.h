#pragma once

#include "common/LoopbackPort.h"
#include "common/TempFolder.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

/// The loopback address that the proxies below connect out from, so that a
/// server (FtpServer::Options::peer) can tell the proxy from the test.
inline const QString kProxyOutgoingAddress = QStringLiteral("127.0.0.2");

/// Whether something accepts connections on 127.0.0.1:`port`.
inline bool AcceptsConnections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

/// A real proxy program (Debian's microsocks or tinyproxy) on 127.0.0.1,
/// started for one test and stopped with it; its connections to servers come
/// from kProxyOutgoingAddress.
class ProxyProcess {
public:
    ProxyProcess() = default;
    virtual ~ProxyProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
    }
    ProxyProcess(const ProxyProcess&) = delete;
    ProxyProcess& operator=(const ProxyProcess&) = delete;

    int port() const { return port_; }

protected:
    /// Starts `program` with `arguments` and waits until it takes connections on `port`.
    void run(const QString& program, const QStringList& arguments, int port)
    {
        port_ = port;
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, arguments);
        const QDeadlineTimer deadline(10000);
        while (!AcceptsConnections(port_) && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
            QThread::msleep(10);
        EXPECT_TRUE(AcceptsConnections(port_))
            << program.toStdString() << " did not start: " << process_.readAll().toStdString();
    }

private:
    QProcess process_;
    int port_ = 0;
};

/// A SOCKS5 proxy (microsocks). With a user name it lets only that user
/// through, and refuses everyone else.
class SocksProxy : public ProxyProcess {
public:
    explicit SocksProxy(const QString& user = {}, const QString& password = {})
    {
        const int port = FreeLoopbackPort();
        QStringList arguments{"-i", "127.0.0.1", "-p", QString::number(port), "-b", kProxyOutgoingAddress};
        if (!user.isEmpty())
            arguments << "-u" << user << "-P" << password;
        run(QStringLiteral("/usr/bin/microsocks"), arguments, port);
    }
    /// The proxy as a setting names it.
    QString url() const { return QStringLiteral("socks5h://127.0.0.1:%1").arg(port()); }
};

/// An HTTP proxy that tunnels (tinyproxy, CONNECT). With `onlyPort443` it
/// opens tunnels to port 443 alone, and refuses (403) the way to any server of
/// the tests.
class HttpProxy : public ProxyProcess {
public:
    explicit HttpProxy(bool onlyPort443 = false)
    {
        const int port = FreeLoopbackPort();
        std::string config = "Port " + std::to_string(port) + "\nListen 127.0.0.1\nBind "
                             + kProxyOutgoingAddress.toStdString()
                             + "\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\nLogLevel Warning\n";
        if (onlyPort443)
            config += "ConnectPort 443\n"; // without any ConnectPort line, every port is allowed
        folder_.write("tinyproxy.conf", config);
        run(QStringLiteral("/usr/bin/tinyproxy"), {"-d", "-c", folder_.file("tinyproxy.conf")}, port);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

private:
    TempFolder folder_;
};

/// A loopback port whose every connection is greeted with a line that neither
/// a proxy nor an FTP server sends, and then hears nothing more until the
/// server ends: a service that is not what it is taken for.
class GarbageServer {
public:
    GarbageServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 8), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        worker_ = std::thread([this] { serve(); });
    }
    ~GarbageServer()
    {
        stop_ = true;
        worker_.join();
        for (const int fd : accepted_)
            ::close(fd);
        ::close(listener_);
    }
    GarbageServer(const GarbageServer&) = delete;
    GarbageServer& operator=(const GarbageServer&) = delete;

    int port() const { return port_; }

private:
    void serve()
    {
        static const char kGreeting[] = "SSH-2.0-OpenSSH_9.2 this is not a proxy\r\n\r\n";
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            (void)!::write(fd, kGreeting, sizeof kGreeting - 1);
            accepted_.push_back(fd);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> accepted_;
    std::thread worker_;
};
