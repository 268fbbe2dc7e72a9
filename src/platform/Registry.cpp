#include "platform/Registry.h"

#include <QWidget>

namespace patchwell {

void SetNotTopmost(QWidget* window)
{
    if (window == nullptr)
        return;
    QWidget* topLevel = window->window();
    if (!topLevel->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Changing a window's flags hides it; show it again where it was.
    const bool wasVisible = topLevel->isVisible();
    const QRect geometry = topLevel->geometry();
    topLevel->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    topLevel->setGeometry(geometry);
    if (wasVisible)
        topLevel->show();
}

} // namespace patchwell
