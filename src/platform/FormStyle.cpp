/*
 * Draws the platform's style through QProxyStyle and adds focus marks on top: after the base draws
 * a push button, drawControl strokes a highlight-coloured rounded ring inside it when Focused
 * holds, and drawPrimitive swaps the style's focus rectangle for a one-pixel highlight frame.
 */
#include "platform/FormStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace patchwell {
namespace {

// Both flags are needed, so a disabled control that still holds focus gets no mark.
bool Focused(const QStyleOption* option)
{
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_Enabled);
}

} // namespace

FormStyle::FormStyle()
    : QProxyStyle()
{}

void FormStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !Focused(option))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(option->palette.color(QPalette::Active, QPalette::Highlight), kRingWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the path, so the path is inset by half the width: with 3 and 2 it sits
    // 4 pixels in and the stroke covers 3 to 5.
    const double inset = kRingInset + kRingWidth / 2.0;
    painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 1.5, 1.5);
    painter->restore();
}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Around a check box's caption (and wherever else the style marks the focus).
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(option->palette.color(QPalette::Active, QPalette::Highlight), 1));
    painter->setBrush(Qt::NoBrush);
    // Without antialiasing a one-pixel rectangle reaches one pixel past its size, hence the -1 to
    // stay inside option->rect.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace patchwell
