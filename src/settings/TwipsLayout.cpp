#include "settings/TwipsLayout.h"

namespace patchwell::twips {

QFont FormFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal); // stated, so that a control does not take a bold frame's weight
    return font;
}

QFont FormBoldFont()
{
    QFont font = FormFont();
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace patchwell::twips
