#pragma once

#include <QString>

/// One Patchwell at a time for a user: a lock that a run holds for as long as it
/// lives, on a file in the user's runtime folder.
namespace patchwell {

/// The lock of one run. It is an flock() on "patchwell.lock" in the user's
/// runtime folder ($XDG_RUNTIME_DIR, or Qt's private stand-in when that is not
/// set), so the system releases it however the run ends, and a program that the
/// run starts does not inherit it.
class RunLock {
public:
    enum class State {
        Held,          ///< this run holds the lock
        HeldElsewhere, ///< another run holds it
        Failed,        ///< the lock file could not be opened or locked: see reason()
    };

    /// Takes the lock if no other run holds it; never waits.
    static RunLock Take();

    ~RunLock();
    RunLock(RunLock&& other) noexcept;
    RunLock& operator=(RunLock&& other) = delete;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    State state() const { return state_; }
    /// Why the lock could not be taken, naming the file; empty otherwise.
    const QString& reason() const { return reason_; }

    /// The lock file.
    static QString FilePath();

private:
    RunLock(State state, int fd, QString reason);

    State state_;
    int fd_ = -1;
    QString reason_;
};

} // namespace patchwell
