// The download of one remote file into one local file.
#include "transfer/modFTP.h"

#include "platform/StagedFile.h"
#include "settings/ProgramState.h"
#include "transfer/FtpAddress.h"
#include "transfer/TransferProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <limits>

namespace patchwell {
namespace {

/// Event pumps after a cancel, so that what the cancel set off settles first.
constexpr int kPumpsAfterCancel = 10000;

std::int32_t asCount(std::int64_t bytes)
{
    return bytes > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<std::int32_t>(bytes);
}

/// A reason from the local file, which is in the file system's encoding.
QString shown(const std::string& reason)
{
    return QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
}

/// Runs the window's pending events before a block: before every block that
/// comes slower than kEventInterval after the last run, and once per interval
/// while blocks come faster. Letting events run costs a system call even when
/// none is pending, more than a fast block itself takes.
class WindowEvents {
public:
    void beforeBlock()
    {
        if (!sinceRun_.isValid() || sinceRun_.nsecsElapsed() >= std::chrono::nanoseconds(kEventInterval).count())
            run();
    }

    void run()
    {
        QCoreApplication::processEvents();
        sinceRun_.start();
    }

private:
    QElapsedTimer sinceRun_;
};

DownloadResult ended(DownloadOutcome outcome, const QString& reason, std::int64_t received,
                     std::optional<std::int64_t> size)
{
    DownloadResult result;
    result.outcome = outcome;
    result.reason = reason;
    result.bytesReceived = received;
    result.expectedSize = size;
    return result;
}

} // namespace

DownloadResult GetFiles(FtpConnection* hConnect, const QString& strFile, const QString& strNewFile,
                        std::int32_t lngFileSize, std::int16_t vMode, TransferProgress& progress, bool& blnDownloading)
{
    ProgramState& state = programState();
    blnDownloading = true;

    const FtpTransferType type = vMode == 0 ? FtpTransferType::Ascii : FtpTransferType::Binary;
    std::unique_ptr<FtpFile> remote = hConnect != nullptr ? hConnect->OpenFile(TrimBlanks(strFile), type) : nullptr;

    std::string reason;
    const std::unique_ptr<StagedFile> local = StagedFile::Create(QFile::encodeName(strNewFile).toStdString(), reason);
    if (!local) {
        remote.reset();
        return ended(DownloadOutcome::LocalFailed,
                     QStringLiteral("the download cannot be saved as %1: %2").arg(strNewFile, shown(reason)), 0, {});
    }

    state.blnCancelDownload = false;
    WindowEvents events;
    bool writeFailed = false;
    if (remote) {
        // The bytes go to the local file in the pieces the network delivers;
        // the blocks below count them off.
        remote->SetSink([&](const char* data, std::size_t size) {
            if (!writeFailed) {
                const FileWriteResult written = local->Write(std::string_view(data, size));
                writeFailed = !written;
                reason = written.reason;
            }
            return !writeFailed;
        });
        // While the network keeps a block waiting, the window stays live and a
        // cancel ends the wait.
        remote->SetWaitHook([&] {
            events.run();
            return !state.blnCancelDownload;
        });
    }

    std::int64_t received = 0;
    bool moreToRead = true;
    bool readFailed = false;
    bool cancelled = false;
    while (moreToRead) {
        events.beforeBlock();
        if (state.blnCancelDownload) {
            cancelled = true;
            break;
        }
        std::uint32_t count = 0;
        const bool readOk = remote != nullptr && remote->Take(kTransferBlockSize, count);
        if (!readOk && state.blnCancelDownload) { // the cancel ended a wait for the network
            cancelled = true;
            break;
        }
        moreToRead = readOk && count > 0;
        readFailed = !readOk;
        received += count;
        progress.ProgressBar(lngFileSize, asCount(received), strFile);
    }

    const QString remoteError =
        remote ? remote->LastError() : QStringLiteral("the connection to the server cannot start a transfer");
    const std::optional<std::int64_t> size = remote ? remote->Size() : std::nullopt;
    remote.reset();
    if (cancelled) {
        local->Discard();
        for (int pump = 0; pump < kPumpsAfterCancel; ++pump)
            QCoreApplication::processEvents();
        progress.ResetProgress();
        return ended(DownloadOutcome::Cancelled, {}, received, size);
    }
    progress.Flush();

    if (writeFailed) {
        local->Discard();
        return ended(DownloadOutcome::LocalFailed,
                     QStringLiteral("the file %1 cannot be written: %2").arg(strNewFile, shown(reason)), received,
                     size);
    }
    if (readFailed) {
        local->Discard();
        return ended(DownloadOutcome::RemoteFailed, remoteError, received, size);
    }
    if (const FileWriteResult committed = local->Commit(); !committed) {
        reason = committed.reason;
        local->Discard();
        return ended(DownloadOutcome::LocalFailed,
                     QStringLiteral("the download cannot be put in the place of %1: %2").arg(strNewFile, shown(reason)),
                     received, size);
    }
    return ended(DownloadOutcome::Complete, {}, received, size);
}

} // namespace patchwell
