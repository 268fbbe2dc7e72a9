/*
 * Passes the download's observer calls on to the main window. Blocks go to TransferProgress, and
 * flags go to the shared RunState, where the window sets the cancel flag and DownloadStarting()
 * clears it. Because it is cleared there, a cancel left over from an earlier download does not
 * stop the next one.
 */
#include "wizard/TransferWatch.h"

#include "wizard/RunState.h"
#include "wizard/TransferProgress.h"

#include <QCoreApplication>

namespace patchwell {
namespace {

/// Event pumps after a cancelled download, so that what the cancel set off
/// settles first.
constexpr int kPumpsAfterCancel = 10000;

} // namespace

TransferWatch::TransferWatch(TransferProgress& progress, RunState& run)
    : progress_(progress)
    , run_(run)
{}

void TransferWatch::DownloadStarting()
{
    run_.blnDownloading = true;
    run_.blnCancelDownload = false;
}

void TransferWatch::KeepAlive()
{
    QCoreApplication::processEvents();
}

bool TransferWatch::CancelRequested() const
{
    return run_.blnCancelDownload;
}

void TransferWatch::BlockReceived(std::int32_t size, std::int32_t done, const QString& name)
{
    progress_.ProgressBar(size, done, name);
}

void TransferWatch::DownloadEnded(DownloadOutcome outcome)
{
    if (outcome != DownloadOutcome::Cancelled) {
        progress_.Flush();
        return;
    }
    // Pumps events first and empties the frame only afterwards, so late drawing does not refill
    // it.
    for (int pump = 0; pump < kPumpsAfterCancel; ++pump)
        QCoreApplication::processEvents();
    progress_.ResetProgress();
}

} // namespace patchwell
