#include "ftp/FtpTransfer.h"

#include "ftp/FtpAddress.h"
#include "ftp/FtpSizeLookup.h"

#include <cstring>

namespace patchwell {
namespace {

/// Received data held for Read(): a few of the network layer's pieces, so that
/// libcurl seldom has to hold one back.
constexpr std::size_t kFtpPendingCapacity = 4 * kFtpReceiveBufferSize;

/// "1 second", "30 seconds", "0.5 seconds".
QString asDuration(std::chrono::milliseconds span)
{
    const double seconds = std::chrono::duration<double>(span).count();
    return seconds == 1.0 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

} // namespace

QString TransferFailure(CURLcode code, const QString& curl)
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

QString ConnectionClosed()
{
    return QStringLiteral("the connection to the server was closed");
}

FtpTransfer::~FtpTransfer()
{
    finish(CURLE_ABORTED_BY_CALLBACK);
    if (core->active() == this)
        core->setActive(nullptr);
}

size_t FtpTransfer::onData(char* data, size_t size, size_t count, void* user)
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

void FtpTransfer::start()
{
    stage = Stage::Receiving;
    if (!core->usable()) {
        finish(CURLE_ABORTED_BY_CALLBACK, ConnectionClosed());
        return;
    }
    if (type == FtpTransferType::Binary) {
        const FtpSizeAnswer answer = LookUpSize(*core, name, hook);
        if (!core->usable()) {
            finish(CURLE_ABORTED_BY_CALLBACK, ConnectionClosed());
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

void FtpTransfer::pump()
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

void FtpTransfer::finish(CURLcode code, const QString& why)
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
        error = !why.isEmpty() ? why : TransferFailure(code, core->failureText(code));
    }
    result = code;
    if (wasReceiving && core->active() == this)
        core->detach();
}

bool FtpTransfer::waitForBytes()
{
    if (stage == Stage::NotStarted)
        start();
    if (stage == Stage::Receiving && !core->usable()) {
        // Closed part-way: what arrived is not handed out.
        begin = end = 0;
        taken = received;
        finish(CURLE_ABORTED_BY_CALLBACK, ConnectionClosed());
        return false;
    }
    while (!hasUntaken()) {
        if (stage == Stage::Ended)
            return false;
        if (!core->usable()) {
            finish(CURLE_ABORTED_BY_CALLBACK, ConnectionClosed());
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

Result<std::uint32_t> FtpTransfer::endOfData() const
{
    if (result == CURLE_OK)
        return Result<std::uint32_t>::Done(0);
    return Result<std::uint32_t>::Failed(error);
}

} // namespace patchwell
