/*
 * Compares paths part by part, once by name and once after resolving links, to tell whether a file
 * in a folder leads out of it through a link. makeFoldersWithin walks down from the root one part
 * at a time. Each new folder is checked with linkLeavesFolder before it is examined or made, so no
 * folder is created through a link that escapes.
 */
#include "platform/FolderBounds.h"

#include "platform/ErrorText.h"

#include <cerrno>
#include <sys/stat.h>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

/// `path` by its name, without a trailing separator.
fs::path normal(const fs::path& path)
{
    // Example: "/a/b/" has an empty filename and becomes "/a/b", while "/" is its own root and
    // stays.
    fs::path result = path.lexically_normal();
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

/// `path` as the file system resolves it: links followed in every part that exists.
fs::path resolved(const fs::path& path)
{
    std::error_code error;
    // On any error the lexical absolute form is used instead, and links then go unresolved.
    fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::absolute(path).lexically_normal() : result;
}

} // namespace

bool liesWithin(const fs::path& path, const fs::path& folder)
{
    const fs::path inner = normal(path);
    const fs::path outer = normal(folder);
    // Parts compare whole and in order: "/data/x/f" lies in "/data", but "/database/f" does not.
    auto part = inner.begin();
    for (auto wanted = outer.begin(); wanted != outer.end(); ++wanted) {
        if (wanted->empty())
            continue; // the empty last part of a folder named with a trailing separator
        if (part == inner.end() || *part != *wanted)
            return false;
        ++part;
    }
    return true;
}

std::string linkLeavesFolder(const fs::path& file, const fs::path& folder)
{
    if (folder.empty() || !liesWithin(file, folder))
        return {};
    // Both sides are resolved, so a folder that is itself reached through a link still contains
    // its own files.
    if (liesWithin(resolved(file), resolved(folder)))
        return {};
    return file.string() + " is a link, or lies behind one, that leads outside the folder " + normal(folder).string();
}

std::string makeFoldersWithin(const fs::path& wanted, const fs::path& root)
{
    const fs::path target = normal(wanted);
    const fs::path base = normal(root);
    if (!liesWithin(target, base))
        return target.string() + " does not lie in " + base.string();
    fs::path folder = base;
    // Example: wanted "/r/a/b" under root "/r" yields the parts a and b, which are checked and
    // made in that order.
    for (const fs::path& part : target.lexically_relative(base)) {
        if (part.empty() || part == ".")
            continue;
        folder /= part;
        // The link check comes before stat, so a link leading outside is refused rather than
        // followed.
        if (std::string problem = linkLeavesFolder(folder, base); !problem.empty())
            return problem;
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return folder.string() + " is not a folder";
            continue;
        }
        if (errno != ENOENT)
            return "the folder " + folder.string() + " cannot be used: " + errorText(errno);
        // EEXIST is accepted because the folder may have appeared between the stat and the mkdir;
        // the 0700 mode is further narrowed by the umask.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return "the folder " + folder.string() + " cannot be made: " + errorText(errno);
    }
    return {};
}

} // namespace patchwell
