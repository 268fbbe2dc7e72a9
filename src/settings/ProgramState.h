#pragma once

#include <QString>

namespace patchwell {

/// The values that exist once for the whole program and that every part of it
/// shares: where the program and the product's data live, which settings file is
/// in use, the product's name and the versions, and the update file. Each part
/// is handed the values it reads (the update run gets them in its context); the
/// settings layer itself reads the data folder here, since every relative path
/// in a settings file or descriptor is stored against it.
struct ProgramState {
    QString strAppPath;          // the program's own folder (where its settings live), no trailing separator
    QString strSettingsFile;     // "/Patchwell.ini" or "/PatchwellDefaults.ini", appended to the program folder
    QString strDataPath;         // the product's data folder as the file system spells it, ending in a separator
    QString strDataPathAsRead;   // the data folder exactly as Client.ini gives it, plus a separator
    QString strInstalledVersion; // installed product version, as Client.ini gives it
    QString strLocalVersion;     // version recorded in the local update descriptor
    QString strUpdateFile;       // path of the downloaded update program
    QString strInstallVersion;   // the version on offer
    QString strAppName;          // the APPNAME setting
};

/// The one program-wide instance.
ProgramState& programState();

} // namespace patchwell
