#include "ftp/FtpSession.h"

namespace patchwell {

Result<void> FtpSession::Open(const QString& strHost, const QString& strUser, const QString& strPassword,
                              const FtpSecurity& security, const FtpTimeouts& timeouts, const FtpNetwork& network,
                              const FtpWaitHook& hook)
{
    // A second connect replaces the first session rather than leaving it open.
    Close();
    Result<std::unique_ptr<InternetSession>> opened = InternetSession::Open(timeouts, security, network);
    if (!opened)
        return Result<void>::Failed(opened.reason());
    hInternet = opened.take();
    // The hook may close this session while the connect waits (the window
    // unloads): the connect then fails, and its connection is not kept.
    const InternetSession* library = hInternet.get();
    Result<std::unique_ptr<FtpConnection>> connected = hInternet->Connect(strHost, strUser, strPassword, hook);
    if (!connected)
        return Result<void>::Failed(connected.reason());
    if (hInternet.get() != library || library == nullptr)
        return Result<void>::Failed(QStringLiteral("the session was closed while it connected"));
    hConnect = connected.take();
    return Result<void>::Done();
}

void FtpSession::Close()
{
    hConnect.reset();
    hInternet.reset();
}

} // namespace patchwell
