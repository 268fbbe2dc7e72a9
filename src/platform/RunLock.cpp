/*
 * Takes a per-user lock without ever waiting. FilePath picks the runtime folder; Take opens the
 * lock file and tries a non-blocking exclusive flock, which yields Held, HeldElsewhere or Failed
 * with a reason naming the file. A held lock's descriptor lives in the object until the destructor
 * closes it, which releases the lock.
 */
#include "platform/RunLock.h"

#include "platform/ErrorText.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace patchwell {

QString RunLock::FilePath(Kind kind)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder + (kind == Kind::Run ? QStringLiteral("/patchwell.lock") : QStringLiteral("/patchwell-wizard.lock"));
}

RunLock RunLock::Take(Kind kind)
{
    const QString file = FilePath(kind);
    const QByteArray name = QFile::encodeName(file);
    // Never a link: the lock is ours, in a folder of our own.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // errno is saved at once, because building the reason string can overwrite it.
        const int error = errno;
        return RunLock(State::Failed, -1,
                       QStringLiteral("the lock file ") + file + QStringLiteral(" cannot be opened: ")
                           + QString::fromLocal8Bit(errorText(error).c_str()));
    }
    int locked;
    // Retried only when a signal interrupts flock (EINTR); any other failure ends the loop.
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0)
        return RunLock(State::Held, fd, {});
    const int error = errno;
    ::close(fd);
    // EWOULDBLOCK means another run holds the lock, an expected outcome that carries no reason.
    if (error == EWOULDBLOCK)
        return RunLock(State::HeldElsewhere, -1, {});
    return RunLock(State::Failed, -1,
                   QStringLiteral("the lock file ") + file + QStringLiteral(" cannot be locked: ")
                       + QString::fromLocal8Bit(errorText(error).c_str()));
}

RunLock::RunLock(State state, int fd, QString reason)
    : state_(state)
    , fd_(fd)
    , reason_(std::move(reason))
{}

RunLock::RunLock(RunLock&& other) noexcept
    : state_(other.state_)
    , fd_(std::exchange(other.fd_, -1))
    , reason_(std::move(other.reason_))
{}

RunLock::~RunLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace patchwell
