#pragma once

#include <QString>

/// What the update run does once it has the server's descriptor.
namespace patchwell {

/// The four answers to "what does the server offer?".
enum class UpdateChoice {
    NothingNewer, ///< the user has the server's version, and its file is there
    Newer,        ///< a newer version within the same major version: download it
    FileMissing,  ///< nothing newer, but the last downloaded file is gone: download it again
    NewMajor,     ///< a new major version: it is bought, not downloaded; show the upgrade notice
};

/// What the decision reads. `localVersion` is the version the user has: the
/// version of the kept descriptor, or the installed version when no usable
/// descriptor is kept (`strLocalVersion`); `updateFileMissing` says whether the
/// update file recorded in the kept descriptor has gone (`intFileMissing`);
/// `serverVersion` is the `Version` of the fetched descriptor.
struct UpdateFacts {
    QString localVersion;
    QString serverVersion;
    bool updateFileMissing = false;
};

/// Decides from the versions read as numbers: nothing newer when the local
/// version is at least the server's and its file is there; otherwise a new
/// major version when the whole part of the local version is below the
/// server's; otherwise a download, of a newer version or of the missing file.
UpdateChoice DecideUpdate(const UpdateFacts& facts);

/// Whether `choice` downloads the update file.
inline bool Downloads(UpdateChoice choice)
{
    return choice == UpdateChoice::Newer || choice == UpdateChoice::FileMissing;
}

} // namespace patchwell
