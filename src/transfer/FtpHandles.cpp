#include "transfer/FtpHandles.h"

#include "settings/Latin1.h"
#include "transfer/FtpAddress.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace patchwell {

using Clock = std::chrono::steady_clock;

namespace {

/// How long one wait on the network lasts before the wait hook and the stall
/// watch get their turn: about one screen frame.
constexpr std::chrono::milliseconds kWaitSlice{16};

/// Received data held for the reader: a few of the network layer's pieces, so
/// that libcurl seldom has to hold one back.
constexpr std::size_t kFtpPendingCapacity = 4 * kFtpReceiveBufferSize;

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

size_t discardData(char*, size_t size, size_t count, void*)
{
    return size * count;
}

/// libcurl's own words for a failure of `easy`: the text of its code, with the
/// server's last reply code when that was a refusal.
QString curlText(CURLcode code, CURL* easy)
{
    QString text = latin1::toText(curl_easy_strerror(code));
    long reply = 0;
    if (easy != nullptr && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply >= 400)
        text += QStringLiteral("; server reply %1").arg(reply);
    return text;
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

/// Why a lookup or a transfer failed.
QString transferFailure(CURLcode code, const QString& curl)
{
    switch (code) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("the server refused the file (%1)").arg(curl);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("the server stopped answering (%1)").arg(curl);
    default:
        return QStringLiteral("the transfer failed (%1)").arg(curl);
    }
}

/// "1 second", "30 seconds", "0.5 seconds".
QString asDuration(std::chrono::milliseconds span)
{
    const double seconds = std::chrono::duration<double>(span).count();
    return seconds == 1.0 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

const QString kConnectionClosed = QStringLiteral("the connection to the server was closed");
const QString kConnectionBusy = QStringLiteral("the connection to the server is busy with another file");

} // namespace

struct FtpSessionState {
    FtpTimeouts timeouts;
    FtpSecurity security;
    bool open = true;
};

/// The libcurl side of one connection: an easy handle that keeps the login, and
/// the multi handle that drives it and holds its control connection between
/// operations. Shared by the connection and the file open on it, so that either
/// can be closed first.
class FtpCore {
public:
    FtpCore(std::shared_ptr<FtpSessionState> session, std::string baseUrl)
        : session_(std::move(session)), baseUrl_(std::move(baseUrl))
    {
        multi_ = curl_multi_init();
        easy_ = curl_easy_init();
        if (easy_ != nullptr)
            curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    }

    ~FtpCore() { close(); }

    FtpCore(const FtpCore&) = delete;
    FtpCore& operator=(const FtpCore&) = delete;

    bool created() const { return multi_ != nullptr && easy_ != nullptr; }
    bool usable() const { return created() && session_->open; }
    bool busy() const { return active_ != nullptr; }
    CURL* easy() const { return easy_; }
    CURLM* multi() const { return multi_; }
    const FtpTimeouts& timeouts() const { return session_->timeouts; }

