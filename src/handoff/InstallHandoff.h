#pragma once

#include "platform/X11Windows.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QTimer;
class QWidget;

namespace patchwell {

class AssistantCharacter;
class PrivateCopy;

/// The caption of the running product's main window, matched exactly.
inline const QString kProductWindowTitle = QStringLiteral("The Brennick Payroll Series");

/// What the hand-off uses of the main window. Every pointer must stay valid for
/// the hand-off's life; the state is read through the pointers each time it is
/// needed, so that changes made by event handlers during a wait are seen.
struct HandoffWindow {
    /// The main window: the assistant is placed beside it; it is taken out of
    /// the always-on-top band before the product is asked to close.
    QWidget* frmPatchwell = nullptr;
    QAbstractButton* cmdInstall = nullptr;
    QAbstractButton* cmdCancel = nullptr;
    /// Started at the end; its tick unloads the main window, which ends the program.
    QTimer* tmrUnload = nullptr;
    /// 1 while the window is closing (set by Cancel or the close box during a
    /// wait); the hand-off sets it to 1 itself once the updater has been started.
    std::int16_t* intClosing = nullptr;
    /// The ShowWizard setting: the assistant takes part when it reads as the number 1.
    const QString* strShowWizard = nullptr;
    /// The loaded character; it may be null (no character could be loaded), and
    /// then the hand-off runs as with the assistant switched off.
    AssistantCharacter* const* objMerlin = nullptr;
};

/// The window functions the hand-off uses to close the running product; the
/// X11 ones by default.
struct ProductWindowFunctions {
    std::function<WindowHandle(const QString&)> findWindow = FindWindowByTitle;
    std::function<bool(WindowHandle)> postCloseRequest = PostCloseRequest;
    std::function<bool(WindowHandle)> isWindow = IsWindow;
};

/// What the hand-off starts: the downloaded update that the kept descriptor
/// names (Install), or the program that the user chose to run after the update
/// (Finish).
enum class HandoffProgram { DownloadedUpdate, AfterUpdateProgram };

/// The installation hand-off: closes the running product, starts the program
/// named by the program-wide strUpdateFile and lets the main window unload.
/// The main window calls cmdInstall_Click() when Install is clicked, and from
/// Finish after pointing strUpdateFile at the after-update program.
///
/// When the installation's defaults carry the vendor's public key, the
/// downloaded update is copied into a folder that only this user can write
/// (PrivateCopy), and the copy is checked against what the vendor vouched for
/// (the kept descriptor as signed, with its length and digest, and the
/// update's own signature, its name + ".minisig", when it has one;
/// CheckWaitingUpdate()) before the product is asked to close, and once more
/// just before it starts. It is the copy that starts: whatever happens
/// meanwhile to the file in the data folder, what runs is what was checked.
/// One that is not genuine is not started: a box says why and the program
/// ends. The after-update
/// program is the user's own choice and is started as it is, unless it is the
/// downloaded update itself (the settings' PATH1 or the kept descriptor's
/// PATH), which is checked as for Install.
///
/// Everything runs on the user-interface thread. The waits (for the assistant to
/// hide, subPause()) let window events run; a close request during a wait sets
/// intClosing, and the hand-off stops after that wait without starting anything.
class InstallHandoff {
public:
    explicit InstallHandoff(const HandoffWindow& window, ProductWindowFunctions functions = {});

    /// The whole hand-off. Disables Install and Cancel for good, closes the
    /// product (asking the user to close it by hand when it does not close),
    /// starts the updater, sets intClosing and starts tmrUnload. A call made while
    /// the hand-off is already running (from within one of its waits) does nothing.
    void cmdInstall_Click(HandoffProgram program = HandoffProgram::DownloadedUpdate);

private:
    enum class CloseResult { GoOn, Stop };

    /// Asks the product's window to close and waits for it to go. Stop when the
    /// user cancelled (the program has been ended) or the window is closing.
    CloseResult CloseRunningApp();

    bool Closing() const;
    bool AssistantOn() const;
    AssistantCharacter* Character() const;
    /// Puts the character beside the main window, as before every Show.
    void PlaceAssistant(AssistantCharacter& character) const;
    /// Moves the character up when it stands where a message box will appear.
    void MoveAssistantOutOfTheWay() const;
    /// When `program` must be checked (the vendor's key is set, and it is the
    /// downloaded update): copies strUpdateFile into a private folder and
    /// checks the copy. False, having told the user why (unless the window is
    /// closing meanwhile), when it cannot be started; `copy` is left empty when
    /// nothing needs checking.
    bool MakeCheckedCopy(HandoffProgram program, std::unique_ptr<PrivateCopy>& copy);
    /// Whether the copy is genuine by what the vendor vouched for
    /// strUpdateFile; when not, tells the user why (unless the window is
    /// closing meanwhile).
    bool IsGenuine(const PrivateCopy& copy);
    static void TellNotGenuine(const QString& reason);
    /// Starts `program` (strUpdateFile or its checked copy); on failure tells
    /// the user why, naming strUpdateFile.
    static bool StartUpdater(const QString& program);
    /// Lets the main window unload: intClosing and tmrUnload.
    void LetTheWindowUnload();

    HandoffWindow window_;
    ProductWindowFunctions functions_;
    bool running_ = false;
};

} // namespace patchwell
