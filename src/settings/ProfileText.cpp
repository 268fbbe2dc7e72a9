/*
 * Reads one INI value through a fixed 255-byte buffer, as Latin-1 text, and cuts it at the first
 * NUL. GetProfileString is the same read aimed at win.ini in the Windows folder.
 */
#include "settings/ProfileText.h"

#include "platform/WindowsFolder.h"
#include "settings/IniProfile.h"
#include "settings/Latin1.h"

#include <QFile>

namespace patchwell {
namespace {

/// The start-up's buffer for profile reads.
constexpr std::size_t kProfileBufferSize = 255;

} // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& file)
{
    // The path is encoded for the file system by QFile::encodeName, and section and key are passed
    // as Latin-1 bytes, with "" when the key is absent.
    const std::string value =
        ini::readProfileString(std::filesystem::path(QFile::encodeName(file).toStdString()), latin1::toBytes(section),
                               latin1::toBytes(key), "", kProfileBufferSize);
    const QString text = latin1::toText(value);
    // Anything after an embedded NUL is dropped.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString GetProfileString(const QString& section, const QString& key)
{
    return GetPrivateProfileString(section, key, GetWindowsDirectory() + QStringLiteral("/win.ini"));
}

} // namespace patchwell
