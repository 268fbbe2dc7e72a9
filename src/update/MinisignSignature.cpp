/*
 * Verifies minisign signatures over a file or over bytes in memory, using libsodium's Ed25519
 * detached verification. Each entry point first calls Prepare, which parses the blank-separated
 * public keys, parses the four-line signature text and picks the key whose 8-byte id the signature
 * names. The signature's algorithm marker then decides the message: the BLAKE2b digest (hashed
 * here or already known) or the whole file read into memory. Verify checks the signature over that
 * message, then the global signature over the signature bytes followed by the trusted comment.
 * Every failure becomes a SignatureCheck that carries a reason.
 */
#include "update/MinisignSignature.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace patchwell {
namespace {

constexpr std::size_t kKeyIdSize = 8;
// Size of each read while the legacy form loads a file, so the buffer grows by at most this much
// per pass.
constexpr std::size_t kReadPiece = 64 * 1024;
const QByteArray kUntrustedPrefix = QByteArrayLiteral("untrusted comment: ");
const QByteArray kTrustedPrefix = QByteArrayLiteral("trusted comment: ");

using KeyId = std::array<unsigned char, kKeyIdSize>;
using SignatureBytes = std::array<unsigned char, crypto_sign_BYTES>;

// A decoded public key: the 8-byte id that a signature must name, and the raw Ed25519 key given to
// the verifier.
struct PublicKey {
    KeyId keyId{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
    // True for the "ED" marker, where the signed message is the BLAKE2b digest; false for "Ed",
    // where it is the file itself.
    bool prehashed = true;
    KeyId keyId{};
    SignatureBytes signature{};
    QByteArray trustedComment;
    // Signature over the first signature's bytes followed by the trusted comment; Verify checks it
    // second.
    SignatureBytes globalSignature{};
};

// A check with genuine left false and only the reason set; every refusal in this file is built
// here.
SignatureCheck Refused(const QString& reason)
{
    SignatureCheck check;
    check.reason = reason;
    return check;
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Unreadable(int error)
{
    return QStringLiteral("the file cannot be read: ") + SystemReason(error);
}

/// Decodes standard base64 (with its padding) that must give exactly N bytes.
template <std::size_t N> bool DecodeExactly(const QByteArray& text, std::array<unsigned char, N>& bytes)
{
    if (text.isEmpty())
        return false;
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.constData(), static_cast<std::size_t>(text.size()), nullptr,
                          &length, &end, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return false;
    // Both tests are needed. Because `end` is passed, the decoder can stop at a character it
    // cannot use without failing, so a valid prefix followed by junk would otherwise pass. A
    // shorter decode would leave the tail of `bytes` unset.
    return length == N && end == text.constData() + text.size();
}

bool ParsePublicKey(const QString& line, PublicKey& key)
{
    // 2 + 8 + 32 = 42 bytes: the "Ed" marker, the key id, then the key. Any other decoded length
    // is refused.
    std::array<unsigned char, 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES> bytes{};
    if (!DecodeExactly(line.trimmed().toLatin1(), bytes) || bytes[0] != 'E' || bytes[1] != 'd')
        return false;
    std::memcpy(key.keyId.data(), bytes.data() + 2, kKeyIdSize);
    std::memcpy(key.key.data(), bytes.data() + 2 + kKeyIdSize, key.key.size());
    return true;
}

/// Every key of the setting, separated by blanks; false when there is none, or
/// when any of them is not a key.
bool ParsePublicKeys(const QString& text, std::vector<PublicKey>& keys)
{
    // simplified() turns tabs and line ends into single spaces, so keys may be separated by any
    // whitespace. An empty setting gives no entries, and the function returns false below.
    const QStringList lines = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        PublicKey key;
        // A single bad entry rejects the whole setting even when the others are valid, and `keys`
        // may be left partly filled.
        if (!ParsePublicKey(line, key))
            return false;
        keys.push_back(key);
    }
    return !keys.empty();
}

/// The four lines of a signature file, each without its line end; a last line
/// end is allowed, nothing after it.
bool SplitLines(const QByteArray& text, QList<QByteArray>& lines)
{
    // "a\nb\nc\nd\n" splits into five parts, the last one empty, which is dropped to leave four.
    // "a\nb\nc\nd\n\n" gives six parts and is refused.
    lines = text.split('\n');
    if (lines.size() == 5 && lines.back().isEmpty())
        lines.removeLast();
    if (lines.size() != 4)
        return false;
    for (QByteArray& line : lines) {
        // CRLF line ends are accepted by dropping one trailing carriage return. Any other carriage
        // return, or a NUL inside a line, refuses the text.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\r') || line.contains('\0'))
            return false;
    }
    return true;
}

// UnknownAlgorithm is kept apart from Malformed so that the refusal can tell a well-formed file
// with an unsupported marker from a damaged one.
enum class ParseResult { Parsed, Malformed, UnknownAlgorithm };

ParseResult ParseSignature(const QByteArray& text, Signature& signature)
{
    QList<QByteArray> lines;
    // Only the prefixes of the two comment lines are checked. The untrusted comment's text is
    // never used.
    if (!SplitLines(text, lines) || !lines[0].startsWith(kUntrustedPrefix) || !lines[2].startsWith(kTrustedPrefix))
        return ParseResult::Malformed;

    // 2 + 8 + 64 = 74 bytes: algorithm marker, key id, signature.
    std::array<unsigned char, 2 + kKeyIdSize + crypto_sign_BYTES> bytes{};
    // Both base64 lines are decoded before the marker is looked at, so a bad global signature
    // makes the text Malformed even when the algorithm is unknown.
    if (!DecodeExactly(lines[1], bytes) || !DecodeExactly(lines[3], signature.globalSignature))
        return ParseResult::Malformed;
    if (bytes[0] == 'E' && bytes[1] == 'D')
        signature.prehashed = true;
    else if (bytes[0] == 'E' && bytes[1] == 'd')
        signature.prehashed = false;
    else
        return ParseResult::UnknownAlgorithm;
    std::memcpy(signature.keyId.data(), bytes.data() + 2, kKeyIdSize);
    std::memcpy(signature.signature.data(), bytes.data() + 2 + kKeyIdSize, crypto_sign_BYTES);
    // The comment is kept as the raw bytes after the prefix, because Verify checks exactly these
    // bytes.
    signature.trustedComment = lines[2].mid(kTrustedPrefix.size());
    return ParseResult::Parsed;
}

/// A file open for reading, closed with its owner.
class ReadOnlyFile {
public:
    /// Opens `path` without waiting (a FIFO or a device never blocks the open)
    /// and checks that it is an ordinary file.
    bool open(const QString& path, QString& reason)
    {
        // O_NONBLOCK keeps the open from hanging on a FIFO or a device, and has no effect on reads
        // of an ordinary file. O_NOCTTY keeps a terminal from becoming the controlling terminal.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        // After any failure fd_ holds whatever was opened, and the destructor closes it. Callers
        // must not read once open has returned false.
        if (fd_ < 0) {
            reason = SystemReason(errno);
            return false;
        }
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            reason = SystemReason(errno);
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            reason = QStringLiteral("it is not an ordinary file");
            return false;
        }
        // The size at open time. ReadWholeFile uses it for an early refusal but still counts the
        // bytes as they arrive.
        size_ = static_cast<std::int64_t>(status.st_size);
        return true;
    }

    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    /// Reads up to `size` bytes; 0 at the end, -1 on failure (errno set).
    ssize_t read(unsigned char* buffer, std::size_t size) const
    {
        // Retries only reads that a signal interrupted. A short read is returned as it is, and the
        // caller loops.
        for (;;) {
            const ssize_t count = ::read(fd_, buffer, size);
            if (count >= 0 || errno != EINTR)
                return count;
        }
    }

