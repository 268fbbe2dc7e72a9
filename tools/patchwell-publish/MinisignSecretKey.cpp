/*
 * Reads a minisign secret key file, decrypts it with a password when it is sealed, checks it, and
 * keeps only the key id and the Ed25519 secret key, wiping its temporary copies with
 * sodium_memzero. ReadSecretKey starts libsodium and hands over to SecretKeyReader::Read. Read
 * parses the comment line and the base64 key line, checks the algorithm tags, and derives an
 * scrypt key stream to undo the encryption. It then checks the stored checksum and that the secret
 * key's seed yields its own public half. The destructor and moves of MinisignSecretKey wipe the
 * secret they leave behind, and publicKeyLine rebuilds the public key line from the stored public
 * half.
 */
#include "MinisignSecretKey.h"

#include "platform/FileRead.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace patchwell::publish {

namespace {

// Passed as the read limit, so a larger file fails with readWholeFile's reason and is not read.
constexpr std::size_t kMaxKeyFileSize = 4096;
constexpr std::size_t kSaltSize = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
constexpr std::size_t kChecksumSize = 32;
/// The part of the key that a password encrypts: the id, the key, the checksum.
constexpr std::size_t kSealedSize = kKeyIdSize + crypto_sign_SECRETKEYBYTES + kChecksumSize;
// The decoded key: the tags "Ed", "Sc" or two zero bytes, and "B2" at bytes 0, 2 and 4, then the
// salt from byte 6, then the scrypt operations and memory limits as 8-byte little-endian numbers,
// then the sealed part.
constexpr std::size_t kKeySize = 2 + 2 + 2 + kSaltSize + 8 + 8 + kSealedSize;
/// minisign derives with scrypt's "sensitive" limits (1 GiB of memory); a key
/// that asks for more than twice as much is not minisign's, and is refused
/// rather than let it take the machine's memory.
constexpr std::uint64_t kMaxMemoryLimit = std::uint64_t{2} * crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE;
constexpr std::uint64_t kMaxOperationsLimit = std::uint64_t{2} * crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE;

// Least significant byte first: the bytes 01 02 00 00 00 00 00 00 give 0x0201, which is 513.
std::uint64_t LittleEndian64(const unsigned char* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

/// The key's bytes, wiped when they go.
struct KeyBytes {
    std::array<unsigned char, kKeySize> bytes{};
    ~KeyBytes() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Trailing carriage returns, spaces and tabs are removed; the line must then decode to exactly
// kKeySize bytes, and decoding must reach its last character, so stray characters or a short key
// fail.
bool DecodeKeyLine(std::string line, KeyBytes& key)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    std::size_t length = 0;
    const char* end = nullptr;
    if (line.empty()
        || sodium_base642bin(key.bytes.data(), key.bytes.size(), line.data(), line.size(), nullptr, &length, &end,
                             sodium_base64_VARIANT_ORIGINAL)
               != 0)
        return false;
    return length == kKeySize && end == line.data() + line.size();
}

} // namespace

struct SecretKeyReader {
    static std::optional<MinisignSecretKey> Read(const std::string& path, const PasswordSource& password,
                                                 std::string& reason);
};

// Only the secret key is wiped; the key id is not secret.
MinisignSecretKey::~MinisignSecretKey()
{
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

// The secret is copied and then wiped in the source, so only the new object holds it.
MinisignSecretKey::MinisignSecretKey(MinisignSecretKey&& other) noexcept
    : keyId_(other.keyId_)
    , secretKey_(other.secretKey_)
{
    sodium_memzero(other.secretKey_.data(), other.secretKey_.size());
}

MinisignSecretKey& MinisignSecretKey::operator=(MinisignSecretKey&& other) noexcept
{
    // The self-move check keeps an object from wiping its own key.
    if (this != &other) {
        keyId_ = other.keyId_;
        secretKey_ = other.secretKey_;
        sodium_memzero(other.secretKey_.data(), other.secretKey_.size());
    }
    return *this;
}

// The id read as a little-endian 64-bit number and printed as 16 upper-case hex digits, most
// significant first.
std::string MinisignSecretKey::keyIdText() const
{
    char text[17] = {};
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(LittleEndian64(keyId_.data())));
    return text;
}

// The line holds "Ed", the key id and the public key, which libsodium keeps in the secret key
// right after the seed.
std::string MinisignSecretKey::publicKeyLine() const
{
    std::array<unsigned char, 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES> bytes{'E', 'd'};
    std::memcpy(bytes.data() + 2, keyId_.data(), kKeyIdSize);
    std::memcpy(bytes.data() + 2 + kKeyIdSize, secretKey_.data() + crypto_sign_SEEDBYTES, crypto_sign_PUBLICKEYBYTES);
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a terminating zero byte, so the string is cut at the first zero.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<MinisignSecretKey> SecretKeyReader::Read(const std::string& path, const PasswordSource& password,
                                                       std::string& reason)
{
    std::string text;
    const FileReadResult read = readWholeFile(path, text, kMaxKeyFileSize);
    if (!read) {
        reason = read.missing ? path + " does not exist" : read.reason;
        return std::nullopt;
    }
    // The key is the second line, and anything after it must be blank; a file with no newline
    // gives an empty key line and fails.
    const std::size_t firstEnd = text.find('\n');
    std::string second = firstEnd == std::string::npos ? std::string() : text.substr(firstEnd + 1);
    std::string keyLine = second.substr(0, second.find('\n'));
    const std::string rest = second.size() > keyLine.size() ? second.substr(keyLine.size() + 1) : std::string();
    const bool commented = text.rfind("untrusted comment:", 0) == 0;
    // The whole file is wiped as soon as the lines are taken out of it.
    sodium_memzero(text.data(), text.size());

    KeyBytes key;
    // Short-circuits: a file whose first line does not start with "untrusted comment:" is not
    // decoded.
    const bool decoded =
        commented && DecodeKeyLine(keyLine, key) && rest.find_first_not_of(" \t\r\n") == std::string::npos;
    for (std::string* copy : {&second, &keyLine})
        sodium_memzero(copy->data(), copy->size());
    unsigned char* const bytes = key.bytes.data();
    // Any text that is not a key with the "Ed" and "B2" tags gets the same message.
    if (!decoded || std::memcmp(bytes, "Ed", 2) != 0 || std::memcmp(bytes + 4, "B2", 2) != 0) {
        reason = path + " is not a minisign secret key";
        return std::nullopt;
    }
    const unsigned char* const salt = bytes + 6;
    const std::uint64_t operations = LittleEndian64(bytes + 6 + kSaltSize);
    const std::uint64_t memory = LittleEndian64(bytes + 6 + kSaltSize + 8);
    unsigned char* const sealed = bytes + 6 + kSaltSize + 16;

    // "Sc" marks a key sealed with scrypt, two zero bytes mark a plain key, and any other tag is
    // refused.
    const bool encrypted = std::memcmp(bytes + 2, "Sc", 2) == 0;
    if (encrypted) {
        // The limits are checked before the password is asked for, so an oversized request takes
        // no memory.
        if (operations > kMaxOperationsLimit || memory > kMaxMemoryLimit) {
            reason = path + " asks for more work to decrypt than a minisign key does";
            return std::nullopt;
        }
        // The password is asked for only for a sealed key; nullopt means none was given.
        std::optional<std::string> secret = password();
        if (!secret) {
            reason = "the key " + path + " is encrypted, and no password was given";
            return std::nullopt;
        }
        std::array<unsigned char, kSealedSize> stream{};
        // The stream is as long as the sealed part, so a single XOR below decrypts the id, the key
        // and the checksum together.
        const int derived =
            crypto_pwhash_scryptsalsa208sha256(stream.data(), stream.size(), secret->data(), secret->size(), salt,
                                               operations, static_cast<std::size_t>(memory));
        // The password is wiped right after the derivation, whether or not it succeeded.
        sodium_memzero(secret->data(), secret->size());
        if (derived != 0) {
            reason = "the key " + path + " could not be decrypted (scrypt failed: not enough memory?)";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < kSealedSize; ++i)
            sealed[i] ^= stream[i];
        sodium_memzero(stream.data(), stream.size());
    } else if (bytes[2] != 0 || bytes[3] != 0) {
        reason = path + " is encrypted in a way that minisign does not use";
        return std::nullopt;
    }

    // The checksum: BLAKE2b-256 of "Ed", the key id and the secret key. minisign
    // leaves it out (zero) in a key it does not encrypt.
    const unsigned char* const storedChecksum = sealed + kKeyIdSize + crypto_sign_SECRETKEYBYTES;
    // A sealed key is always checked; a plain key is checked only when its stored checksum is not
    // all zero.
    const bool checksummed = encrypted || !sodium_is_zero(storedChecksum, kChecksumSize);
    std::array<unsigned char, kChecksumSize> checksum{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, checksum.size());
    // The hash covers the "Ed" tag, then the id and the secret key, with no key and a 32-byte
    // output.
    crypto_generichash_update(&state, bytes, 2);
    crypto_generichash_update(&state, sealed, kKeyIdSize + crypto_sign_SECRETKEYBYTES);
    crypto_generichash_final(&state, checksum.data(), checksum.size());
    if (checksummed && sodium_memcmp(checksum.data(), storedChecksum, kChecksumSize) != 0) {
        // A wrong password gives a wrong stream and so a wrong checksum, which is why a mismatch
        // on a sealed key is reported as the password.
        reason = encrypted ? "wrong password for the key " + path : path + " is damaged: its checksum does not match";
        return std::nullopt;
    }
    // An Ed25519 secret key holds its seed and its public key: the one must give the other.
    const unsigned char* const secret = sealed + kKeyIdSize;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> derived{};
    // The seed is the first part of the secret key; the key pair derived from it must equal the
    // whole stored secret key.
    crypto_sign_seed_keypair(publicKey.data(), derived.data(), secret);
    const bool consistent = sodium_memcmp(derived.data(), secret, derived.size()) == 0;
    sodium_memzero(derived.data(), derived.size());
    if (!consistent) {
        reason = path + " is damaged: its secret and public halves do not belong together";
        return std::nullopt;
    }

    // Only the id and the secret key are copied out; KeyBytes wipes the decoded buffer, decrypted
    // part included, when Read returns.
    MinisignSecretKey secretKey;
    std::memcpy(secretKey.keyId_.data(), sealed, kKeyIdSize);
    std::memcpy(secretKey.secretKey_.data(), sealed + kKeyIdSize, crypto_sign_SECRETKEYBYTES);
    return secretKey;
}

std::optional<MinisignSecretKey> ReadSecretKey(const std::string& path, const PasswordSource& password,
                                               std::string& reason)
{
    // sodium_init returns 1 when libsodium is already started, which is accepted; only a negative
    // result fails.
    if (sodium_init() < 0) {
        reason = "the signature library cannot be started";
        return std::nullopt;
    }
    return SecretKeyReader::Read(path, password, reason);
}

} // namespace patchwell::publish
