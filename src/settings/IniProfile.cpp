#include "settings/IniProfile.h"

#include "settings/IniText.h"

#include <system_error>

namespace patchwell::ini {
namespace {

std::string_view upToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

} // namespace

std::string readProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize)
{
    std::string text;
    if (!readWholeFile(file, text))
        text.clear();
    return profileString(text, upToNul(section), upToNul(key), defaultValue, bufferSize);
}

FileWriteResult writeProfileString(const std::filesystem::path& file, std::string_view section,
                                             std::string_view key, std::string_view value)
{
    section = upToNul(section);
    key = upToNul(key);
    value = upToNul(value);
    if (std::string reason = unstorableReason(section, key, value); !reason.empty())
        return {false, std::move(reason)};

    std::string text;
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && !readWholeFile(file, text))
        return {false, "cannot read " + file.string()};
    return replaceFileContents(file, withValue(text, section, key, value));
}

} // namespace patchwell::ini
