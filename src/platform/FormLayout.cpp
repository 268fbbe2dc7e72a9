#include "platform/FormLayout.h"

#include <QWidget>

namespace patchwell {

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

void PlaceControl(QWidget* widget, const char* name, const QRect& rect)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(rect);
}

} // namespace patchwell
