#include "settings/TwipsLayout.h"

namespace patchwell::twips {

QFont FormFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QFont FormBoldFont()
{
    QFont font = FormFont();
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace patchwell::twips
