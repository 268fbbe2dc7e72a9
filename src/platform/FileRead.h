#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace patchwell {

/// The largest file that readWholeFile() reads. The files read whole are settings
/// files and update descriptors of a few kilobytes; 16 MiB leaves room for any
/// honest one, while a huge or sparse file in their place costs neither the memory
/// nor the time to read it.
inline constexpr std::size_t kMaxWholeFileSize = std::size_t{16} * 1024 * 1024;

/// What became of a whole-file read: the bytes, nothing there, or a refusal.
struct FileReadResult {
    bool ok = false;
    /// Nothing by that name (or a folder on the way is missing): no bytes and no
    /// error, as the profile functions treat a missing file.
    bool missing = false;
    /// Why the file was not read, naming it: "/x/win.ini is a named pipe, not an
    /// ordinary file". Empty when it was read, or is missing.
    std::string reason;
    explicit operator bool() const { return ok; }
};

/// Reads the whole of `file` into `bytes` (left empty unless the read succeeds).
///
/// Only an ordinary file is read, after a link is followed: a named pipe, a
/// device, a socket or a folder is refused without waiting on it, as is a file
/// larger than `limit` bytes, whether its size says so or it grows past the limit
/// while being read. Memory grows with the bytes actually read, never with a size
/// that the file system reports.
FileReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes,
                             std::size_t limit = kMaxWholeFileSize);

} // namespace patchwell
