#pragma once

#include <QDate>
#include <QString>

#include <optional>

/// What the update run does once it has the server's descriptor.
namespace patchwell {

/// The answers to "what does the server offer?".
enum class UpdateChoice {
    NothingNewer,      ///< the user has the server's version, and its file is there
    Newer,             ///< a newer version within the same major version: download it
    FileMissing,       ///< nothing newer, but the last downloaded file is gone: download it again
    NewMajor,          ///< a new major version: it is bought, not downloaded; show the upgrade notice
    Expired,           ///< the server's update information has expired: nothing is done
    OlderThanAccepted, ///< the server offers less than was already accepted: nothing is done
};

/// What the decision reads. `localVersion` is the version the user has: the
/// version of the kept descriptor, or the installed version when no usable
/// descriptor is kept (`strLocalVersion`); `updateFileMissing` says whether the
/// update file recorded in the kept descriptor has gone (`intFileMissing`);
/// `serverVersion` is the `Version` of the fetched descriptor.
///
/// With the vendor's key, the descriptor is signed and three more facts count:
/// `acceptedVersion`, the highest version ever accepted from a signed
/// descriptor (empty when none was); `expires`, the date after which the
/// descriptor no longer holds, against `today`; and `keptUpdateUnverified`,
/// when the kept update has no signed record of its own to be checked against
/// (it was kept before descriptors were signed).
struct UpdateFacts {
    QString localVersion;
    QString serverVersion;
    bool updateFileMissing = false;
    QString acceptedVersion;
    std::optional<QDate> expires;
    QDate today;
    bool keptUpdateUnverified = false;
};

/// Decides from the versions read as numbers. A descriptor whose expiry date
/// has passed decides nothing, and neither does one that offers less than the
/// version already accepted. Otherwise the user's version is the higher of the
/// local and the accepted one: nothing newer when it is at least the server's
/// and its file is there (and verifiable); otherwise a new major version when
/// its whole part is below the server's; otherwise a download, of a newer
/// version or of the missing (or unverifiable) file.
UpdateChoice DecideUpdate(const UpdateFacts& facts);

/// Whether `choice` downloads the update file.
inline bool Downloads(UpdateChoice choice)
{
    return choice == UpdateChoice::Newer || choice == UpdateChoice::FileMissing;
}

} // namespace patchwell
