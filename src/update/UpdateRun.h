#pragma once

#include "ftp/DownloadResult.h"
#include "platform/FileSet.h"
#include "platform/Result.h"
#include "settings/ProgramState.h"
#include "update/ServerDescriptor.h"
#include "update/UpdateDescriptor.h"
#include "update/UpdateRunEnd.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace patchwell {

class FtpConnection;
class PendingUpdate;
class UpdateRunView;

/// With the vendor's key, each picture of the upgrade notice is refused the
/// moment its download passes this.
inline constexpr std::int64_t kMaxPictureSize = 8 * 1024 * 1024;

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
    /// The update server as the settings name it (HOST): the bytes that a
    /// download of the update left are continued only from the same server.
    QString server;
    /// The vendor's public key(s), separated by blanks, when the descriptor and
    /// the downloaded update must carry their signature; empty when they are
    /// not checked.
    QString updatePublicKey;
    /// Whether the run goes on to download what the server offers. Without, it
    /// is a check alone: it ends once the server's descriptor has been read and
    /// decided on (as Checked, with the choice), having recorded the check as
    /// every run does when there is nothing newer.
    bool downloads = true;

    /// The folders, files and version of the program-wide state, the rest as built.
    static UpdateRunContext From(const ProgramState& program);
};

/// The update run, `SendFiles`: fetches the server's update descriptor, decides
/// whether the server offers something newer, and then stops, fetches the
/// update file named by the settings, or, for a new major version, fetches the
/// two pictures of the upgrade notice and shows it.
///
/// The descriptor is fetched into memory and refused the moment it passes
/// kMaxDescriptorSize; one that cannot be read as a descriptor ends the run
/// before anything is written. An update is downloaded beside its place and
/// kept, with the fetched descriptor, as one change of the kept set
/// (KeptSet.h), after the user has been told that it arrived.
///
/// With the vendor's key, the descriptor must carry a signature by it
/// ("Version.ini.minisig"), which is checked before any of its keys is used;
/// it may not have expired nor offer less than the version accepted before; and
/// the update file must have the length and digest that it gives, checked as
/// the bytes arrive, and carry the update's own signature when there is one on
/// the server. Anything else ends the run with the reason, and nothing is changed.
///
/// An update download that ends early leaves its bytes for the next run, which
/// asks the server only for the rest when the file there is still the same
/// (PendingUpdate.h); the whole is checked as a fresh download is.
///
/// The run shows nothing itself: it tells `view` what happens as it happens and
/// returns how it ended. It runs on the user-interface thread; the view keeps
/// the window alive inside the transfers and its waits, and a check of a large
/// file runs on a thread of its own meanwhile.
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
    bool Signed() const { return !context_.updatePublicKey.isEmpty(); }
    /// Finishes what a killed run left half done, and removes the hidden
    /// files that no live writer holds.
    void TidyKeptFiles(const QString& vName) const;

    /// Pass 0: the descriptor into memory, verified and read, then the decision.
    Next FetchDescriptor(Pass& pass, FtpConnection* hConnect);
    Next DecideAfterDescriptor(Pass& pass, const QByteArray& bytes);
    /// Pass 1: the update file, verified, then kept with the fetched descriptor.
    Next FetchUpdate(Pass& pass, FtpConnection* hConnect);
    /// The update's bytes into `pending`: the rest of those an earlier download
    /// left when the server can send it, else the whole file. Nothing when the
    /// user cancelled or the window closed before the download began.
    std::optional<DownloadResult> DownloadUpdate(const Pass& pass, PendingUpdate& pending, FtpConnection* hConnect);
    Next KeepUpdate(const Pass& pass, std::unique_ptr<PendingUpdate> pending, FtpConnection* hConnect);
    /// Passes 2 and above: the upgrade notice's pictures, then the notice.
    Next FetchPicture(Pass& pass, FtpConnection* hConnect);
    Next DecideAfterPictures();

    /// The signature `name` from the server; nothing when the server gives
    /// none; fails (and ends the run) when it is cancelled or too long.
    std::optional<std::optional<QByteArray>> FetchSignatureOf(const Pass& pass, const QString& name,
                                                              FtpConnection* hConnect, UpdateRunEnd::Kind tooLong);
    /// Stores `key` in the fetched descriptor: in the file, or in its text while
    /// that waits in memory. WriteIni() tells the user when a file write fails.
    bool RecordInFetched(const QString& key, const QString& value);
    /// Writes the fetched descriptor, never through a link that leads out of
    /// the data folder.
    Result<void> WriteFetchedCopy(const std::string& text) const;
    /// Whether the kept update lacks a genuine record of its own to be checked
    /// against (it was kept before descriptors were signed).
    bool KeptUpdateUnverified() const;

    /// Ends the run as `kind` says, about the file of `pass`.
    void EndWith(UpdateRunEnd::Kind kind, const Pass& pass, const QString& reason = {});
    /// Ends the run when the kept set could not change at all.
    void EndWithUnchangedSet(const FileSet::Outcome& outcome, const Pass& pass);
    /// Ends the run after a transfer that did not complete.
    void EndWithTransfer(const DownloadResult& result, const Pass& pass);

    UpdateRunContext context_;
    UpdateRunView& view_;
    /// The server's descriptor, as fetched into the data folder.
    UpdateDescriptor fetched_;
    QString serverVersion_;
    /// With the vendor's key: the descriptor's bytes and signature, and what it
    /// vouches for (or why it vouches for nothing).
    QByteArray signedDescriptor_;
    QByteArray descriptorSignature_;
    std::optional<UpdateBinding> binding_;
    QString bindingProblem_;
    /// The fetched descriptor while it waits in memory for its update.
    std::optional<std::string> deferredFetched_;
    UpdateRunEnd end_;
};

} // namespace patchwell
