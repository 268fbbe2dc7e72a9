/*
 * Draws the frame as two rectangles, a dark one and a light one one pixel further in. The top of
 * the border is lowered by half a line height so that the caption sits across it, and the caption
 * is then painted over the line on the window colour. The geometry comes from the current width
 * and font and is worked out each time it is asked for. setTitle stores the text and schedules a
 * repaint, so the font is first measured when the frame paints.
 */
#include "platform/CaptionFrame.h"

#include <QPainter>

#include <algorithm>

namespace patchwell {
namespace {

/// Where the caption starts, and the room kept on each side of its text on the border.
constexpr int kCaptionIndent = 8;
constexpr int kCaptionPadding = 2;

} // namespace

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent)
    : QFrame(parent)
{
    setTitle(caption);
}

void CaptionFrame::setTitle(const QString& caption)
{
    // An unchanged caption returns early, so it causes no repaint.
    if (caption == title_)
        return;
    title_ = caption;
    setAccessibleName(caption);
    update();
}

QRect CaptionFrame::border() const
{
    // Example: with a 14-pixel line height the border starts 7 pixels down, which puts its top
    // line through the caption's middle.
    return rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
}

QRect CaptionFrame::captionBox() const
{
    // Example: a width of 100 leaves room 84, so a 120-pixel title is cut to 80 and the box is 84
    // wide, starting at x=8.
    const int room = width() - 2 * kCaptionIndent;
    if (title().isEmpty() || room <= 2 * kCaptionPadding)
        return {};
    const int textWidth = std::min(fontMetrics().horizontalAdvance(title()), room - 2 * kCaptionPadding);
    return QRect(kCaptionIndent, 0, textWidth + 2 * kCaptionPadding, fontMetrics().height());
}

QRect CaptionFrame::inside() const
{
    // Two lines: the dark one, and the light one inside it and one pixel lower.
    return border().adjusted(2, 2, -2, -2);
}

void CaptionFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect edge = border();
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawRect(edge.adjusted(0, 0, -2, -2));
    painter.setPen(colours.color(QPalette::Light));
    painter.drawRect(edge.adjusted(1, 1, -1, -1));

    const QRect caption = captionBox();
    if (caption.isEmpty())
        return;
    // Filling with the window colour hides the border lines under the caption.
    painter.fillRect(caption, colours.color(QPalette::Window));
    const QRect text = caption.adjusted(kCaptionPadding, 0, -kCaptionPadding, 0);
    // Clipping stops a title that captionBox shortened from running past its box.
    painter.setClipRect(text);
    painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title());
}

} // namespace patchwell
