#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace patchwell {
namespace {

/// The directory listing's answer for one item: its stored name, or nothing.
bool listItem(const QString& path, QString& storedName)
{
    std::error_code ec;
    const std::filesystem::path item(QFile::encodeName(path).toStdString());
    if (!std::filesystem::exists(std::filesystem::symlink_status(item, ec)))
        return false;
    storedName = QFile::decodeName(QByteArray::fromStdString(item.filename().string()));
    return true;
}

} // namespace

QString GetLongPath(const QString& strPath)
{
    const QChar separator = QDir::separator();
    if (!strPath.startsWith(separator))
        return {};

    QString path = strPath;
    while (path.size() > 1 && path.endsWith(separator))
        path.chop(1);
    path += separator;

    // The root plays the drive's part: kept as given; the folders after it are looked up.
    QString result;
    qsizetype from = 1;
    for (qsizetype at = path.indexOf(separator, from); at >= 0; at = path.indexOf(separator, from)) {
        if (at > from) { // empty items (doubled separators) add nothing
            QString storedName;
            if (!listItem(path.left(at), storedName))
                return {};
            result += separator + storedName;
        }
        from = at + 1;
    }
    return result.isEmpty() ? QString(separator) : result;
}

QString GetShortPath(const QString& strPath)
{
    std::error_code ec;
    const std::filesystem::path item(QFile::encodeName(strPath).toStdString());
    if (strPath.isEmpty() || !std::filesystem::exists(item, ec))
        return {};
    return strPath;
}

} // namespace patchwell
