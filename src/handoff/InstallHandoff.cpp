#include "handoff/InstallHandoff.h"

#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/AssistantWait.h"
#include "handoff/Pause.h"
#include "platform/MessageBox.h"
#include "platform/PrivateCopy.h"
#include "platform/ProcessStart.h"
#include "platform/ProgramExit.h"
#include "platform/Registry.h"
#include "settings/NumberText.h"
#include "settings/ProgramState.h"
#include "settings/VendorTrust.h"
#include "settings/modINI.h"
#include "update/MinisignSignature.h"
#include "update/OffThread.h"
#include "update/UpdateDescriptor.h"
#include "update/WaitingUpdateCheck.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace patchwell {
namespace {

const QString kTitle = QStringLiteral("Patchwell");
constexpr int kTwipsPerPixel = 15;
constexpr int kSearchPauses = 5;
/// Copies of updates that were started stay this long for the updaters that
/// run from them; the next hand-off removes older ones.
constexpr std::chrono::hours kKeptCopyAge{1};

/// A value rounded to the nearest whole number, halves to the even neighbour.
int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

QString UnableToCloseText()
{
    const QString& app = programState().strAppName;
    return QStringLiteral("Unable to close ") + app + QStringLiteral(" automatically.  Please close ") + app
           + QStringLiteral(" manually.  Click Cancel to exit without updating.");
}

bool SameFile(const QString& one, const QString& other)
{
    if (one.isEmpty() || other.isEmpty())
        return false;
    std::error_code error;
    return std::filesystem::equivalent(QFile::encodeName(one).toStdString(), QFile::encodeName(other).toStdString(),
                                       error);
}

/// Whether `program` is the downloaded update: the file that the settings in
/// use download the update into (PATH1), or the one the kept descriptor names.
bool IsDownloadedUpdate(const QString& program)
{
    const ProgramState& state = programState();
    return SameFile(program, ReadIni(state.strAppPath + state.strSettingsFile, QStringLiteral("Patchwell"),
                                     QStringLiteral("PATH1")))
           || SameFile(program, ReadIni(descriptor::KeptPath(programState().strDataPath), descriptor::kSection,
                                        descriptor::kPath));
}

} // namespace

InstallHandoff::InstallHandoff(const HandoffWindow& window, ProductWindowFunctions functions)
    : window_(window)
    , functions_(std::move(functions))
{}

bool InstallHandoff::Closing() const
{
    return *window_.intClosing == 1;
}

AssistantCharacter* InstallHandoff::Character() const
{
    return window_.objMerlin != nullptr ? *window_.objMerlin : nullptr;
}

bool InstallHandoff::AssistantOn() const
{
    return Character() != nullptr && window_.strShowWizard != nullptr && NumberValue(*window_.strShowWizard) == 1.0;
}

void InstallHandoff::PlaceAssistant(AssistantCharacter& character) const
{
    // The window's edges in twips, back to pixels: 33 up and 78 left of the
    // corner as for every spoken step, then 175 - 100 down and 430 - 100 across.
    const QPoint corner = window_.frmPatchwell->frameGeometry().topLeft();
    character.SetTop(AssistantTop(corner.y() * double(kTwipsPerPixel), 175 - 100));
    character.SetLeft(AssistantLeft(corner.x() * double(kTwipsPerPixel), 430 - 100));
}

void InstallHandoff::MoveAssistantOutOfTheWay() const
{
    AssistantCharacter* character = Character();
    if (character == nullptr)
        return;
    const QScreen* screen = window_.frmPatchwell->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // In twips, measured from the top of the main window's screen: a message box
    // appears around the middle of the screen.
    const QRect area = screen->geometry();
    const double screenHeight = static_cast<double>(area.height()) * kTwipsPerPixel;
    const double top = static_cast<double>(character->Top() - area.top()) * kTwipsPerPixel;
    if (top >= screenHeight / 2 - 2820 && top <= screenHeight / 2 + 1100)
        character->MoveTo(character->Left(), area.top() + RoundHalfEven((screenHeight / 2 - 2020) / kTwipsPerPixel));
}

