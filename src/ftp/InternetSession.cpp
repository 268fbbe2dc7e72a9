#include "ftp/InternetSession.h"

#include "ftp/FtpAddress.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpCore.h"
#include "settings/Latin1.h"

#include <algorithm>
#include <mutex>

namespace patchwell {
namespace {

bool libraryReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

/// Why a connect or login failed.
QString connectFailure(CURLcode code, const QString& curl)
{
    switch (code) {
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("the server refused the login (%1)").arg(curl);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("the server cannot be reached (%1)").arg(curl);
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("the server does not offer an encrypted connection (%1)").arg(curl);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("the server's certificate could not be verified (%1)").arg(curl);
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("the certificate file cannot be used (%1)").arg(curl);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("the encrypted connection could not be set up (%1)").arg(curl);
    default:
        return QStringLiteral("the connection to the server failed (%1)").arg(curl);
    }
}

using ConnectResult = Result<std::unique_ptr<FtpConnection>>;

} // namespace

InternetSession::InternetSession(std::shared_ptr<FtpSessionState> state)
    : state_(std::move(state))
{}

InternetSession::~InternetSession()
{
    state_->open = false;
}

Result<std::unique_ptr<InternetSession>> InternetSession::Open(const FtpTimeouts& timeouts,
                                                               const FtpSecurity& security)
{
    if (!libraryReady())
        return Result<std::unique_ptr<InternetSession>>::Failed(
            QStringLiteral("the FTP client library cannot be started"));
    auto state = std::make_shared<FtpSessionState>();
    state->timeouts = timeouts;
    state->security = security;
    return Result<std::unique_ptr<InternetSession>>::Done(
        std::unique_ptr<InternetSession>(new InternetSession(std::move(state))));
}

ConnectResult InternetSession::Connect(const QString& strHost, const QString& strUser, const QString& strPassword)
{
    if (!state_->open)
        return ConnectResult::Failed(QStringLiteral("the internet session is closed"));
    const std::optional<FtpServerAddress> server = ParseFtpServer(strHost);
    if (!server)
        return ConnectResult::Failed(QStringLiteral("\"%1\" is not the name of a server").arg(strHost));
    if (hasControlCharacter(strUser) || hasControlCharacter(strPassword)) {
        return ConnectResult::Failed(
            QStringLiteral("the user name or the password holds a line break or another control character"));
    }

    auto core = std::make_shared<FtpCore>(state_, server->url());
    if (!core->created() || !core->configure(latin1::toBytes(strUser), latin1::toBytes(strPassword))
        || !core->begin({}) || curl_easy_setopt(core->easy(), CURLOPT_NOBODY, 1L) != CURLE_OK) {
        return ConnectResult::Failed(QStringLiteral("the FTP client cannot be set up"));
    }
    // A request for the login folder itself logs in without a data connection.
    if (const CURLcode code = core->run(); code != CURLE_OK)
        return ConnectResult::Failed(connectFailure(code, core->connectFailureText(code)));
    return ConnectResult::Done(std::unique_ptr<FtpConnection>(new FtpConnection(std::move(core))));
}

} // namespace patchwell
