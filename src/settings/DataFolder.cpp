/*
 * Reads strDataPath from the shared program state on every call and compares the prefix without
 * normalizing either path.
 */
#include "settings/DataFolder.h"

#include "settings/ProgramState.h"

namespace patchwell {

bool LiesInDataFolder(const QString& strPath)
{
    const QString& dataPath = programState().strDataPath;
    return !dataPath.isEmpty() && strPath.startsWith(dataPath, Qt::CaseSensitive);
}

} // namespace patchwell