    bool configure(const std::string& user, const std::string& password)
    {
        const FtpTimeouts& limits = session_->timeouts;
        bool ok = true;
        auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK; };
        set(CURLOPT_PROTOCOLS_STR, "ftp");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
        set(CURLOPT_PROXY, "");                      // direct: no proxy, whatever the environment says
        set(CURLOPT_NOSIGNAL, 1L);
        const FtpSecurity& security = session_->security;
        if (security.tls) {
            // Explicit TLS on the control and data connections, or no session at
            // all. Data connections stay passive (libcurl hangs on active ones
            // over TLS); the server's address in its passive reply is ignored.
            set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            set(CURLOPT_SSL_VERIFYPEER, 1L);
            set(CURLOPT_SSL_VERIFYHOST, 2L);
            if (!security.caFile.empty()) {
                set(CURLOPT_CAINFO, security.caFile.c_str());
                set(CURLOPT_CAPATH, static_cast<const char*>(nullptr)); // that file alone
            }
        } else {
            set(CURLOPT_FTPPORT, "-");               // active data connections
        }
        set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD)); // never change the remote folder
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
        set(CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits.response.count()));
        set(CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(limits.response).count()));
        set(CURLOPT_BUFFERSIZE, static_cast<long>(kFtpReceiveBufferSize));
        set(CURLOPT_TCP_KEEPALIVE, 1L);
        set(CURLOPT_WRITEFUNCTION, discardData);
        if (!user.empty()) {
            set(CURLOPT_USERNAME, user.c_str());
            set(CURLOPT_PASSWORD, password.c_str());
        }
        return ok;
    }

    /// Points the easy handle at `path` on the server.
    bool setTarget(const std::string& path)
    {
        const std::string url = baseUrl_ + "/" + path;
        return curl_easy_setopt(easy_, CURLOPT_URL, url.c_str()) == CURLE_OK;
    }

    /// Runs the request set up on the easy handle to its end; the multi handle
    /// keeps the control connection afterwards.
    CURLcode runToEnd()
    {
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (takeResult(result))
                break;
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
        curl_multi_remove_handle(multi_, easy_);
        return result;
    }

    /// Whether the easy handle's request has ended, with its result.
    bool takeResult(CURLcode& result)
    {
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

    /// libcurl's words for how the last request failed with `code`.
    QString failureText(CURLcode code) const { return curlText(code, easy_); }

    /// The same, in more detail where libcurl left a message for a connect
    /// (which host and port could not be reached, ...). Only a connect's message
    /// is taken: later in a transfer libcurl may leave a passing remark there
    /// that has nothing to do with the failure.
    QString connectFailureText(CURLcode code) const
    {
        return errorBuffer_[0] != '\0' ? latin1::toText(errorBuffer_) : failureText(code);
    }

    void setActive(FtpTransfer* transfer) { active_ = transfer; }
    FtpTransfer* active() const { return active_; }

    void close();

private:
    std::shared_ptr<FtpSessionState> session_;
    std::string baseUrl_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    FtpTransfer* active_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

/// One download in progress: what the network delivered and the reader has
/// not taken yet, and how the transfer stands.
struct FtpTransfer {
    std::shared_ptr<FtpCore> core;
    std::vector<char> pending;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool inMulti = false;
    bool paused = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    QString error; ///< why the transfer failed; empty while it has not
    Clock::time_point lastData = Clock::now();
    Clock::time_point lastHook = Clock::now();
    FtpFile::WaitHook hook;

    ~FtpTransfer() { detach(); }

    bool hasPending() const { return begin != end; }

    static size_t onData(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<FtpTransfer*>(user);
        const size_t bytes = size * count;
        if (!self->hasPending())
            self->begin = self->end = 0;
        if (self->end + bytes > self->pending.size()) {
            if (self->hasPending()) {
                // No room until the reader has taken more: libcurl keeps this
                // piece until the transfer is resumed.
                self->paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            self->pending.resize(bytes);
        }
        std::memcpy(self->pending.data() + self->end, data, bytes);
        self->end += bytes;
        if (bytes > 0)
            self->lastData = Clock::now();
        return bytes;
    }

    /// Lets libcurl deliver what it can without waiting.
    void pump()
    {
        CURLM* multi = core->multi();
        if (paused) {
            paused = false;
            curl_easy_pause(core->easy(), CURLPAUSE_CONT);
            if (hasPending())
                return;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            finish(CURLE_RECV_ERROR);
            return;
        }
        CURLcode ended = CURLE_OK;
        if (core->takeResult(ended))
            finish(ended);
    }

    /// Ends the transfer with `code`; data already received stays readable.
    /// `why` replaces libcurl's own account of a failure.
    void finish(CURLcode code, const QString& why = {})
    {
        if (done)
            return;
        done = true;
        result = code;
        if (code != CURLE_OK)
            error = !why.isEmpty() ? why : transferFailure(code, core->failureText(code));
        if (inMulti && core->created())
            curl_multi_remove_handle(core->multi(), core->easy());
        inMulti = false;
    }

    /// Leaves the connection free for its next operation.
    void detach()
    {
        if (!core)
            return;
        finish(CURLE_ABORTED_BY_CALLBACK);
        if (core->active() == this) {
            core->setActive(nullptr);
            if (core->created()) {
                curl_easy_setopt(core->easy(), CURLOPT_WRITEFUNCTION, discardData);
                curl_easy_setopt(core->easy(), CURLOPT_WRITEDATA, nullptr);
            }
        }
    }
};

void FtpCore::close()
{
    if (active_ != nullptr) {
        active_->finish(CURLE_ABORTED_BY_CALLBACK, kConnectionClosed);
        active_->pending.clear();
        active_->begin = active_->end = 0;
    }
    if (easy_ != nullptr)
        curl_easy_cleanup(easy_);
    if (multi_ != nullptr)
        curl_multi_cleanup(multi_); // logs out of the cached control connection
    easy_ = nullptr;
    multi_ = nullptr;
}

// --- InternetSession

InternetSession::InternetSession(std::shared_ptr<FtpSessionState> state) : state_(std::move(state)) {}

QString InternetSession::LastError() const
{
    return lastError_;
}

InternetSession::~InternetSession()
{
    state_->open = false;
}

std::unique_ptr<InternetSession> InternetSession::Open(const FtpTimeouts& timeouts, const FtpSecurity& security)
{
    if (!libraryReady())
        return nullptr;
    auto state = std::make_shared<FtpSessionState>();
    state->timeouts = timeouts;
    state->security = security;
    return std::unique_ptr<InternetSession>(new InternetSession(std::move(state)));
}

std::unique_ptr<FtpConnection> InternetSession::Connect(const QString& strHost, const QString& strUser,
                                                        const QString& strPassword)
{
    lastError_.clear();
    if (!state_->open) {
        lastError_ = QStringLiteral("the internet session is closed");
        return nullptr;
    }
    const std::optional<FtpServerAddress> server = ParseFtpServer(strHost);
    if (!server) {
        lastError_ = QStringLiteral("\"%1\" is not the name of a server").arg(strHost);
        return nullptr;
    }
    if (hasControlCharacter(strUser) || hasControlCharacter(strPassword)) {
        lastError_ = QStringLiteral("the user name or the password holds a line break or another control character");
        return nullptr;
    }

    auto core = std::make_shared<FtpCore>(state_, server->url());
    if (!core->created() || !core->configure(latin1::toBytes(strUser), latin1::toBytes(strPassword))) {
        lastError_ = QStringLiteral("the FTP client cannot be set up");
        return nullptr;
    }
    // A request for the login folder itself logs in without a data connection.
    curl_easy_setopt(core->easy(), CURLOPT_NOBODY, 1L);
    if (!core->setTarget({})) {
        lastError_ = QStringLiteral("the FTP client cannot be set up");
        return nullptr;
    }
    if (const CURLcode code = core->runToEnd(); code != CURLE_OK) {
        lastError_ = connectFailure(code, core->connectFailureText(code));
        return nullptr;
    }
    return std::unique_ptr<FtpConnection>(new FtpConnection(std::move(core)));
}

// --- FtpConnection

FtpConnection::FtpConnection(std::shared_ptr<FtpCore> core) : core_(std::move(core)) {}

FtpConnection::~FtpConnection()
{
    core_->close();
}

std::optional<FtpFindData> FtpConnection::FindFirstFile(const QString& strName)
{
    if (!core_->usable() || core_->busy() || strName.isEmpty() || strName.endsWith(u'/'))
        return std::nullopt;
    CURL* easy = core_->easy();
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    if (!core_->setTarget(FtpRequestPath(strName)) || core_->runToEnd() != CURLE_OK)
        return std::nullopt;

    curl_off_t size = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK || size < 0)
        size = 0;
    FtpFindData found;
    found.size = static_cast<std::int64_t>(size);
    found.nFileSizeLow = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) & 0xFFFFFFFFu);
    return found;
}

