#pragma once

#include <QString>

#include <functional>

class QFont;
class QWidget;

/// The program's one message-box function. Every box the program shows goes
/// through MsgBox(), so that a test can answer it instead of a user.
namespace patchwell {

/// Buttons, icon and default button, combined as the program's callers give them.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

/// The button the user chose.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

struct MessageBoxRequest {
    QString prompt;
    int style = vbOKOnly;
    QString title;
    /// More about the message, behind the box's "Show Details..." button; empty for none.
    QString details;

    int buttons() const { return style & 0x0F; }
    int icon() const { return style & 0xF0; }
    int defaultButton() const { return style & 0xF00; }
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

/// Shows a modal message box and returns the button chosen. With no application
/// object (a command-line tool) the text goes to standard error and the first
/// button counts as chosen.
///
/// The box shows the prompt as plain text, in the font set by
/// setMessageBoxFont(), with the icon of its kind, drawn for the screen's
/// pixel ratio, and an icon on each of its buttons, all from the desktop's icon
/// theme or, where the theme has none, from the program's own (ThemeIcon.h). It appears where Qt centres it unless that
/// covers an area that boxes keep clear of (KeepClear.h): then it moves as little as takes it, or at least its buttons,
/// clear, staying on its screen. Escape, or closing it, chooses Cancel, else No, else the first button.
int MsgBox(const QString& prompt, int style, const QString& title);

/// The same box with `details`, plain text that the box shows under its
/// message at the user's request ("Show Details..."); without an application
/// object they follow the text on standard error.
int MsgBox(const QString& prompt, int style, const QString& title, const QString& details);

/// Routes every later MsgBox() call to `handler`; an empty handler restores the
/// real boxes. Returns the handler that was in place.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

/// The window that boxes are shown over; none by default.
void setMessageBoxParent(QWidget* parent);

/// The font of every later box: the program's interface font. Until it is set
/// boxes use the application's font.
void setMessageBoxFont(const QFont& font);

} // namespace patchwell
