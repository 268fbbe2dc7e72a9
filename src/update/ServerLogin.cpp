#include "update/ServerLogin.h"

#include "ftp/FtpSession.h"
#include "settings/VendorTrust.h"
#include "settings/modINI.h"

#include <QFile>

namespace patchwell {
namespace {

const QString kSettingsSection = QStringLiteral("Patchwell");

} // namespace

Result<void> LogInToUpdateServer(FtpSession& session, const QString& strSettingsFile, const VendorTrust& trust)
{
    const QString strHost = ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("Host"));
    const QString strUser = ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("User"));
    const QString strPass = UnscrambleText(ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("Pass")));

    FtpSecurity security;
    security.tls = trust.ftpTls;
    security.caFile = QFile::encodeName(trust.ftpCaFile).toStdString();
    return session.Open(strHost, strUser, strPass, security);
}

} // namespace patchwell
