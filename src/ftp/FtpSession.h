#pragma once

#include "ftp/FtpConnection.h"
#include "ftp/InternetSession.h"
#include "platform/Result.h"

#include <QString>

#include <memory>

namespace patchwell {

/// An FTP session: the opened client library and the connection to one server,
/// `hInternet` and `hConnect`. Both are null until Open() opens them.
struct FtpSession {
    std::unique_ptr<InternetSession> hInternet;
    std::unique_ptr<FtpConnection> hConnect;

    /// Opens the library, then connects to `strHost` and logs in as `strUser`
    /// with `strPassword` (see InternetSession::Connect), calling `hook` while
    /// it waits. Done only when both handles were obtained; otherwise why not,
    /// and `hInternet` stays open when only the connect failed. A session that
    /// was open before is closed first.
    Result<void> Open(const QString& strHost, const QString& strUser, const QString& strPassword,
                      const FtpSecurity& security = {}, const FtpTimeouts& timeouts = {},
                      const FtpNetwork& network = {}, const FtpWaitHook& hook = {});

    /// Closes the connection, then the library, whichever of them is open; a
    /// closed session may be closed again.
    void Close();
};

} // namespace patchwell
