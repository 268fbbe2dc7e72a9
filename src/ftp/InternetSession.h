#pragma once

#include "ftp/FtpOptions.h"
#include "platform/Result.h"

#include <QString>

#include <memory>

namespace patchwell {

class FtpConnection;
struct FtpSessionState;

/// The opened FTP client library (`hInternet`, as `InternetOpenA` opens it: no
/// special flags). Connections made from it are secured, routed and timed as it
/// says.
///
/// Data connections are active (the server connects back to us) unless the
/// session is encrypted, goes through a proxy or is asked for passive ones (see
/// FtpNetwork). The remote current folder is never changed: names are taken
/// relative to the folder in which the server placed the login. Nothing is ever
/// written to the server.
///
/// Every call blocks until its work is done and must be made on one thread;
/// those that wait on the server take a wait hook that keeps the caller's
/// window alive and can stop the wait. Closing a handle is destroying it. A
/// handle stays safe to use after the handle it came from was closed, even from
/// inside a wait hook: its operations then fail.
class InternetSession {
public:
    /// Opens the library; fails when it cannot be initialised.
    static Result<std::unique_ptr<InternetSession>>
    Open(const FtpTimeouts& timeouts = {}, const FtpSecurity& security = {}, const FtpNetwork& network = {});

    /// Closes the session; connections made from it fail from then on.
    ~InternetSession();

    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    /// Connects to `strHost` (`InternetConnectA` for FTP: "name" or "name:port",
    /// port 21 by default) and logs in as `strUser` with `strPassword`. Gives a
    /// connection only when the server was reached and the login accepted;
    /// otherwise why not, carrying the FTP client's own words in brackets ("the
    /// server refused the login (...)"). An empty user name logs in anonymously.
    /// User names and passwords holding line breaks or other control characters
    /// are refused without contacting the server, since they would change the
    /// conversation. A proxy that cannot be reached, refuses the way to the
    /// server or does not answer as a proxy fails the connect, with a reason
    /// that names it (without any password it carries).
    ///
    /// `hook` is called while the connect and the login wait on the network;
    /// when it returns false the connect stops and fails ("the connect was
    /// stopped").
    Result<std::unique_ptr<FtpConnection>> Connect(const QString& strHost, const QString& strUser,
                                                   const QString& strPassword, const FtpWaitHook& hook = {});

private:
    explicit InternetSession(std::shared_ptr<FtpSessionState> state);
    std::shared_ptr<FtpSessionState> state_;
};

} // namespace patchwell
