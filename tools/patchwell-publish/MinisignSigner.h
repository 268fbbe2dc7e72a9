#pragma once

#include "Digest.h"
#include "MinisignSecretKey.h"

#include <string>

/// Signatures in minisign's current form ("ED": the file's BLAKE2b-512 digest
/// is signed), the form `minisign -S` makes by default and `minisign -V` and
/// Patchwell check.
namespace patchwell::publish {

/// minisign's own trusted comment for a signed file: its time and base name.
std::string TrustedComment(std::int64_t unixTime, const std::string& fileName);

/// The four lines of the signature file of a file whose digest is `digest`: the
/// untrusted comment, the signature, the trusted comment, and the signature over
/// the signature and the trusted comment. The trusted comment must be one line.
std::string SignatureFileText(const MinisignSecretKey& key, const Digest& digest, const std::string& trustedComment);

} // namespace patchwell::publish
