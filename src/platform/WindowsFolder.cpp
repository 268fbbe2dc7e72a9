#include "platform/WindowsFolder.h"

#include "platform/ProfileText.h"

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

QString GetProfileString(const QString& section, const QString& key)
{
    return GetPrivateProfileString(section, key, GetWindowsDirectory() + QStringLiteral("/win.ini"));
}

} // namespace patchwell
