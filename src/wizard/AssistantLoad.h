#pragma once

#include <QString>

namespace patchwell {

class AssistantControl;
struct RunState;

/// Loads the assistant character Merlin from "msagent/chars/Merlin.acs" under
/// the Windows folder into `Agent1` and keeps it in `state.objMerlin`. Returns
/// why it could not be loaded (a phrase to set into a sentence), or nothing.
///
/// The wizard loads him when he is to take part: at the start when ShowWizard
/// is 1, else when the configuration dialog switches him on. With him switched
/// off nothing of him is loaded, and the start-up is the quicker for it.
QString LoadAssistant(AssistantControl& Agent1, RunState& state);

/// Tells the user that the assistant cannot be shown, and why; the wizard
/// carries on without him.
void TellAssistantCannotBeShown(const QString& reason);

} // namespace patchwell
