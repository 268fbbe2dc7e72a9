#pragma once

#include <QList>
#include <QRect>

#include <functional>

class QObject;

/// Screen areas that the program's message boxes keep clear of: helper windows
/// that float above the others (the assistant and its balloon) register here,
/// so that a box never appears with its buttons under them.
namespace patchwell {

/// Gives the areas to keep clear, in screen pixels, at the moment a box is placed.
using KeepClearAreas = std::function<QList<QRect>()>;

/// Registers `areas` until `owner` is destroyed.
void AddKeepClearAreas(const QObject* owner, KeepClearAreas areas);

/// Every registered area now.
QList<QRect> KeepClearRects();

} // namespace patchwell