void InstallHandoff::cmdInstall_Click(HandoffProgram program)
{
    if (running_)
        return;
    const QScopedValueRollback<bool> running(running_, true);

    window_.cmdInstall->setEnabled(false);
    window_.cmdCancel->setEnabled(false);

    if (AssistantCharacter* character = Character()) {
        character->StopAll();
        character->Hide();
        WaitUntilHidden(*character);
    }
    if (Closing())
        return;
    // An update that is not genuine is refused before the product is asked to
    // close. A checked update is started from a private copy of the bytes that
    // were checked, so that nothing can be put in its place meanwhile.
    std::unique_ptr<PrivateCopy> copy;
    if (!MakeCheckedCopy(program, copy)) {
        LetTheWindowUnload();
        return;
    }

    if (AssistantOn()) {
        AssistantCharacter& character = *Character();
        PlaceAssistant(character);
        character.Show();
        character.Speak(QStringLiteral("I'm checking whether Quorvane is currently running on this computer . . ."));
        character.Hide();
        WaitUntilHidden(character);
        if (Closing())
            return;

        PlaceAssistant(character);
        character.Show();
        const AssistantRequest searching = character.Play(QStringLiteral("Searching"));
        for (int pause = 0; pause < kSearchPauses; ++pause)
            subPause();
        // The search ends here, whether it is playing or still waits behind the Show.
        character.Stop(searching);
        if (Closing())
            return;
    }

    if (CloseRunningApp() == CloseResult::Stop)
        return;

    if (AssistantOn()) {
        AssistantCharacter& character = *Character();
        PlaceAssistant(character);
        character.Show();
        character.Speak(QStringLiteral("I will now run the Quorvane ") + programState().strInstallVersion
                        + QStringLiteral(" Updater and end Patchwell. . ."));
        character.Hide();
        WaitUntilHidden(character);
        if (Closing())
            return;
    }

    // Nothing is started once the window is closing, whichever wait saw the request.
    if (Closing())
        return;
    // The copy is checked once more, with nothing in between: what starts is
    // what was checked.
    if (copy == nullptr) {
        StartUpdater(programState().strUpdateFile);
    } else if (IsGenuine(*copy)) {
        if (StartUpdater(copy->path()))
            copy->Keep(); // the updater runs from it
    }
    LetTheWindowUnload();
}

void InstallHandoff::LetTheWindowUnload()
{
    *window_.intClosing = 1;
    window_.tmrUnload->start();
}

InstallHandoff::CloseResult InstallHandoff::CloseRunningApp()
{
    const WindowHandle hWnd = functions_.findWindow(kProductWindowTitle);
    SetNotTopmost(window_.frmPatchwell);
    if (hWnd == 0)
        return CloseResult::GoOn;

    if (!functions_.postCloseRequest(hWnd)) {
        SetNotTopmost(window_.frmPatchwell);
        MsgBox(QStringLiteral("Error posting message."), vbOKOnly, kTitle);
        return CloseResult::GoOn;
    }

    subPause();
    // A close request during the pause: stop here, before any message box.
    if (Closing())
        return CloseResult::Stop;
    for (;;) {
        if (!functions_.isWindow(hWnd))
            return CloseResult::GoOn;
        MoveAssistantOutOfTheWay();
        if (MsgBox(UnableToCloseText(), vbRetryCancel | vbInformation, kTitle) == vbCancel) {
            EndProgram(0);
            return CloseResult::Stop;
        }
    }
}

bool InstallHandoff::MakeCheckedCopy(HandoffProgram program, std::unique_ptr<PrivateCopy>& copy)
{
    const QString& file = programState().strUpdateFile;
    if (!ReadVendorTrust().verifiesUpdates()
        || (program == HandoffProgram::AfterUpdateProgram && !IsDownloadedUpdate(file)))
        return true;
    PrivateCopy::RemoveStale(kKeptCopyAge);
    // A large update is copied off the window's thread, which stays alive; a
    // close meanwhile gives the copy up.
    using Made = Result<std::unique_ptr<PrivateCopy>>;
    std::optional<Made> made =
        RunOffThread<Made>([&file](const std::atomic<bool>& stop) { return PrivateCopy::Make(file, &stop); },
                           [this] {
                               QCoreApplication::processEvents();
                               return !Closing();
                           });
    if (!made)
        return false;
    if (!*made) {
        TellNotGenuine(QStringLiteral("it could not be copied to be checked: ") + made->reason());
        return false;
    }
    copy = made->take();
    return IsGenuine(*copy);
}

bool InstallHandoff::IsGenuine(const PrivateCopy& copy)
{
    const QString& file = programState().strUpdateFile;
    // The copy's bytes against what the vendor vouched for the update (the
    // kept descriptor as signed, and the signature beside the update), read off
    // the window's thread while the window stays alive; a close meanwhile
    // gives the check up.
    const SignatureCheck check =
        CheckWaitingUpdate(copy.path(), WaitingUpdateRecord::For(file, programState().strDataPath),
                           ReadVendorTrust().updatePublicKey, [this] {
                               QCoreApplication::processEvents();
                               return !Closing();
                           });
    if (check)
        return true;
    if (!Closing())
        TellNotGenuine(check.reason);
    return false;
}

void InstallHandoff::TellNotGenuine(const QString& reason)
{
    MsgBox(QStringLiteral("Patchwell did not start the update program \"") + programState().strUpdateFile
               + QStringLiteral("\" because it could not be verified as genuine: ") + reason
               + QStringLiteral(".  Patchwell will now end."),
           vbOKOnly | vbCritical, kTitle);
}

bool InstallHandoff::StartUpdater(const QString& program)
{
    const ProgramStart started = StartProgram(program);
    if (started)
        return true;
    // The user knows the update by the name it was downloaded under.
    const QString& named = programState().strUpdateFile;
    const QString shown = named.isEmpty() ? QString() : QStringLiteral(" \"") + named + u'"';
    MsgBox(QStringLiteral("Patchwell could not start the update program") + shown + QStringLiteral(": ")
               + started.reason + QStringLiteral(".  Patchwell will now end."),
           vbOKOnly | vbCritical, kTitle);
    return false;
}

} // namespace patchwell
