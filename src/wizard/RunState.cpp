/*
 * Decides whether the assistant takes part in the wizard.
 */
#include "wizard/RunState.h"

#include "settings/NumberText.h"

namespace patchwell {

bool RunState::AssistantOn() const
{
    return objMerlin != nullptr && NumberValue(strShowWizard) == 1.0;
}

} // namespace patchwell
