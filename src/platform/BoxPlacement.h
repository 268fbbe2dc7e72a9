#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

/// Where a message box goes so that it stays clear of the areas it must not cover.
namespace patchwell {

/// The least move of a box from `box` (its frame on the screen, where it would
/// appear) that keeps it wholly on `screen` and clear of every area in `areas`
/// by `gap` pixels: the whole box if it can be, else its `buttons` (a rectangle
/// on the screen, inside the box), so that no button lies under an area. Returns
/// the box's new top-left corner; its own when nothing needs to move or no
/// place is clear.
QPoint PlaceClearOf(const QRect& box, const QRect& buttons, const QList<QRect>& areas, const QRect& screen,
                    int gap = 8);

} // namespace patchwell
