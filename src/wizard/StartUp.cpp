#include "wizard/StartUp.h"

#include "assistant/Assistant.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ProgramExit.h"
#include "platform/WindowFrame.h"
#include "platform/WindowsFolder.h"
#include "settings/NumberText.h"
#include "settings/ProfileText.h"
#include "settings/ProgramState.h"
#include "settings/VendorTrust.h"
#include "settings/modINI.h"
#include "update/KeptSet.h"
#include "wizard/AssistantLoad.h"
#include "wizard/RunState.h"
#include "wizard/StartUpHelp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace patchwell {

const QString kUserSettingsFile = QStringLiteral("/Patchwell.ini");
const QString kDefaultSettingsFile = QStringLiteral("/PatchwellDefaults.ini");

namespace {

const QString kTitle = QStringLiteral("Patchwell");
const QString kSettingsSection = QStringLiteral("Patchwell");

/// The program ends with this status after a start-up message.
constexpr int kStartUpFailed = 1;

/// A folder passes when its text has at least 4 characters and the file system
/// has an item of that exact name (a file passes too).
bool FolderPasses(const QString& folder)
{
    return folder.size() >= 4 && QFileInfo::exists(folder);
}

/// The product is missing: tells the user and ends the program. The box keeps
/// its message and gives the practical part in its details; the summary goes to
/// standard error too, for whoever started the program by hand.
void ProductNotFound(const QString& subject, const QString& folderAsRead, const StartUpHelp& help)
{
    std::fprintf(stderr, "Patchwell: %s\n", qPrintable(help.summary));
    const QString title = kTitle + QStringLiteral("  -  ") + (subject + QStringLiteral(" Not Found  ")).toUpper();
    const QString text = subject + QStringLiteral(" at ") + QLatin1Char('"') + folderAsRead + QLatin1Char('"')
                         + QStringLiteral(" Not Found.") + QStringLiteral("  Please reinstall ") + kTitle
                         + QStringLiteral(".");
    MsgBox(text, vbInformation | vbOKOnly, title, help.details);
    EndProgram(kStartUpFailed);
}

/// No usable default settings: tells the user, with where they were looked for,
/// and ends the program.
void DefaultsNotFound(const QString& defaultsFile, bool namedByInstallation)
{
    const StartUpHelp help = DefaultsHelp(defaultsFile, namedByInstallation);
    std::fprintf(stderr, "Patchwell: %s\n", qPrintable(help.summary));
    MsgBox(QStringLiteral("Cannot find default settings.  Please reinstall Patchwell."), vbCritical | vbOKOnly, kTitle,
           help.details);
    EndProgram(kStartUpFailed);
}

bool IsZeroOrOne(const QString& value)
{
    return value == QStringLiteral("1") || value == QStringLiteral("0");
}

QString SeeConfigOf(const QString& settingsFile)
{
    return ReadIni(programState().strAppPath + settingsFile, kSettingsSection, QStringLiteral("SEECONFIG"));
}

/// Copies the defaults file over the user settings file, in one piece.
FileWriteResult CopyDefaultsToUserFile()
{
    const QString& folder = programState().strAppPath;
    std::string bytes;
    if (!readWholeFile(QFile::encodeName(folder + kDefaultSettingsFile).toStdString(), bytes))
        return {false, "the defaults file cannot be read"};
    return replaceFileContents(QFile::encodeName(folder + kUserSettingsFile).toStdString(), bytes);
}

/// Chooses the settings file in use. Returns false when the program ended.
bool ChooseSettingsFile()
{
    ProgramState& state = programState();
    // An installation that names the vendor's defaults must have them: they
    // decide, among other things, whether updates must carry the vendor's
    // signature, and Patchwell does not run without knowing.
    if (DefaultsFileNamedByInstallation()
        && !IsZeroOrOne(ReadIni(DefaultsFilePath(), kSettingsSection, QStringLiteral("SEECONFIG")))) {
        DefaultsNotFound(DefaultsFilePath(), true);
        return false;
    }
    if (IsZeroOrOne(SeeConfigOf(kUserSettingsFile))) {
        state.strSettingsFile = kUserSettingsFile;
        return true;
    }
    MsgBox(QStringLiteral("Cannot find user Patchwell.ini file.  Using default settings."), vbInformation | vbOKOnly,
           kTitle);
    if (!IsZeroOrOne(SeeConfigOf(kDefaultSettingsFile))) {
        DefaultsNotFound(state.strAppPath + kDefaultSettingsFile, DefaultsFileNamedByInstallation());
        return false;
    }
    if (const FileWriteResult copied = CopyDefaultsToUserFile(); !copied) {
        MsgBox(QStringLiteral("The default settings could not be copied to ") + state.strAppPath + kUserSettingsFile
                   + QStringLiteral(" (") + QString::fromStdString(copied.reason)
                   + QStringLiteral(").  Patchwell will use the default settings for this run."),
               vbExclamation | vbOKOnly, kTitle);
    }
    state.strSettingsFile = kDefaultSettingsFile;
    return true;
}

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace

bool RunStartUp(const StartUpWindow& form, RunState& run)
{
    ProgramState& state = programState();

    // The product's program folder, from the Windows profile.
    QString programFolder = GetProfileString(QStringLiteral("Quorvane"), QStringLiteral("ProgramPath"));
    if (!FolderPasses(programFolder)) {
        ProductNotFound(QStringLiteral("Program Folder"), programFolder,
                        ProgramFolderHelp(GetWindowsDirectory(), programFolder));
        return false;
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
        ProductNotFound(QStringLiteral("Data Directory Folder"), dataFolder, DataFolderHelp(clientIni, dataFolder));
        return false;
    }
    state.strInstalledVersion =
        GetPrivateProfileString(QStringLiteral("Registration"), QStringLiteral("VersionNumber"), clientIni);
    state.strDataPathAsRead = dataFolder + QDir::separator();
    state.strDataPath =
        longDataFolder + (longDataFolder.endsWith(QDir::separator()) ? QString() : QString(QDir::separator()));
    // A change of the kept update that a killed run left half made is finished
    // before anything reads the kept files.
    CompleteKeptSetChange(state.strDataPath);

    if (!ChooseSettingsFile())
        return false;
    const QString settingsFile = state.strAppPath + state.strSettingsFile;
    const QString showWizard = ReadIni(settingsFile, kSettingsSection, QStringLiteral("ShowWizard"));
    if (IsZeroOrOne(showWizard)) {
        run.strShowWizard = showWizard;
    } else {
        run.strShowWizard = QStringLiteral("1");
        WriteIni(settingsFile, kSettingsSection, QStringLiteral("ShowWizard"), QStringLiteral("1"));
    }
    // The assistant is loaded only when he takes part; the configuration
    // dialog loads him when it switches him on.
    const QString assistantProblem =
        NumberValue(run.strShowWizard) == 1.0 ? LoadAssistant(*form.Agent1, run) : QString();
    if (NumberValue(ReadIni(settingsFile, kSettingsSection, QStringLiteral("SEECONFIG"))) == 0.0)
        form.cmdConfig->hide();
    state.strAppName = ReadIni(settingsFile, kSettingsSection, QStringLiteral("APPNAME"));

    form.window->setWindowTitle(state.strAppName + QStringLiteral(" Patchwell"));
    CentreOnScreen(*form.window);
    // Until page 1 enables Next, the focus rests on the window: given to the
    // first button, Cancel, an Enter meant for Next would end the wizard.
    form.window->setFocus(Qt::OtherFocusReason);
    form.window->show();
    // The first page's timer runs while the window manager frames the window
    // (unless a box comes first); the frame is known only once the window is
    // shown: centre again, so that the frame the user sees is centred before
    // the page, and the assistant beside it, come.
    const bool tellAboutAssistant = !assistantProblem.isEmpty();
    if (!tellAboutAssistant)
        form.tmrLoad->start();
    WaitForWindowFrame(*form.window);
    CentreOnScreen(*form.window);
    if (tellAboutAssistant) {
        TellAssistantCannotBeShown(assistantProblem);
        form.tmrLoad->start();
    }
    return true;
}

} // namespace patchwell
