#pragma once

#include "update/UpdateDecision.h"

#include <QString>
#include <QStringList>

namespace patchwell {

/// How an update run ended, with what the window needs to say so.
struct UpdateRunEnd {
    enum class Kind {
        /// The loop ended after a transfer that worked: `fileCount` files were
        /// transferred. `picturesNotRemoved` names the upgrade notice's pictures
        /// that could not be removed afterwards, each with its reason.
        Finished,
        /// A lookup found nothing: the descriptor (`descriptorMissing`) or an
        /// update file, named `name` as read.
        NotFound,
        /// The download could not be recorded in the fetched descriptor `path`
        /// before it began (the INI write has told the user why).
        NotRecorded,
        /// The transfer of `name` failed, for `reason`.
        DownloadFailed,
        /// The user cancelled the transfer of `name`, or its lookup.
        Cancelled,
        /// `name` could not be saved on this computer, for `reason`.
        NotSaved,
        /// The downloaded update at `path` could not be made runnable, for `reason`.
        NotRunnable,
        /// The update `name` was rejected as not genuine, for `reason`.
        Rejected,
        /// The update arrived, but its short path could not be recorded in the
        /// fetched descriptor `path`: it was not kept.
        ShortPathNotRecorded,
        /// The fetched descriptor `path` could not take the kept one's place
        /// `keptPath`, for `reason`; nothing was changed.
        DescriptorNotKept,
        /// The server's descriptor `name` cannot be read as one, for `reason`
        /// (empty, not text, no version number, too long); nothing was changed
        /// and no check was recorded.
        DescriptorUnreadable,
        /// The server's descriptor `name` is not vouched for by the vendor's
        /// key, for `reason`; nothing was changed.
        DescriptorRejected,
        /// The server's descriptor expired on `expires`; nothing was changed.
        Expired,
        /// The server offers `serverVersion`, below `acceptedVersion`, which was
        /// accepted before; nothing was changed.
        OlderThanAccepted,
        /// The update `name` was verified, but the files of the kept set could
        /// be changed only in part, for `reason`: `changed` hold the new update,
        /// `unchanged` the earlier one. The rest is done at the next start.
        KeptInPart,
        /// The window closed while the run waited (on the server, or for the
        /// assistant): it stopped, and says nothing.
        Abandoned,
        /// A check alone (UpdateRunContext::downloads off) read the server's
        /// descriptor and stopped there: `choice` says what the server offers.
        Checked,
    };

    Kind kind = Kind::Finished;
    int fileCount = 0;
    bool descriptorMissing = false;
    QString name;
    QString path;
    QString keptPath;
    QString reason;
    QStringList picturesNotRemoved;
    QString serverVersion;
    QString acceptedVersion;
    QString expires;
    QStringList changed;
    QStringList unchanged;
    UpdateChoice choice = UpdateChoice::NothingNewer;

    /// Whether an update was downloaded and kept, and waits to be installed:
    /// the run finished after exactly the descriptor and the update file.
    bool UpdateReady() const { return kind == Kind::Finished && fileCount == 2; }
};

} // namespace patchwell
