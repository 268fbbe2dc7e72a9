#include "settings/modFolder.h"

namespace patchwell {

QString StripNull(const QString& strText)
{
    const qsizetype nul = strText.indexOf(QChar(u'\0'));
    return nul < 0 ? strText : strText.left(nul);
}

QString AddFilter(const QString& strFilter, const QString& strDescription, const QString& strPattern)
{
    return strFilter + strDescription + QChar(u'\0') + strPattern + QChar(u'\0');
}

} // namespace patchwell
