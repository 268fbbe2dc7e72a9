#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

#include <csignal>
#include <sys/types.h>

/// A real FTP server (tests/fixtures/ftp_server.py under Debian's Python) on
/// 127.0.0.1 (or another loopback address), started for one test and stopped
/// with it. It serves the files of `root` read-only to one user; anonymous
/// logins are refused.
class FtpServer {
public:
    struct Options {
        QString user = QStringLiteral("quorvane");
        QString password = QStringLiteral("s3cret pass");
        qint64 throttle = 0;                          ///< bytes a second, 0 for full speed
        std::optional<qint64> dropAfter;              ///< close each download's data connection after so many bytes
        int dropReply = 426;                          ///< the reply after a dropped download: 426 or 226
        std::optional<qint64> stallAfter;             ///< stop sending each download after so many bytes
        qint64 extraBytes = 0;                        ///< send so many bytes more than each file holds
        std::optional<QString> sizeReply;             ///< answer SIZE with "213 " and this text
        QString refuse;                               ///< commands answered with 502: "SIZE,MLST,LIST" or some of them
        QString listen = QStringLiteral("127.0.0.1"); ///< the address it listens on ("::1" for IPv6)
        quint16 port = 0;                             ///< the port it listens on; 0: any free one
        /// When an active data connection is opened: "on-port" (as PORT arrives),
        /// "connect-first" (on RETR, before its "150") or "reply-first" (after it).
        QString activeOrder = QStringLiteral("on-port");
        QString peer;       ///< serve only control connections from this address
        QString rest;       ///< "refuse" REST, or "ignore" it and send whole files
        QString delay;      ///< commands answered late: "PASS:30,SIZE:19"
        QString hangAfter;  ///< once this file is sent whole, no further command is answered
        double trickle = 0; ///< after `trickleAfter` bytes, one byte every so many seconds
        qint64 trickleAfter = 0;
    };

    explicit FtpServer(const QString& root)
        : FtpServer(root, Options{})
    {}

    FtpServer(const QString& root, const Options& options)
        : options_(options)
    {
        QStringList arguments{QStringLiteral(PATCHWELL_SOURCE_DIR "/tests/fixtures/ftp_server.py"),
                              "--root",
                              root,
                              "--user",
                              options.user,
                              "--password",
                              options.password};
        if (options.throttle > 0)
            arguments << "--throttle" << QString::number(options.throttle);
        if (options.dropAfter)
            arguments << "--drop-after" << QString::number(*options.dropAfter) << "--drop-reply"
                      << QString::number(options.dropReply);
        if (options.stallAfter)
            arguments << "--stall-after" << QString::number(*options.stallAfter);
        if (options.extraBytes > 0)
            arguments << "--extra-bytes" << QString::number(options.extraBytes);
        if (options.sizeReply)
            arguments << "--size-reply=" + *options.sizeReply; // one argument: the text may start with "-"
        if (!options.refuse.isEmpty())
            arguments << "--refuse" << options.refuse;
        arguments << "--host" << options.listen << "--port" << QString::number(options.port) << "--active-order"
                  << options.activeOrder;
        if (!options.peer.isEmpty())
            arguments << "--peer" << options.peer;
        if (!options.rest.isEmpty())
            arguments << "--rest" << options.rest;
        if (!options.delay.isEmpty())
            arguments << "--delay" << options.delay;
        if (!options.hangAfter.isEmpty())
            arguments << "--hang-after" << options.hangAfter;
        if (options.trickle > 0)
            arguments << "--trickle" << QString::number(options.trickle) << "--trickle-after"
                      << QString::number(options.trickleAfter);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral("/usr/bin/python3"), arguments);
        const std::optional<QString> first = nextLine(10000);
        bool ok = false;
        port_ = first ? first->toInt(&ok) : 0;
        EXPECT_TRUE(ok && port_ > 0) << "the FTP server did not start: "
                                     << process_.readAllStandardError().toStdString();
    }

    ~FtpServer()
    {
        thaw();
        process_.closeWriteChannel(); // the server stops when its input ends
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int port() const { return port_; }
    /// The server as a HOST setting names it: "127.0.0.1:port", "[::1]:port".
    QString host() const
    {
        const QString address = options_.listen.contains(u':') ? "[" + options_.listen + "]" : options_.listen;
        return QStringLiteral("%1:%2").arg(address).arg(port_);
    }
    const Options& options() const { return options_; }

    /// Waits until the server reports an event line equal to `line` (or, when
    /// `line` ends with a blank, starting with it), consuming the lines before it.
    bool waitForEvent(const QString& line, int milliseconds = 5000)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (const std::optional<QString> next = nextLine(static_cast<int>(deadline.remainingTime()))) {
            seen_ << *next;
            if (*next == line || (line.endsWith(u' ') && next->startsWith(line)))
                return true;
        }
        return false;
    }

    /// Every event line consumed so far.
    const QStringList& seen() const { return seen_; }

    /// Stops the server process where it stands: connections stay open and
    /// what clients send is accepted by the system, but nothing is answered.
    void freeze()
    {
        if (process_.processId() > 0 && ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP) == 0)
            frozen_ = true;
    }

    /// Lets a frozen server go on.
    void thaw()
    {
        if (frozen_ && process_.processId() > 0)
            ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
        frozen_ = false;
    }

private:
    std::optional<QString> nextLine(int milliseconds)
    {
        const QDeadlineTimer deadline(std::max(0, milliseconds));
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning || deadline.hasExpired())
                return std::nullopt;
            process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    Options options_;
    QProcess process_;
    int port_ = 0;
    QStringList seen_;
    bool frozen_ = false;
};
