#pragma once

#include <QUrl>

/// The vendor's two web pages that the upgrade notice opens: the upgrades page,
/// where a new major version is bought, and the updates page, with the latest
/// update of the version the user has.
///
/// Their addresses come from the vendor's defaults file (VendorTrust.h; keys
/// `UpgradesPage` and `UpdatesPage` of section [Patchwell]); a key that is
/// missing, or that holds anything but an absolute http or https address, gives
/// the built-in address instead. The user's own settings file cannot change them.
namespace patchwell {

QUrl UpgradesPage();
QUrl UpdatesPage();

/// The built-in addresses.
inline constexpr const char* kDefaultUpgradesPage = "https://quorvane.example/upgrades.htm";
inline constexpr const char* kDefaultUpdatesPage = "https://quorvane.example/updates.htm";

/// Opens `page` in the system's web browser and returns at once.
void OpenPage(const QUrl& page);

} // namespace patchwell
