/*
 * Loads the assistant character from the Windows folder into the run state, and tells the user in
 * a message box when he cannot be shown.
 */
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
    // A separator is added only when one is missing; an empty Windows folder leaves the character
    // path relative.
    if (!windowsFolder.isEmpty() && !windowsFolder.endsWith(QDir::separator()))
        windowsFolder += QDir::separator();
    const QString file = windowsFolder + QStringLiteral("msagent/chars/Merlin.acs");
    // An empty reason from LoadCharacter is replaced by a phrase that names the file.
    if (const Result<void> loaded = Agent1.LoadCharacter(QStringLiteral("Merlin"), file); !loaded)
        return loaded.reason().isEmpty()
                   ? QStringLiteral("its character file ") + file + QStringLiteral(" could not be loaded")
                   : loaded.reason();
    state.objMerlin = Agent1.Character(QStringLiteral("Merlin"));
    // An empty string means he was loaded; a null character after a successful load still counts
    // as a failure.
    return state.objMerlin == nullptr ? QStringLiteral("the character Merlin is not in ") + file : QString();
}

void TellAssistantCannotBeShown(const QString& reason)
{
    MsgBox(QStringLiteral("The assistant cannot be shown: ") + reason
               + QStringLiteral(".  Patchwell will carry on without it."),
           vbInformation | vbOKOnly, QStringLiteral("Patchwell"));
}

} // namespace patchwell
