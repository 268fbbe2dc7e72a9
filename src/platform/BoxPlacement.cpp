#include "platform/BoxPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace patchwell {
namespace {

bool clear(const QRect& part, const QList<QRect>& areas, int gap)
{
    return std::none_of(areas.begin(), areas.end(),
                        [&](const QRect& area) { return part.intersects(area.adjusted(-gap, -gap, gap, gap)); });
}

/// The moves along one axis that take `part` just past one side of an area.
void sideMoves(int partLow, int partHigh, int areaLow, int areaHigh, int gap, std::vector<int>& moves)
{
    moves.push_back(areaLow - gap - 1 - partHigh); // before the area
    moves.push_back(areaHigh + gap + 1 - partLow); // after it
}

/// The smallest move of the box that keeps it on the screen and `part` clear.
std::optional<QPoint> leastMove(const QRect& box, const QRect& part, const QList<QRect>& areas, const QRect& screen,
                                int gap)
{
    std::vector<int> across{0}, down{0};
    for (const QRect& area : areas) {
        sideMoves(part.left(), part.right(), area.left(), area.right(), gap, across);
        sideMoves(part.top(), part.bottom(), area.top(), area.bottom(), gap, down);
    }
    // Moves that are combinations of these stop at the edges of areas; try them all.
    std::vector<int> acrossAll = across, downAll = down;
    for (int a : across)
        for (int b : across)
            acrossAll.push_back(a + b);
    for (int a : down)
        for (int b : down)
            downAll.push_back(a + b);
    std::optional<QPoint> best;
    long bestCost = 0;
    for (int dx : acrossAll) {
        for (int dy : downAll) {
            const QRect moved = box.translated(dx, dy);
            if (!screen.contains(moved) || !clear(part.translated(dx, dy), areas, gap))
                continue;
            const long cost = long(std::abs(dx)) + long(std::abs(dy));
            if (!best || cost < bestCost) {
                best = QPoint(dx, dy);
                bestCost = cost;
            }
        }
    }
    return best;
}

} // namespace

QPoint PlaceClearOf(const QRect& box, const QRect& buttons, const QList<QRect>& areas, const QRect& screen, int gap)
{
    if (areas.isEmpty() || clear(box, areas, gap))
        return box.topLeft();
    if (const std::optional<QPoint> move = leastMove(box, box, areas, screen, gap))
        return box.topLeft() + *move;
    if (clear(buttons, areas, gap))
        return box.topLeft();
    if (const std::optional<QPoint> move = leastMove(box, buttons, areas, screen, gap))
        return box.topLeft() + *move;
    return box.topLeft();
}

} // namespace patchwell
