#include "platform/FileRead.h"

#include "platform/FileDescriptor.h"

#include "platform/ErrorText.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace patchwell {
namespace {

/// Bytes asked of the system in one read.
constexpr std::size_t kReadChunk = 64 * 1024;

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

/// Why a file of this kind and size is not read, or empty when it may be.
std::string refusal(const std::filesystem::path& file, const struct stat& info, std::size_t limit)
{
    const auto notAFile = [&](const char* kind) { return file.string() + " is " + kind + ", not an ordinary file"; };
    if (S_ISDIR(info.st_mode))
        return notAFile("a folder");
    if (S_ISFIFO(info.st_mode))
        return notAFile("a named pipe");
    if (S_ISSOCK(info.st_mode))
        return notAFile("a socket");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return notAFile("a device");
    if (!S_ISREG(info.st_mode))
        return file.string() + " is not an ordinary file";
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit)
        return file.string() + " is larger than " + sizeText(limit) + " (" + std::to_string(info.st_size) + " bytes)";
    return {};
}

FileReadResult failed(std::string reason)
{
    return FileReadResult{false, false, std::move(reason)};
}

FileReadResult failedWithError(const std::filesystem::path& file, int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return FileReadResult{false, true, {}};
    return failed(file.string() + ": " + errorText(error));
}

} // namespace

FileReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes, std::size_t limit)
{
    bytes.clear();

    // The kind and size are checked before the file is opened, so that a device
    // is never opened at all, and again on the open descriptor, in case the name
    // was given to something else in between. The open itself cannot wait: a
    // named pipe without a writer opens at once when asked not to block.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return failedWithError(file, errno);
    if (std::string reason = refusal(file, info, limit); !reason.empty())
        return failed(std::move(reason));
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return failedWithError(file, errno);
    if (::fstat(fd.get(), &info) != 0)
        return failedWithError(file, errno);
    if (std::string reason = refusal(file, info, limit); !reason.empty())
        return failed(std::move(reason));
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return failedWithError(file, errno);

    // Read in pieces of a fixed size, whatever size the file claims, and stop
    // once more than the limit has arrived: the file grew, or its size lied.
    std::string read;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failedWithError(file, errno);
        if (got == 0)
            break;
        read.append(buffer, static_cast<std::size_t>(got));
        if (read.size() > limit)
            return failed(file.string() + " grew past " + sizeText(limit) + " while it was read");
    }
    bytes = std::move(read);
    return FileReadResult{true, false, {}};
}

} // namespace patchwell
