#include "platform/StagedFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

/// Bytes gathered before they are written to the file.
constexpr std::size_t kWriteBufferSize = 256 * 1024;

/// The system's text for `error`, starting in lower case to sit inside a sentence.
std::string errorText(int error)
{
    std::string text = std::strerror(error);
    std::mbstate_t in{};
    wchar_t first = 0;
    const std::size_t length = std::mbrtowc(&first, text.data(), text.size(), &in);
    if (length == 0 || length > text.size()) // empty, or not a character of the current locale
        return text;
    const auto lower = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(first)));
    char bytes[MB_LEN_MAX];
    std::mbstate_t out{};
    const std::size_t written = std::wcrtomb(bytes, lower, &out);
    if (lower != first && written <= sizeof bytes)
        text.replace(0, length, bytes, written);
    return text;
}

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

/// The file that a write to `target` must replace: the end of a chain of links.
fs::path resolveLink(const fs::path& target)
{
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            return resolved;
    }
    return target;
}

fs::path folderOf(const fs::path& target)
{
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

/// A name beside `target` that nothing uses yet: ".name.XXXXXX".
fs::path temporaryName(const fs::path& target)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = kLetters[pick(generator)];
    return target.parent_path() / ("." + target.filename().string() + "." + suffix);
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

std::unique_ptr<StagedFile> StagedFile::Create(const fs::path& requested, std::string& reason)
{
    if (requested.filename().empty()) {
        reason = requested.string() + " is not a file name";
        return nullptr;
    }
    const fs::path target = resolveLink(requested);
    const fs::path folder = folderOf(target);
    std::unique_ptr<StagedFile> file(new StagedFile);
    file->target_ = target;
    if (reason = folderProblem(folder); !reason.empty())
        return nullptr;
    if (reason = targetProblem(target, file->mode_); !reason.empty())
        return nullptr;

    // Preferably a file without a name, which nothing can leave behind; else a
    // hidden temporary name beside the target.
    file->fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file->fd_ < 0 || ::access("/proc/self/fd", X_OK) != 0) {
        if (file->fd_ >= 0)
            ::close(file->fd_);
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        file->fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (file->fd_ < 0) {
            reason = "no file can be created in " + folder.string() + ": " + errorText(errno);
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
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!namedTemporary_.empty())
        ::unlink(namedTemporary_.c_str());
    namedTemporary_.clear();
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

char* StagedFile::NextBlock(std::size_t size, std::string& reason)
{
    if (!isOpen(reason))
        return nullptr;
    if (size > kBlockLimit) {
        reason = "the block is too large";
        return nullptr;
    }
    if (buffer_.size() - buffered_ < size && !flushBuffer(reason))
        return nullptr;
    return buffer_.data() + buffered_;
}

void StagedFile::Filled(std::size_t count)
{
    buffered_ += std::min(count, buffer_.size() - buffered_);
}

bool StagedFile::Write(std::string_view bytes, std::string& reason)
{
    if (!isOpen(reason))
        return false;
    if (buffer_.size() - buffered_ < bytes.size()) {
        if (!flushBuffer(reason))
            return false;
        if (bytes.size() > buffer_.size()) { // more than the buffer holds: straight to the file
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

bool StagedFile::Commit(std::string& reason)
{
    if (!isOpen(reason) || !flushBuffer(reason))
        return false;
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0 || ::fsync(fd_) != 0) {
        reason = errorText(errno);
        return false;
    }

    if (namedTemporary_.empty()) {
        // Give the contents a hidden name, then move it over the target.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const fs::path candidate = temporaryName(target_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                namedTemporary_ = candidate;
            error = namedTemporary_.empty() ? errno : 0;
        }
        if (namedTemporary_.empty()) {
            reason = "no file can be created beside " + target_.string() + ": " + errorText(error);
            return false;
        }
    }
    if (::rename(namedTemporary_.c_str(), target_.c_str()) != 0) {
        reason = errorText(errno);
        return false;
    }
    namedTemporary_.clear();
    ::close(fd_);
    fd_ = -1;

    // Make the rename itself durable; a failure here does not undo it.
    const int folderFd = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace patchwell
