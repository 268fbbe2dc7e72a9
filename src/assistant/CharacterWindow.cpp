/*
 * Shows the character's rendered frame in a shaped top-level window. setFrame stores the image,
 * sizes the window to its logical size and reshapes it when the outline changes; showOrHide then
 * shows the window only while the character is meant to be on screen and the frame has something
 * in it. Mouse presses become clicked, and moves and shows let the PlaceKeeper check the position.
 */
#include "assistant/CharacterWindow.h"

#include "assistant/AssistantWindow.h"
#include "platform/TaskBar.h"
#include "platform/WindowShape.h"

#include <QMouseEvent>
#include <QPainter>

namespace patchwell::assistant {

CharacterWindow::CharacterWindow()
    : QWidget(nullptr, kAssistantWindowFlags)
{
    prepareAssistantWindow(this, QStringLiteral("assistantCharacter"));
}

void CharacterWindow::setFrame(const QImage& solid, const QRegion& shape)
{
    frame_ = solid;
    empty_ = shape.isEmpty();
    const QSize logical = solid.deviceIndependentSize().toSize();
    if (size() != logical)
        resize(logical);
    // An empty shape is never applied; the old shape stays and the window is hidden instead.
    if (!empty_ && shape != shape_) {
        shape_ = shape;
        SetWindowShape(this, shape_, solid.devicePixelRatio());
    }
    showOrHide();
    update();
}

void CharacterWindow::setOnScreen(bool onScreen)
{
    onScreen_ = onScreen;
    showOrHide();
}

void CharacterWindow::showOrHide()
{
    const bool wanted = onScreen_ && !empty_;
    if (wanted == isVisible())
        return;
    if (wanted)
        KeepOffTaskBar(this);
    setVisible(wanted);
}

void CharacterWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit clicked();
}

void CharacterWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, frame_);
}

} // namespace patchwell::assistant

namespace patchwell::assistant {

void CharacterWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    keeper_.check(this);
}

void CharacterWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    keeper_.check(this);
}

} // namespace patchwell::assistant
