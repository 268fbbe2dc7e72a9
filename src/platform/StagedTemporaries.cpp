#include "platform/StagedTemporaries.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace patchwell::staged {
namespace {

namespace fs = std::filesystem;

/// What follows the target's name in the name of its temporaries.
constexpr std::string_view kMarker = ".staged-";
/// The same for the hidden downloads of earlier versions of the program, which
/// were not locked: they are removed as leftovers too.
constexpr std::string_view kEarlierDownloadMarker = ".download-";

/// The random part at the end of a temporary's name.
constexpr std::size_t kRandomLength = 6;

constexpr std::string_view kRandomLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

/// ".a.ini.staged-": the name of a temporary of "a.ini" without its random part.
std::string namePrefix(const fs::path& target, std::string_view marker = kMarker)
{
    return "." + target.filename().string() + std::string(marker);
}

bool isRandomLetter(char c)
{
    return kRandomLetters.find(c) != std::string_view::npos;
}

/// Whether `name` is `prefix` followed by the random part.
bool hasTemporaryName(std::string_view name, const std::string& prefix)
{
    return name.size() == prefix.size() + kRandomLength && name.substr(0, prefix.size()) == prefix
           && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), isRandomLetter);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Removes the temporary `name` in the folder `folderFd` when it is an ordinary
/// file whose lock no one holds. The lock is kept until the name is gone, so that
/// its writer, had it just created the file, finds its claim refused and makes
/// another one.
void removeIfAbandoned(int folderFd, const char* name)
{
    struct stat named {};
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    // Opened for writing where it can be, as an exclusive lock on NFS needs it.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folderFd, name, O_RDWR | kFlags);
    if (fd < 0)
        fd = ::openat(folderFd, name, O_RDONLY | kFlags);
    if (fd < 0)
        return;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
        ::unlinkat(folderFd, name, 0);
    ::close(fd);
}

} // namespace

fs::path folderOf(const fs::path& target)
{
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string nameTemplate(const fs::path& target)
{
    return (target.parent_path() / (namePrefix(target) + std::string(kRandomLength, 'X'))).string();
}

fs::path randomName(const fs::path& target)
{
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kRandomLetters.size() - 1);
    std::string random(kRandomLength, 'x');
    for (char& c : random)
        c = kRandomLetters[pick(generator)];
    return target.parent_path() / (namePrefix(target) + random);
}

fs::path partialName(const fs::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + ".partial");
}

bool isTemporaryOf(std::string_view name, const fs::path& target)
{
    return hasTemporaryName(name, namePrefix(target));
}

bool claim(int fd, const fs::path& name)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR))
        return false; // a cleaner holds it and is about to remove it
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && sameFile(opened, named);
}

void removeAbandoned(const fs::path& target)
{
    const int folderFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    std::vector<std::string> candidates;
    const int listingFd = ::dup(folderFd);
    if (DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr) {
        while (const dirent* entry = ::readdir(listing)) {
            if (isTemporaryOf(entry->d_name, target)
                || hasTemporaryName(entry->d_name, namePrefix(target, kEarlierDownloadMarker)))
                candidates.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    } else if (listingFd >= 0) {
        ::close(listingFd);
    }
    for (const std::string& name : candidates)
        removeIfAbandoned(folderFd, name.c_str());
    ::close(folderFd);
}

} // namespace patchwell::staged