std::unique_ptr<FtpFile> FtpConnection::OpenFile(const QString& strName, FtpTransferType type)
{
    if (!core_->usable() || core_->busy())
        return nullptr;
    auto transfer = std::make_unique<FtpTransfer>();
    transfer->core = core_;
    transfer->pending.resize(kFtpPendingCapacity);

    CURL* easy = core_->easy();
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, type == FtpTransferType::Ascii ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpTransfer::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    core_->setActive(transfer.get());
    if (strName.isEmpty() || !core_->setTarget(FtpRequestPath(strName))) {
        transfer->finish(CURLE_REMOTE_FILE_NOT_FOUND, QStringLiteral("the file has no name"));
    } else if (curl_multi_add_handle(core_->multi(), easy) == CURLM_OK) {
        transfer->inMulti = true;
    } else {
        transfer->finish(CURLE_FAILED_INIT);
    }
    transfer->lastData = transfer->lastHook = Clock::now();
    return std::unique_ptr<FtpFile>(new FtpFile(std::move(transfer)));
}

// --- FtpFile

FtpFile::FtpFile(std::unique_ptr<FtpTransfer> transfer) : transfer_(std::move(transfer)) {}

FtpFile::~FtpFile() = default;

QString FtpFile::LastError() const
{
    return transfer_->error;
}

void FtpFile::SetWaitHook(WaitHook hook)
{
    transfer_->hook = std::move(hook);
}

bool FtpFile::Read(char* buffer, std::uint32_t size, std::uint32_t& bytesRead)
{
    bytesRead = 0;
    FtpTransfer& t = *transfer_;
    while (!t.hasPending()) {
        if (t.done)
            return t.result == CURLE_OK;
        if (!t.core->usable()) {
            t.finish(CURLE_ABORTED_BY_CALLBACK, kConnectionClosed);
            continue;
        }
        t.pump();
        if (t.hasPending() || t.done)
            continue;

        curl_multi_poll(t.core->multi(), nullptr, 0, static_cast<int>(kWaitSlice.count()), nullptr);
        t.pump();
        if (t.hasPending() || t.done)
            continue;

        const Clock::time_point now = Clock::now();
        if (now - t.lastData >= t.core->timeouts().stall) {
            t.finish(CURLE_OPERATION_TIMEDOUT, QStringLiteral("no data arrived for %1").arg(asDuration(t.core->timeouts().stall)));
            continue;
        }
        if (t.hook && now - t.lastHook >= kWaitSlice) {
            t.lastHook = now;
            if (!t.hook())
                t.finish(CURLE_ABORTED_BY_CALLBACK, QStringLiteral("the transfer was stopped"));
        }
    }
    const std::size_t count = std::min<std::size_t>(size, t.end - t.begin);
    std::memcpy(buffer, t.pending.data() + t.begin, count);
    t.begin += count;
    bytesRead = static_cast<std::uint32_t>(count);
    return true;
}

} // namespace patchwell
