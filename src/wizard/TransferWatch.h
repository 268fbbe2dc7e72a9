#pragma once

#include "ftp/FtpDownload.h"

namespace patchwell {

struct RunState;
class TransferProgress;

/// How the main window watches a download: it keeps the window alive, shows
/// every block in the transfer frame through `progress`, sets the window's
/// download flag as a download begins and clears its cancel flag then, and
/// passes on the user's confirmed Cancel. After a cancel it lets the window's
/// events settle and empties the frame.
class TransferWatch : public DownloadObserver {
public:
    TransferWatch(TransferProgress& progress, RunState& run);

    void DownloadStarting() override;
    void KeepAlive() override;
    bool CancelRequested() const override;
    void BlockReceived(std::int32_t size, std::int32_t done, const QString& name) override;
    void DownloadEnded(DownloadOutcome outcome) override;

private:
    TransferProgress& progress_;
    RunState& run_;
};

} // namespace patchwell