    std::int64_t size() const { return size_; }

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

/// The whole file, for the legacy form; refused above kMaxLegacySignedFileSize.
bool ReadWholeFile(const ReadOnlyFile& file, std::vector<unsigned char>& bytes, QString& reason,
                   const std::atomic<bool>* stop)
{
    // With the 64 MiB limit the message reads "up to 64 MiB". The integer division drops any
    // remainder.
    const QString tooLarge = QStringLiteral("the signature is in minisign's legacy form, which Patchwell accepts only "
                                            "for files of up to %1 MiB")
                                 .arg(kMaxLegacySignedFileSize / (1024 * 1024));
    if (file.size() > kMaxLegacySignedFileSize) {
        reason = tooLarge;
        return false;
    }
    bytes.clear();
    std::vector<unsigned char> piece(kReadPiece);
    for (;;) {
        // The stop flag is polled before each 64 KiB read, so a stop takes effect within one read.
        if (stop != nullptr && stop->load()) {
            reason = QStringLiteral("the check was stopped");
            return false;
        }
        const ssize_t count = file.read(piece.data(), piece.size());
        if (count < 0) {
            reason = Unreadable(errno);
            return false;
        }
        if (count == 0)
            return true;
        // The file may have grown since it was measured.
        if (static_cast<std::int64_t>(bytes.size()) + count > kMaxLegacySignedFileSize) {
            reason = tooLarge;
            return false;
        }
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + count);
    }
}

/// Everything a check needs but the signed bytes: the keys, the signature and
/// the key that made it. A refusal when any of them fails.
std::optional<SignatureCheck> Prepare(const QByteArray& signatureText, const QString& publicKeys, Signature& signature,
                                      PublicKey& signer)
{
    // Nothing is parsed until this reports ready, because the decoding, the comparison and the
    // verification below all call libsodium.
    if (!SodiumReady())
        return Refused(QStringLiteral("the signature library cannot be started"));
    std::vector<PublicKey> keys;
    if (!ParsePublicKeys(publicKeys, keys))
        return Refused(QStringLiteral("the vendor's public key is not a minisign public key"));
    // The limit applies to the text itself, so CheckSignatureOfBytes and direct callers of
    // CheckSignature are bounded too, not only the reads of ReadSignatureFile.
    if (signatureText.size() > kMaxSignatureFileSize)
        return Refused(QStringLiteral("the signature file is larger than %1 bytes").arg(kMaxSignatureFileSize));
    switch (ParseSignature(signatureText, signature)) {
    case ParseResult::Malformed:
        return Refused(QStringLiteral("the signature file is damaged or not a minisign signature"));
    case ParseResult::UnknownAlgorithm:
        return Refused(QStringLiteral("the signature uses an algorithm that Patchwell does not know"));
    case ParseResult::Parsed:
        break;
    }
    // The first key with a matching id is taken, and later keys with the same id are never tried.
    // Returning std::nullopt means no refusal, with `signature` and `signer` filled.
    for (const PublicKey& key : keys) {
        if (sodium_memcmp(signature.keyId.data(), key.keyId.data(), kKeyIdSize) == 0) {
            signer = key;
            return std::nullopt;
        }
    }
    return Refused(QStringLiteral("the signature was made with another key"));
}

/// Verifies the signature over `message` (the digest, or the whole file in
/// the legacy form), then the trusted comment.
SignatureCheck Verify(const Signature& signature, const PublicKey& key, const unsigned char* message, std::size_t size)
{
    // The message is the digest in the "ED" form and the whole file or buffer in the "Ed" form,
    // checked against the 64-byte signature with the chosen key.
    if (crypto_sign_verify_detached(signature.signature.data(), message, static_cast<unsigned long long>(size),
                                    key.key.data())
        != 0)
        return Refused(QStringLiteral("the signature does not match the file"));

    // The trusted comment is signed together with the signature above.
    QByteArray signedComment(reinterpret_cast<const char*>(signature.signature.data()),
                             static_cast<qsizetype>(signature.signature.size()));
    // The global signature covers the 64 signature bytes followed by the comment bytes, so a
    // genuine comment moved onto another signature fails as well.
    signedComment += signature.trustedComment;
    if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(signedComment.constData()),
                                    static_cast<unsigned long long>(signedComment.size()), key.key.data())
        != 0)
        return Refused(QStringLiteral("the signature's trusted comment has been altered"));

    SignatureCheck check;
    check.genuine = true;
    // The comment is decoded as UTF-8 for the caller only after its raw bytes have been verified.
    check.trustedComment = QString::fromUtf8(signature.trustedComment);
    return check;
}

} // namespace

