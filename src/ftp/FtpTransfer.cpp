#include "transfer/FtpHandles.h"

#include "settings/Latin1.h"
#include "transfer/FtpAddress.h"
#include "transfer/FtpCore.h"
#include "transfer/FtpSizeLookup.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace patchwell {

using Clock = std::chrono::steady_clock;

namespace {

/// Received data held for Read(): a few of the network layer's pieces, so that
/// libcurl seldom has to hold one back.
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

/// Why a transfer failed.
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

} // namespace

/// One download in progress: where it stands, how many bytes arrived and how
/// many the reader has taken, and (without a sink) the bytes it has not taken.
struct FtpTransfer {
    enum class Stage { NotStarted, Receiving, Ended };

    std::shared_ptr<FtpCore> core;
    QString name;
    FtpTransferType type = FtpTransferType::Binary;
    Stage stage = Stage::NotStarted;
    std::optional<std::int64_t> size; ///< the size the server gave (exact-bytes transfers)
    std::int64_t received = 0;        ///< bytes from the network
    std::int64_t taken = 0;           ///< bytes given to the reader
    FtpFile::Sink sink;
    std::vector<char> pending; ///< without a sink: bytes received and not taken
    std::size_t begin = 0;
    std::size_t end = 0;
    bool paused = false;
    bool tooLong = false;
    bool sinkRefused = false;
    CURLcode result = CURLE_OK;
    QString error; ///< why the transfer failed; empty while it has not
    Clock::time_point lastData = Clock::now();
    Clock::time_point lastHook = Clock::now();
    FtpFile::WaitHook hook;

    ~FtpTransfer()
    {
        finish(CURLE_ABORTED_BY_CALLBACK);
        if (core->active() == this)
            core->setActive(nullptr);
    }

    bool hasUntaken() const { return received > taken; }

    static size_t onData(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<FtpTransfer*>(user);
        const size_t bytes = size * count;
        if (self->size && self->received + static_cast<std::int64_t>(bytes) > *self->size) {
            self->tooLong = true;
            return 0; // fails the transfer at once: a server that sends on is not waited for
        }
        if (self->sink) {
            if (!self->sink(data, bytes)) {
                self->sinkRefused = true;
                return 0;
            }
        } else {
            if (self->begin == self->end)
                self->begin = self->end = 0;
            if (self->end + bytes > self->pending.size()) {
                if (self->begin != self->end) {
                    // No room until the reader has taken more: libcurl keeps this
                    // piece until the transfer is resumed.
                    self->paused = true;
                    return CURL_WRITEFUNC_PAUSE;
                }
                self->pending.resize(bytes);
            }
            std::memcpy(self->pending.data() + self->end, data, bytes);
            self->end += bytes;
        }
        self->received += static_cast<std::int64_t>(bytes);
        if (bytes > 0)
            self->lastData = Clock::now();
        return bytes;
    }

