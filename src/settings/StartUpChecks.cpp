#include "settings/StartUpChecks.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/WindowsFolder.h"
#include "settings/ProfileText.h"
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
StartUpMessage NotFound(const QString& subject, const QString& folderAsRead, const QString& whereLooked)
{
    StartUpMessage message;
    message.title = kTitle + QStringLiteral("  -  ") + (subject + QStringLiteral(" Not Found  ")).toUpper();
    message.text = subject + QStringLiteral(" at ") + QLatin1Char('"') + folderAsRead + QLatin1Char('"')
                   + QStringLiteral(" Not Found.") + QStringLiteral("  Please reinstall ") + kTitle
                   + QStringLiteral(".");
    message.style = vbInformation | vbOKOnly;
    message.whereLooked = whereLooked;
    return message;
}

/// Where the product's program folder was looked for, and how to point elsewhere.
QString ProgramFolderSearch(const QString& programFolder)
{
    const QString windowsFolder = GetWindowsDirectory();
    const QString found = programFolder.isEmpty()
                              ? QStringLiteral("no ProgramPath was found there")
                              : QStringLiteral("it names \"") + programFolder
                                    + QStringLiteral("\", which is not an existing folder of at least 4 characters");
    return QStringLiteral("Quorvane's program folder is read from the key ProgramPath of section [Quorvane] in ")
           + windowsFolder + QStringLiteral("/win.ini, and ") + found + QStringLiteral(".\nThe Windows folder is ")
           + windowsFolder
           + (qEnvironmentVariableIsSet("WINDIR") ? QStringLiteral(" (from WINDIR)")
                                                  : QStringLiteral(" (WINDIR is not set)"))
           + QStringLiteral("; set WINDIR to the folder whose win.ini names Quorvane's program folder.");
}

/// Where the product's data folder was looked for.
QString DataFolderSearch(const QString& clientIni, const QString& dataFolder)
{
    const QString found = dataFolder.isEmpty()
                              ? QStringLiteral("no ParentDataPath was found there")
                              : QStringLiteral("it names \"") + dataFolder
                                    + QStringLiteral("\", which does not exist or is not an absolute path");
    return QStringLiteral("Quorvane's data folder is read from the key ParentDataPath of section [Registration] in ")
           + clientIni + QStringLiteral(", and ") + found + QStringLiteral(".");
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
        search.notFound = NotFound(QStringLiteral("Program Folder"), programFolder, ProgramFolderSearch(programFolder));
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
            NotFound(QStringLiteral("Data Directory Folder"), dataFolder, DataFolderSearch(clientIni, dataFolder));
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
    if (IsZeroOrOne(SeeConfigOf(appPath + kUserSettingsFile))) {
        choice.settingsFile = kUserSettingsFile;
        return choice;
    }
    choice.userFileMissing =
        StartUpMessage{QStringLiteral("Cannot find user Patchwell.ini file.  Using default settings."),
                       kTitle,
                       vbInformation | vbOKOnly,
                       {}};
    if (!IsZeroOrOne(SeeConfigOf(appPath + kDefaultSettingsFile))) {
        choice.noDefaults = StartUpMessage{QStringLiteral("Cannot find default settings.  Please reinstall Patchwell."),
                                           kTitle,
                                           vbCritical | vbOKOnly,
                                           {}};
        return choice;
    }
    choice.settingsFile = kDefaultSettingsFile;
    return choice;
}

} // namespace patchwell
