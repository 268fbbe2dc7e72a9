#include "ftp/FtpDownload.h"

#include "ftp/FtpAddress.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpFile.h"

#include <QElapsedTimer>

#include <limits>
#include <memory>

namespace patchwell {
namespace {

std::int32_t asCount(std::int64_t bytes)
{
    return bytes > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<std::int32_t>(bytes);
}

/// Keeps the window alive before a block: before every block that comes slower
/// than kEventInterval after the last time, and once per interval while blocks
/// come faster. Letting events run costs a system call even when none is
/// pending, more than a fast block itself takes.
class EventPacer {
public:
    explicit EventPacer(DownloadObserver& observer)
        : observer_(observer)
    {}

    void beforeBlock()
    {
        if (!sinceRun_.isValid() || sinceRun_.nsecsElapsed() >= std::chrono::nanoseconds(kEventInterval).count())
            run();
    }

    void run()
    {
        observer_.KeepAlive();
        sinceRun_.start();
    }

private:
    DownloadObserver& observer_;
    QElapsedTimer sinceRun_;
};

DownloadResult resultOf(DownloadOutcome outcome, const QString& reason, std::int64_t received)
{
    DownloadResult result;
    result.outcome = outcome;
    result.reason = reason;
    result.bytesReceived = received;
    return result;
}

} // namespace

DownloadResult DownloadFile(FtpConnection* hConnect, const QString& strFile, std::int32_t lngFileSize,
                            std::int16_t vMode, DownloadSink& sink, DownloadObserver& observer, const FtpResume& from)
{
    observer.DownloadStarting();
    const FtpTransferType type = vMode == 0 ? FtpTransferType::Ascii : FtpTransferType::Binary;
    std::unique_ptr<FtpFile> remote =
        hConnect != nullptr ? hConnect->OpenFile(TrimBlanks(strFile), type, from) : nullptr;
    // The bytes kept before count as done from the first block on.
    const std::int64_t kept = from.offset > 0 ? from.offset : 0;

    EventPacer events(observer);
    QString sinkFailure;
    bool begun = false;
    if (remote) {
        // The bytes go to the sink in the pieces the network delivers; the
        // blocks below count them off.
        FtpFile* const file = remote.get();
        remote->SetSink([&, file](const char* data, std::size_t size) {
            if (!begun) {
                begun = true;
                sink.Begin(file->Size(), file->Modified());
            }
            if (sinkFailure.isEmpty()) {
                const Result<void> written = sink.Write(std::string_view(data, size));
                if (!written)
                    sinkFailure =
                        written.reason().isEmpty() ? QStringLiteral("the bytes could not be kept") : written.reason();
            }
            return sinkFailure.isEmpty();
        });
        // While the network keeps a block waiting, the window stays live and a
        // cancel ends the wait.
        remote->SetWaitHook([&] {
            events.run();
            return !observer.CancelRequested();
        });
    }

    std::int64_t received = 0;
    bool moreToRead = true;
    QString readFailure;
    bool cancelled = false;
    while (moreToRead) {
        events.beforeBlock();
        if (observer.CancelRequested()) {
            cancelled = true;
            break;
        }
        const Result<std::uint32_t> read =
            remote
                ? remote->Take(kTransferBlockSize)
                : Result<std::uint32_t>::Failed(QStringLiteral("the connection to the server cannot start a transfer"));
        if (!read && observer.CancelRequested()) { // the cancel ended a wait for the network
            cancelled = true;
            break;
        }
        const std::uint32_t count = read ? *read : 0;
        moreToRead = read && count > 0;
        if (!read)
            readFailure = read.reason();
        received += count;
        observer.BlockReceived(lngFileSize, asCount(kept + received), strFile);
    }

    DownloadResult result;
    if (cancelled)
        result = resultOf(DownloadOutcome::Cancelled, {}, received);
    else if (!sinkFailure.isEmpty())
        result = resultOf(DownloadOutcome::LocalFailed, sinkFailure, received);
    else if (!readFailure.isEmpty())
        result = resultOf(DownloadOutcome::RemoteFailed, readFailure, received);
    else
        result = resultOf(DownloadOutcome::Complete, {}, received);
    if (remote) {
        result.expectedSize = remote->Size();
        result.remoteModified = remote->Modified();
        result.resume = remote->ResumeOutcome();
    }
    if (result.resume == FtpResumeOutcome::Resumed)
        result.startOffset = kept;
    remote.reset();
    observer.DownloadEnded(result.outcome);
    return result;
}

} // namespace patchwell
