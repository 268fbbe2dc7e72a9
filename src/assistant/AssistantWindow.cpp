/*
 * Gives assistant windows their shared name, title and no-focus attributes, and keeps a placed
 * window at its place by moving it back when it drifts.
 */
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

namespace patchwell::assistant {

namespace {
constexpr int kMostReturns = 3;
}

void PlaceKeeper::place(QWidget* window, QPoint topLeft)
{
    place_ = topLeft;
    placed_ = true;
    // Each new place starts its count of returns again.
    returns_ = 0;
    window->move(topLeft);
}

void PlaceKeeper::check(QWidget* window)
{
    // At most three returns per place(); a window that is unplaced or hidden is left where it is.
    if (!placed_ || !window->isVisible() || window->pos() == place_ || returns_ >= kMostReturns)
        return;
    ++returns_;
    window->move(place_);
}

} // namespace patchwell::assistant
