/*
 * Writes a file under a temporary identity and puts it in the place of its target only once it is
 * complete. Create checks the target's folder and the target, keeps an existing target's
 * permission bits, and opens either an unnamed file in the folder (O_TMPFILE) or a hidden named
 * temporary beside the target. NextBlock and Filled let a caller read straight into a 256 KiB
 * write buffer, which is flushed to the descriptor when the next block would not fit. Commit
 * flushes, sets the mode, syncs, names an unnamed file through /proc/self/fd, renames it over the
 * target and syncs the folder; Discard, also run by the destructor, closes the descriptor and
 * removes any named temporary.
 */
#include "transfer/StagedFile.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

/// Bytes gathered before they are written to the file.
constexpr std::size_t kWriteBufferSize = 256 * 1024;

// Turns a path back into text with Qt's file-name decoding, the reverse of the encodeName used in
// Create.
QString shown(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString errorText(int error)
{
    // Lowers the first letter so the message reads inside a sentence after a colon: "Permission
    // denied" becomes "permission denied".
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

bool hasNoWriteBit(mode_t mode)
{
    // Checked besides access(), so a folder or file with no write bit is refused even for root,
    // for whom access() reports write permission regardless.
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

mode_t currentUmask()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

fs::path resolveLink(const fs::path& target)
{
    std::error_code ec;
    // Only a link at the last component is followed. The rename then replaces the file the link
    // leads to and leaves the link in place. If the link cannot be resolved, the path is kept as
    // given.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            return resolved;
    }
    return target;
}

/// A name beside `target` that nothing uses yet: ".name.XXXXXX".
fs::path temporaryName(const fs::path& target)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 generator{std::random_device{}()};
    // The top bound leaves out the array's closing null, so only the 62 letters and digits are
    // picked.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = kLetters[pick(generator)];
    return target.parent_path() / ("." + target.filename().string() + "." + suffix);
}

bool writeAll(int fd, const char* data, std::size_t size, int& error)
{
    // write may take fewer bytes than asked or be interrupted. The loop resumes after a partial
    // write and on EINTR, and stops with errno on any other failure.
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

} // namespace

std::unique_ptr<StagedFile> StagedFile::Create(const QString& strTarget, QString& reason)
{
    const fs::path requested(QFile::encodeName(strTarget).toStdString());
    // A path ending in a separator, such as "dir/", has no file name.
    if (requested.filename().empty()) {
        reason = QStringLiteral("%1 is not a file name").arg(strTarget);
        return nullptr;
    }
    const fs::path target = resolveLink(requested);
    fs::path folder = target.parent_path();
    // A bare name such as "file.bin" has no parent, so the current folder is checked and used.
    if (folder.empty())
        folder = ".";

    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        reason = errno == ENOENT ? QStringLiteral("the folder %1 does not exist").arg(shown(folder))
                                 : QStringLiteral("the folder %1 cannot be used: %2").arg(shown(folder), errorText(errno));
        return nullptr;
    }
    if (!S_ISDIR(folderInfo.st_mode)) {
        reason = QStringLiteral("%1 is not a folder").arg(shown(folder));
        return nullptr;
    }
    // Creating and renaming an entry in a folder needs both write and search permission.
    if (hasNoWriteBit(folderInfo.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = QStringLiteral("the folder %1 is read-only").arg(shown(folder));
        return nullptr;
    }

    std::unique_ptr<StagedFile> file(new StagedFile);
    file->target_ = target;
    // A new file gets 0666 less the umask: a umask of 022 gives 0644. An existing target's bits
    // replace this below, including setuid, setgid and sticky (07777).
    file->mode_ = 0666 & ~currentUmask();
    struct stat targetInfo {};
    // If stat fails, the target is taken not to exist yet; Commit creates it.
    if (::stat(target.c_str(), &targetInfo) == 0) {
        if (!S_ISREG(targetInfo.st_mode)) {
            reason = QStringLiteral("%1 is not an ordinary file").arg(shown(target));
            return nullptr;
        }
        if (hasNoWriteBit(targetInfo.st_mode) || ::access(target.c_str(), W_OK) != 0) {
            reason = QStringLiteral("the file %1 is read-only").arg(shown(target));
            return nullptr;
        }
        file->mode_ = targetInfo.st_mode & 07777;
    }

    // Preferably a file without a name, which nothing can leave behind; else a
    // hidden temporary name beside the target.
    file->fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Commit can name an unnamed file only through /proc/self/fd, so without that folder the file
    // is closed and a named temporary is made instead.
    if (file->fd_ < 0 || ::access("/proc/self/fd", X_OK) != 0) {
        if (file->fd_ >= 0)
            ::close(file->fd_);
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        // mkostemp replaces the XXXXXX in pattern, which then holds the name that was created.
        file->fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (file->fd_ < 0) {
            reason = QStringLiteral("no file can be created in %1: %2").arg(shown(folder), errorText(errno));
            return nullptr;
        }
        file->namedTemporary_ = pattern;
    }
    file->buffer_.resize(kWriteBufferSize);
    return file;
}

StagedFile::~StagedFile()
{
    Discard();
}

void StagedFile::Discard()
{
    // An unnamed file disappears when its descriptor is closed. Clearing every field makes a
    // second call do nothing.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!namedTemporary_.empty())
        ::unlink(namedTemporary_.c_str());
    namedTemporary_.clear();
    buffered_ = 0;
}

bool StagedFile::flushBuffer(QString& reason)
{
    int error = 0;
    if (!writeAll(fd_, buffer_.data(), buffered_, error)) {
        reason = errorText(error);
        return false;
    }
    // The count is reset only after every byte is written; after a failure the bytes stay
    // buffered.
    buffered_ = 0;
    return true;
}

char* StagedFile::NextBlock(std::size_t size, QString& reason)
{
    if (fd_ < 0) {
        reason = QStringLiteral("the file is closed");
        return nullptr;
    }
    if (size > kBlockLimit) {
        reason = QStringLiteral("the block is too large");
        return nullptr;
    }
    // Flushes only when the free room is smaller than size. With 229376 of 262144 bytes buffered,
    // a 65536-byte block finds 32768 free, so the buffer is flushed and the block starts at its
    // beginning.
    if (buffer_.size() - buffered_ < size && !flushBuffer(reason))
        return nullptr;
    return buffer_.data() + buffered_;
}

void StagedFile::Filled(std::size_t count)
{
    // The clamp keeps buffered_ within the buffer even if count exceeds the room that NextBlock
    // gave.
    buffered_ += std::min(count, buffer_.size() - buffered_);
}

bool StagedFile::Commit(QString& reason)
{
    if (fd_ < 0) {
        reason = QStringLiteral("the file is closed");
        return false;
    }
    if (!flushBuffer(reason))
        return false;
    // The mode is set and the data synced before the file gets the target's name, so the target
    // never shows partial contents.
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0 || ::fsync(fd_) != 0) {
        reason = errorText(errno);
        return false;
    }

    if (namedTemporary_.empty()) {
        // Give the contents a hidden name, then move it over the target.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        int error = EEXIST;
        // Up to 100 random names are tried while the name is taken (EEXIST); any other error stops
        // at once. AT_SYMLINK_FOLLOW links the open file itself rather than the /proc entry.
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const fs::path candidate = temporaryName(target_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                namedTemporary_ = candidate;
            error = namedTemporary_.empty() ? errno : 0;
        }
        if (namedTemporary_.empty()) {
            reason = QStringLiteral("no file can be created beside %1: %2").arg(shown(target_), errorText(error));
            return false;
        }
    }
    // The temporary sits in the target's folder, so the rename replaces the target in one step.
    if (::rename(namedTemporary_.c_str(), target_.c_str()) != 0) {
        reason = errorText(errno);
        return false;
    }
    // The name is cleared, so a later Discard does not try to remove it.
    namedTemporary_.clear();
    ::close(fd_);
    fd_ = -1;

    // Make the rename itself durable; a failure here does not undo it.
    fs::path folder = target_.parent_path();
    if (folder.empty())
        folder = ".";
    // Any failure to open or sync the folder is ignored; the file is already in place.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace patchwell
