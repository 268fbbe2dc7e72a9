#include "platform/StagedFile.h"

#include "platform/ErrorText.h"
#include "platform/StagedTemporaries.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

/// Bytes gathered before they are written to the file.
constexpr std::size_t kWriteBufferSize = 256 * 1024;
/// Pieces at least this large are written as they come, not gathered.
constexpr std::size_t kDirectWriteSize = 64 * 1024;

bool hasNoWriteBit(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void doNothing(int)
{}

/// Writing past the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ,
/// whose default action ends the program. Every file is written through a
/// StagedFile, so each one, as it is created, makes sure the signal has a handler
/// that does nothing: the write then fails with EFBIG, "file too large", and that
/// reason reaches the caller. A handler rather than SIG_IGN, because a program
/// started from here gets the default action back on exec. A disposition that
/// someone else chose is left alone.
void surviveFileSizeLimit()
{
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL
        || (current.sa_flags & SA_SIGINFO) != 0)
        return;
    struct sigaction handler {};
    handler.sa_handler = doNothing;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGXFSZ, &handler, nullptr);
}

bool writeAll(int fd, const char* data, std::size_t size, int& error)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

/// Why nothing can be written to `folder`, or empty when it can.
std::string folderProblem(const fs::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return errno == ENOENT ? "the folder " + folder.string() + " does not exist"
                               : "the folder " + folder.string() + " cannot be used: " + errorText(errno);
    if (!S_ISDIR(info.st_mode))
        return folder.string() + " is not a folder";
    if (hasNoWriteBit(info.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + folder.string() + " is read-only";
    return {};
}

/// Why `target` cannot be replaced, or empty when it can. `mode` becomes the
/// permissions the new contents get.
std::string targetProblem(const fs::path& target, unsigned& mode)
{
    mode = 0666 & ~currentUmask();
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : target.string() + ": " + errorText(errno);
    if (!S_ISREG(info.st_mode))
        return target.string() + " is not an ordinary file";
    if (hasNoWriteBit(info.st_mode) || ::access(target.c_str(), W_OK) != 0)
        return "the file " + target.string() + " is read-only";
    mode = info.st_mode & 07777;
    return {};
}

} // namespace

std::unique_ptr<StagedFile> StagedFile::prepare(const fs::path& requested, std::string& reason)
{
    if (requested.filename().empty()) {
        reason = requested.string() + " is not a file name";
        return nullptr;
    }
    const fs::path target = Replaced(requested);
    std::unique_ptr<StagedFile> file(new StagedFile);
    file->target_ = target;
    if (reason = folderProblem(staged::folderOf(target)); !reason.empty())
        return nullptr;
    if (reason = targetProblem(target, file->mode_); !reason.empty())
        return nullptr;

    surviveFileSizeLimit();
    staged::removeAbandoned(target);
    file->buffer_.resize(kWriteBufferSize);
    return file;
}

std::unique_ptr<StagedFile> StagedFile::Create(const fs::path& requested, std::string& reason)
{
    std::unique_ptr<StagedFile> file = prepare(requested, reason);
    if (!file)
        return nullptr;
    const fs::path& target = file->target_;
    const fs::path folder = staged::folderOf(target);

    // Preferably a file without a name, which nothing can leave behind; else a
    // hidden temporary name beside the target. Either is locked while it lives,
    // which tells a later writer that it is not a leftover.
    file->fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file->fd_ >= 0 && ::access("/proc/self/fd", X_OK) == 0) {
        ::flock(file->fd_, LOCK_EX | LOCK_NB); // no one else can reach a file without a name
    } else {
        if (file->fd_ >= 0)
            ::close(file->fd_);
        file->fd_ = -1;
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && file->fd_ < 0; ++attempt) {
            std::string name = staged::nameTemplate(target);
            const int fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd < 0) {
                error = errno;
                break;
            }
            if (staged::claim(fd, name)) {
                file->fd_ = fd;
                file->namedTemporary_ = name;
            } else {
                ::close(fd); // taken for a leftover by another writer, who removes it
            }
        }
        if (file->fd_ < 0) {
            reason = "no file can be created in " + folder.string() + ": " + errorText(error);
            return nullptr;
        }
    }
    return file;
}

fs::path StagedFile::Replaced(const fs::path& target)
{
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            return resolved;
    }
    return target;
}

std::unique_ptr<StagedFile> StagedFile::Continue(const fs::path& requested, std::string& reason)
{
    std::unique_ptr<StagedFile> file = prepare(requested, reason);
    if (!file)
        return nullptr;
    const fs::path partial = staged::partialName(file->target_);
    // Never through a link, and without waiting on a pipe in its place.
    const int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = "the unfinished download " + partial.string() + " cannot be used: " + errorText(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = partial.string() + " is not an ordinary file";
        return nullptr;
    }
    if (!staged::claim(fd, partial)) {
        ::close(fd);
        reason = "another program is writing " + partial.string();
        return nullptr;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        reason = partial.string() + ": " + errorText(errno);
        ::close(fd);
        return nullptr;
    }
    file->fd_ = fd;
    file->partial_ = partial;
    file->kept_ = end;
    return file;
}

