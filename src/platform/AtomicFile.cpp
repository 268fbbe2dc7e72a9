#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace patchwell::platform {
namespace {

namespace fs = std::filesystem;

FileWriteResult failure(std::string reason)
{
    return FileWriteResult{false, std::move(reason)};
}

std::string errnoText(int error)
{
    return std::strerror(error);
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

bool writeAll(int fd, std::string_view bytes, int& error)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

/// The file that a write to `target` must replace: the end of a chain of links.
fs::path resolveTarget(const fs::path& target)
{
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            return resolved;
    }
    return target;
}

} // namespace

FileWriteResult replaceFileContents(const fs::path& requested, std::string_view bytes)
{
    const fs::path target = resolveTarget(requested);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0)
        return failure("the folder " + folder.string() + " does not exist");
    if (!S_ISDIR(folderInfo.st_mode))
        return failure(folder.string() + " is not a folder");
    if (hasNoWriteBit(folderInfo.st_mode))
        return failure("the folder " + folder.string() + " is read-only");

    mode_t mode = 0666 & ~currentUmask();
    struct stat fileInfo {};
    if (::stat(target.c_str(), &fileInfo) == 0) {
        if (!S_ISREG(fileInfo.st_mode))
            return failure(target.string() + " is not an ordinary file");
        if (hasNoWriteBit(fileInfo.st_mode) || ::access(target.c_str(), W_OK) != 0)
            return failure(target.string() + " is read-only");
        mode = fileInfo.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failure(target.string() + ": " + errnoText(errno));
    }

    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return failure("cannot create a file in " + folder.string() + ": " + errnoText(errno));

    int error = 0;
    bool ok = writeAll(fd, bytes, error);
    if (ok && ::fchmod(fd, mode) != 0) {
        error = errno;
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return failure("cannot write " + target.string() + ": " + errnoText(error));
    }

    // Make the rename itself durable; a failure here does not undo the write.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return FileWriteResult{true, {}};
}

bool readWholeFile(const fs::path& file, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) { // never wait on a pipe or a device
        ::close(fd);
        return false;
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

} // namespace patchwell::platform
