#include "wizard/StartUp.h"

#include "assistant/Assistant.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/ProgramExit.h"
#include "platform/WindowFrame.h"
#include "settings/NumberText.h"
#include "settings/ProgramState.h"
#include "settings/StartUpChecks.h"
#include "settings/modINI.h"
#include "update/KeptSet.h"
#include "wizard/AssistantLoad.h"
#include "wizard/RunState.h"

#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace patchwell {

namespace {

const QString kTitle = QStringLiteral("Patchwell");
const QString kSettingsSection = QStringLiteral("Patchwell");

/// The program ends with this status after a start-up message.
constexpr int kStartUpFailed = 1;

/// Shows a start-up message in its box; the summary of where the start-up
/// looked goes to standard error first, for whoever started the program by hand.
void Show(const StartUpMessage& message)
{
    if (!message.summary.isEmpty())
        std::fprintf(stderr, "Patchwell: %s\n", qPrintable(message.summary));
    MsgBox(message.text, message.style, message.title, message.details);
}

bool IsZeroOrOne(const QString& value)
{
    return value == QStringLiteral("1") || value == QStringLiteral("0");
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

/// Chooses the settings file in use, telling the user as it goes; the defaults
/// are copied for a user who has no settings yet. Returns false when the program ended.
bool UseSettingsFile()
{
    ProgramState& state = programState();
    const SettingsChoice choice = ChooseSettingsFile(state.strAppPath);
    if (choice.userFileMissing)
        Show(*choice.userFileMissing);
    if (!choice) {
        if (choice.noDefaults)
            Show(*choice.noDefaults);
        EndProgram(kStartUpFailed);
        return false;
    }
    if (choice.usesDefaults()) {
        if (const FileWriteResult copied = CopyDefaultsToUserFile(); !copied) {
            MsgBox(QStringLiteral("The default settings could not be copied to ") + state.strAppPath + kUserSettingsFile
                       + QStringLiteral(" (") + QString::fromStdString(copied.reason)
                       + QStringLiteral(").  Patchwell will use the default settings for this run."),
                   vbExclamation | vbOKOnly, kTitle);
        }
    }
    state.strSettingsFile = choice.settingsFile;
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

    const ProductSearch search = FindProduct();
    if (!search) {
        Show(search.notFound);
        EndProgram(kStartUpFailed);
        return false;
    }
    state.strInstalledVersion = search.product->installedVersion;
    state.strDataPathAsRead = search.product->dataPathAsRead;
    state.strDataPath = search.product->dataPath;
    // A change of the kept update that a killed run left half made is finished
    // before anything reads the kept files.
    CompleteKeptSetChange(state.strDataPath);

    if (!UseSettingsFile())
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
