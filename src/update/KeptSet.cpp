/*
 * Gathers the files of a new kept set into a FileSet, whose journal path is the data path with
 * ".Version.ini.change" appended. The set is then checked or committed as one. Every file written
 * or removed first passes InsideDataFolder. The descriptor rename is added only once, at the start
 * of Check or Commit, so it follows every other step.
 */
#include "update/KeptSet.h"

#include "platform/FolderBounds.h"
#include "platform/NativePath.h"
#include "platform/StagedFile.h"

namespace patchwell {
namespace {

QString FromFileSystem(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString KeptSetJournal(const QString& strDataPath)
{
    return strDataPath + QStringLiteral(".Version.ini.change");
}

bool CompleteKeptSetChange(const QString& strDataPath)
{
    // With no data path there is nothing to finish and the call succeeds. Otherwise
    // CompleteInterruptedChange works from the journal.
    return strDataPath.isEmpty() || CompleteInterruptedChange(NativePath(KeptSetJournal(strDataPath)));
}

KeptSetChange::KeptSetChange(QString strDataPath)
    : dataPath_(std::move(strDataPath))
    , set_(NativePath(KeptSetJournal(dataPath_)))
{}

Result<void> KeptSetChange::InsideDataFolder(const QString& file) const
{
    // linkLeavesFolder gives empty text when the path stays inside the folder, and the reason
    // otherwise.
    const std::string outside = linkLeavesFolder(NativePath(file), NativePath(dataPath_));
    return outside.empty() ? Result<void>::Done() : Result<void>::Failed(FromFileSystem(outside));
}

void KeptSetChange::Update(std::unique_ptr<StagedFile> update)
{
    set_.Replace(std::move(update));
}

Result<void> KeptSetChange::Write(const QString& file, const QByteArray& bytes)
{
    if (Result<void> inside = InsideDataFolder(file); !inside)
        return inside;
    std::string reason;
    std::unique_ptr<StagedFile> staged = StagedFile::Create(NativePath(file), reason);
    if (staged) {
        const FileWriteResult written = staged->Write(std::string_view(bytes.constData(), bytes.size()));
        // A failed write skips sealing and keeps the write's reason.
        const FileWriteResult sealed = written ? staged->Seal() : written;
        if (!sealed)
            reason = sealed.reason;
    }
    // This also covers a failed Create, whose reason Create filled in. Each case becomes one
    // message naming the file.
    if (!staged || !reason.empty())
        return Result<void>::Failed(QStringLiteral("%1 cannot be saved: %2").arg(file, FromFileSystem(reason)));
    set_.Replace(std::move(staged));
    return Result<void>::Done();
}

Result<void> KeptSetChange::Remove(const QString& file)
{
    if (Result<void> inside = InsideDataFolder(file); !inside)
        return inside;
    set_.Remove(NativePath(file));
    return Result<void>::Done();
}

void KeptSetChange::KeepDescriptor(const QString& fetched, const QString& kept)
{
    fetched_ = fetched;
    kept_ = kept;
}

void KeptSetChange::AddDescriptor()
{
    // The flag makes repeated Check and Commit calls add the rename only once. Without a kept path
    // nothing is moved.
    if (descriptorAdded_ || kept_.isEmpty())
        return;
    // The kept descriptor is named by the data folder and renamed over, never
    // written through a link; a read-only one is refused.
    set_.Move(NativePath(fetched_), NativePath(kept_));
    descriptorAdded_ = true;
}

FileSet::Outcome KeptSetChange::Check()
{
    AddDescriptor();
    return set_.Check();
}

FileSet::Outcome KeptSetChange::Commit()
{
    // The journal itself must lie inside the data folder. If it does not, nothing changes and the
    // outcome names the journal as the failed target.
    if (const Result<void> inside = InsideDataFolder(KeptSetJournal(dataPath_)); !inside) {
        FileSet::Outcome refused;
        refused.state = FileSet::Outcome::State::NothingChanged;
        refused.failedTarget = NativePath(KeptSetJournal(dataPath_));
        refused.reason = inside.reason().toLocal8Bit().toStdString();
        return refused;
    }
    AddDescriptor();
    return set_.Commit();
}

} // namespace patchwell
