/*
 * Verifies a downloaded update, with the vendor's public keys, before it is started.
 * CheckWaitingUpdate runs Check on another thread through RunOffThread. Check first takes the
 * length and digest from the kept descriptor, whose bytes ReadVouchedDescriptor hands back only
 * once their signature checks. It then digests the file under the same stop flag and compares both
 * values. Only after a match is the update's own signature file consulted. The first step that
 * fails ends the check, and the refusal carries that step's reason.
 */
#include "update/WaitingUpdateCheck.h"

#include "platform/FileRead.h"
#include "platform/NativePath.h"
#include "update/OffThread.h"
#include "update/PendingUpdate.h"
#include "update/ServerDescriptor.h"
#include "update/UpdateDescriptor.h"

#include <QFileInfo>

namespace patchwell {
namespace {

// Builds a failed check that carries only a reason; each refusal made in this file goes through
// it.
SignatureCheck Refused(const QString& reason)
{
    SignatureCheck check;
    check.reason = reason;
    return check;
}

/// The kept descriptor's binding, once its signature has been checked.
Result<UpdateBinding> VouchedBinding(const WaitingUpdateRecord& record, const QString& publicKeys)
{
    // The binding is parsed only from bytes whose signature has been checked, so a descriptor
    // edited after signing fails here instead of supplying a length and digest.
    const Result<QByteArray> vouched = ReadVouchedDescriptor(record, publicKeys);
    if (!vouched)
        return Result<UpdateBinding>::Failed(vouched.reason());
    return ReadUpdateBinding(UpdateDescriptor::FromText(*vouched));
}

SignatureCheck Check(const QString& file, const WaitingUpdateRecord& record, const QString& publicKeys,
                     const std::atomic<bool>& stop)
{
    const Result<UpdateBinding> binding = VouchedBinding(record, publicKeys);
    if (!binding)
        return Refused(binding.reason());
    // The stop flag is handed to DigestOfFile along with the path; a read that fails is refused
    // with the reader's reason.
    const Result<FileDigest> read = DigestOfFile(file, &stop);
    if (!read)
        return Refused(QStringLiteral("the file cannot be read: ") + read.reason());
    // Both values must match, so a file of the right length with another digest is refused, and so
    // is the reverse.
    if (read->size != binding->size || read->digest != binding->digest) {
        return Refused(QStringLiteral("it is not the update that the update information kept with it describes "
                                      "(its length or BLAKE2b-512 digest differs)"));
    }
    // With no update signature beside the file, the signed descriptor's length and digest alone
    // vouch for it; a dangling symlink is not taken as absent, so it still goes to
    // CheckSignatureFile.
    if (!QFileInfo(record.updateSignature).exists() && !QFileInfo(record.updateSignature).isSymLink()) {
        SignatureCheck vouched;
        vouched.genuine = true;
        return vouched;
    }
    SignatureCheckOptions options;
    // The digest just computed is passed on, in keeping with the file being read only once.
    options.knownDigest = &read->digest;
    options.stop = &stop;
    return CheckSignatureFile(file, record.updateSignature, publicKeys, options);
}

} // namespace

Result<QByteArray> ReadVouchedDescriptor(const WaitingUpdateRecord& record, const QString& publicKeys)
{
    using Read = Result<QByteArray>;
    std::string text;
    // The descriptor is read whole, up to kMaxDescriptorSize; a missing file is reported as such,
    // and any other failure is reported with the reader's own reason.
    if (const FileReadResult read = readWholeFile(NativePath(record.signedDescriptor), text, kMaxDescriptorSize);
        !read) {
        return Read::Failed(QStringLiteral("the update information kept with it, %1, cannot be read: %2")
                                .arg(record.signedDescriptor, read.missing
                                                                  ? QStringLiteral("it is missing")
                                                                  : QString::fromLocal8Bit(read.reason.c_str())));
    }
    const QByteArray bytes = QByteArray::fromStdString(text);
    const Result<QByteArray> signature = ReadSignatureFile(record.descriptorSignature);
    if (!signature) {
        return Read::Failed(QStringLiteral("the signature of the update information kept with it, %1, cannot be "
                                           "read: %2")
                                .arg(record.descriptorSignature, signature.reason()));
    }
    // The signature is checked over exactly the bytes that were read, before anything parses them.
    if (const SignatureCheck check = CheckSignatureOfBytes(bytes, *signature, publicKeys); !check)
        return Read::Failed(QStringLiteral("the update information kept with it is not genuine: ") + check.reason);
    return Read::Done(bytes);
}

// The descriptor paths come from the data folder alone and updateSignature from updateFile's name;
// CheckWaitingUpdate may later check another file against this same record.
WaitingUpdateRecord WaitingUpdateRecord::For(const QString& updateFile, const QString& strDataPath)
{
    WaitingUpdateRecord record;
    record.signedDescriptor = descriptor::SignedPath(strDataPath);
    record.descriptorSignature = SignatureFileName(record.signedDescriptor);
    record.updateSignature = SignatureFileName(updateFile);
    return record;
}

SignatureCheck CheckWaitingUpdate(const QString& file, const WaitingUpdateRecord& record, const QString& publicKeys,
                                  const std::function<bool()>& keepAlive)
{
    // RunOffThread gives an empty optional when keepAlive returned false; that becomes a refusal,
    // so a check that was given up never counts as verified.
    const std::optional<SignatureCheck> check = RunOffThread<SignatureCheck>(
        [&](const std::atomic<bool>& stop) { return Check(file, record, publicKeys, stop); }, keepAlive);
    return check ? *check : Refused(QStringLiteral("the check was given up"));
}

} // namespace patchwell
