/*
 * Draws the speech balloon as a shaped window. bodySizeFor measures the full text wrapped at
 * kTextWidth, and placeBeside has placeBalloon choose the window and outline beside the character,
 * then shapes the window to that outline's mask. paintEvent draws the outline and only the
 * revealed part of the text. setText resets the reveal to nothing; reveal grows it and repaints
 * only when the count changes.
 */
#include "assistant/SpeechBalloon.h"

#include "assistant/AssistantWindow.h"
#include "platform/WindowShape.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

namespace patchwell::assistant {

namespace {

const QColor kPaper("#fffcec");
const QColor kInk("#1d2631");
const QColor kEdge("#2b3643");

// What layOut measured: the line count, the widest line's natural width and the height of the last
// line.
struct Lines {
    int count = 0;
    double widest = 0;
    double lineHeight = 0;
};

/// Lays `text` out in `layout`, wrapped at kTextWidth.
Lines layOut(QTextLayout& layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    Lines lines;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(SpeechBalloon::kTextWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.lineHeight = line.height();
        lines.widest = std::max(lines.widest, line.naturalTextWidth());
        ++lines.count;
    }
    layout.endLayout();
    return lines;
}

QFont balloonFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.5);
    return font;
}

} // namespace

SpeechBalloon::SpeechBalloon()
    : QWidget(nullptr, kAssistantWindowFlags)
    , font_(balloonFont())
{
    prepareAssistantWindow(this, QStringLiteral("assistantBalloon"));
    setFont(font_);
}

QSize SpeechBalloon::bodySizeFor(const QString& text) const
{
    QTextLayout layout(text, font_);
    const Lines lines = layOut(layout);
    // The box holds one to kMaxLines lines; longer text scrolls inside it, and a zero-line layout
    // still gets one line of the font's height.
    const int shownLines = std::clamp(lines.count, 1, kMaxLines);
    const double lineHeight = lines.lineHeight > 0 ? lines.lineHeight : QFontMetricsF(font_).height();
    // The text width never drops below 24 pixels, so a single short word still gets a usable body.
    return QSize(int(std::ceil(std::max(lines.widest, 24.0))) + 2 * kPaddingX,
                 int(std::ceil(shownLines * lineHeight)) + 2 * kPaddingY);
}

void SpeechBalloon::setText(const QString& text)
{
    text_ = text;
    revealed_ = 0;
    update();
}

void SpeechBalloon::reveal(int characters)
{
    // Clamping to the text's length means a timeline that runs past the end leaves the whole text
    // shown.
    characters = std::clamp(characters, 0, int(text_.size()));
    if (characters == revealed_)
        return;
    revealed_ = characters;
    update();
}

void SpeechBalloon::placeBeside(const QRect& character, QPoint mouth, const QList<QRect>& keepClear)
{
    QScreen* screen = QGuiApplication::screenAt(mouth);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    shape_ = placeBalloon(bodySizeFor(text_), character, mouth, area, keepClear);
    resize(shape_.window.size());
    keeper_.place(this, shape_.window.topLeft());

    // The outline at the screen's own resolution, so that its curves stay smooth when scaled.
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    QImage outline(shape_.window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    QPainter painter(&outline);
    painter.scale(ratio, ratio);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::black);
    painter.drawPath(shape_.outline());
    painter.end();
    // The alpha mask thresholds the drawn outline into a one-bit region in device pixels; its
    // 2-pixel pen covers the 1.6-pixel edge that paintEvent draws.
    shapeRegion_ = QRegion(QBitmap::fromImage(outline.createAlphaMask(Qt::MonoOnly | Qt::ThresholdAlphaDither)));
    shapeRatio_ = ratio;
    SetWindowShape(this, shapeRegion_, ratio);
    update();
}

void SpeechBalloon::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit clicked();
}

void SpeechBalloon::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    keeper_.check(this);
}

void SpeechBalloon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    keeper_.check(this);
}

void SpeechBalloon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The edge colour fills the whole window first, so pixels inside the region but outside the
    // antialiased outline match the border.
    painter.fillRect(rect(), kEdge);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(kEdge, 1.6));
    painter.setBrush(kPaper);
    painter.drawPath(shape_.outline());

    const QRectF textArea = shape_.body.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    QTextLayout layout(revealedText(), font_);
    const Lines lines = layOut(layout);
    // Once the text outgrows the box, keep its newest lines in view.
    const double overflow = std::max(0.0, lines.count * lines.lineHeight - textArea.height());
    // The clip is widened by 2 pixels on the right so glyphs overhanging the wrap width are not
    // cut off.
    painter.setClipRect(textArea.adjusted(0, 0, 2, 0));
    painter.setPen(kInk);
    layout.draw(&painter, textArea.topLeft() - QPointF(0, overflow));
}

} // namespace patchwell::assistant
