#pragma once

#include "platform/Result.h"
#include "update/Blake2b.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

/// Checks files against signatures made by the minisign tool, with the vendor's
/// public key.
///
/// A public key is the base64 line of minisign's ".pub" file: "Ed", an 8-byte
/// key id and the 32-byte Ed25519 key. The vendor's setting may hold several,
/// separated by blanks (while a key is replaced by another): a signature by any
/// of them is accepted, and one that is not a key refuses every signature. A signature file has four lines: an
/// untrusted comment, the base64 of the algorithm ("ED": the file's BLAKE2b-512
/// hash is signed; "Ed": the file itself, minisign's legacy form), the key id
/// and the 64-byte signature, then "trusted comment: " and its text, then the
/// base64 of the signature over the first signature followed by that text.
///
/// Signature files are treated as hostile: their size is bounded, every line is
/// parsed strictly and every field has its one exact length.
namespace patchwell {

/// A signature file longer than this is refused without being read further.
inline constexpr qsizetype kMaxSignatureFileSize = 4096;
/// The legacy form signs the whole file, which must then be held in memory at
/// once; files larger than this are refused in that form. The current form is
/// read in pieces, whatever the file's size.
inline constexpr std::int64_t kMaxLegacySignedFileSize = 64 * 1024 * 1024;

/// How a check ended.
struct SignatureCheck {
    bool genuine = false;
    /// Why the file is not taken as genuine, as a phrase in lower case without
    /// a full stop ("the signature does not match the file"); empty when it is.
    QString reason;
    /// The signed comment of a genuine file.
    QString trustedComment;

    explicit operator bool() const { return genuine; }
};

/// What a check may already know or must heed.
struct SignatureCheckOptions {
    /// The file's BLAKE2b-512 digest, when it was computed as the file arrived:
    /// the current form then needs no read of the file (the legacy form still does).
    const Blake2bDigest* knownDigest = nullptr;
    /// Set from another thread to give a long read of the file up.
    const std::atomic<bool>* stop = nullptr;
};

/// Checks the file at `filePath` against the contents of a signature file,
/// `signatureText`, with the public keys `publicKeys` (base64 lines, separated
/// by blanks). The file must be an ordinary file; it is read once, in pieces
/// for the current form. Genuine only when the keys are well formed, the
/// signature names one key's id, the signature matches the file, and the
/// trusted comment is the one signed.
SignatureCheck CheckSignature(const QString& filePath, const QByteArray& signatureText, const QString& publicKeys,
                              const SignatureCheckOptions& options = {});

/// The same for bytes held in memory (a descriptor), in either form.
SignatureCheck CheckSignatureOfBytes(const QByteArray& bytes, const QByteArray& signatureText,
                                     const QString& publicKeys);

/// The same, with the signature read from the file `signaturePath`, which must
/// be an ordinary file of at most kMaxSignatureFileSize bytes.
SignatureCheck CheckSignatureFile(const QString& filePath, const QString& signaturePath, const QString& publicKeys,
                                  const SignatureCheckOptions& options = {});

/// Reads a whole signature file of at most kMaxSignatureFileSize bytes. Fails,
/// with the reason, when it is missing, not an ordinary file, too large or unreadable.
Result<QByteArray> ReadSignatureFile(const QString& signaturePath);

} // namespace patchwell
