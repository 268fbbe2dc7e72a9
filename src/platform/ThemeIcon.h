#pragma once

#include <QIcon>

namespace patchwell {

/// The icon `name` (a freedesktop.org icon name, such as "dialog-error") from
/// the desktop's icon theme, so that the program's icons look like those of
/// the desktop around it; where the theme has none of that name, the one that
/// ships with the program (assets/icons: Breeze's). Null for a name that
/// neither has.
QIcon ThemeIcon(const QString& name);

} // namespace patchwell
