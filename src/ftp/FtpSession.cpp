#include "ftp/FtpSession.h"

namespace patchwell {

Result<void> FtpSession::Open(const QString& strHost, const QString& strUser, const QString& strPassword,
                              const FtpSecurity& security, const FtpTimeouts& timeouts)
{
    // A second connect replaces the first session rather than leaving it open.
    Close();
    Result<std::unique_ptr<InternetSession>> opened = InternetSession::Open(timeouts, security);
    if (!opened)
        return Result<void>::Failed(opened.reason());
    hInternet = opened.take();
    Result<std::unique_ptr<FtpConnection>> connected = hInternet->Connect(strHost, strUser, strPassword);
    if (!connected)
        return Result<void>::Failed(connected.reason());
    hConnect = connected.take();
    return Result<void>::Done();
}

void FtpSession::Close()
{
    hConnect.reset();
    hInternet.reset();
}

} // namespace patchwell
