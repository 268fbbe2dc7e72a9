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

QString TransferFailure(CURLcode code, const FtpCore& core)
{
    if (const QString active = core.activeConnectionFailure(code); !active.isEmpty())
        return active;
    const QString curl = core.failureText(code);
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
    // A resumed transfer starts with the kept bytes just before the offset:
    // they must come again unchanged, and are not delivered a second time.
    const std::string& tail = self->resume.keptTail;
    const size_t again = std::min(bytes, tail.size() - self->tailMatched);
    if (again > 0 && std::memcmp(data, tail.data() + self->tailMatched, again) != 0) {
        self->tailDiffers = true;
        return 0; // fails the transfer at once, before anything is delivered
    }
    const char* fresh = data + again;
    const size_t freshBytes = bytes - again;
    if (self->size && self->received + static_cast<std::int64_t>(freshBytes) > self->remaining()) {
        self->tooLong = true;
        return 0; // fails the transfer at once: a server that sends on is not waited for
    }
    if (self->sink) {
        if (freshBytes > 0 && !self->sink(fresh, freshBytes)) {
            self->sinkRefused = true;
            return 0;
        }
    } else {
        if (self->begin == self->end)
            self->begin = self->end = 0;
        if (self->end + freshBytes > self->pending.size()) {
            if (self->begin != self->end) {
                // No room until the reader has taken more: libcurl keeps this
                // piece, the kept bytes in it included, until the transfer is
                // resumed.
                self->paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            self->pending.resize(freshBytes);
        }
        if (freshBytes > 0)
            std::memcpy(self->pending.data() + self->end, fresh, freshBytes);
        self->end += freshBytes;
    }
    self->tailMatched += again;
    self->received += static_cast<std::int64_t>(freshBytes);
    if (bytes > 0)
        self->lastData = Clock::now();
    return bytes;
}

bool FtpTransfer::startAtOffset()
{
    if (!size || *size != resume.size || resume.offset > *size || modified != resume.modified) {
        resumeOutcome = FtpResumeOutcome::FileChanged;
        finish(CURLE_ABORTED_BY_CALLBACK,
               QStringLiteral("the file on the server is no longer the one whose first %1 bytes were kept: its "
                              "size or time changed")
                   .arg(resume.offset));
        return false;
    }
    std::string& tail = resume.keptTail;
    if (static_cast<std::int64_t>(tail.size()) > resume.offset)
        tail.erase(0, tail.size() - static_cast<std::size_t>(resume.offset));
    const std::int64_t restart = resume.offset - static_cast<std::int64_t>(tail.size());
    beforeTransfer.reset(curl_slist_append(nullptr, ("REST " + std::to_string(restart)).c_str()));
    resumeOutcome = FtpResumeOutcome::Resumed;
    return beforeTransfer != nullptr;
}

void FtpTransfer::start()
{
    stage = Stage::Receiving;
    if (!core->usable()) {
        finish(CURLE_ABORTED_BY_CALLBACK, ConnectionClosed());
        return;
    }
    if (resume.offset <= 0)
        resume = FtpResume{};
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
        modified = LookUpModificationTime(*core, name, hook);
        if (!core->usable()) {
            finish(CURLE_ABORTED_BY_CALLBACK, ConnectionClosed());
            return;
        }
        if (resume.offset > 0 && !startAtOffset())
            return;
    } else if (resume.offset > 0) {
        resumeOutcome = FtpResumeOutcome::Refused;
        finish(CURLE_ABORTED_BY_CALLBACK, QStringLiteral("a text transfer cannot start at an offset"));
        return;
    }
    if (!beforeTransfer && !core->route().passive) {
        // libcurl 7.88 ends an active transfer at once, with no data and no
        // error, when the server's "150" reaches it in the same step in which it
        // sent RETR and the data connection is not there yet (a server that
        // connects after its "150", as RFC 959 has it). A command just before
        // RETR gives that reply a step of its own; a REST does the same.
        beforeTransfer.reset(curl_slist_append(nullptr, "*NOOP"));
    }
    if (!sink)
        pending.resize(kFtpPendingCapacity);
    CURL* easy = core->easy();
    if (!core->begin(FtpRequestPath(name))
        || curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, type == FtpTransferType::Ascii ? 1L : 0L) != CURLE_OK
        || curl_easy_setopt(easy, CURLOPT_PREQUOTE, beforeTransfer.get()) != CURLE_OK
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
    const bool resumed = resume.offset > 0;
    if (tailDiffers) {
        code = CURLE_WRITE_ERROR;
        resumeOutcome = FtpResumeOutcome::NotHonoured;
        error = QStringLiteral("the server did not resume the file at byte %1: what it sent does not continue "
                               "the bytes kept")
                    .arg(resume.offset);
    } else if (tooLong && resumed) {
        code = CURLE_WRITE_ERROR;
        resumeOutcome = FtpResumeOutcome::NotHonoured;
        error = QStringLiteral("the server did not resume the file at byte %1: it sent more than the %2 bytes "
                               "that remained")
                    .arg(resume.offset)
                    .arg(remaining());
    } else if (tooLong) {
        code = CURLE_WRITE_ERROR;
        error = QStringLiteral("the server sent more than the %1 bytes that it gave as the file's size")
                    .arg(size.value_or(0));
    } else if (sinkRefused) {
        code = CURLE_WRITE_ERROR;
        error = QStringLiteral("the received bytes could not be kept");
    } else if (code == CURLE_OK && size && received != remaining()) {
        code = CURLE_PARTIAL_FILE;
        error = resumed ? QStringLiteral("only %1 of the %2 bytes after byte %3 arrived")
                              .arg(received)
                              .arg(remaining())
                              .arg(resume.offset)
                        : QStringLiteral("only %1 of %2 bytes arrived").arg(received).arg(*size);
    } else if (code == CURLE_QUOTE_ERROR && resumed) {
        resumeOutcome = FtpResumeOutcome::Refused;
        error = QStringLiteral("the server cannot resume the file at byte %1 (%2)")
                    .arg(resume.offset)
                    .arg(core->failureText(code));
    } else if (code == CURLE_OPERATION_TIMEDOUT && why.isEmpty() && wasReceiving && received > 0
               && (!size || received < remaining())) {
        // Once data flows, libcurl waits for nothing else of the server until
        // the end: only its low-speed limit ends a transfer in the middle.
        error = QStringLiteral("the server sent fewer than %1 bytes a second for %2 (%3)")
                    .arg(core->timeouts().trickleBytesPerSecond)
                    .arg(asDuration(core->timeouts().trickle), core->failureText(code));
    } else if (code != CURLE_OK) {
        error = !why.isEmpty() ? why : TransferFailure(code, *core);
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
