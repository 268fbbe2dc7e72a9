#pragma once

#include <QString>

/// One Patchwell at a time for a user: locks that a run holds for as long as it
/// lives, on files in the user's runtime folder. Every run takes the run's
/// lock; a run that shows the wizard also takes the wizard's, so that a check
/// that started before the wizard was opened by hand can tell.
namespace patchwell {

/// A lock of one run. It is an flock() on "patchwell.lock" (or
/// "patchwell-wizard.lock") in the user's runtime folder ($XDG_RUNTIME_DIR, or
/// Qt's private stand-in when that is not set), so the system releases it
/// however the run ends, and a program that the run starts does not inherit it.
class RunLock {
public:
    enum class State {
        Held,          ///< this run holds the lock
        HeldElsewhere, ///< another run holds it
        Failed,        ///< the lock file could not be opened or locked: see reason()
    };

    enum class Kind {
        Run,    ///< held by every run
        Wizard, ///< held by a run while it shows the wizard
    };

    /// Takes the lock if no other run holds it; never waits.
    static RunLock Take(Kind kind = Kind::Run);

    ~RunLock();
    RunLock(RunLock&& other) noexcept;
    RunLock& operator=(RunLock&& other) = delete;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    State state() const { return state_; }
    /// Why the lock could not be taken, naming the file; empty otherwise.
    const QString& reason() const { return reason_; }

    /// The lock file.
    static QString FilePath(Kind kind = Kind::Run);

private:
    RunLock(State state, int fd, QString reason);

    State state_;
    int fd_ = -1;
    QString reason_;
};

} // namespace patchwell
