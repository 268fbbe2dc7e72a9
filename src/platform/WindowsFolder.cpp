/*
 * Returns WINDIR, with duplicate and trailing separators removed by cleanPath, when it is set and
 * not empty; otherwise a folder below the user's generic data location.
 */
#include "platform/WindowsFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace patchwell {

QString GetWindowsDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("WINDIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/patchwell/windows");
}

} // namespace patchwell
