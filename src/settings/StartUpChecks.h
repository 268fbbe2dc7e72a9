#pragma once

#include <QString>

#include <optional>

/// The start-up's checks, which need no window: finding the installed product
/// and choosing the settings file. They only read. The wizard shows their
/// messages in boxes and acts on them; a start without a window writes them to
/// standard error.
namespace patchwell {

/// The two fixed names of the settings files, with their leading separator, as
/// they are appended to the program's folder.
extern const QString kUserSettingsFile;
extern const QString kDefaultSettingsFile;

/// A message of the start-up, as the wizard shows it in a box.
struct StartUpMessage {
    QString text;
    QString title;
    int style = 0; ///< the box's buttons and icon, as MsgBox() takes them
    /// For whoever started the program by hand: where the start-up looked and
    /// how to point it elsewhere, for standard error. Empty when there is
    /// nothing to add.
    QString summary;
    /// The box's details: where it looked, and what to do (StartUpHelp).
    QString details;
};

/// The installed product as the start-up finds it.
struct InstalledProduct {
    QString installedVersion; ///< `strInstalledVersion`, as Client.ini gives it
    QString dataPathAsRead;   ///< `strDataPathAsRead`: the data folder as read, plus a separator
    QString dataPath;         ///< `strDataPath`: the data folder as the file system spells it, plus a separator
};

/// How the search for the product ended: the product, or the message that ends
/// the start-up ("Program Folder" or "Data Directory Folder" not found).
struct ProductSearch {
    std::optional<InstalledProduct> product;
    StartUpMessage notFound;
    explicit operator bool() const { return product.has_value(); }
};

/// Finds Quorvane: its program folder from the key ProgramPath of section
/// [Quorvane] in the Windows folder's win.ini, its data folder and version from
/// the Client.ini in that folder.
ProductSearch FindProduct();

/// Which settings file a run uses, and the messages on the way there.
struct SettingsChoice {
    /// kUserSettingsFile or kDefaultSettingsFile; empty when neither is usable.
    QString settingsFile;
    /// The user's file gives no "1" or "0" for SEECONFIG, so the defaults are
    /// used: "Cannot find user Patchwell.ini file.  Using default settings."
    std::optional<StartUpMessage> userFileMissing;
    /// Neither file is usable, which ends the start-up: "Cannot find default
    /// settings.  Please reinstall Patchwell."
    std::optional<StartUpMessage> noDefaults;

    bool usesDefaults() const { return settingsFile == kDefaultSettingsFile; }
    explicit operator bool() const { return !settingsFile.isEmpty(); }
};

/// Chooses the settings file in the program's folder `appPath`: the user's
/// file when its SEECONFIG is "1" or "0", else the defaults file when its own
/// is. An installation that names the vendor's defaults (VendorTrust.h) must
/// have them, whatever the user's file says: they decide, among other things,
/// whether updates must carry the vendor's signature. Changes neither file:
/// copying the defaults for a user who has no settings of their own is the
/// wizard's part.
SettingsChoice ChooseSettingsFile(const QString& appPath);

} // namespace patchwell
