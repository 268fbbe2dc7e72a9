#pragma once

#include "update/MinisignSignature.h"

#include <QString>

#include <functional>

namespace patchwell {

/// What vouches for an update that waits to be installed, with the vendor's
/// key: the descriptor kept exactly as the vendor signed it, with its
/// signature, which gives the update's length and digest; and the update's own
/// signature beside it, when it has one.
struct WaitingUpdateRecord {
    QString signedDescriptor;    ///< the data folder's "Version.signed.ini"
    QString descriptorSignature; ///< its signature, the same name + ".minisig"
    QString updateSignature;     ///< the update file's name + ".minisig"

    /// The record of `updateFile` in the data folder `strDataPath`.
    static WaitingUpdateRecord For(const QString& updateFile, const QString& strDataPath);
};

/// The kept descriptor of `record` as the vendor signed it, once its signature
/// by one of `publicKeys` has been checked; fails, with the reason, when it is
/// missing, unreadable, or not genuine.
Result<QByteArray> ReadVouchedDescriptor(const WaitingUpdateRecord& record, const QString& publicKeys);

/// Checks the update file `file` before it is started: the kept descriptor must
/// carry a genuine signature by one of `publicKeys`, the file must have the
/// length and BLAKE2b-512 digest that it gives, and the file's own signature,
/// when there is one, must vouch for it too. The file is read once, on a thread
/// of its own, while `keepAlive` keeps the window alive (see RunOffThread());
/// when it returns false the check is given up and the file counts as not
/// verified. The file may be another than the one the record was kept for
/// (a copy of it).
SignatureCheck CheckWaitingUpdate(const QString& file, const WaitingUpdateRecord& record, const QString& publicKeys,
                                  const std::function<bool()>& keepAlive);

} // namespace patchwell
