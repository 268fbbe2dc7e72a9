#pragma once

#include <QDateTime>
#include <QString>

/// The update descriptor: the one-section INI file that the vendor publishes as
/// "Version.ini" and that the program keeps in the product's data folder as the
/// record of the last downloaded update. Every access is one ReadIni or WriteIni
/// call with these names.
namespace patchwell::descriptor {

/// The descriptor on the server, and the kept copy in the data folder.
inline const QString kFileName = QStringLiteral("Version.ini");
/// The copy fetched by the current update run, in the data folder.
inline const QString kFetchedFileName = QStringLiteral("Version2.ini");

inline const QString kSection = QStringLiteral("Version");

inline const QString kVersion = QStringLiteral("Version");
inline const QString kLogo = QStringLiteral("Logo");
inline const QString kIcon = QStringLiteral("Icon");
inline const QString kLastVersion = QStringLiteral("LastVersion");
inline const QString kLastYearPeriod = QStringLiteral("LastYearPeriod");
inline const QString kYearPeriod = QStringLiteral("yearPeriod");
inline const QString kPath = QStringLiteral("PATH");
inline const QString kLastChecked = QStringLiteral("LastChecked");
inline const QString kShortPath = QStringLiteral("SHORTPATH");
inline const QString kMakeItem = QStringLiteral("Make Item");
inline const QString kMakeItemValue = QStringLiteral("Temp info");
inline const QString kNever = QStringLiteral("Never");

/// The kept descriptor: `strDataPath` followed by "Version.ini".
QString KeptPath();
/// The fetched descriptor: `strDataPath` followed by "Version2.ini".
QString FetchedPath();

/// A date and time as the descriptor and the pages show it: the day without a
/// leading zero, the abbreviated English month, the year, "at", the hour on the
/// 12-hour clock without a leading zero, the minutes and "am" or "pm", as in
/// "5 Mar 2026 at 9:07 pm".
QString DateText(const QDateTime& when);

} // namespace patchwell::descriptor