SignatureCheck CheckSignature(const QString& filePath, const QByteArray& signatureText, const QString& publicKeys,
                              const SignatureCheckOptions& options)
{
    Signature signature;
    PublicKey key;
    // Prepare returns a value only for a refusal. Otherwise it has filled `signature` and `key`.
    if (std::optional<SignatureCheck> refused = Prepare(signatureText, publicKeys, signature, key))
        return *refused;
    if (signature.prehashed) {
        Blake2bDigest digest{};
        // A digest computed as the file arrived is used in place of the file, which this form then
        // never opens.
        if (options.knownDigest != nullptr) {
            digest = *options.knownDigest;
        } else {
            const Result<FileDigest> read = DigestOfFile(filePath, options.stop);
            if (!read)
                return Refused(QStringLiteral("the file cannot be read: ") + read.reason());
            digest = read->digest;
        }
        return Verify(signature, key, digest.data(), digest.size());
    }
    // The legacy form opens the file itself, so a file that is not ordinary is refused here with
    // ReadOnlyFile's reason.
    ReadOnlyFile file;
    QString reason;
    if (!file.open(filePath, reason))
        return Refused(QStringLiteral("the file cannot be read: ") + reason);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(file, bytes, reason, options.stop))
        return Refused(reason);
    return Verify(signature, key, bytes.data(), bytes.size());
}

