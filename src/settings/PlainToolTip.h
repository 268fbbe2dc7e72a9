#pragma once

#include <QString>

class QWidget;

namespace patchwell {

/// Makes `widget` show its tooltip as plain text: a tooltip that holds text from
/// a file or typed by the user (a path, say) shows every character as written,
/// tags included, and is never rendered as rich text.
void ShowToolTipsAsPlainText(QWidget* widget);

/// The rich text that shows `text` exactly as written, blanks included.
QString PlainToolTipText(const QString& text);

} // namespace patchwell
