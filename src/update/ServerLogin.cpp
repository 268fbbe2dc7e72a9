/*
 * Opens the FTP session to the update server that the settings file names, joining the host and
 * credentials read from its [Patchwell] section with the encryption, passive mode and proxy that
 * the vendor's trust settings give.
 */
#include "update/ServerLogin.h"

#include "ftp/FtpSession.h"
#include "settings/VendorTrust.h"
#include "settings/modINI.h"

#include <QFile>

namespace patchwell {
namespace {

const QString kSettingsSection = QStringLiteral("Patchwell");

} // namespace

Result<void> LogInToUpdateServer(FtpSession& session, const QString& strSettingsFile, const VendorTrust& trust,
                                 const FtpWaitHook& keepAlive)
{
    const QString strHost = ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("Host"));
    const QString strUser = ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("User"));
    // The stored Pass value is scrambled, so it is unscrambled before it reaches the session.
    const QString strPass = UnscrambleText(ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("Pass")));

    FtpSecurity security;
    security.tls = trust.ftpTls;
    security.caFile = QFile::encodeName(trust.ftpCaFile).toStdString();
    FtpNetwork network;
    // When FtpPassive is not set, data connections are active.
    network.passive = trust.ftpPassive.value_or(false);
    network.proxy = QFile::encodeName(trust.ftpProxy).toStdString();
    // The empty braces leave that argument of Open default-constructed.
    return session.Open(strHost, strUser, strPass, security, {}, network, keepAlive);
}

} // namespace patchwell
