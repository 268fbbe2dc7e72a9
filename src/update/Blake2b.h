#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

/// BLAKE2b-512 digests, as `b2sum` prints them and as minisign signs files.
namespace patchwell {

using Blake2bDigest = std::array<unsigned char, 64>;

/// Whether the cryptography library could be started (once; every later call
/// answers at once). Nothing of it may be used otherwise.
bool SodiumReady();

/// A digest computed piece by piece, as the bytes arrive.
class Blake2bHasher {
public:
    Blake2bHasher();
    ~Blake2bHasher();
    Blake2bHasher(const Blake2bHasher&) = delete;
    Blake2bHasher& operator=(const Blake2bHasher&) = delete;

    void Add(std::string_view bytes);
    /// The digest of every byte added; no more can be added after it.
    Blake2bDigest Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The digest of `bytes`.
Blake2bDigest Blake2bOf(std::string_view bytes);

/// The digest as `b2sum` prints it: 128 lower-case hexadecimal digits.
QString Blake2bText(const Blake2bDigest& digest);

/// The digest that `text` gives in that form (blanks around it ignored, either
/// letter case accepted); nothing when it is not exactly 128 hexadecimal digits.
std::optional<Blake2bDigest> ParseBlake2bText(QStringView text);

/// What a file holds, read once: its length and digest.
struct FileDigest {
    std::int64_t size = 0;
    Blake2bDigest digest{};
};

/// Reads the ordinary file at `path` in pieces (memory use does not depend on
/// its size) and gives its length and digest. Fails, with the reason, when it is
/// not an ordinary file or cannot be read, and when `stop` is set meanwhile.
Result<FileDigest> DigestOfFile(const QString& path, const std::atomic<bool>* stop = nullptr);

/// Adds the first `length` bytes of the ordinary file at `path` to `hasher`,
/// read in pieces as DigestOfFile() reads them. Fails, with the reason, when
/// the file is shorter, is not an ordinary file or cannot be read, and when
/// `stop` is set meanwhile; `hasher` is then of no further use.
Result<void> AddFileToDigest(Blake2bHasher& hasher, const QString& path, std::int64_t length,
                             const std::atomic<bool>* stop = nullptr);

} // namespace patchwell
