#include "platform/AtomicFile.h"

#include "platform/StagedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace patchwell {

FileWriteResult replaceFileContents(const std::filesystem::path& target, std::string_view bytes)
{
    FileWriteResult result;
    const std::unique_ptr<StagedFile> file = StagedFile::Create(target, result.reason);
    result.ok = file && file->Write(bytes, result.reason) && file->Commit(result.reason);
    return result;
}

bool readWholeFile(const std::filesystem::path& file, std::string& bytes)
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

} // namespace patchwell
