#pragma once

#include "platform/AtomicFile.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/// One-key access to INI files on disk, standing in for the platform's private
/// profile functions. Every call reads or rewrites the file anew; nothing is cached.
///
/// An INI file is read only when it is an ordinary file of at most
/// kMaxWholeFileSize (16 MiB) bytes: anything else in its place (a named pipe, a
/// device, a folder, a huge or sparse file) is refused without waiting on it or
/// reading it.
namespace patchwell::ini {

/// The whole text of `file` as the profile reads see it: empty when the file is
/// missing or cannot be read, and a file that exists but is refused or unreadable
/// is reported once in a run, as readProfileString() does.
std::string readProfileText(const std::filesystem::path& file);

/// The value of `key` in `section` of `file` as the platform's profile read gives
/// it (see profileString()); `defaultValue` when the file is missing or cannot be
/// read. A file that exists but is refused or unreadable is also reported once in
/// a run, as one warning line on standard error that names it and says why.
/// Names end at their first NUL, as the platform's C strings do.
std::string readProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize);

/// Stores `value` under `key` in `section` of `file`, creating the file and the
/// section when missing, and replaces the file atomically. Fails, with a reason,
/// when the names or the value cannot be stored faithfully as one entry (see
/// unstorableReason()), when the file is refused or cannot be read or replaced,
/// or when it would grow past kMaxWholeFileSize.
FileWriteResult writeProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                                   std::string_view value);

} // namespace patchwell::ini
