#pragma once

#include "ftp/FtpDownload.h"
#include "platform/Result.h"
#include "update/Blake2b.h"
#include "update/ServerDescriptor.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace patchwell {

class StagedFile;

/// The name of the signature that belongs to an update file, on the server and
/// on this computer alike: the file's name followed by ".minisig".
QString SignatureFileName(const QString& updateFile);

/// Where the download of an update comes from: a later run continues the bytes
/// kept only when it fetches the same file from the same server.
struct UpdateSource {
    QString server; ///< as the settings name it
    QString file;   ///< the file's name on the server
};

/// A downloaded update that waits until it has been accepted. Its bytes go into
/// new contents beside its target (a StagedFile); the update that was there
/// stays as it was until the kept set takes the new one (KeptSet.h). When a
/// signed descriptor vouches for it (`binding`), the bytes are counted and
/// hashed as they arrive: the download is refused the moment it passes the
/// length vouched for, and needs no second read for its digest.
///
/// A download that ends early (dropped, stalled, cancelled: KeepForResume();
/// or the program killed) leaves its bytes beside the target under a fixed
/// hidden name, with a record of their source (PartialRecord.h), written before
/// the first of them.
/// The next download of the same file from the same server asks for the rest
/// only (Resume()); the whole is then checked exactly as a fresh download is,
/// its digest fed with the kept bytes first.
class PendingUpdate {
public:
    /// Prepares the download of `source` for `target`, continuing the bytes an
    /// earlier download of it left when it can (another live download of the
    /// same target keeps its own, and this one starts afresh). Fails, with the
    /// reason, when the target's folder cannot take it, or when the target is
    /// read-only or not an ordinary file. A symbolic link at the target is
    /// followed: the file it points to is the one replaced.
    static Result<std::unique_ptr<PendingUpdate>>
    Create(const QString& target, const std::optional<UpdateBinding>& binding, const UpdateSource& source);

    ~PendingUpdate();
    PendingUpdate(const PendingUpdate&) = delete;
    PendingUpdate& operator=(const PendingUpdate&) = delete;

    /// What to ask of the server: the rest of the bytes kept, when an earlier
    /// download of the same source left some whose record vouches for them and
    /// the descriptor's length agrees; else the whole file (offset 0).
    const FtpResume& Resume() const { return resume_; }

    /// With a binding, feeds the digest with the bytes kept (for a large file, on
    /// a thread of its own: it touches nothing else). Fails, with the reason,
    /// when they cannot be read, or `stop` is set meanwhile.
    Result<void> HashKept(const std::atomic<bool>& stop);

    /// Gives the kept bytes up, and whatever a download added to them: the
    /// download starts again at byte 0.
    Result<void> StartOver();

    /// The download ended early in a way that leaves its bytes good (a drop, a
    /// stall, a cancel): they stay, with their record, for the next download of
    /// the same source, when this object goes. Without it they go with it, as
    /// bytes known to be wrong must.
    void KeepForResume() { keepForResume_ = true; }

    /// Where the download writes.
    DownloadSink& Sink();

    /// Whether the download was refused for passing the length vouched for.
    bool TooLong() const;
    /// Why the download is refused that way.
    QString TooLongReason() const;

    /// After the download: whether its length and digest are those vouched
    /// for; fails, with the reason, when not. Done at once without a binding.
    Result<void> CheckBinding();

    /// The digest of the downloaded bytes, once CheckBinding() has computed it.
    const Blake2bDigest* Digest() const;

    /// Finishes the download without putting it in place: runnable by its
    /// owner, as an updater must be, and flushed to the disk.
    Result<void> Seal();

    /// Where the sealed download can be read while it waits.
    QString ContentsPath() const;

    /// The file that the update replaces (a link at the target followed).
    QString Target() const;

    /// The sealed download, for the change that puts it in place.
    std::unique_ptr<StagedFile> Take();

private:
    class BindingSink;
    PendingUpdate() = default;

    std::unique_ptr<StagedFile> file_;
    std::unique_ptr<BindingSink> sink_;
    FtpResume resume_;
    QString recordPath_; ///< the record of the kept bytes; empty when they have no fixed name
    bool keepForResume_ = false;
};

} // namespace patchwell
