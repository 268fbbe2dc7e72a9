#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace patchwell {

/// The name of the signature that belongs to an update file, on the server and
/// on this computer alike: the file's name followed by ".minisig".
QString SignatureFileName(const QString& updateFile);

/// A downloaded update that waits until it has been accepted. The download goes
/// into a new file of its own in the update's folder; only Place() puts it, with
/// its signature, where the update belongs. Until then, and when it is given up,
/// the update and the signature that were there stay exactly as they were, and
/// nothing of the new download is left behind.
class PendingUpdate {
public:
    /// Prepares a waiting file beside `target`. Fails, with the reason, when the
    /// target's folder cannot take one, or when the target is read-only or not
    /// an ordinary file. A symbolic link at the target is followed: the file it
    /// points to is replaced and the link stays.
    static Result<std::unique_ptr<PendingUpdate>> Create(const QString& target);

    /// Removes the waiting file unless it was placed.
    ~PendingUpdate();

    PendingUpdate(const PendingUpdate&) = delete;
    PendingUpdate& operator=(const PendingUpdate&) = delete;

    /// Where the download goes.
    const QString& path() const { return waiting_; }

    /// Stores `signature` as the target's signature file and then puts the
    /// waiting file in the target's place. Fails, with the reason, when either
    /// fails; the earlier update and its signature are then as they were.
    Result<void> Place(const QByteArray& signature);

private:
    PendingUpdate(QString target, QString resolvedTarget, QString waiting);

    QString target_;         // as the settings name it; its signature goes beside this name
    QString resolvedTarget_; // the file that is replaced (a link's destination)
    QString waiting_;
    bool placed_ = false;
};

} // namespace patchwell
