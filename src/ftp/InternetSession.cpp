#include "ftp/InternetSession.h"

#include "ftp/FtpAddress.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpCore.h"
#include "ftp/FtpProxy.h"
#include "settings/Latin1.h"

#include <algorithm>
#include <mutex>
#include <optional>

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

/// What libcurl says about a connect that failed.
struct ConnectFacts {
    CURLcode code = CURLE_OK;
    QString words;               ///< libcurl's own account
    long tunnelReply = 0;        ///< an HTTP proxy's reply to CONNECT, 0 when none came
    long socksError = CURLPX_OK; ///< what went wrong with a SOCKS proxy
};

/// Whether a SOCKS proxy's failure was an answer that no SOCKS proxy gives.
bool isGarbage(long socksError)
{
    switch (socksError) {
    case CURLPX_BAD_VERSION:
    case CURLPX_BAD_ADDRESS_TYPE:
    case CURLPX_RECV_ADDRESS:
    case CURLPX_RECV_AUTH:
    case CURLPX_RECV_CONNECT:
    case CURLPX_RECV_REQACK:
    case CURLPX_UNKNOWN_FAIL:
        return true;
    default:
        return false;
    }
}

/// Why the way through a proxy failed, or nothing when the failure was not the
/// proxy's.
std::optional<QString> proxyFailure(const ConnectFacts& facts, const FtpRoute& route)
{
    if (route.proxy.empty())
        return std::nullopt;
    const QString proxy = ProxyForDisplay(route.proxy);
    const QString words = WithoutProxyCredentials(facts.words, route.proxy);
    switch (facts.code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("the proxy %1 cannot be found (%2)").arg(proxy, words);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("the proxy %1 cannot be reached (%2)").arg(proxy, words);
    case CURLE_PROXY:
        if (isGarbage(facts.socksError))
            return QStringLiteral("the proxy %1 does not answer as a proxy does (%2)").arg(proxy, words);
        return QStringLiteral("the proxy %1 refused the connection to the server (%2)").arg(proxy, words);
    case CURLE_OPERATION_TIMEDOUT:
        if (facts.tunnelReply == 200)
            return std::nullopt;
        return QStringLiteral("the proxy %1, or the server behind it, did not answer in time (%2)").arg(proxy, words);
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
        // An HTTP proxy's refusal, or no proxy's answer at all; once the tunnel
        // stood (reply 200), the failure was the server's.
        if (facts.tunnelReply == 200)
            return std::nullopt;
        if (facts.tunnelReply >= 100)
            return QStringLiteral("the proxy %1 refused the connection to the server (%2)").arg(proxy, words);
        return QStringLiteral("the proxy %1 does not answer as a proxy does (%2)").arg(proxy, words);
    default:
        return std::nullopt;
    }
}

/// Why a connect or login failed.
QString connectFailure(const ConnectFacts& facts, const FtpRoute& route)
{
    const QString& curl = facts.words;
    if (facts.code == CURLE_LOGIN_DENIED)
        return QStringLiteral("the server refused the login (%1)").arg(curl);
    if (facts.code == CURLE_ABORTED_BY_CALLBACK)
        return QStringLiteral("the connect was stopped");
    if (const std::optional<QString> proxy = proxyFailure(facts, route))
        return *proxy;
    switch (facts.code) {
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

Result<std::unique_ptr<InternetSession>> InternetSession::Open(const FtpTimeouts& timeouts, const FtpSecurity& security,
                                                               const FtpNetwork& network)
{
    if (!libraryReady())
        return Result<std::unique_ptr<InternetSession>>::Failed(
            QStringLiteral("the FTP client library cannot be started"));
    auto state = std::make_shared<FtpSessionState>();
    state->timeouts = timeouts;
    state->security = security;
    state->network = network;
    return Result<std::unique_ptr<InternetSession>>::Done(
        std::unique_ptr<InternetSession>(new InternetSession(std::move(state))));
}

ConnectResult InternetSession::Connect(const QString& strHost, const QString& strUser, const QString& strPassword,
                                       const FtpWaitHook& hook)
{
    // Held here, not through `this`: a wait hook may close the session (and so
    // destroy this object) while the connect waits.
    const std::shared_ptr<FtpSessionState> state = state_;
    if (!state->open)
        return ConnectResult::Failed(QStringLiteral("the internet session is closed"));
    const std::optional<FtpServerAddress> server = ParseFtpServer(strHost);
    if (!server)
        return ConnectResult::Failed(QStringLiteral("\"%1\" is not the name of a server").arg(strHost));
    if (hasControlCharacter(strUser) || hasControlCharacter(strPassword)) {
        return ConnectResult::Failed(
            QStringLiteral("the user name or the password holds a line break or another control character"));
    }

    FtpRoute route;
    route.proxy = FtpProxyFor(server->host, state->network.proxy);
    if (const std::optional<QString> unusable = ProxyProblem(route.proxy))
        return ConnectResult::Failed(*unusable);
    // An encrypted session's and a proxy's data connections are passive: no
    // server could connect back through either.
    route.passive = state->network.passive || state->security.tls || !route.proxy.empty();
    auto core = std::make_shared<FtpCore>(state, server->url(), route);
    if (!core->created() || !core->configure(latin1::toBytes(strUser), latin1::toBytes(strPassword)) || !core->begin({})
        || curl_easy_setopt(core->easy(), CURLOPT_NOBODY, 1L) != CURLE_OK) {
        return ConnectResult::Failed(QStringLiteral("the FTP client cannot be set up"));
    }
    // A request for the login folder itself logs in without a data connection.
    if (const CURLcode code = core->run(hook); code != CURLE_OK) {
        ConnectFacts facts;
        facts.code = code;
        facts.words = core->connectFailureText(code);
        curl_easy_getinfo(core->easy(), CURLINFO_HTTP_CONNECTCODE, &facts.tunnelReply);
        curl_easy_getinfo(core->easy(), CURLINFO_PROXY_ERROR, &facts.socksError);
        return ConnectResult::Failed(connectFailure(facts, route));
    }
    return ConnectResult::Done(std::unique_ptr<FtpConnection>(new FtpConnection(std::move(core))));
}

} // namespace patchwell
