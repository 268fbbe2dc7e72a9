// libFuzzer target for the INI engine: any bytes as a file, any names and value.
// Reading must not crash; a write that is accepted must read back as written and
// must not disturb the other keys of the same section that were readable before.
#include "settings/IniText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace patchwell::ini;

namespace {

/// Takes the text up to the next NUL from `input` (all of it when there is none).
std::string_view takeField(std::string_view& input)
{
    const auto end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view section = takeField(input);
    const std::string_view key = takeField(input);
    const std::string_view value = takeField(input);
    const std::string_view text = input;

    const std::string before = profileString(text, section, key, "(default)", 254);
    check(before.size() <= 253 || before == "(default)");
    const auto other = findValue(text, section, "fuzz-other-key");

    if (!unstorableReason(section, key, value).empty() || namesMatch(trimBlanks(key), "fuzz-other-key"))
        return 0;
    const std::string after = withValue(text, section, key, value);
    const auto stored = findValue(after, section, key);
    check(stored.has_value() && *stored == trimBlanks(value));
    check(findValue(after, section, "fuzz-other-key") == other);
    return 0;
}
