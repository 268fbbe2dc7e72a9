#include "ftp/FtpCore.h"

#include "settings/Latin1.h"

namespace patchwell {
namespace {

using Clock = std::chrono::steady_clock;

/// Server reply lines kept for one request; a server that talks on and on is
/// not worth more.
constexpr std::size_t kReplyLineLimit = 200;
constexpr std::size_t kReplyLineLength = 1024;

size_t discardData(char*, size_t size, size_t count, void*)
{
    return size * count;
}

long asMilliseconds(std::chrono::milliseconds span)
{
    return static_cast<long>(span.count());
}

} // namespace

FtpCore::FtpCore(std::shared_ptr<FtpSessionState> session, std::string baseUrl, FtpRoute route)
    : session_(std::move(session))
    , baseUrl_(std::move(baseUrl))
    , route_(std::move(route))
{
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
}

FtpCore::~FtpCore()
{
    close();
}

bool FtpCore::usable() const
{
    return created() && session_->open;
}

bool FtpCore::configure(const std::string& user, const std::string& password)
{
    const FtpTimeouts& limits = session_->timeouts;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK; };
    set(CURLOPT_ERRORBUFFER, errorBuffer_);
    set(CURLOPT_PROTOCOLS_STR, "ftp");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
    set(CURLOPT_NOSIGNAL, 1L);
    ok = ok && configureSecurity() && configureRoute();
    set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD)); // never change the remote folder
    set(CURLOPT_CONNECTTIMEOUT_MS, asMilliseconds(limits.connect));
    set(CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits.response.count()));
    set(CURLOPT_ACCEPTTIMEOUT_MS, asMilliseconds(limits.accept));
    set(CURLOPT_BUFFERSIZE, static_cast<long>(kFtpReceiveBufferSize));
    set(CURLOPT_TCP_KEEPALIVE, 1L);
    set(CURLOPT_LOW_SPEED_LIMIT, limits.trickleBytesPerSecond);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.trickle.count()));
    // A download reads its data connection to the end: the size that the
    // server announces is checked afterwards rather than believed.
    set(CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    set(CURLOPT_HEADERFUNCTION, &FtpCore::onReply);
    set(CURLOPT_HEADERDATA, this);
    if (!user.empty()) {
        set(CURLOPT_USERNAME, user.c_str());
        set(CURLOPT_PASSWORD, password.c_str());
    }
    return ok;
}

bool FtpCore::configureSecurity()
{
    const FtpSecurity& security = session_->security;
    if (!security.tls)
        return true;
    // Explicit TLS on the control and data connections, or no session at all.
    // Data connections are passive (libcurl hangs on active ones over TLS); the
    // server's address in its passive reply is ignored.
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK; };
    set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!security.caFile.empty()) {
        set(CURLOPT_CAINFO, security.caFile.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr)); // that file alone
    }
    return ok;
}

bool FtpCore::configureRoute()
{
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK; };
    // The proxy was chosen for this server already, the environment's
    // exemptions included: libcurl takes the choice as it is ("" is a direct
    // connection) and reads no variable itself.
    set(CURLOPT_PROXY, route_.proxy.c_str());
    set(CURLOPT_NOPROXY, "");
    set(CURLOPT_HTTPPROXYTUNNEL, 1L); // FTP itself through an HTTP proxy, never FTP over HTTP
    if (!route_.passive)
        set(CURLOPT_FTPPORT, "-"); // active data connections, from the control connection's own address
    // Otherwise passive: EPSV, then PASV.
    return ok;
}

