#include "platform/ThemeIcon.h"

#include <QFile>

// The bundled icons are built into this static library; its resources are
// registered by name, outside any namespace.
static void InitIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace patchwell {

QIcon ThemeIcon(const QString& name)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    const QString bundled = QStringLiteral(":/patchwell/icons/") + name + QStringLiteral(".svg");
    return QFile::exists(bundled) ? QIcon(bundled) : QIcon();
}

} // namespace patchwell
