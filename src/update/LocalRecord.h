#pragma once

#include <QString>

namespace patchwell {

/// What the kept descriptor says about the update downloaded last, read as the
/// wizard's first pages read it.
struct LocalRecord {
    /// `strLocalVersion`: the kept descriptor's Version, or the installed
    /// version when the record is not usable.
    QString localVersion;
    /// `strUpdateFile`: the kept descriptor's PATH, expanded.
    QString updateFile;
    /// Version and PATH differ. They read the same (both empty) when the file or
    /// both keys are missing; the wizard then marks the file with "Make Item".
    bool usable = false;
};

/// Reads the kept descriptor in the data folder `strDataPath`.
LocalRecord ReadLocalRecord(const QString& strDataPath, const QString& installedVersion);

/// Whether an update downloaded earlier waits to be installed: the installed
/// version is below the local one, both read as numbers.
bool UpdateWaits(const QString& installedVersion, const QString& localVersion);

/// Whether the waiting update's file is still there: `updateFile` names an
/// existing ordinary file.
bool UpdateFileThere(const QString& updateFile);

} // namespace patchwell
