#pragma once

#include "ftp/FtpDownload.h"
#include "platform/Result.h"
#include "update/Blake2b.h"
#include "update/ServerDescriptor.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace patchwell {

class StagedFile;

/// The name of the signature that belongs to an update file, on the server and
/// on this computer alike: the file's name followed by ".minisig".
QString SignatureFileName(const QString& updateFile);

/// A downloaded update that waits until it has been accepted. Its bytes go into
/// new contents for its target that have no name while they are written (a
/// StagedFile), so that a program killed part-way leaves nothing behind; the
/// update that was there stays as it was until the kept set takes the new one
/// (KeptSet.h). When a signed descriptor vouches for it (`binding`), the bytes
/// are counted and hashed as they arrive: the download is refused the moment it
/// passes the length vouched for, and needs no second read for its digest.
class PendingUpdate {
public:
    /// Prepares the download for `target`. Fails, with the reason, when the
    /// target's folder cannot take it, or when the target is read-only or not an
    /// ordinary file. A symbolic link at the target is followed: the file it
    /// points to is the one replaced.
    static Result<std::unique_ptr<PendingUpdate>> Create(const QString& target,
                                                         const std::optional<UpdateBinding>& binding);

    ~PendingUpdate();
    PendingUpdate(const PendingUpdate&) = delete;
    PendingUpdate& operator=(const PendingUpdate&) = delete;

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
};

} // namespace patchwell
