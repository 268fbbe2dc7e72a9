#include "wizard/AssistantLoad.h"

#include "assistant/Assistant.h"
#include "platform/MessageBox.h"
#include "platform/WindowsFolder.h"
#include "wizard/RunState.h"

#include <QDir>

namespace patchwell {

QString LoadAssistant(AssistantControl& Agent1, RunState& state)
{
    QString windowsFolder = GetWindowsDirectory();
    if (!windowsFolder.isEmpty() && !windowsFolder.endsWith(QDir::separator()))
        windowsFolder += QDir::separator();
    QString reason;
    const QString file = windowsFolder + QStringLiteral("msagent/chars/Merlin.acs");
    if (!Agent1.LoadCharacter(QStringLiteral("Merlin"), file, &reason))
        return reason.isEmpty() ? QStringLiteral("its character file ") + file + QStringLiteral(" could not be loaded")
                                : reason;
    state.objMerlin = Agent1.Character(QStringLiteral("Merlin"));
    return state.objMerlin == nullptr ? QStringLiteral("the character Merlin is not in ") + file : QString();
}

void TellAssistantCannotBeShown(const QString& reason)
{
    MsgBox(QStringLiteral("The assistant cannot be shown: ") + reason
               + QStringLiteral(".  Patchwell will carry on without it."),
           vbInformation | vbOKOnly, QStringLiteral("Patchwell"));
}

} // namespace patchwell
