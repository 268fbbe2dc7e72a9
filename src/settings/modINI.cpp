#include "settings/modINI.h"

#include "platform/FolderBounds.h"
#include "platform/MessageBox.h"
#include "platform/NativePath.h"
#include "settings/DataFolder.h"
#include "settings/IniProfile.h"
#include "settings/IniText.h"
#include "settings/Latin1.h"
#include "settings/ProgramState.h"

#include <QDir>
#include <QFile>

#include <filesystem>

namespace patchwell {
namespace {

/// Stands in for a missing key, so that an empty value can be told from none.
const QString kUnassigned = QStringLiteral("(Unassigned)");

/// The profile read's buffer: at most 253 characters of a value are read.
constexpr std::size_t kReadBufferSize = 254;

const QString kDataPathMark = QStringLiteral("~~");

/// Whether values of `strKey` are stored relative to the data folder.
bool IsRelativePathKey(const QString& strKey)
{
    return strKey.startsWith(QLatin1String("PATH"), Qt::CaseInsensitive)
           || strKey.startsWith(QLatin1String("EXECFILES"), Qt::CaseInsensitive);
}

/// "~~" followed by a separator: the data folder, then the rest of the path. A
/// value written on Windows ("~~\") uses backslashes between its folders.
QString expandDataPath(const QString& value)
{
    const QString native = kDataPathMark + QDir::separator();
    if (value.startsWith(native))
        return programState().strDataPath + value.mid(native.size());
    const QString windows = kDataPathMark + QLatin1Char('\\');
    if (value.startsWith(windows)) {
        QString rest = value.mid(windows.size());
        rest.replace(QLatin1Char('\\'), QDir::separator());
        return programState().strDataPath + rest;
    }
    return value;
}

/// The stored form of a relative-path key's value: contracted only when it lies
/// in the data folder, since contracting any other path would destroy it.
QString contractDataPath(const QString& value)
{
    if (!LiesInDataFolder(value))
        return value;
    return kDataPathMark + value.mid(programState().strDataPath.size() - 1);
}

QString shifted(const QString& text, int delta)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const int code = c.unicode() > 0xFF ? '?' : c.unicode();
        result.append(QChar((code + delta + 256) % 256));
    }
    return result;
}

} // namespace

QString ReadIni(const QString& strFile, const QString& strSection, const QString& strKey)
{
    return IniValues::Read(strFile).Value(strSection, strKey);
}

IniValues IniValues::Read(const QString& strFile)
{
    IniValues values;
    values.text_ = ini::readProfileText(NativePath(strFile));
    return values;
}

IniValues IniValues::FromText(std::string text)
{
    IniValues values;
    values.text_ = std::move(text);
    return values;
}

QString IniValues::Value(const QString& strSection, const QString& strKey) const
{
    const std::string section = latin1::toBytes(strSection);
    const std::string key = latin1::toBytes(strKey);
    const std::string raw = ini::profileString(text_, std::string_view(section).substr(0, section.find('\0')),
                                               std::string_view(key).substr(0, key.find('\0')),
                                               latin1::toBytes(kUnassigned), kReadBufferSize);
    QString value = latin1::toText(raw);
    if (value.startsWith(kUnassigned, Qt::CaseSensitive))
        return {};
    if (const qsizetype nul = value.indexOf(QChar(u'\0')); nul >= 0)
        value.truncate(nul);
    return expandDataPath(value);
}

FileWriteResult StoreIniValue(const QString& strFile, const QString& strSection, const QString& strKey,
                              const QString& strValue)
{
    const QString stored = IsRelativePathKey(strKey) ? contractDataPath(strValue) : strValue;
    // A file of the data folder is never written through a link that leads out of it.
    if (std::string outside = linkLeavesFolder(NativePath(strFile), NativePath(programState().strDataPath));
        !outside.empty())
        return FileWriteResult::Failed(std::move(outside));
    return ini::writeProfileString(NativePath(strFile), latin1::toBytes(strSection), latin1::toBytes(strKey),
                                   latin1::toBytes(stored));
}

FileWriteResult StoreIniValueInText(std::string& text, const QString& strSection, const QString& strKey,
                                    const QString& strValue)
{
    const QString stored = IsRelativePathKey(strKey) ? contractDataPath(strValue) : strValue;
    const std::string section = latin1::toBytes(strSection);
    const std::string key = latin1::toBytes(strKey);
    const std::string value = latin1::toBytes(stored);
    if (std::string reason = ini::unstorableReason(section, key, value); !reason.empty())
        return FileWriteResult::Failed(std::move(reason));
    text = ini::withValue(text, section, key, value);
    return FileWriteResult::Done();
}

bool WriteIni(const QString& strFile, const QString& strSection, const QString& strKey, const QString& strValue)
{
    if (StoreIniValue(strFile, strSection, strKey, strValue))
        return true;
    MsgBox(QStringLiteral("L'édition du fichier a échoué."), vbCritical | vbOKOnly, QStringLiteral("Erreur"));
    return false;
}

QString ScrambleText(const QString& strText)
{
    return shifted(strText, 10);
}

QString UnscrambleText(const QString& strText)
{
    return shifted(strText, -10);
}

} // namespace patchwell
