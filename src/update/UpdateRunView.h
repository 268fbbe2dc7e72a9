#pragma once

#include "ftp/FtpDownload.h"
#include "update/UpdateDecision.h"

#include <QString>

#include <cstdint>

namespace patchwell {

/// What the update run tells the window while it works, in the order it
/// happens, and what it asks of it. The window decides what the user sees:
/// every text, box, label and button comes from it. As a download observer it
/// also keeps the window alive during transfers, shows their progress and
/// passes on the user's Cancel.
class UpdateRunView : public DownloadObserver {
public:
    /// The run begins.
    virtual void CheckStarting() = 0;
    /// The file of the current pass is about to be looked up: the transfer
    /// frame is emptied for it.
    virtual void LookingUp() = 0;
    /// The pass names no file (a setting or descriptor key is empty): the run
    /// stops here.
    virtual void NoFileNamed() = 0;
    /// The file was found, `size` bytes as the lookup reported: its transfer begins.
    virtual void TransferStarting(std::int32_t size) = 0;
    /// The file's transfer continues an interrupted one: `kept` bytes of it
    /// are there already (0: it starts again from the first byte).
    virtual void TransferResumed(std::int32_t kept) { (void)kept; }
    /// The file's transfer is over, however it ended.
    virtual void TransferEnded() = 0;
    /// The server's descriptor has been read: it offers `serverVersion`, and the
    /// run does what `choice` says.
    virtual void ServerAnswered(UpdateChoice choice, const QString& serverVersion) = 0;
    /// The update file has arrived at `localPath` (verified, when updates are
    /// checked), before the fetched descriptor is kept. `replacesKept` says
    /// whether a kept descriptor is there to be replaced. May wait (for the
    /// assistant, or a box); the run looks at Closing() afterwards.
    virtual void UpdateArrived(const QString& localPath, const QString& serverVersion, bool replacesKept) = 0;
    /// Shows the upgrade notice and returns when the user has closed it.
    virtual void ShowUpgradeNotice() = 0;
    /// Whether the window is closing: the run then stops before it keeps anything.
    virtual bool Closing() const = 0;
};

} // namespace patchwell
