// The download of one remote file into one local file.
#include "transfer/modFTP.h"

#include "platform/StagedFile.h"
#include "settings/ProgramState.h"
#include "transfer/FtpAddress.h"
#include "transfer/TransferProgress.h"

#include <QCoreApplication>
#include <QFile>

#include <limits>

namespace patchwell {
namespace {

/// Event pumps after a cancel, so that what the cancel set off settles first.
constexpr int kPumpsAfterCancel = 10000;

// Clamps a byte count to what the progress bar takes: any count above 2147483647 is shown as
// 2147483647 rather than being cut down to 32 bits.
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

// Builds the result for each ending other than success, with the outcome the caller names.
DownloadResult failed(DownloadOutcome outcome, const QString& reason, std::int64_t received)
{
    DownloadResult result;
    result.outcome = outcome;
    result.reason = reason;
    result.bytesReceived = received;
    return result;
}

} // namespace

// Copies blocks from the remote file into a staged local file until a read yields nothing, then
// commits the local file over strNewFile or discards it. A vMode of 0 asks for an ASCII transfer
// and any other value for binary. blnDownloading is set on entry and is not cleared here.
DownloadResult GetFiles(FtpConnection* hConnect, const QString& strFile, const QString& strNewFile,
                        std::int32_t lngFileSize, std::int16_t vMode, TransferProgress& progress,
                        bool& blnDownloading)
{
    ProgramState& state = programState();
    blnDownloading = true;

    const FtpTransferType type = vMode == 0 ? FtpTransferType::Ascii : FtpTransferType::Binary;
    // With no connection, remote stays empty: the first read then fails and the download ends as a
    // remote failure with the message chosen below.
    std::unique_ptr<FtpFile> remote = hConnect != nullptr ? hConnect->OpenFile(TrimBlanks(strFile), type) : nullptr;

    std::string reason;
    const std::unique_ptr<StagedFile> local =
        StagedFile::Create(QFile::encodeName(strNewFile).toStdString(), reason);
    if (!local) {
        // The remote file is released first, which leaves the connection free for its next
        // operation.
        remote.reset();
        return failed(DownloadOutcome::LocalFailed,
                      QStringLiteral("the download cannot be saved as %1: %2").arg(strNewFile, shown(reason)), 0);
    }

    // Cleared before the loop, so that a cancel left over from an earlier download does not stop
    // this one at its first check.
    state.blnCancelDownload = false;
    if (remote) {
        // While the network keeps a read waiting, the window stays live and a
        // cancel ends the wait.
        remote->SetWaitHook([&state] {
            // Returning false ends the read's wait, and Read finishes the transfer as stopped.
            QCoreApplication::processEvents();
            return !state.blnCancelDownload;
        });
    }

    std::int64_t received = 0;
    bool moreToRead = true;
    bool readFailed = false;
    bool cancelled = false;
    bool writeFailed = false;
    while (moreToRead) {
        // Events are pumped once per block as well as during waits, so a cancel is seen between
        // reads too.
        QCoreApplication::processEvents();
        if (state.blnCancelDownload) {
            cancelled = true;
            break;
        }

        // The block is read straight into the local file's write buffer.
        char* block = local->NextBlock(kTransferBlockSize, reason);
        // NextBlock flushes a full buffer itself; if that write fails, reason already holds why.
        if (block == nullptr) {
            writeFailed = true;
            break;
        }
        std::uint32_t count = 0;
        const bool readOk = remote != nullptr && remote->Read(block, kTransferBlockSize, count);
        if (!readOk && state.blnCancelDownload) { // the cancel ended a wait for the network
            cancelled = true;
            break;
        }
        // A successful read of 0 bytes marks the end of the remote file. For example, a 10-byte
        // file gives one read of 10 and then a read of 0, which stops the loop.
        moreToRead = readOk && count > 0;
        readFailed = !readOk;
        received += count;
        progress.ProgressBar(lngFileSize, asCount(received), strFile);
        // Only the bytes Read wrote into the block are kept; the rest of the buffer is reused for
        // the next block.
        local->Filled(count);
    }

    // The error is taken before the reset, because it lives in the transfer that the reset
    // destroys.
    const QString remoteError =
        remote ? remote->LastError() : QStringLiteral("the connection to the server cannot start a transfer");
    remote.reset();
    if (cancelled) {
        local->Discard();
        // The partial file is already gone, so only pending events are settled here before the
        // progress display is cleared.
        for (int pump = 0; pump < kPumpsAfterCancel; ++pump)
            QCoreApplication::processEvents();
        progress.ResetProgress();
        return failed(DownloadOutcome::Cancelled, {}, received);
    }
    progress.Flush();

    if (writeFailed) {
        local->Discard();
        return failed(DownloadOutcome::LocalFailed,
                      QStringLiteral("the file %1 cannot be written: %2").arg(strNewFile, shown(reason)), received);
    }
    if (readFailed) {
        local->Discard();
        return failed(DownloadOutcome::RemoteFailed, remoteError, received);
    }
    // Only binary transfers are measured against lngFileSize, and a size of 0 or less skips the
    // check. A size of 1000 with 900 received fails with "only 900 of 1000 bytes arrived"; more
    // than expected passes.
    if (type == FtpTransferType::Binary && lngFileSize > 0 && received < lngFileSize) {
        local->Discard();
        DownloadResult result = failed(DownloadOutcome::RemoteFailed,
                                       QStringLiteral("only %1 of %2 bytes arrived").arg(received).arg(lngFileSize),
                                       received);
        result.expectedSize = lngFileSize;
        return result;
    }
    if (!local->Commit(reason)) {
        // Discard closes the descriptor and removes the named temporary, if one was made.
        local->Discard();
        return failed(DownloadOutcome::LocalFailed,
                      QStringLiteral("the download cannot be put in the place of %1: %2").arg(strNewFile, shown(reason)),
                      received);
    }
    DownloadResult result;
    result.bytesReceived = received;
    return result;
}

} // namespace patchwell
