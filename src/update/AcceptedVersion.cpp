/*
 * Reads and raises the accepted version that is remembered in an INI file beside the program.
 * WithAcceptedVersion only builds the new file text in memory, so the caller decides where and
 * when it is written.
 */
#include "update/AcceptedVersion.h"

#include "platform/FileRead.h"
#include "platform/NativePath.h"
#include "settings/IniText.h"
#include "settings/Latin1.h"
#include "settings/modINI.h"
#include "update/VersionNumber.h"

namespace patchwell {
namespace {

const QString kSection = QStringLiteral("Accepted");
const QString kKey = QStringLiteral("Version");

} // namespace

QString AcceptedVersionPath(const QString& strAppPath)
{
    return strAppPath + QStringLiteral("/PatchwellAccepted.ini");
}

QString ReadAcceptedVersion(const QString& file)
{
    return ReadIni(file, kSection, kKey).trimmed();
}

QByteArray WithAcceptedVersion(const QString& file, const QString& version)
{
    std::string text;
    readWholeFile(NativePath(file), text);
    const QString earlier = ReadAcceptedVersion(file);
    const std::string section = latin1::toBytes(kSection);
    const std::string key = latin1::toBytes(kKey);
    const std::string value = latin1::toBytes(version.trimmed());
    // The value is stored only when none is there yet or the new one is higher as a number. Stored
    // "3.10" reads as 3.1, so "3.2" replaces it. An equal or lower version, or a value the INI
    // layer cannot store, leaves the text unchanged.
    if ((earlier.isEmpty() || IsNewerVersion(VersionValue(earlier), VersionValue(version)))
        && ini::unstorableReason(section, key, value).empty())
        text = ini::withValue(text, section, key, value);
    return QByteArray::fromStdString(text);
}

} // namespace patchwell
