/*
 * Replaces a published folder in one step. Begin makes a hidden staging folder beside it and fills
 * it with hard links or copies of the current contents. place gives the caller a fresh path in the
 * staging folder for each new file, and publish swaps the staging folder with the published one by
 * renameat2. Until publish succeeds, the destructor deletes the staging folder. After an exchange,
 * publish deletes the old set, which by then sits at the staging path.
 */
#include "StagedSet.h"

#include "platform/ErrorText.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace patchwell::publish {

namespace fs = std::filesystem;

namespace {

std::string Failure(const std::string& what, int error)
{
    return what + ": " + errorText(error);
}

/// Copies the ordinary file `from` to the new file `to`, with its permissions.
bool CopyFile(const fs::path& from, const fs::path& to, std::string& reason)
{
    // copy_options::none makes copy_file fail when `to` already exists, rather than overwrite it.
    std::error_code error;
    if (!fs::copy_file(from, to, fs::copy_options::none, error)) {
        reason = from.string() + " could not be carried over: " + error.message();
        return false;
    }
    return true;
}

/// Carries the contents of `from` over into the empty folder `to`: folders made
/// anew with their permissions, files hard-linked (or copied), links as links.
bool CarryOver(const fs::path& from, const fs::path& to, std::string& reason)
{
    std::error_code error;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const fs::path source = it->path();
        const fs::path target = to / source.filename();
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        if (fs::is_symlink(status)) {
            fs::copy_symlink(source, target, error);
        } else if (fs::is_directory(status)) {
            // Folders are made 0700 while they are filled and get the source's permissions only
            // after their contents are in. A read-only source folder therefore still lets its
            // entries be added.
            if (::mkdir(target.c_str(), 0700) != 0) {
                reason = Failure(target.string(), errno);
                return false;
            }
            if (!CarryOver(source, target, reason))
                return false;
            fs::permissions(target, status.permissions(), error);
        } else if (fs::is_regular_file(status)) {
            // A hard link shares the file with the published set without copying its data; when
            // linking fails, the file is copied instead.
            if (::link(source.c_str(), target.c_str()) != 0 && !CopyFile(source, target, reason))
                return false;
        } else {
            reason = source.string() + " is neither a file, a folder nor a link, and cannot be carried over";
            return false;
        }
        if (error)
            break;
    }
    if (error) {
        reason = from.string() + " could not be read: " + error.message();
        return false;
    }
    return true;
}

} // namespace

StagedSet::StagedSet(std::string folder, std::string staging, bool existed, unsigned mode)
    : folder_(std::move(folder))
    , staging_(std::move(staging))
    , existed_(existed)
    , mode_(mode)
{}

std::unique_ptr<StagedSet> StagedSet::Begin(const std::string& folder, std::string& reason)
{
    // A trailing slash leaves an empty filename after lexically_normal, so the parent is taken
    // instead: "srv/updates/" becomes "srv/updates".
    fs::path published = fs::path(folder).lexically_normal();
    if (published.has_filename() == false)
        published = published.parent_path();
    published = fs::absolute(published);
    struct stat info {};
    // lstat, not stat, so a link standing in the folder's place is reported instead of followed.
    const bool existed = ::lstat(published.c_str(), &info) == 0;
    if (!existed && errno != ENOENT) {
        reason = Failure(published.string(), errno);
        return nullptr;
    }
    if (existed && !S_ISDIR(info.st_mode)) {
        reason = published.string() + " is not a folder" + (S_ISLNK(info.st_mode) ? " but a link" : "");
        return nullptr;
    }
    // A new folder gets 0755 less the umask, so umask 022 gives 0755 and 077 gives 0700. umask can
    // only be read by setting it, so it is set back at once.
    unsigned mode = 0755;
    if (existed) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }

    // The staging folder is made in the published folder's parent, where the final rename happens.
    // For /srv/updates it is /srv/.updates.publish-XXXXXX, with mkdtemp filling in the Xs.
    std::string staging =
        (published.parent_path() / ("." + published.filename().string() + ".publish-XXXXXX")).string();
    if (::mkdtemp(staging.data()) == nullptr) {
        reason = "no folder can be made beside " + published.string() + ": " + errorText(errno);
        return nullptr;
    }
    std::unique_ptr<StagedSet> set(new StagedSet(published.string(), staging, existed, mode));
    // On a failed carry-over, the returned null drops the set, and its destructor removes the
    // partly filled staging folder.
    if (existed && !CarryOver(published, staging, reason))
        return nullptr;
    return set;
}

StagedSet::~StagedSet()
{
    if (!published_) {
        std::error_code ignored;
        fs::remove_all(staging_, ignored);
    }
}

std::optional<std::string> StagedSet::place(const std::string& name, std::string& reason)
{
    const fs::path target = fs::path(staging_) / name;
    std::error_code error;
    fs::path folder = fs::path(staging_);
    // Each folder on the way to the file is made in the staging copy with the set's mode. A part
    // that exists as a file or a link is refused, so the file cannot be placed through a link to
    // somewhere outside the staging folder.
    for (const fs::path& part : fs::path(name).parent_path()) {
        folder /= part;
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            reason = "the folder " + (fs::path(folder_) / fs::relative(folder, staging_)).string()
                     + " is a file or link in the published folder";
            return std::nullopt;
        }
        if (::mkdir(folder.c_str(), static_cast<mode_t>(mode_)) != 0 && errno != EEXIST) {
            reason = Failure(folder.string(), errno);
            return std::nullopt;
        }
    }
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            reason = (fs::path(folder_) / name).string() + " is a folder";
            return std::nullopt;
        }
        // The old entry may be a hard link to the published file. Unlinking it, rather than
        // writing over it, keeps the live set unchanged until publish.
        if (::unlink(target.c_str()) != 0) {
            reason = Failure(target.string(), errno);
            return std::nullopt;
        }
    }
    return target.string();
}

bool StagedSet::publish(std::string& reason, std::string& warning)
{
    // mkdtemp made the staging folder 0700, so it takes the published folder's mode before it
    // becomes the published folder.
    if (::chmod(staging_.c_str(), static_cast<mode_t>(mode_)) != 0) {
        reason = Failure(staging_, errno);
        return false;
    }
    // Everything written is on the disk before the set takes the folder's place.
    if (const int fd = ::open(staging_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    // An existing folder is exchanged with the staging one in one step, so readers see either the
    // old set or the new one. A new folder is only renamed into place, and the rename fails if a
    // folder has appeared there meanwhile.
    const unsigned flags = existed_ ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, folder_.c_str(), flags) != 0) {
        const int error = errno;
        reason = "the new set could not take the place of " + folder_ + ": " + errorText(error);
        if (error == EINVAL || error == ENOSYS)
            reason += " (its file system cannot exchange two folders in one step)";
        return false;
    }
    // From here on, the destructor leaves staging_ alone: it now names the old set, or nothing.
    published_ = true;
    if (existed_) {
        // The old set now sits where the staging folder was.
        std::error_code error;
        fs::remove_all(staging_, error);
        if (error)
            warning = "the previous set, moved to " + staging_ + ", could not be removed: " + error.message();
    }
    return true;
}

} // namespace patchwell::publish
