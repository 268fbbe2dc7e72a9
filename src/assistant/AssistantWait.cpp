#include "assistant/AssistantWait.h"

#include "assistant/Assistant.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace patchwell {

void WaitUntilHidden(AssistantCharacter& character)
{
    // The character's own timers drive it; this one only makes sure that the
    // loop looks at Visible() again now and then even if nothing else happens.
    QTimer wake;
    wake.start(50);
    while (character.Visible())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace patchwell
