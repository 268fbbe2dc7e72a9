/*
 * Builds minisign signature files. The digest is signed with the key's Ed25519 secret key. That
 * signature and the trusted comment are then signed again as the global signature. Both are
 * written in base64 between the two comment lines. TrustedComment makes the comment line that a
 * caller passes into SignatureFileText.
 */
#include "MinisignSigner.h"

#include <cstring>

namespace patchwell::publish {

namespace {

std::string Base64(const unsigned char* bytes, std::size_t size)
{
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    // sodium_base64_ENCODED_LEN counts the terminating NUL, so the text is cut back at it;
    // otherwise a NUL would sit inside the signature line.
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace

std::string TrustedComment(std::int64_t unixTime, const std::string& fileName)
{
    return "timestamp:" + std::to_string(unixTime) + "\tfile:" + fileName + "\thashed";
}

std::string SignatureFileText(const MinisignSecretKey& key, const Digest& digest, const std::string& trustedComment)
{
    // "ED", the key id and the signature of the digest.
    std::array<unsigned char, 2 + kKeyIdSize + crypto_sign_BYTES> signature{'E', 'D'};
    std::memcpy(signature.data() + 2, key.keyId().data(), kKeyIdSize);
    unsigned char* const signatureBytes = signature.data() + 2 + kKeyIdSize;
    crypto_sign_detached(signatureBytes, nullptr, digest.data(), digest.size(), key.secretKey().data());

    // The global signature covers the signature and the trusted comment.
    std::string signedComment(reinterpret_cast<const char*>(signatureBytes), crypto_sign_BYTES);
    // The global signature covers only the 64 signature bytes, without "ED" and the key id,
    // followed by the comment exactly as given, without its "trusted comment: " prefix.
    signedComment += trustedComment;
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(signedComment.data()),
                         signedComment.size(), key.secretKey().data());

    return "untrusted comment: signature from minisign secret key\n" + Base64(signature.data(), signature.size())
           + "\ntrusted comment: " + trustedComment + "\n" + Base64(global.data(), global.size()) + "\n";
}

} // namespace patchwell::publish