StagedFile::~StagedFile()
{
    if (!partial_.empty() && fd_ >= 0) {
        // Unfinished contents stay for a later writer, every byte given written.
        std::string ignored;
        flushBuffer(ignored);
        ::close(fd_);
        return;
    }
    Discard();
}

FileWriteResult StagedFile::StartOver()
{
    std::string reason;
    if (!isOpen(reason))
        return FileWriteResult::Failed(std::move(reason));
    if (sealed_)
        return FileWriteResult::Failed("the file is already finished");
    buffered_ = 0;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return FileWriteResult::Failed(errorText(errno));
    kept_ = 0;
    return FileWriteResult::Done();
}

void StagedFile::Discard()
{
    if (!partial_.empty()) // removed while still locked, as a temporary is
        ::unlink(partial_.c_str());
    partial_.clear();
    if (!namedTemporary_.empty()) // removed while still locked, so no one else takes it meanwhile
        ::unlink(namedTemporary_.c_str());
    namedTemporary_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffered_ = 0;
}

bool StagedFile::isOpen(std::string& reason) const
{
    if (fd_ < 0)
        reason = "the file is closed";
    return fd_ >= 0;
}

bool StagedFile::flushBuffer(std::string& reason)
{
    int error = 0;
    if (!writeAll(fd_, buffer_.data(), buffered_, error)) {
        reason = errorText(error);
        return false;
    }
    buffered_ = 0;
    return true;
}

FileWriteResult StagedFile::Write(std::string_view bytes)
{
    std::string reason;
    return write(bytes, reason) ? FileWriteResult::Done() : FileWriteResult::Failed(std::move(reason));
}

bool StagedFile::write(std::string_view bytes, std::string& reason)
{
    if (!isOpen(reason))
        return false;
    if (sealed_) {
        reason = "the file is already finished";
        return false;
    }
    // Large pieces (a network download's) go straight to the file, without a
    // copy; small ones are gathered first.
    const bool large = bytes.size() >= kDirectWriteSize;
    if (large || buffer_.size() - buffered_ < bytes.size()) {
        if (!flushBuffer(reason))
            return false;
        if (large || bytes.size() > buffer_.size()) {
            int error = 0;
            if (!writeAll(fd_, bytes.data(), bytes.size(), error)) {
                reason = errorText(error);
                return false;
            }
            return true;
        }
    }
    std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
    buffered_ += bytes.size();
    return true;
}

FileWriteResult StagedFile::Commit()
{
    std::string reason;
    return commit(reason) ? FileWriteResult::Done() : FileWriteResult::Failed(std::move(reason));
}

void StagedFile::AddPermissions(unsigned bits)
{
    mode_ |= bits & 07777;
}

FileWriteResult StagedFile::Seal()
{
    std::string reason;
    return seal(reason) ? FileWriteResult::Done() : FileWriteResult::Failed(std::move(reason));
}

std::filesystem::path StagedFile::ContentsPath() const
{
    if (!namedTemporary_.empty())
        return namedTemporary_;
    return fd_ >= 0 ? fs::path("/proc/self/fd/" + std::to_string(fd_)) : fs::path();
}

FileWriteResult StagedFile::Name(std::filesystem::path& named)
{
    std::string reason;
    if (!seal(reason) || !name(reason))
        return FileWriteResult::Failed(std::move(reason));
    named = namedTemporary_;
    return FileWriteResult::Done();
}

void StagedFile::Release()
{
    namedTemporary_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffered_ = 0;
}

bool StagedFile::seal(std::string& reason)
{
    if (sealed_)
        return isOpen(reason);
    if (!isOpen(reason) || !flushBuffer(reason))
        return false;
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0 || ::fsync(fd_) != 0) {
        reason = errorText(errno);
        return false;
    }
    if (!partial_.empty()) {
        // Finished: from now on a temporary like any other, and nothing a
        // later writer could continue.
        if (!name(reason))
            return false;
        ::unlink(partial_.c_str());
        partial_.clear();
    }
    sealed_ = true;
    return true;
}

bool StagedFile::name(std::string& reason)
{
    if (!namedTemporary_.empty())
        return true;
    // Give the contents a hidden name beside the target.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const fs::path candidate = staged::randomName(target_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            namedTemporary_ = candidate;
        error = namedTemporary_.empty() ? errno : 0;
    }
    if (namedTemporary_.empty()) {
        reason = "no file can be created beside " + target_.string() + ": " + errorText(error);
        return false;
    }
    return true;
}

bool StagedFile::commit(std::string& reason)
{
    if (!seal(reason) || !name(reason))
        return false;
    if (::rename(namedTemporary_.c_str(), target_.c_str()) != 0) {
        reason = errorText(errno);
        return false;
    }
    Release();

    // Make the rename itself durable; a failure here does not undo it.
    const int folderFd = ::open(staged::folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace patchwell
