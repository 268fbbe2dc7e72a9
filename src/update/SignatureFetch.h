#pragma once

#include "transfer/FtpHandles.h"

#include <QByteArray>
#include <QString>

namespace patchwell {

/// How the fetch of a signature file ended.
struct SignatureFetch {
    enum class Outcome { Fetched, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    /// The file's bytes, when fetched.
    QByteArray text;
    /// Why it could not be fetched, as a phrase in lower case without a full
    /// stop; empty when fetched or cancelled.
    QString reason;
};

/// Fetches the small signature file `strName` from the server over `hConnect`
/// into memory, as its exact bytes. A file longer than kMaxSignatureFileSize is
/// abandoned as soon as that shows. While the network keeps it waiting,
/// `keepWaiting` is called now and then (to keep the window alive); when it
/// returns false the fetch ends as cancelled.
SignatureFetch FetchSignature(FtpConnection* hConnect, const QString& strName, FtpFile::WaitHook keepWaiting);

} // namespace patchwell
