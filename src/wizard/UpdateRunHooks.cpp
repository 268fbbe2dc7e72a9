/*
 * Builds the update run's hooks as lambdas that capture `window` and `state` by reference, so both
 * must outlive the hooks. say and sayAndWait do nothing while no character is loaded. sayAndWait
 * blocks until the character has hidden itself, and the notice runs as a modal dialog.
 */
#include "wizard/UpdateRunHooks.h"

#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/AssistantWait.h"
#include "handoff/frmUpgrade.h"
#include "wizard/RunState.h"
#include "wizard/SpokenStep.h"

namespace patchwell {
namespace {

/// Places the character beside the window, shows it, plays and speaks.
void Present(QWidget& window, AssistantCharacter& merlin, const QString& animation, const QString& text)
{
    PlaceBeside(window, merlin, kAssistantDx, kAssistantDy);
    merlin.Show();
    if (!animation.isEmpty())
        merlin.Play(animation);
    merlin.Speak(text);
}

} // namespace

UpdateRunHooks MakeUpdateRunHooks(QWidget& window, const RunState& state)
{
    UpdateRunHooks hooks;
    // The state is asked anew on each call, so the hook follows the assistant being switched on or
    // off later.
    hooks.assistantOn = [&state] { return state.AssistantOn(); };
    hooks.say = [&window, &state](const QString& animation, const QString& text) {
        if (state.objMerlin != nullptr)
            Present(window, *state.objMerlin, animation, text);
    };
    hooks.sayAndWait = [&window, &state](const QString& animation, const QString& text) {
        if (state.objMerlin == nullptr)
            return;
        Present(window, *state.objMerlin, animation, text);
        state.objMerlin->Hide();
        // Returns only once the character has hidden itself, so the run does not go on while it
        // still stands.
        WaitUntilHidden(*state.objMerlin);
    };
    hooks.showUpgradeNotice = [&window] {
        frmUpgrade notice(&window);
        notice.exec();
    };
    return hooks;
}

} // namespace patchwell
