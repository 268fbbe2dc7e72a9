#include "wizard/ConfigButton.h"

#include "settings/NumberText.h"
#include "settings/ProgramState.h"
#include "settings/frmFTPAdd.h"
#include "settings/modINI.h"
#include "wizard/AssistantLoad.h"
#include "wizard/RunState.h"

#include <QPushButton>
#include <QWidget>

namespace patchwell {
namespace {

QString ShowWizardSetting()
{
    const ProgramState& state = programState();
    return ReadIni(state.strAppPath + state.strSettingsFile, QStringLiteral("Patchwell"), QStringLiteral("ShowWizard"));
}

} // namespace

void cmdConfig_Click(const ConfigWindow& window, RunState& state, const std::function<void(std::int16_t)>& ShowStep)
{
    const QString before = ShowWizardSetting();
    frmFTPAdd::ShowModal(window.window);
    // The focus goes where the user's next step is: Next, which a replayed page
    // takes back when it enables it again. (Left on Config, the next Enter
    // would open the dialog again.)
    if (window.cmdNext->isEnabled())
        window.cmdNext->setFocus();
    else
        window.window->setFocus();
    window.window->setWindowTitle(programState().strAppName + QStringLiteral(" Patchwell"));

    // OK may have switched the settings file in use.
    const QString after = ShowWizardSetting();
    state.strShowWizard = after;
    const bool switchedOn = after != before && NumberValue(after) == 1.0;
    if (switchedOn && state.objMerlin == nullptr && window.Agent1 != nullptr) {
        if (const QString problem = LoadAssistant(*window.Agent1, state); !problem.isEmpty())
            TellAssistantCannotBeShown(problem);
    }
    if (switchedOn) {
        window.cmdConfig->setEnabled(false);
        window.cmdNext->setEnabled(false);
        state.intMaxPage = static_cast<std::int16_t>(state.intPage - 1);
        ShowStep(state.intPage);
    }
}

} // namespace patchwell
