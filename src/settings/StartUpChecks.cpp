#include "settings/StartUpChecks.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/WindowsFolder.h"
#include "settings/ProfileText.h"
#include "settings/StartUpHelp.h"
#include "settings/VendorTrust.h"
#include "settings/modINI.h"

#include <QDir>
#include <QFileInfo>

namespace patchwell {

const QString kUserSettingsFile = QStringLiteral("/Patchwell.ini");
const QString kDefaultSettingsFile = QStringLiteral("/PatchwellDefaults.ini");

namespace {

const QString kTitle = QStringLiteral("Patchwell");
const QString kSettingsSection = QStringLiteral("Patchwell");

/// A folder passes when its text has at least 4 characters and the file system
/// has an item of that exact name (a file passes too).
bool FolderPasses(const QString& folder)
{
    return folder.size() >= 4 && QFileInfo::exists(folder);
}

/// The product is missing: the subject ("Program Folder") and the folder as read.
StartUpMessage NotFound(const QString& subject, const QString& folderAsRead, const StartUpHelp& help)
{
    StartUpMessage message;
    message.title = kTitle + QStringLiteral("  -  ") + (subject + QStringLiteral(" Not Found  ")).toUpper();
    message.text = subject + QStringLiteral(" at ") + QLatin1Char('"') + folderAsRead + QLatin1Char('"')
                   + QStringLiteral(" Not Found.") + QStringLiteral("  Please reinstall ") + kTitle
                   + QStringLiteral(".");
    message.style = vbInformation | vbOKOnly;
    message.summary = help.summary;
    message.details = help.details;
    return message;
}

/// No usable default settings in `defaultsFile`.
StartUpMessage NoDefaults(const QString& defaultsFile, bool namedByInstallation)
{
    const StartUpHelp help = DefaultsHelp(defaultsFile, namedByInstallation);
    return StartUpMessage{QStringLiteral("Cannot find default settings.  Please reinstall Patchwell."), kTitle,
                          vbCritical | vbOKOnly, help.summary, help.details};
}

bool IsZeroOrOne(const QString& value)
{
    return value == QStringLiteral("1") || value == QStringLiteral("0");
}

QString SeeConfigOf(const QString& file)
{
    return ReadIni(file, kSettingsSection, QStringLiteral("SEECONFIG"));
}

} // namespace

ProductSearch FindProduct()
{
    ProductSearch search;
    // The product's program folder, from the Windows profile.
    QString programFolder = GetProfileString(QStringLiteral("Quorvane"), QStringLiteral("ProgramPath"));
    if (!FolderPasses(programFolder)) {
        search.notFound = NotFound(QStringLiteral("Program Folder"), programFolder,
                                   ProgramFolderHelp(GetWindowsDirectory(), programFolder));
        return search;
    }
    programFolder += QDir::separator();

    // Its data folder and version, from its own Client.ini.
    const QString clientIni = programFolder + QStringLiteral("Client.ini");
    const QString dataFolder =
        GetPrivateProfileString(QStringLiteral("Registration"), QStringLiteral("ParentDataPath"), clientIni);
    // A data folder that cannot be rebuilt from the root (a relative path) is
    // treated as missing: the program would otherwise write into the root folder.
    const QString longDataFolder = GetLongPath(dataFolder);
    if (!FolderPasses(dataFolder) || longDataFolder.isEmpty()) {
        search.notFound =
            NotFound(QStringLiteral("Data Directory Folder"), dataFolder, DataFolderHelp(clientIni, dataFolder));
        return search;
    }
    InstalledProduct product;
    product.installedVersion =
        GetPrivateProfileString(QStringLiteral("Registration"), QStringLiteral("VersionNumber"), clientIni);
    product.dataPathAsRead = dataFolder + QDir::separator();
    product.dataPath =
        longDataFolder + (longDataFolder.endsWith(QDir::separator()) ? QString() : QString(QDir::separator()));
    search.product = product;
    return search;
}

SettingsChoice ChooseSettingsFile(const QString& appPath)
{
    SettingsChoice choice;
    if (DefaultsFileNamedByInstallation() && !IsZeroOrOne(SeeConfigOf(DefaultsFilePath()))) {
        choice.noDefaults = NoDefaults(DefaultsFilePath(), true);
        return choice;
    }
    if (IsZeroOrOne(SeeConfigOf(appPath + kUserSettingsFile))) {
        choice.settingsFile = kUserSettingsFile;
        return choice;
    }
    choice.userFileMissing =
        StartUpMessage{QStringLiteral("Cannot find user Patchwell.ini file.  Using default settings."),
                       kTitle,
                       vbInformation | vbOKOnly,
                       {},
                       {}};
    if (!IsZeroOrOne(SeeConfigOf(appPath + kDefaultSettingsFile))) {
        choice.noDefaults = NoDefaults(appPath + kDefaultSettingsFile, DefaultsFileNamedByInstallation());
        return choice;
    }
    choice.settingsFile = kDefaultSettingsFile;
    return choice;
}

} // namespace patchwell
