#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

/// What the vendor's installation decides: the public key that vouches for
/// downloaded updates, how the session with the update server is made, and the
/// vendor's web pages. These keys come from the vendor's defaults file (section
/// [Patchwell]) and from nowhere else, read afresh at every start: the user's own
/// settings file can neither set nor clear them, whichever file is in use, and no
/// copy of the defaults in the user's folder stands in for the vendor's file.
///
/// Where the vendor's file is:
///  - the file named by the environment variable PATCHWELL_VENDOR_DEFAULTS, when
///    it holds an absolute path. The installed launcher always sets it, to the
///    administrator's /etc/patchwell/PatchwellDefaults.ini, whatever the user's
///    environment says;
///  - otherwise "PatchwellDefaults.ini" in the program's own folder: a program
///    folder of its own (the demo, a build folder, a test).
namespace patchwell {

/// The keys that only the vendor sets, in the vendor's file.
inline constexpr std::array<const char*, 7> kVendorOnlyKeys = {
    "UpdatePublicKey", "FtpTls", "FtpCaFile", "FtpPassive", "FtpProxy", "UpgradesPage", "UpdatesPage",
};

/// The environment variable that names the vendor's file.
inline constexpr const char* kVendorDefaultsVariable = "PATCHWELL_VENDOR_DEFAULTS";

/// The trust and connection settings of the installation.
struct VendorTrust {
    /// `UpdatePublicKey`: the vendor's minisign public key(s), the base64 line of
    /// each `.pub` file, trimmed; several are separated by blanks. Empty when
    /// downloaded updates are not verified.
    QString updatePublicKey;
    /// `FtpTls`: FTP over explicit TLS, required, when the key holds anything
    /// but "0"; plain FTP when it is "0", empty or absent.
    bool ftpTls = false;
    /// `FtpCaFile`: the certificate file that the server's certificate must be
    /// issued by, in place of the system's trusted authorities; a relative name
    /// is taken from the folder of the vendor's file. Empty for the system's
    /// authorities.
    QString ftpCaFile;
    /// `FtpPassive`: "1" passive data connections, "0" active ones; absent or
    /// anything else leaves the choice to the program (active, as plain FTP
    /// has them, unless the session is encrypted or goes through a proxy).
    std::optional<bool> ftpPassive;
    /// `FtpProxy`: the proxy that the session with the update server goes
    /// through, as the vendor wrote it, trimmed; empty for none (the
    /// environment's proxy variables then count).
    QString ftpProxy;

    bool verifiesUpdates() const { return !updatePublicKey.isEmpty(); }
};

/// The vendor's defaults file (see above).
QString DefaultsFilePath();

/// Whether the installation names the vendor's file (PATCHWELL_VENDOR_DEFAULTS),
/// rather than it lying beside the program.
bool DefaultsFileNamedByInstallation();

/// One key of the vendor's defaults file, trimmed; empty when the file or the
/// key is missing.
QString ReadVendorSetting(QStringView key);

/// Reads the trust settings from the vendor's defaults file; a missing file or
/// key reads as no verification, plain FTP and the program's own choices.
VendorTrust ReadVendorTrust();

} // namespace patchwell
