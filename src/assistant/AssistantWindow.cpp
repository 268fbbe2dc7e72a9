#include "assistant/AssistantWindow.h"

#include <QGuiApplication>
#include <QWidget>

namespace patchwell::assistant {

void prepareAssistantWindow(QWidget* window, const QString& objectName)
{
    window->setObjectName(objectName);
    window->setWindowTitle(QStringLiteral("Assistant"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setFocusPolicy(Qt::NoFocus);
}

} // namespace patchwell::assistant
