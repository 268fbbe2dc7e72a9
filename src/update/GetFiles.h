#pragma once

#include "ftp/FtpDownload.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace patchwell {

class FtpConnection;

/// Downloads the remote file `strFile` over `hConnect` into the local file
/// `strNewFile`, as DownloadFile() does (blocks, progress and cancel through
/// `observer`; `lngFileSize` for the display only; `vMode` 0 for text, else the
/// exact bytes).
///
/// The download goes to a file beside `strNewFile` that takes its place only
/// when the whole file has arrived: a file that was there before survives a
/// cancelled, broken or failed download untouched, and nothing is left behind.
/// Nothing is fetched when the local file cannot be prepared. The result is
/// true only when the file arrived whole and took its place; a local failure
/// names the file in its reason. With `limit`, a file that grows past so many
/// bytes is refused the moment it does, as a failure of the server.
DownloadResult GetFiles(FtpConnection* hConnect, const QString& strFile, const QString& strNewFile,
                        std::int32_t lngFileSize, std::int16_t vMode, DownloadObserver& observer,
                        std::optional<std::int64_t> limit = std::nullopt);

} // namespace patchwell
