#pragma once

#include <QString>

#include <optional>

/// What the vendor's installation decides about trust: the public key that
/// vouches for downloaded updates, and how the session with the update server
/// is made (encrypted or not, its data connections, a proxy). These come from the defaults file that ships with the
/// installation ("PatchwellDefaults.ini" in the program's folder, section
/// [Patchwell]) and from nowhere else: the user's own settings file can neither
/// set nor clear them, whichever file is in use.
namespace patchwell {

/// The trust settings of the installation.
struct VendorTrust {
    /// `UpdatePublicKey`: the base64 line of the vendor's minisign public key,
    /// trimmed; empty when downloaded updates are not verified.
    QString updatePublicKey;
    /// `FtpTls`: FTP over explicit TLS, required, when the key holds anything
    /// but "0"; plain FTP when it is "0", empty or absent.
    bool ftpTls = false;
    /// `FtpCaFile`: the certificate file that the server's certificate must be
    /// issued by, in place of the system's trusted authorities; a relative name
    /// is taken from the program's folder. Empty for the system's authorities.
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

/// The installation's defaults file: the program's folder + "/PatchwellDefaults.ini".
QString DefaultsFilePath();

/// Reads the trust settings from the defaults file; a missing file or key reads
/// as no verification and plain FTP.
VendorTrust ReadVendorTrust();

} // namespace patchwell
