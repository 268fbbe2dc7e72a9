// One run at a time: the lock in the user's runtime folder.
#include "platform/RunLock.h"

#include "common/OwnRuntimeFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace patchwell;

namespace {

using RunLockTest = OwnRuntimeFolderTest;

// The optional lets the test release the first lock part-way with reset(). A second Take within
// the same process reports HeldElsewhere, so holding the lock once blocks every further Take of
// that kind.
TEST_F(RunLockTest, OneHolderAtATimeUntilItGoes)
{
    std::optional<RunLock> first(RunLock::Take());
    ASSERT_EQ(first->state(), RunLock::State::Held) << first->reason();
    EXPECT_EQ(RunLock::FilePath(), runtime.file("patchwell.lock"));
    EXPECT_EQ(RunLock::Take().state(), RunLock::State::HeldElsewhere);
    {
        // The wizard's lock is released when this scope ends. The default lock is still held then,
        // until reset().
        const RunLock wizard = RunLock::Take(RunLock::Kind::Wizard);
        EXPECT_EQ(wizard.state(), RunLock::State::Held) << "the wizard's lock is a lock of its own";
        EXPECT_EQ(RunLock::Take(RunLock::Kind::Wizard).state(), RunLock::State::HeldElsewhere);
    }
    first.reset();
    EXPECT_EQ(RunLock::Take().state(), RunLock::State::Held);
}

// The detached sleep starts while the lock is held and outlives the lock object. A later Take
// succeeding shows the child did not keep the lock; the child is then killed so it does not run on
// for 30 seconds.
TEST_F(RunLockTest, AProgramStartedWhileTheLockIsHeldDoesNotKeepIt)
{
    qint64 child = 0;
    {
        const RunLock lock = RunLock::Take();
        ASSERT_EQ(lock.state(), RunLock::State::Held);
        // As the hand-off starts the updater, which outlives Patchwell.
        ASSERT_TRUE(QProcess::startDetached("sleep", {"30"}, QString(), &child));
    }
    EXPECT_EQ(RunLock::Take().state(), RunLock::State::Held);
    ::kill(static_cast<pid_t>(child), SIGKILL);
}

TEST_F(RunLockTest, ARuntimeFolderThatIsNotThereIsAFailureWithItsReason)
{
    // Points the runtime folder at a path that does not exist, so the lock file cannot be opened.
    // The reason names the full lock path and then the system's error text.
    qputenv("XDG_RUNTIME_DIR", runtime.file("gone").toLocal8Bit());
    const RunLock lock = RunLock::Take();
    EXPECT_EQ(lock.state(), RunLock::State::Failed);
    EXPECT_TRUE(
        lock.reason().startsWith("the lock file " + runtime.file("gone/patchwell.lock") + " cannot be opened: "))
        << lock.reason();
}

} // namespace
