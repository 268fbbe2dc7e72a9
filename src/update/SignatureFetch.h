#pragma once

#include "ftp/FtpDownload.h"

#include <QByteArray>
#include <QString>

namespace patchwell {

class FtpConnection;

/// Fetches the small signature file `strName` from the server over `hConnect`
/// into `text`, as its exact bytes. A file longer than kMaxSignatureFileSize is
/// refused as soon as that shows. While the network keeps it waiting, `observer`
/// keeps the window alive and may stop it; it hears of no blocks, since the
/// transfer frame shows the update itself. `text` is empty unless the result
/// is true.
DownloadResult FetchSignature(FtpConnection* hConnect, const QString& strName, QByteArray& text,
                              DownloadObserver& observer);

} // namespace patchwell