// No legacy size limit applies here, since the bytes are already held in memory.
SignatureCheck CheckSignatureOfBytes(const QByteArray& bytes, const QByteArray& signatureText,
                                     const QString& publicKeys)
{
    Signature signature;
    PublicKey key;
    if (std::optional<SignatureCheck> refused = Prepare(signatureText, publicKeys, signature, key))
        return *refused;
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (signature.prehashed) {
        const Blake2bDigest digest = Blake2bOf(view);
        return Verify(signature, key, digest.data(), digest.size());
    }
    return Verify(signature, key, reinterpret_cast<const unsigned char*>(view.data()), view.size());
}

// Reads in 1 KiB pieces and fails as soon as the total would pass kMaxSignatureFileSize. A file of
// exactly the limit is accepted.
Result<QByteArray> ReadSignatureFile(const QString& signaturePath)
{
    ReadOnlyFile file;
    QString reason;
    if (!file.open(signaturePath, reason))
        return Result<QByteArray>::Failed(reason);
    QByteArray text;
    std::array<unsigned char, 1024> piece{};
    for (;;) {
        const ssize_t count = file.read(piece.data(), piece.size());
        if (count < 0)
            return Result<QByteArray>::Failed(SystemReason(errno));
        if (count == 0)
            return Result<QByteArray>::Done(text);
        // With 4000 bytes held and a full 1024-byte piece, 5024 exceeds 4096 and the file is
        // refused. Nothing past the limit is ever appended.
        if (text.size() + count > kMaxSignatureFileSize)
            return Result<QByteArray>::Failed(QStringLiteral("it is larger than %1 bytes").arg(kMaxSignatureFileSize));
        text.append(reinterpret_cast<const char*>(piece.data()), static_cast<qsizetype>(count));
    }
}

SignatureCheck CheckSignatureFile(const QString& filePath, const QString& signaturePath, const QString& publicKeys,
                                  const SignatureCheckOptions& options)
{
    const Result<QByteArray> text = ReadSignatureFile(signaturePath);
    // The reason names the signature's path, because the file being checked is a different one.
    if (!text)
        return Refused(QStringLiteral("its signature %1 cannot be read: %2").arg(signaturePath, text.reason()));
    return CheckSignature(filePath, *text, publicKeys, options);
}

} // namespace patchwell
