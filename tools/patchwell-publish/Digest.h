#pragma once

#include "update/Blake2b.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The copy of an update file into the set being published, with the BLAKE2b-512
/// digest of the bytes written (update/Blake2b.h).
namespace patchwell::publish {

using Digest = Blake2bDigest;

/// What was copied: the bytes written and their digest.
struct CopiedFile {
    std::uint64_t size = 0;
    Digest digest{};
};

/// Copies the ordinary file `source` (a link is followed; a named pipe, device
/// or folder is refused without waiting on it) to the new file `target`, which
/// must not exist, and flushes it to disk. The size and digest are those of the
/// bytes written, whatever the source's size said. Returns nullopt with `reason`
/// on any failure; a partly written `target` is removed.
std::optional<CopiedFile> CopyWithDigest(const std::string& source, const std::string& target, std::string& reason);

/// Writes `bytes` to the new file `target` and flushes it to disk.
bool WriteNewFile(const std::string& target, std::string_view bytes, std::string& reason);

} // namespace patchwell::publish
