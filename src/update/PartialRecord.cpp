/*
 * Writes and reads the small INI record that vouches for the bytes of an unfinished download, with
 * Server, File, Size and Modified under [Partial]. A read refuses a record with no file name, with
 * a Size that is not a positive whole number, or with a Modified value that is present but not a
 * whole number. A write refuses values that would break a line and paths that are links, then
 * replaces the file's contents in one call.
 */
#include "update/PartialRecord.h"

#include "platform/AtomicFile.h"
#include "platform/NativePath.h"
#include "settings/modINI.h"

#include <QFile>
#include <QFileInfo>

#include <string>

namespace patchwell {
namespace {

const QString kSection = QStringLiteral("Partial");

/// A record is a few lines; anything longer is not one.
constexpr std::size_t kMaxRecordSize = 4096;

// Accepts only non-negative integers that toLongLong parses in full: "-5", "12x" and an empty
// string give nothing.
std::optional<std::int64_t> WholeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    return ok && number >= 0 ? std::optional<std::int64_t>(number) : std::nullopt;
}

bool FitsOnALine(const QString& text)
{
    // A value must have no line break, which would end its INI line early, and no leading or
    // trailing whitespace.
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && text == text.trimmed();
}

} // namespace

QString PartialRecordPath(const QString& partial)
{
    return partial + QStringLiteral(".ini");
}

std::optional<PartialRecord> ReadPartialRecord(const QString& path)
{
    std::string text;
    // The size limit is handed to readWholeFile, and any failed read gives no record.
    if (!readWholeFile(NativePath(path), text, kMaxRecordSize))
        return std::nullopt;
    const IniValues values = IniValues::FromText(std::move(text));
    PartialRecord record;
    record.server = values.Value(kSection, QStringLiteral("Server"));
    record.file = values.Value(kSection, QStringLiteral("File"));
    const std::optional<std::int64_t> size = WholeNumber(values.Value(kSection, QStringLiteral("Size")));
    const QString modified = values.Value(kSection, QStringLiteral("Modified"));
    // A Size of zero is refused along with a missing or malformed one.
    if (record.file.isEmpty() || !size || *size == 0)
        return std::nullopt;
    record.size = *size;
    // Modified is optional: left empty it stays unset, but a value that is present and is not a
    // whole number refuses the whole record.
    if (!modified.isEmpty()) {
        record.modified = WholeNumber(modified);
        if (!record.modified)
            return std::nullopt;
    }
    return record;
}

Result<void> WritePartialRecord(const QString& path, const PartialRecord& record)
{
    if (!FitsOnALine(record.server) || !FitsOnALine(record.file) || record.file.isEmpty())
        return Result<void>::Failed(QStringLiteral("the server's or the file's name does not fit on a line"));
    // Never written through a link, which may lead anywhere: without a record
    // the bytes are simply not continued.
    if (QFileInfo(path).isSymLink())
        return Result<void>::Failed(path + QStringLiteral(" is a link"));
    // Server "host:21", file "u.bin" and size 1000 give
    // "[Partial]\nServer=host:21\nFile=u.bin\nSize=1000\n".
    QString text =
        QStringLiteral("[Partial]\nServer=%1\nFile=%2\nSize=%3\n").arg(record.server, record.file).arg(record.size);
    if (record.modified)
        text += QStringLiteral("Modified=%1\n").arg(*record.modified);
    const FileWriteResult written = replaceFileContents(NativePath(path), text.toStdString());
    if (!written)
        return Result<void>::Failed(
            QString::fromLocal8Bit(written.reason.data(), static_cast<qsizetype>(written.reason.size())));
    return Result<void>::Done();
}

void RemovePartialRecord(const QString& path)
{
    // A missing record makes QFile::remove return false, which is ignored.
    QFile::remove(path);
}

} // namespace patchwell
