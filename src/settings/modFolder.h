#pragma once

#include <QString>

/// File-dialog helpers.
namespace patchwell {

/// `strText` up to its first NUL character, or the whole text when it has none.
QString StripNull(const QString& strText);

/// `strFilter` with the pair `strDescription`, NUL, `strPattern`, NUL appended:
/// the form in which the file dialog takes its filter list.
QString AddFilter(const QString& strFilter, const QString& strDescription,
                  const QString& strPattern = QStringLiteral("*.*"));

} // namespace patchwell
