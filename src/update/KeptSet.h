#pragma once

#include "platform/FileSet.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace patchwell {

class StagedFile;

/// The kept set: what an update run keeps when it has downloaded an update. The
/// waiting update file and its signature, the kept descriptor (the fetched one
/// renamed into its place), and, with the vendor's key, the descriptor exactly
/// as the vendor signed it with its signature, and the highest version accepted.
/// They change as one (FileSet.h): a program killed at any moment leaves the
/// whole earlier set or, once CompleteKeptSetChange() has run, the whole new one.
/// Their journal lies in the data folder: ".Version.ini.change".
QString KeptSetJournal(const QString& strDataPath);

/// Finishes a change of the kept set that a killed run left half made. Run
/// before the kept files are read: at start-up and before every update run.
bool CompleteKeptSetChange(const QString& strDataPath);

/// The new kept set, gathered file by file, then put in place as one. Nothing
/// changes before Commit(); every file added is refused, with the reason, when
/// it lies in the data folder behind a link that leads out of it.
class KeptSetChange {
public:
    explicit KeptSetChange(QString strDataPath);

    /// The downloaded update (sealed).
    void Update(std::unique_ptr<StagedFile> update);
    /// A file of the set with the new contents `bytes`.
    Result<void> Write(const QString& file, const QByteArray& bytes);
    /// A file of the set that goes (an earlier signature, when the new update has none).
    Result<void> Remove(const QString& file);
    /// The fetched descriptor, renamed into the kept one's place last of all.
    void KeepDescriptor(const QString& fetched, const QString& kept);

    /// Whether the whole set can change now (FileSet::Check()).
    FileSet::Outcome Check();
    /// Makes the change (FileSet::Commit()).
    FileSet::Outcome Commit();

private:
    Result<void> InsideDataFolder(const QString& file) const;
    /// The steps that Check() and Commit() add last: the kept descriptor.
    void AddDescriptor();

    QString dataPath_;
    FileSet set_;
    QString fetched_;
    QString kept_;
    bool descriptorAdded_ = false;
};

} // namespace patchwell
