/*
 * Reads the kept descriptor into the values the wizard's first pages use. It also answers whether
 * an update waits and whether its file exists.
 */
#include "update/LocalRecord.h"

#include "update/UpdateDescriptor.h"
#include "update/VersionNumber.h"

#include <QFileInfo>

namespace patchwell {

LocalRecord ReadLocalRecord(const QString& strDataPath, const QString& installedVersion)
{
    const UpdateDescriptor kept = UpdateDescriptor::Read(descriptor::KeptPath(strDataPath));
    LocalRecord record;
    record.updateFile = kept.path;
    // Equal Version and PATH, as when both are empty, make the record unusable. The installed
    // version is then used instead.
    record.usable = kept.version != kept.path;
    record.localVersion = record.usable ? kept.version : installedVersion;
    return record;
}

bool UpdateWaits(const QString& installedVersion, const QString& localVersion)
{
    // Compared as numbers, installed "3.9" against local "3.10" means 3.9 < 3.1, which is false,
    // so no update waits.
    return VersionValue(installedVersion) < VersionValue(localVersion);
}

bool UpdateFileThere(const QString& updateFile)
{
    return !updateFile.isEmpty() && QFileInfo(updateFile).isFile();
}

} // namespace patchwell
