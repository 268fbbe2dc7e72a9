#pragma once

#include "platform/AtomicFile.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/// One-key access to INI files on disk, standing in for the platform's private
/// profile functions. Every call reads or rewrites the file anew; nothing is cached.
namespace patchwell::ini {

/// The value of `key` in `section` of `file` as the platform's profile read gives
/// it (see profileString()); `defaultValue` when the file cannot be read.
std::string readProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize);

/// Stores `value` under `key` in `section` of `file`, creating the file and the
/// section when missing, and replaces the file atomically. Names and the value are
/// C strings: each ends at its first NUL. Fails, with a reason, when the names or
/// the value cannot be stored as one entry, or the file cannot be read or replaced.
FileWriteResult writeProfileString(const std::filesystem::path& file, std::string_view section,
                                             std::string_view key, std::string_view value);

} // namespace patchwell::ini
