#include "settings/IniProfile.h"

#include "settings/IniText.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

namespace patchwell::ini {
namespace {

std::string_view upToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

/// Tells on standard error that a file is read as empty, and why; each reason
/// (which names the file) once in a run.
void warnReadAsEmpty(const std::string& reason)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    const std::lock_guard lock(mutex);
    if (!told.insert(reason).second)
        return;
    std::fprintf(stderr, "%s: warning: %s; it is read as empty\n", program_invocation_short_name, reason.c_str());
    std::fflush(stderr);
}

} // namespace

std::string readProfileText(const std::filesystem::path& file)
{
    std::string text;
    if (const FileReadResult read = readWholeFile(file, text, kMaxWholeFileSize); !read && !read.missing)
        warnReadAsEmpty(read.reason);
    return text;
}

std::string readProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize)
{
    return profileString(readProfileText(file), upToNul(section), upToNul(key), defaultValue, bufferSize);
}

FileWriteResult writeProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                                   std::string_view value)
{
    if (std::string reason = unstorableReason(section, key, value); !reason.empty())
        return {false, std::move(reason)};

    std::string text;
    const FileReadResult read = readWholeFile(file, text, kMaxWholeFileSize);
    if (!read && !read.missing)
        return {false, read.reason};
    std::string edited = withValue(text, section, key, value);
    // A file that already holds the value, exactly, is left as it is: there is
    // nothing to replace.
    if (read && edited == text)
        return FileWriteResult::Done();
    if (edited.size() > kMaxWholeFileSize)
        return {false,
                file.string() + " would grow past " + std::to_string(kMaxWholeFileSize / (1024 * 1024)) + " MiB"};
    return replaceFileContents(file, edited);
}

} // namespace patchwell::ini
