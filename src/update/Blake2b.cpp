/*
 * Computes 64-byte BLAKE2b digests with libsodium's generic hash and converts them to and from 128
 * hexadecimal digits. A digest comes either from bytes in memory or from files streamed in pieces.
 * Blake2bHasher keeps the libsodium state in a private State struct and starts the library before
 * it sets that state up. DigestOfFile and AddFileToDigest share HashFile. It reads with POSIX
 * calls so that a stop flag can be checked between pieces.
 */
#include "update/Blake2b.h"

#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace patchwell {
namespace {

// Memory for reading a file stays at one piece of 256 KiB, whatever the file's length.
constexpr std::size_t kReadPiece = 256 * 1024;

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

bool SodiumReady()
{
    // A function-local static runs sodium_init only on the first call and keeps whether it
    // succeeded. A negative return means failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

struct Blake2bHasher::State {
    crypto_generichash_state state;
};

Blake2bHasher::Blake2bHasher()
    : state_(std::make_unique<State>())
{
    SodiumReady();
    // A null key of length 0 and an output length of 64, taken from the digest array's size,
    // select unkeyed BLAKE2b-512.
    crypto_generichash_init(&state_->state, nullptr, 0, std::tuple_size_v<Blake2bDigest>);
}

Blake2bHasher::~Blake2bHasher() = default;

void Blake2bHasher::Add(std::string_view bytes)
{
    crypto_generichash_update(&state_->state, reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<unsigned long long>(bytes.size()));
}

Blake2bDigest Blake2bHasher::Finish()
{
    Blake2bDigest digest{};
    crypto_generichash_final(&state_->state, digest.data(), digest.size());
    return digest;
}

Blake2bDigest Blake2bOf(std::string_view bytes)
{
    Blake2bHasher hasher;
    hasher.Add(bytes);
    return hasher.Finish();
}

QString Blake2bText(const Blake2bDigest& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    QString text;
    text.reserve(static_cast<qsizetype>(digest.size() * 2));
    for (const unsigned char byte : digest) {
        // Each byte gives two digits, high half first: byte 0xA7 gives "a7".
        text += QLatin1Char(kDigits[byte >> 4]);
        text += QLatin1Char(kDigits[byte & 0xF]);
    }
    return text;
}

std::optional<Blake2bDigest> ParseBlake2bText(QStringView text)
{
    // Only blanks around the digits are trimmed. A blank inside makes the length check or a digit
    // check fail.
    const QStringView digits = text.trimmed();
    Blake2bDigest digest{};
    if (digits.size() != static_cast<qsizetype>(digest.size() * 2))
        return std::nullopt;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = HexValue(digits[static_cast<qsizetype>(2 * i)]);
        const int low = HexValue(digits[static_cast<qsizetype>(2 * i + 1)]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "a7" gives high 10 and low 7, so 10 << 4 | 7 = 0xA7.
        digest[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return digest;
}

namespace {

/// Adds the bytes of the ordinary file at `path` to `hasher`, all of them or
/// the first `length`; gives how many were added.
Result<std::int64_t> HashFile(Blake2bHasher& hasher, const QString& path, std::optional<std::int64_t> length,
                              const std::atomic<bool>* stop)
{
    using Read = Result<std::int64_t>;
    // Without waiting: a FIFO or a device never blocks the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // A failed open gives the system's reason, for example for a missing file.
    if (fd < 0)
        return Read::Failed(SystemReason(errno));
    struct stat status {};
    // Only ordinary files are hashed, so a FIFO, device or directory that opened without blocking
    // is refused here.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        return Read::Failed(S_ISREG(status.st_mode) ? SystemReason(error)
                                                    : QStringLiteral("it is not an ordinary file"));
    }
    std::int64_t added = 0;
    std::vector<char> piece(kReadPiece);
    // Without a length the loop runs to end of file. With one, it stops once that many bytes have
    // been added.
    while (!length || added < *length) {
        // The flag is checked before every read, so a stop takes effect within one piece.
        if (stop != nullptr && stop->load()) {
            ::close(fd);
            return Read::Failed(QStringLiteral("the check was stopped"));
        }
        // A read asks for no more than is still wanted. With length 300000, the second read asks
        // for 300000 - 262144 = 37856 bytes.
        const std::size_t wanted =
            length ? static_cast<std::size_t>(std::min(*length - added, static_cast<std::int64_t>(kReadPiece)))
                   : piece.size();
        const ssize_t count = ::read(fd, piece.data(), wanted);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            return Read::Failed(SystemReason(error));
        }
        // End of file ends the loop early when the file is shorter than `length`. The smaller
        // count then goes back to the caller.
        if (count == 0)
            break;
        hasher.Add(std::string_view(piece.data(), static_cast<std::size_t>(count)));
        added += count;
    }
    ::close(fd);
    return Read::Done(added);
}

} // namespace

Result<FileDigest> DigestOfFile(const QString& path, const std::atomic<bool>* stop)
{
    Blake2bHasher hasher;
    // The size reported is the count of bytes actually read, not a length taken from the file's
    // status.
    const Result<std::int64_t> added = HashFile(hasher, path, std::nullopt, stop);
    if (!added)
        return Result<FileDigest>::Failed(added.reason());
    FileDigest read;
    read.size = *added;
    read.digest = hasher.Finish();
    return Result<FileDigest>::Done(read);
}

Result<void> AddFileToDigest(Blake2bHasher& hasher, const QString& path, std::int64_t length,
                             const std::atomic<bool>* stop)
{
    const Result<std::int64_t> added = HashFile(hasher, path, length, stop);
    if (!added)
        return Result<void>::Failed(added.reason());
    // A 600-byte file checked for 1000 bytes gives "it holds 600 bytes, not 1000".
    if (*added < length)
        return Result<void>::Failed(QStringLiteral("it holds %1 bytes, not %2").arg(*added).arg(length));
    return Result<void>::Done();
}

} // namespace patchwell