    /// Learns the size (exact-bytes transfers) and starts the data transfer.
    void start()
    {
        stage = Stage::Receiving;
        if (!core->usable()) {
            finish(CURLE_ABORTED_BY_CALLBACK, kConnectionClosed);
            return;
        }
        if (type == FtpTransferType::Binary) {
            const FtpSizeAnswer answer = LookUpSize(*core, name, hook);
            if (!core->usable()) {
                finish(CURLE_ABORTED_BY_CALLBACK, kConnectionClosed);
                return;
            }
            switch (answer.kind) {
            case FtpSizeAnswer::Kind::Sized:
                size = answer.size;
                break;
            case FtpSizeAnswer::Kind::Unsized:
                finish(CURLE_ABORTED_BY_CALLBACK,
                       QStringLiteral("the server gives no size for the file, so a whole file could not be told "
                                      "from a cut-off one"));
                return;
            case FtpSizeAnswer::Kind::Missing:
            case FtpSizeAnswer::Kind::Failed:
                finish(CURLE_ABORTED_BY_CALLBACK, answer.error);
                return;
            }
        }
        if (!sink)
            pending.resize(kFtpPendingCapacity);
        CURL* easy = core->easy();
        if (!core->begin(FtpRequestPath(name))
            || curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, type == FtpTransferType::Ascii ? 1L : 0L) != CURLE_OK
            || curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpTransfer::onData) != CURLE_OK
            || curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) != CURLE_OK || !core->attach()) {
            finish(CURLE_FAILED_INIT);
            return;
        }
        lastData = lastHook = Clock::now();
    }

    /// Lets libcurl deliver what it can without waiting.
    void pump()
    {
        if (paused) {
            paused = false;
            curl_easy_pause(core->easy(), CURLPAUSE_CONT);
            if (hasUntaken())
                return;
        }
        CURLcode ended = CURLE_OK;
        if (core->step(ended))
            finish(ended);
    }

    /// Ends the transfer with `code`; data already received stays readable.
    /// `why` replaces libcurl's own account of a failure.
    void finish(CURLcode code, const QString& why = {})
    {
        if (stage == Stage::Ended)
            return;
        const bool wasReceiving = stage == Stage::Receiving;
        stage = Stage::Ended;
        if (tooLong) {
            code = CURLE_WRITE_ERROR;
            error = QStringLiteral("the server sent more than the %1 bytes that it gave as the file's size")
                        .arg(size.value_or(0));
        } else if (sinkRefused) {
            code = CURLE_WRITE_ERROR;
            error = QStringLiteral("the received bytes could not be kept");
        } else if (code == CURLE_OK && size && received != *size) {
            code = CURLE_PARTIAL_FILE;
            error = QStringLiteral("only %1 of %2 bytes arrived").arg(received).arg(*size);
        } else if (code != CURLE_OK) {
            error = !why.isEmpty() ? why : transferFailure(code, core->failureText(code));
        }
        result = code;
        if (wasReceiving && core->active() == this)
            core->detach();
    }

    /// Waits until bytes arrived that the reader has not taken, or the transfer
    /// ended. False when it ended without such bytes.
    bool waitForBytes()
    {
        if (stage == Stage::NotStarted)
            start();
        if (stage == Stage::Receiving && !core->usable()) {
            // Closed part-way: what arrived is not handed out.
            begin = end = 0;
            taken = received;
            finish(CURLE_ABORTED_BY_CALLBACK, kConnectionClosed);
            return false;
        }
        while (!hasUntaken()) {
            if (stage == Stage::Ended)
                return false;
            if (!core->usable()) {
                finish(CURLE_ABORTED_BY_CALLBACK, kConnectionClosed);
                continue;
            }
            pump();
            if (hasUntaken() || stage == Stage::Ended)
                continue;

            core->wait(kFtpWaitSlice);
            pump();
            if (hasUntaken() || stage == Stage::Ended)
                continue;

            const Clock::time_point now = Clock::now();
            if (now - lastData >= core->timeouts().stall) {
                finish(CURLE_OPERATION_TIMEDOUT,
                       QStringLiteral("no data arrived for %1").arg(asDuration(core->timeouts().stall)));
                continue;
            }
            if (hook && now - lastHook >= kFtpWaitSlice) {
                lastHook = now;
                if (!hook())
                    finish(CURLE_ABORTED_BY_CALLBACK, QStringLiteral("the transfer was stopped"));
            }
        }
        return true;
    }

    /// What a read returns once nothing is left to take.
    bool ended() const { return result == CURLE_OK; }
};

// --- InternetSession

InternetSession::InternetSession(std::shared_ptr<FtpSessionState> state)
    : state_(std::move(state))
{}

InternetSession::~InternetSession()
{
    state_->open = false;
}

