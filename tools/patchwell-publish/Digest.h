#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// BLAKE2b-512 digests, as `b2sum` prints them and as minisign's current form
/// signs them, and the copy of an update file into the set being published.
namespace patchwell::publish {

using Digest = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

/// The digest as 128 lower-case hex digits.
std::string HexText(const Digest& digest);

/// The digest of `bytes`.
Digest DigestOf(std::string_view bytes);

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
