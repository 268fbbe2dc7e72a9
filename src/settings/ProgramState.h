#pragma once

#include <QString>

#include <cstdint>

namespace patchwell {

/// The values that exist once for the whole program and that every window and
/// module reads: where the product's data lives, which settings file is in use,
/// the versions, the update file, the download-cancel flag and the transfer counts.
struct ProgramState {
    QString strAppPath;          // the program's own folder (where its settings live), no trailing separator
    QString strSettingsFile;     // "/Patchwell.ini" or "/PatchwellDefaults.ini", appended to the program folder
    QString strDataPath;         // the product's data folder as the file system spells it, ending in a separator
    QString strDataPathUpper;    // strDataPath in upper case
    QString strDataPathAsRead;   // the data folder exactly as Client.ini gives it, plus a separator
    QString strInstalledVersion; // installed product version, as Client.ini gives it
    QString strLocalVersion;     // version recorded in the local update descriptor
    QString strUpdateFile;       // path of the downloaded update program
    QString strInstallVersion;   // the version on offer
    QString strAppName;          // the APPNAME setting
    bool blnCancelDownload = false;

    std::int32_t lngTotalSize = 0;
    std::int32_t lngBytesDone = 0;
    std::int32_t lngBytesLastTick = 0;
};

/// The one program-wide instance.
ProgramState& programState();

} // namespace patchwell
