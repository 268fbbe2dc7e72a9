#pragma once

#include <cstdint>
#include <functional>

class QPushButton;
class QWidget;

namespace patchwell {

class AssistantControl;
struct RunState;

/// What the Config button uses of the main window: the window (the dialog's
/// owner, captioned anew afterwards), the two buttons that a replay of the
/// page disables until the page enables them again, and the assistant control
/// that loads the character when the dialog switches him on.
struct ConfigWindow {
    QWidget* window = nullptr;
    QPushButton* cmdConfig = nullptr;
    QPushButton* cmdNext = nullptr;
    AssistantControl* Agent1 = nullptr;
};

/// `cmdConfig_Click`: shows the configuration dialog modally over the main
/// window and, once it has closed, gives the focus to Next (to the window
/// while Next is disabled), captions the window anew and takes the ShowWizard
/// setting over into `state`. When the dialog has just switched the assistant
/// on, he is loaded if he was not yet, and the page now shown is laid out
/// again through `ShowStep`, so that he presents it.
void cmdConfig_Click(const ConfigWindow& window, RunState& state, const std::function<void(std::int16_t)>& ShowStep);

} // namespace patchwell