bool FtpCore::begin(const std::string& path)
{
    if (!usable() || attached_)
        return false;
    replies_.clear();
    errorBuffer_[0] = '\0';
    const std::string url = baseUrl_ + "/" + path;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK; };
    set(CURLOPT_NOBODY, 0L);
    set(CURLOPT_TRANSFERTEXT, 0L);
    set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    set(CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
    set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    set(CURLOPT_TIMEOUT_MS, 0L);
    set(CURLOPT_WRITEFUNCTION, discardData);
    set(CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    set(CURLOPT_URL, url.c_str());
    return ok;
}

CURLcode FtpCore::run(const FtpWaitHook& hook)
{
    if (!attach())
        return CURLE_FAILED_INIT;
    Clock::time_point lastHook = Clock::now();
    for (;;) {
        CURLcode result = CURLE_OK;
        if (step(result)) {
            detach();
            return result;
        }
        wait(kFtpWaitSlice);
        if (step(result)) {
            detach();
            return result;
        }
        if (hook && Clock::now() - lastHook >= kFtpWaitSlice) {
            lastHook = Clock::now();
            const bool goOn = hook();
            if (!usable() || !goOn) { // stopped, or the connection was closed meanwhile
                detach();
                return CURLE_ABORTED_BY_CALLBACK;
            }
        }
    }
}

bool FtpCore::attach()
{
    if (!usable() || attached_)
        return false;
    attached_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    return attached_;
}

bool FtpCore::step(CURLcode& result)
{
    if (!attached_ || !usable()) {
        result = CURLE_ABORTED_BY_CALLBACK;
        return true;
    }
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        return true;
    }
    bool ended = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
            result = message->data.result;
            ended = true;
        }
    }
    return ended;
}

void FtpCore::wait(std::chrono::milliseconds limit)
{
    if (attached_ && usable())
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(limit.count()), nullptr);
}

void FtpCore::detach()
{
    if (attached_ && created())
        curl_multi_remove_handle(multi_, easy_);
    attached_ = false;
}

QString FtpCore::failureText(CURLcode code) const
{
    QString text = latin1::toText(curl_easy_strerror(code));
    long reply = 0;
    if (easy_ != nullptr && curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply >= 400)
        text += QStringLiteral("; server reply %1").arg(reply);
    return text;
}

QString FtpCore::connectFailureText(CURLcode code) const
{
    // Only a connect's message is taken: later in a transfer libcurl may leave
    // a passing remark there that has nothing to do with the failure.
    return errorBuffer_[0] != '\0' ? latin1::toText(errorBuffer_) : failureText(code);
}

QString FtpCore::activeConnectionFailure(CURLcode code) const
{
    if (route_.passive)
        return {};
    // Short enough for the page's few lines, the way out included.
    const QString advice = QStringLiteral("a firewall may block it; FtpPassive=1 in the vendor's defaults avoids that");
    switch (code) {
    case CURLE_FTP_ACCEPT_TIMEOUT: {
        // libcurl's words add nothing here ("Accepting server connect has timed out").
        const double seconds = std::chrono::duration<double>(session_->timeouts.accept).count();
        return QStringLiteral("no data connection came from the server within %1 second%2: %3")
            .arg(seconds)
            .arg(seconds == 1.0 ? QString() : QStringLiteral("s"), advice);
    }
    case CURLE_FTP_ACCEPT_FAILED: {
        // Any refusal that comes before the data connection ends the wait; only
        // 425 says the server could not open it (426 is a transfer cut short).
        long reply = 0;
        if (easy_ == nullptr || curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply) != CURLE_OK || reply != 425)
            return {};
        return QStringLiteral("the server could not open its data connection (%1): %2").arg(failureText(code), advice);
    }
    case CURLE_FTP_PORT_FAILED:
        return QStringLiteral("the server does not take active data connections (%1); FtpPassive=1 in the vendor's "
                              "defaults avoids them")
            .arg(failureText(code));
    default:
        return {};
    }
}

void FtpCore::close()
{
    detach();
    if (easy_ != nullptr && multi_ != nullptr) {
        // The multi handle says goodbye on the control connection that it keeps
        // with the time limits of the request added last: one more, which does
        // nothing, hands it the short farewell limit.
        curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(kFtpFarewellTimeout.count()));
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, asMilliseconds(kFtpFarewellTimeout));
        if (curl_multi_add_handle(multi_, easy_) == CURLM_OK)
            curl_multi_remove_handle(multi_, easy_);
    }
    if (easy_ != nullptr)
        curl_easy_cleanup(easy_);
    if (multi_ != nullptr)
        curl_multi_cleanup(multi_); // logs out of the kept control connection
    easy_ = nullptr;
    multi_ = nullptr;
}

size_t FtpCore::onReply(char* data, size_t size, size_t count, void* user)
{
    auto* self = static_cast<FtpCore*>(user);
    const size_t bytes = size * count;
    if (self->replies_.size() < kReplyLineLimit) {
        std::string line(data, std::min(bytes, kReplyLineLength));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        self->replies_.push_back(std::move(line));
    }
    return bytes;
}

} // namespace patchwell