QString InternetSession::LastError() const
{
    return lastError_;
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
    if (!core->created() || !core->configure(latin1::toBytes(strUser), latin1::toBytes(strPassword)) || !core->begin({})
        || curl_easy_setopt(core->easy(), CURLOPT_NOBODY, 1L) != CURLE_OK) {
        lastError_ = QStringLiteral("the FTP client cannot be set up");
        return nullptr;
    }
    // A request for the login folder itself logs in without a data connection.
    if (const CURLcode code = core->run(); code != CURLE_OK) {
        lastError_ = connectFailure(code, core->connectFailureText(code));
        return nullptr;
    }
    return std::unique_ptr<FtpConnection>(new FtpConnection(std::move(core)));
}

// --- FtpConnection

FtpConnection::FtpConnection(std::shared_ptr<FtpCore> core)
    : core_(std::move(core))
{}

FtpConnection::~FtpConnection()
{
    core_->close();
}

QString FtpConnection::LastError() const
{
    return lastError_;
}

std::optional<FtpFindData> FtpConnection::FindFirstFile(const QString& strName)
{
    lastError_.clear();
    if (!core_->usable() || core_->active() != nullptr) {
        lastError_ = core_->usable() ? QStringLiteral("the connection to the server is busy with another file")
                                     : kConnectionClosed;
        return std::nullopt;
    }
    const FtpSizeAnswer answer = LookUpSize(*core_, strName);
    switch (answer.kind) {
    case FtpSizeAnswer::Kind::Missing:
    case FtpSizeAnswer::Kind::Failed:
        lastError_ = answer.error;
        return std::nullopt;
    case FtpSizeAnswer::Kind::Unsized:
        return FtpFindData{};
    case FtpSizeAnswer::Kind::Sized:
        break;
    }
    FtpFindData found;
    found.size = answer.size;
    found.nFileSizeLow = static_cast<std::uint32_t>(static_cast<std::uint64_t>(answer.size) & 0xFFFFFFFFu);
    return found;
}

std::unique_ptr<FtpFile> FtpConnection::OpenFile(const QString& strName, FtpTransferType type)
{
    if (!core_->usable() || core_->active() != nullptr)
        return nullptr;
    auto transfer = std::make_unique<FtpTransfer>();
    transfer->core = core_;
    transfer->name = strName;
    transfer->type = type;
    core_->setActive(transfer.get());
    if (strName.isEmpty())
        transfer->finish(CURLE_REMOTE_FILE_NOT_FOUND, QStringLiteral("the server refused the file: it has no name"));
    return std::unique_ptr<FtpFile>(new FtpFile(std::move(transfer)));
}

// --- FtpFile

FtpFile::FtpFile(std::unique_ptr<FtpTransfer> transfer)
    : transfer_(std::move(transfer))
{}

FtpFile::~FtpFile() = default;

void FtpFile::SetWaitHook(WaitHook hook)
{
    transfer_->hook = std::move(hook);
}

void FtpFile::SetSink(Sink sink)
{
    if (transfer_->stage == FtpTransfer::Stage::NotStarted)
        transfer_->sink = std::move(sink);
}

QString FtpFile::LastError() const
{
    return transfer_->error;
}

std::optional<std::int64_t> FtpFile::Size() const
{
    return transfer_->size;
}

bool FtpFile::Read(char* buffer, std::uint32_t size, std::uint32_t& bytesRead)
{
    bytesRead = 0;
    FtpTransfer& t = *transfer_;
    if (t.sink || !t.waitForBytes())
        return !t.sink && t.ended();
    const std::size_t count = std::min<std::size_t>(size, t.end - t.begin);
    std::memcpy(buffer, t.pending.data() + t.begin, count);
    t.begin += count;
    t.taken += static_cast<std::int64_t>(count);
    bytesRead = static_cast<std::uint32_t>(count);
    return true;
}

bool FtpFile::Take(std::uint32_t size, std::uint32_t& bytesTaken)
{
    bytesTaken = 0;
    FtpTransfer& t = *transfer_;
    if (!t.sink || !t.waitForBytes())
        return t.sink && t.ended();
    const std::int64_t count = std::min<std::int64_t>(size, t.received - t.taken);
    t.taken += count;
    bytesTaken = static_cast<std::uint32_t>(count);
    return true;
}

} // namespace patchwell
