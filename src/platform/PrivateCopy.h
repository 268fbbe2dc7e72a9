#pragma once

#include "platform/Result.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace patchwell {

/// A copy of a file in a folder of its own that only this user can enter or
/// write (mode 0700): the file's bytes, read once. What is checked in the copy
/// is what runs from it, whatever happens meanwhile to the file it was made from.
///
/// The copies live in "patchwell-copies" in the user's runtime folder
/// ($XDG_RUNTIME_DIR), which the system empties when the user logs out; where
/// programs may not run from there (a file system mounted noexec), in the
/// user's cache folder instead.
class PrivateCopy {
public:
    /// A copy of anything larger is refused: no update that Patchwell downloads
    /// is larger, and a file that keeps growing is never copied for ever.
    static constexpr std::int64_t kMaxSize = std::int64_t{4} * 1024 * 1024 * 1024;

    /// Copies `source` under its own file name, readable and writable by its
    /// owner only, and runnable by its owner when `source` may be run. A link is
    /// followed; anything but an ordinary file is refused. Fails, with the
    /// reason, and leaves nothing behind; also when `stop` is set meanwhile
    /// (a large file may be copied on a thread of its own).
    static Result<std::unique_ptr<PrivateCopy>> Make(const QString& source, const std::atomic<bool>* stop = nullptr);

    /// Removes the copy and its folder, unless it was kept.
    ~PrivateCopy();

    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    /// The copy.
    const QString& path() const { return path_; }

    /// A program runs from the copy: it stays until RemoveStale() finds it old.
    void Keep() { kept_ = true; }

    /// The folder that holds the copies, each in a folder of its own.
    static QString Root();

    /// Removes the copies kept longer ago than `age` (as clock::Now() tells
    /// the time), with their folders.
    static void RemoveStale(std::chrono::seconds age);

private:
    PrivateCopy(QString folder, QString path);

    QString folder_;
    QString path_;
    bool kept_ = false;
};

} // namespace patchwell
