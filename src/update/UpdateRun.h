#pragma once

#include "update/UpdateDescriptor.h"
#include "update/UpdateRunEnd.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace patchwell {

class FtpConnection;
class PendingUpdate;
class UpdateRunView;

/// What the update run reads of the program's state, handed in when it starts.
struct UpdateRunContext {
    /// The program's own folder, without a trailing separator: the settings
    /// file is there, and the upgrade notice's pictures go there.
    QString strAppPath;
    /// The settings file in use, relative to strAppPath ("/Patchwell.ini").
    QString strSettingsFile;
    /// The product's data folder as the file system spells it, ending in a separator.
    QString strDataPath;
    /// The data folder exactly as the product's settings give it, plus a separator.
    QString strDataPathAsRead;
    /// The version the user has (`strLocalVersion`).
    QString strLocalVersion;
    /// The file of the last downloaded update has gone (`intFileMissing`).
    bool updateFileMissing = false;
    /// The vendor's public key, when downloaded updates must carry its signature.
    QString updatePublicKey;
    /// Whether the run goes on to download what the server offers. Without, it
    /// is a check alone: it ends once the server's descriptor has been read and
    /// decided on (as Checked, with the choice), having recorded the check as
    /// every run does when there is nothing newer.
    bool downloads = true;
};

/// The update run, `SendFiles`: fetches the server's update descriptor, decides
/// whether the server offers something newer, and then stops, fetches the
/// update file named by the settings, or, for a new major version, fetches the
/// two pictures of the upgrade notice and shows it.
///
/// With the vendor's key, the update file is downloaded beside its place, its
/// signature (the remote name + ".minisig") is fetched and checked, and only a
/// genuine update takes the place of the earlier one, with its signature beside
/// it, before the descriptor is kept. A missing, damaged or wrong signature ends
/// the run with the update rejected: the download is removed and what was kept
/// stays as it was.
///
/// The run shows nothing itself: it tells `view` what happens as it happens and
/// returns how it ended. Everything runs on the user-interface thread; the view
/// keeps the window alive inside the transfers and its waits.
class UpdateRun {
public:
    UpdateRun(UpdateRunContext context, UpdateRunView& view);
    ~UpdateRun();

    /// Runs the check over `hConnect` with the update file named in section
    /// `vName` of the settings in use (keys FILES1 and PATH1).
    UpdateRunEnd SendFiles(const QString& vName, FtpConnection* hConnect);

private:
    struct Pass;
    enum class Next { Continue, Stop, End };

    void SetNames(Pass& pass, const QString& vName) const;
    QString SettingsFileInUse() const;
    Next DecideAfterDescriptor(Pass& pass);
    Next DecideAfterUpdateFile(const Pass& pass);
    Next DecideAfterPictures();
    /// Fetches the update file's signature and checks the download against the
    /// vendor's key; puts it in place only when it is genuine. Otherwise ends
    /// the run, and the download is given up with `pending`.
    bool KeepGenuineUpdate(const Pass& pass, PendingUpdate& pending, FtpConnection* hConnect);
    /// Ends the run as `kind` says, about the file of `pass`.
    void EndWith(UpdateRunEnd::Kind kind, const Pass& pass, const QString& reason = {});

    UpdateRunContext context_;
    UpdateRunView& view_;
    /// The server's descriptor, as fetched into the data folder.
    UpdateDescriptor fetched_;
    QString serverVersion_;
    UpdateRunEnd end_;
};

} // namespace patchwell
