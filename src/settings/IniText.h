#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The INI engine: reading and editing the text of a Windows-style INI file.
///
/// The text is single-byte: every byte is a character and comes back unchanged.
/// Section and key names match without regard to letter case (ASCII and the
/// Latin-1 letters). Blanks around names and values are not part of them. The
/// first matching section holds the key, and within it the first matching key.
/// Lines may end in LF, CRLF or CR; a UTF-8 byte-order mark at the start is
/// skipped. A line without "=" is not a key.
namespace patchwell::ini {

/// The raw value of `key` in `section`, blanks around it removed; nothing when
/// the section or the key is missing.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section, std::string_view key);

/// What the platform's profile read gives for `key`: the value with one pair of
/// enclosing quotes (double or single) removed, or `defaultValue` when the section
/// or key is missing; either is cut to `bufferSize` - 1 characters.
std::string profileString(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize);

/// Why a name or a value cannot be stored, or empty when it can. A NUL character
/// in any of them would not read back (readers end a text at it). A line break in
/// any of them, "]" in a section name, "=" in a key name, a key name that starts
/// with "[" or is blank would change the file's structure rather than one value.
/// Blanks around a value are stored, though they are not part of it when read.
std::string unstorableReason(std::string_view section, std::string_view key, std::string_view value);

/// `text` with `key` of `section` set to `value`. The value of an existing key is
/// replaced on its own line; a missing key is added after the last line of its
/// section; a missing section is added at the end. Every other byte stays as it
/// was. New lines end the way the text's first line does (LF in an empty text).
/// Precondition: unstorableReason() is empty for the arguments.
std::string withValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

/// Whether two names match as the engine matches section and key names.
bool namesMatch(std::string_view a, std::string_view b);

/// `text` without blanks (space, tab, vertical tab, form feed) at either end.
std::string_view trimBlanks(std::string_view text);

} // namespace patchwell::ini
