#pragma once

#include <QString>

class QPushButton;
class QTimer;
class QWidget;

namespace patchwell {

class AssistantControl;
struct RunState;

/// What the start-up uses of the main window: the window (captioned, centred
/// and shown), the Config button (hidden when the settings say so), the
/// assistant control that loads the character, and the timer that lays out page 1.
struct StartUpWindow {
    QWidget* window = nullptr;
    QPushButton* cmdConfig = nullptr;
    AssistantControl* Agent1 = nullptr;
    QTimer* tmrLoad = nullptr;
};

/// The program's start-up, run by the main window's load event: finds the
/// installed product, chooses and reads the settings file, loads the assistant
/// when ShowWizard switches him on, captions and shows the window and arms the
/// timer that lays out page 1.
/// Returns false when the program ended with one of its start-up messages; the
/// window has then not been shown. Sets the assistant character and the
/// ShowWizard value of `state`.
bool RunStartUp(const StartUpWindow& window, RunState& state);

} // namespace patchwell
