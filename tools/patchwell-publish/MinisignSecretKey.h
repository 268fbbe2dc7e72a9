#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/// A minisign secret key, read from the file that `minisign -G` writes.
///
/// The file has two lines: an untrusted comment, and the base64 of the key:
/// "Ed" (Ed25519), the key derivation ("Sc": scrypt, the key is encrypted with
/// a password; two zero bytes: not encrypted, `minisign -G -W`), "B2" (the
/// checksum's BLAKE2b), the scrypt salt, its operations and memory limits (8
/// bytes each, little-endian), then the 8-byte key id, the 64-byte Ed25519
/// secret key and a 32-byte BLAKE2b checksum of "Ed", the id and the key. An
/// encrypted key has those last 104 bytes XORed with as many bytes that scrypt
/// derives from the password; the checksum tells a right password from a wrong one.
namespace patchwell::publish {

inline constexpr std::size_t kKeyIdSize = 8;

class MinisignSecretKey {
public:
    MinisignSecretKey() = default;
    ~MinisignSecretKey();
    MinisignSecretKey(const MinisignSecretKey&) = delete;
    MinisignSecretKey& operator=(const MinisignSecretKey&) = delete;
    MinisignSecretKey(MinisignSecretKey&& other) noexcept;
    MinisignSecretKey& operator=(MinisignSecretKey&& other) noexcept;

    /// The 8-byte key id, as signatures carry it.
    const std::array<unsigned char, kKeyIdSize>& keyId() const { return keyId_; }
    /// The key id as minisign prints it: 16 upper-case hex digits.
    std::string keyIdText() const;
    /// The Ed25519 secret key (its second half is the public key).
    const std::array<unsigned char, crypto_sign_SECRETKEYBYTES>& secretKey() const { return secretKey_; }
    /// The public key line that the defaults file carries (UpdatePublicKey).
    std::string publicKeyLine() const;

private:
    friend struct SecretKeyReader;
    std::array<unsigned char, kKeyIdSize> keyId_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

/// The password of an encrypted key, asked for only when the key is encrypted;
/// nullopt when none could be had.
using PasswordSource = std::function<std::optional<std::string>()>;

/// Reads the secret key file `path` (an ordinary file of at most 4096 bytes).
/// Returns the key, or nullopt with `reason` set: the file cannot be read, is
/// not a minisign secret key, asks for an unreasonable amount of work to
/// decrypt, or the password is wrong.
std::optional<MinisignSecretKey> ReadSecretKey(const std::string& path, const PasswordSource& password,
                                               std::string& reason);

} // namespace patchwell::publish
