/*
 * Paints a full-screen backdrop behind the tour's windows: a frameless, bottom-most window filled
 * with a vertical blue gradient. After `setStandIn` is given a rectangle, the next paint also
 * draws a dialog-like window there, with a gradient title bar carrying the caption, a framed
 * panel, a separator line and four buttons.
 */
#include "Backdrop.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

Backdrop::Backdrop()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
{
    setObjectName("tourBackdrop");
    // The backdrop is shown without taking focus, so it does not steal activation from the windows
    // under test.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // With no primary screen, the widget keeps its default geometry.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
}

void Backdrop::setStandIn(const QRect& frame, const QString& caption)
{
    standIn_ = frame;
    caption_ = caption;
    update();
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor("#3f6d8e"));
    sky.setColorAt(1, QColor("#86aac0"));
    painter.fillRect(rect(), sky);
    // A null rectangle, the initial value, means only the sky is painted.
    if (standIn_.isNull())
        return;

    // A dialog-like window: title bar, grey face, a separator and four buttons.
    const QRect frame = standIn_;
    painter.fillRect(frame, QColor("#d4d0c8"));
    painter.setPen(QColor("#404040"));
    // Shrinking by one pixel keeps the pen's right and bottom edges inside `frame`.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    const QRect title(frame.left() + 3, frame.top() + 3, frame.width() - 6, 20);
    QLinearGradient bar(title.topLeft(), title.topRight());
    bar.setColorAt(0, QColor("#0a246a"));
    bar.setColorAt(1, QColor("#a6caf0"));
    painter.fillRect(title, bar);
    painter.setPen(Qt::white);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(title.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption_);
    // The client area sits below the 20-pixel title bar, which starts 3 pixels in, and is inset 3
    // pixels on the other sides.
    const QRect client = frame.adjusted(3, 26, -3, -3);
    painter.setPen(QColor("#808080"));
    painter.drawRect(QRect(client.left() + 8, client.top() + 8, 143, 218));
    painter.drawLine(client.left() + 8, client.top() + 232, client.right() - 8, client.top() + 232);
    const int buttonY = client.top() + 248;
    for (int x : {8, 168, 276, 368}) {
        painter.fillRect(QRect(client.left() + x, buttonY, 89, 25), QColor("#e4e1da"));
        painter.drawRect(QRect(client.left() + x, buttonY, 89, 25));
    }
}
