#pragma once

#include "platform/FileRead.h" // readWholeFile(), the reading half of whole-file access
#include "platform/FileWriteResult.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace patchwell {

/// Replaces the whole contents of `target` with `bytes`, atomically, through a
/// StagedFile: the bytes go to a new file in the same folder, which is flushed to
/// disk and then renamed over the target. A reader sees either the old file or
/// the new one, never a mixture, and a crash part-way leaves the old file untouched.
///
/// A symbolic link is followed, so the file it points to is replaced and the link
/// stays. The permissions of an existing file are kept; a new file gets the usual
/// permissions for the process's umask.
///
/// A file or folder without any write permission bit counts as read-only and is
/// refused, even for the superuser, as the read-only attribute is on other systems.
FileWriteResult replaceFileContents(const std::filesystem::path& target, std::string_view bytes);

} // namespace patchwell
