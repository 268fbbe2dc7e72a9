/*
 * Builds the paths of the three descriptor copies in the data folder, writes and reads the date
 * text stored in LastChecked, and reads a descriptor's keys from a file or from bytes through one
 * shared mapping.
 */
#include "update/UpdateDescriptor.h"

#include "settings/modINI.h"

#include <QLocale>

namespace patchwell {

namespace descriptor {

QString KeptPath(const QString& strDataPath)
{
    // Plain concatenation: strDataPath must already end in a separator, or the name runs into the
    // folder's.
    return strDataPath + kFileName;
}

QString FetchedPath(const QString& strDataPath)
{
    return strDataPath + kFetchedFileName;
}

QString SignedPath(const QString& strDataPath)
{
    return strDataPath + kSignedFileName;
}

QString DateText(const QDateTime& when)
{
    // The C locale fixes the English month names and the am/pm markers whatever the user's locale,
    // so ReadDateText can read back what was written.
    const QLocale english = QLocale::c();
    return english.toString(when.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(" at ")
           + english.toString(when.time(), QStringLiteral("h:mm ap"));
}

QDateTime ReadDateText(const QString& text)
{
    // The literal 'at' is quoted so that its letters are not read as format fields; text in any
    // other form gives an invalid QDateTime.
    return QLocale::c().toDateTime(text.trimmed(), QStringLiteral("d MMM yyyy 'at' h:mm ap"));
}

} // namespace descriptor

namespace {

// Both readers end here, so a file and its text give the same fields; keys not listed here, such
// as SHORTPATH, are not read into the struct.
UpdateDescriptor FromValues(const IniValues& values)
{
    using namespace descriptor;
    UpdateDescriptor read;
    read.version = values.Value(kSection, kVersion);
    read.logo = values.Value(kSection, kLogo);
    read.icon = values.Value(kSection, kIcon);
    read.lastVersion = values.Value(kSection, kLastVersion);
    read.lastYearPeriod = values.Value(kSection, kLastYearPeriod);
    read.yearPeriod = values.Value(kSection, kYearPeriod);
    read.path = values.Value(kSection, kPath);
    read.lastChecked = values.Value(kSection, kLastChecked);
    read.updateSize = values.Value(kSection, kUpdateSize);
    read.updateBlake2b = values.Value(kSection, kUpdateBlake2b);
    read.expires = values.Value(kSection, kExpires);
    return read;
}

} // namespace

UpdateDescriptor UpdateDescriptor::Read(const QString& strFile)
{
    return FromValues(IniValues::Read(strFile));
}

UpdateDescriptor UpdateDescriptor::FromText(const QByteArray& text)
{
    // The bytes reach the INI reader unchanged as a std::string; no text decoding happens before
    // it.
    return FromValues(IniValues::FromText(text.toStdString()));
}

} // namespace patchwell
