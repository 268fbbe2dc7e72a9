#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QRectF>

/// Where the speech balloon goes and what shape it has: a rounded box with a
/// tail that points at the character.
namespace patchwell::assistant {

enum class BalloonSide { Above, Right, Left, Below };

struct BalloonShape {
    BalloonSide side = BalloonSide::Above;
    QRect window;   // the balloon's window, screen pixels
    QRectF body;    // the rounded box, window pixels
    QPolygonF tail; // three points, window pixels; the last is the tip

    /// The outline of box and tail together, window pixels.
    QPainterPath outline() const;
};

inline constexpr double kBalloonRadius = 9;
inline constexpr int kBalloonTail = 16; // how far the tip stands off the box
inline constexpr int kBalloonTailBase = 16;
inline constexpr int kBalloonGap = 2; // between the tip and the character's art

/// The balloon for a box of `bodySize` beside a character whose window is
/// `character` and whose mouth is at `mouth` (all screen pixels), kept on
/// `screen`. It goes above the character if it fits there, else to its right,
/// its left or below it, in that order, passing over any side where the box
/// would cover one of `keepClear` (a caller's heading or buttons) while another
/// side leaves them free; if it fits nowhere whole it goes above, pushed onto
/// the screen.
BalloonShape placeBalloon(QSize bodySize, const QRect& character, QPoint mouth, const QRect& screen,
                          const QList<QRect>& keepClear = {});

} // namespace patchwell::assistant
