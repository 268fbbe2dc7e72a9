#pragma once

#include <QString>

/// What the start-up tells a person whose Patchwell cannot start: where it
/// looked, which files and keys point it to Quorvane or to its defaults, and
/// what to do. The message boxes keep their own texts; these go into their
/// details, and the first line of each search onto standard error.
namespace patchwell {

/// Why a start-up message came, and what to do about it.
struct StartUpHelp {
    QString summary; ///< one line for standard error
    QString details; ///< the box's details: several lines of plain text
};

/// Quorvane's program folder was not found: `programFolder` is what win.ini's
/// [Quorvane] ProgramPath gave (maybe nothing) in `windowsFolder`.
StartUpHelp ProgramFolderHelp(const QString& windowsFolder, const QString& programFolder);

/// Quorvane's data folder was not found: `dataFolder` is what [Registration]
/// ParentDataPath gave (maybe nothing) in `clientIni`.
StartUpHelp DataFolderHelp(const QString& clientIni, const QString& dataFolder);

/// The default settings file `defaultsFile` gave no SEECONFIG of "1" or "0";
/// `namedByInstallation` when the installation names that file (the package's
/// /etc), rather than it lying beside the program.
StartUpHelp DefaultsHelp(const QString& defaultsFile, bool namedByInstallation);

} // namespace patchwell
