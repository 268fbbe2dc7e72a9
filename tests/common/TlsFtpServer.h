#pragma once

#include "common/LoopbackPort.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

/// Runs a program to its end; true when it exited with 0.
inline bool RunTool(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " failed: " << process.errorString().toStdString() << " " << process.readAll().toStdString();
        return false;
    }
    return true;
}

/// Certificates made by the test with openssl: an authority, and a server
/// certificate issued by it, for 127.0.0.1 unless another server name is given.
struct TestCertificates {
    QString authority; ///< the authority's certificate (PEM), as an FtpCaFile names it
    QString certificate;
    QString privateKey;

    /// Makes the authority NAME and its server certificate for `serverName` (an
    /// IPv4 address or a host name) in `folder`.
    static TestCertificates Make(const QString& folder, const QString& name,
                                 const QString& serverName = QStringLiteral("127.0.0.1"))
    {
        TestCertificates made;
        made.authority = folder + "/" + name + "-ca.pem";
        made.certificate = folder + "/" + name + "-server.pem";
        made.privateKey = folder + "/" + name + "-server.key";
        const QString authorityKey = folder + "/" + name + "-ca.key";
        const QString request = folder + "/" + name + "-server.csr";
        const QString extensions = folder + "/" + name + "-server.ext";
        QFile ext(extensions);
        EXPECT_TRUE(ext.open(QIODevice::WriteOnly));
        const bool address = QRegularExpression("^[0-9.]+$").match(serverName).hasMatch();
        ext.write(("subjectAltName=" + QString(address ? "IP:" : "DNS:") + serverName + "\n").toLatin1());
        ext.close();
        const QStringList ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        EXPECT_TRUE(RunTool("openssl", QStringList{"req", "-x509"} + ecKey
                                           + QStringList{"-keyout", authorityKey, "-out", made.authority, "-days", "2",
                                                         "-subj", "/CN=" + name + " test authority"}));
        EXPECT_TRUE(RunTool("openssl",
                            QStringList{"req"} + ecKey
                                + QStringList{"-keyout", made.privateKey, "-out", request, "-subj", "/CN=" + serverName}));
        EXPECT_TRUE(
            RunTool("openssl", {"x509", "-req", "-in", request, "-CA", made.authority, "-CAkey", authorityKey,
                                "-CAcreateserial", "-out", made.certificate, "-days", "2", "-extfile", extensions}));
        return made;
    }
};

/// A real FTP server that requires explicit TLS on logins and data (vsftpd, run
/// as a child of the test on 127.0.0.1 with a configuration written by the
/// test). It serves the files of `root` read-only to one local user, made for
/// the tests (`kUser`), whose password is new for every server. vsftpd needs
/// the superuser to log users in: available() says whether it can run here.
class TlsFtpServer {
public:
    static inline const QString kUser = QStringLiteral("patchwell-ftptest");

    /// Empty when the server can run here; otherwise why not.
    static QString unavailable()
    {
        if (::geteuid() != 0)
            return "vsftpd logs local users in only when started by the superuser";
        if (!QFile::exists("/usr/sbin/vsftpd"))
            return "vsftpd is not installed (scripts/setup installs it)";
        return {};
    }

    TlsFtpServer(const QString& root, const TestCertificates& certificates)
        : password_(QString::number(QRandomGenerator::system()->generate64(), 36) + " pass")
    {
        ready_ = Start(root, certificates);
    }

    /// Whether the server runs and listens; a test goes on only when it does.
    bool ready() const { return ready_; }

    ~TlsFtpServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
        // The account cannot log in again until the next server sets a password.
        QProcess::execute("usermod", {"--lock", kUser});
    }

    TlsFtpServer(const TlsFtpServer&) = delete;
    TlsFtpServer& operator=(const TlsFtpServer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    const QString& user() const { return kUser; }
    const QString& password() const { return password_; }

private:
    bool Start(const QString& root, const TestCertificates& certificates)
    {
        if (!PrepareUser(password_))
            return false;
        // After the login the session runs as the test user, who must read the files.
        QFile::setPermissions(root, QFile::permissions(root) | QFile::ReadOther | QFile::ExeOther);
        for (const QFileInfo& entry : QDir(root).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QFile::setPermissions(entry.filePath(), entry.permissions() | QFile::ReadOther | QFile::ExeOther);
        QDir(work_.path()).mkdir("empty");

        port_ = FreeLoopbackPort();
        const int passive = FreeLoopbackPort();
        const QString configuration = work_.path() + "/vsftpd.conf";
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "cannot write " << configuration.toStdString();
            return false;
        }
        file.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                                  "background=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=NO\n"
                                  "local_root=%2\npam_service_name=vsftpd\nseccomp_sandbox=NO\n"
                                  "secure_chroot_dir=%3\nssl_enable=YES\nrsa_cert_file=%4\nrsa_private_key_file=%5\n"
                                  "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\nrequire_ssl_reuse=NO\n"
                                  "pasv_enable=YES\npasv_min_port=%6\npasv_max_port=%7\n"
                                  "xferlog_enable=NO\nvsftpd_log_file=%8\n")
                       .arg(port_)
                       .arg(root, work_.path() + "/empty", certificates.certificate, certificates.privateKey)
                       .arg(passive)
                       .arg(std::min(passive + 20, 65535))
                       .arg(work_.path() + "/vsftpd.log")
                       .toLocal8Bit());
        file.close();

        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("/usr/sbin/vsftpd", {configuration});
        if (!process_.waitForStarted(5000) || !WaitUntilListening()) {
            ADD_FAILURE() << "vsftpd did not start: " << process_.errorString().toStdString() << " "
                          << process_.readAll().toStdString();
            return false;
        }
        return true;
    }

    /// The test user, made once (a system account without a home of its own;
    /// its shell is one that PAM accepts), with this server's password.
    static bool PrepareUser(const QString& password)
    {
        QProcess lookup;
        lookup.start("getent", {"passwd", kUser});
        const bool exists = lookup.waitForFinished(10000) && lookup.exitCode() == 0;
        if (!exists
            && !RunTool("useradd", {"--system", "--no-create-home", "--home-dir", "/", "--shell", "/bin/sh", kUser}))
            return false;
        return RunTool("chpasswd", {}, (kUser + ":" + password + "\n").toLocal8Bit());
    }

    bool WaitUntilListening()
    {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port_));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            if (connected)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    QTemporaryDir work_;
    QString password_;
    bool ready_ = false;
    int port_ = 0;
    QProcess process_;
};
