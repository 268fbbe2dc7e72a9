/*
 * Builds the form's fonts, an 11-pixel sans-serif face and its bold variant, and names and
 * positions a widget in one call.
 */
#include "wizard/WindowLayout.h"

#include <QWidget>

namespace patchwell::layout {

QFont FormFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Pixel size rather than points, so the text height does not follow the screen's DPI.
    font.setPixelSize(11);
    return font;
}

QFont FormBoldFont()
{
    QFont font = FormFont();
    font.setWeight(QFont::Bold);
    return font;
}

void Place(QWidget* widget, const char* name, const QRect& rect)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(rect);
}

} // namespace patchwell::layout
