#pragma once

#include <QDateTime>
#include <QString>

/// The update descriptor: the one-section INI file that the vendor publishes as
/// "Version.ini" and that the program keeps in the product's data folder as the
/// record of the last downloaded update.
namespace patchwell {

namespace descriptor {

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
inline const QString kUpdateSize = QStringLiteral("UpdateSize");
inline const QString kUpdateBlake2b = QStringLiteral("UpdateBlake2b");
inline const QString kExpires = QStringLiteral("Expires");

/// With the vendor's key: the descriptor exactly as the vendor signed it, and
/// its signature, kept in the data folder beside the kept descriptor (which
/// gains keys of the program's own), so that the waiting update can be checked
/// against what the vendor vouched for.
inline const QString kSignedFileName = QStringLiteral("Version.signed.ini");

/// The kept descriptor: the data folder `strDataPath` (ending in a separator)
/// followed by "Version.ini".
QString KeptPath(const QString& strDataPath);
/// The fetched descriptor: `strDataPath` followed by "Version2.ini".
QString FetchedPath(const QString& strDataPath);
/// The descriptor as signed: `strDataPath` followed by "Version.signed.ini".
QString SignedPath(const QString& strDataPath);

/// A date and time as the descriptor and the pages show it: the day without a
/// leading zero, the abbreviated English month, the year, "at", the hour on the
/// 12-hour clock without a leading zero, the minutes and "am" or "pm", as in
/// "5 Mar 2026 at 9:07 pm".
QString DateText(const QDateTime& when);

/// The local date and time that DateText() wrote as `text`, whatever the
/// user's locale; an invalid date when `text` is not in that form.
QDateTime ReadDateText(const QString& text);

} // namespace descriptor

/// The keys of one descriptor file, read together, each as the program's INI
/// reads give it: a missing key is the empty text, and `PATH` is expanded from
/// its "~~" form.
struct UpdateDescriptor {
    QString version;        ///< `Version`: the announced (or last downloaded) version
    QString logo;           ///< `Logo`: the upgrade notice's picture on the server
    QString icon;           ///< `Icon`: the upgrade notice's icon on the server
    QString lastVersion;    ///< `LastVersion`: the last release of the major version before
    QString lastYearPeriod; ///< `LastYearPeriod`: the year that release serves
    QString yearPeriod;     ///< `yearPeriod`: the year of the announced major version
    QString path;           ///< `PATH`: where the downloaded update file was kept
    QString lastChecked;    ///< `LastChecked`: when the server was last asked
    QString updateSize;     ///< `UpdateSize`: the update file's length in bytes (signed descriptors)
    QString updateBlake2b;  ///< `UpdateBlake2b`: its BLAKE2b-512 digest, as b2sum prints it
    QString expires;        ///< `Expires`: the date after which the descriptor no longer holds

    /// Reads the descriptor at `strFile` in one read of the file.
    static UpdateDescriptor Read(const QString& strFile);
    /// Reads a descriptor from its text.
    static UpdateDescriptor FromText(const QByteArray& text);
};

} // namespace patchwell
