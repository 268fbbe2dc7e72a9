#include "assistant/BalloonGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace patchwell::assistant {

namespace {

/// The balloon's window around its box and tail, for the outline's edge.
constexpr int kEdgeRoom = 2;

int clampInto(int value, int low, int high)
{
    return high < low ? low : std::clamp(value, low, high);
}

/// The box and the tip for one side, in screen pixels, the box pushed along the
/// side (never across it) to stay on the screen.
struct Candidate {
    QRect body;
    QPoint tip;
};

Candidate candidate(BalloonSide side, QSize size, const QRect& character, QPoint mouth, const QRect& screen)
{
    // The tip touches the art near the head; the box keeps clear of the art's
    // bounding box, so the tail grows when the art is wide.
    Candidate c;
    switch (side) {
    case BalloonSide::Above: {
        c.tip = QPoint(mouth.x(), character.top() + kBalloonGap + character.height() / 10);
        const int bottom = std::min(c.tip.y() - kBalloonTail, character.top() - 1);
        c.body = QRect(QPoint(mouth.x() - size.width() / 2, bottom - size.height() + 1), size);
        c.body.moveLeft(clampInto(c.body.left(), screen.left(), screen.right() + 1 - size.width()));
        break;
    }
    case BalloonSide::Below: {
        c.tip = QPoint(mouth.x(), character.bottom() - kBalloonGap);
        const int top = std::max(c.tip.y() + kBalloonTail, character.bottom() + 1);
        c.body = QRect(QPoint(mouth.x() - size.width() / 2, top), size);
        c.body.moveLeft(clampInto(c.body.left(), screen.left(), screen.right() + 1 - size.width()));
        break;
    }
    case BalloonSide::Right: {
        c.tip = QPoint(character.left() + character.width() * 3 / 4, mouth.y());
        const int left = std::max(c.tip.x() + kBalloonTail, character.right() + 1 + kBalloonGap);
        c.body = QRect(QPoint(left, mouth.y() - size.height() / 2), size);
        c.body.moveTop(clampInto(c.body.top(), screen.top(), screen.bottom() + 1 - size.height()));
        break;
    }
    case BalloonSide::Left: {
        c.tip = QPoint(character.left() + character.width() / 4, mouth.y());
        const int right = std::min(c.tip.x() - kBalloonTail, character.left() - 1 - kBalloonGap);
        c.body = QRect(QPoint(right - size.width() + 1, mouth.y() - size.height() / 2), size);
        c.body.moveTop(clampInto(c.body.top(), screen.top(), screen.bottom() + 1 - size.height()));
        break;
    }
    }
    return c;
}

/// `body` slid along its side of the character (up or down beside it, across
/// above or below it) as little as takes it off every area in `keepClear`,
/// staying on the screen and level with the tail's tip; `body` itself when no
/// such place is found.
QRect slidClear(BalloonSide side, const QRect& body, QPoint tip, const QList<QRect>& keepClear, const QRect& screen)
{
    const bool upAndDown = side == BalloonSide::Left || side == BalloonSide::Right;
    // The tail still meets the box square on: the box keeps the tip's line within its straight edge.
    const int margin = int(kBalloonRadius) + kBalloonTailBase / 2;
    const auto holdsTheTail = [&](const QRect& box) {
        return upAndDown ? tip.y() >= box.top() + margin && tip.y() <= box.bottom() - margin
                         : tip.x() >= box.left() + margin && tip.x() <= box.right() - margin;
    };
    const auto covers = [&](const QRect& box) {
        return std::any_of(keepClear.begin(), keepClear.end(), [&](const QRect& r) { return box.intersects(r); });
    };
    if (!covers(body))
        return body;
    std::vector<int> moves;
    for (const QRect& r : keepClear) {
        if (upAndDown) {
            moves.push_back(r.top() - 1 - body.bottom());
            moves.push_back(r.bottom() + 1 - body.top());
        } else {
            moves.push_back(r.left() - 1 - body.right());
            moves.push_back(r.right() + 1 - body.left());
        }
    }
    std::sort(moves.begin(), moves.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
    for (int move : moves) {
        const QRect moved = upAndDown ? body.translated(0, move) : body.translated(move, 0);
        if (screen.contains(moved) && !covers(moved) && holdsTheTail(moved))
            return moved;
    }
    return body;
}

/// The tail's two base points on the box's edge facing the tip, kept clear of
/// the rounded corners.
QPolygonF tailFor(BalloonSide side, const QRectF& body, QPointF tip)
{
    const double half = kBalloonTailBase / 2.0;
    const double margin = kBalloonRadius + half;
    const auto along = [&](double want, double low, double high) {
        return high < low ? (low + high) / 2 : std::clamp(want, low, high);
    };
    switch (side) {
    case BalloonSide::Above:
    case BalloonSide::Below: {
        const double y = side == BalloonSide::Above ? body.bottom() : body.top();
        const double x = along(tip.x(), body.left() + margin, body.right() - margin);
        return QPolygonF{QPointF(x - half, y), QPointF(x + half, y), tip};
    }
    case BalloonSide::Right:
    case BalloonSide::Left: {
        const double x = side == BalloonSide::Right ? body.left() : body.right();
        const double y = along(tip.y(), body.top() + margin, body.bottom() - margin);
        return QPolygonF{QPointF(x, y - half), QPointF(x, y + half), tip};
    }
    }
    return {};
}

} // namespace

QPainterPath BalloonShape::outline() const
{
    QPainterPath box;
    box.addRoundedRect(body, kBalloonRadius, kBalloonRadius);
    QPainterPath pointer;
    pointer.addPolygon(tail);
    pointer.closeSubpath();
    return box.united(pointer).simplified();
}

BalloonShape placeBalloon(QSize bodySize, const QRect& character, QPoint mouth, const QRect& wholeScreen,
                          const QList<QRect>& keepClear)
{
    // The window reaches kEdgeRoom past the box on every side: the box keeps that far from the edges.
    const QRect screen = wholeScreen.adjusted(kEdgeRoom, kEdgeRoom, -kEdgeRoom, -kEdgeRoom);
    const BalloonSide order[] = {BalloonSide::Above, BalloonSide::Right, BalloonSide::Left, BalloonSide::Below};
    BalloonSide chosen = BalloonSide::Above;
    Candidate c = candidate(chosen, bodySize, character, mouth, screen);
    bool placed = false;
    const auto coversNothing = [&](const QRect& body) {
        return std::none_of(keepClear.begin(), keepClear.end(), [&](const QRect& r) { return body.intersects(r); });
    };
    // The first side where the whole box fits and covers nothing to keep clear (slid along the
    // side as little as that takes), else the first where it fits.
    for (const bool mindTheAreas : {true, false}) {
        for (BalloonSide side : order) {
            Candidate option = candidate(side, bodySize, character, mouth, screen);
            if (mindTheAreas)
                option.body = slidClear(side, option.body, option.tip, keepClear, screen);
            if (screen.contains(option.body) && (!mindTheAreas || coversNothing(option.body))) {
                chosen = side;
                c = option;
                placed = true;
                break;
            }
        }
        if (placed || keepClear.isEmpty())
            break;
    }
    if (!placed) {
        // Nowhere whole: above, pushed onto the screen, even over the character.
        c.body.moveTop(clampInto(c.body.top(), screen.top(), screen.bottom() + 1 - bodySize.height()));
        c.body.moveLeft(clampInto(c.body.left(), screen.left(), screen.right() + 1 - bodySize.width()));
        if (c.tip.y() < c.body.bottom() + 4)
            c.tip.setY(c.body.bottom() + 4);
    }

    BalloonShape shape;
    shape.side = chosen;
    QRect window = c.body.united(QRect(c.tip, QSize(1, 1)));
    // Room for the outline's anti-aliased edge and the tail's base.
    window.adjust(-kEdgeRoom, -kEdgeRoom, kEdgeRoom, kEdgeRoom);
    shape.window = window;
    const QPointF origin = window.topLeft();
    shape.body = QRectF(c.body).translated(-origin);
    shape.tail = tailFor(chosen, shape.body, QPointF(c.tip) - origin);
    return shape;
}

} // namespace patchwell::assistant
