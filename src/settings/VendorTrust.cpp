#include "settings/VendorTrust.h"

#include "settings/ProgramState.h"
#include "settings/modINI.h"

#include <QDir>
#include <QFileInfo>

namespace patchwell {

namespace {

/// The file that the installation names, or "".
QString NamedFile()
{
    const QString named = qEnvironmentVariable(kVendorDefaultsVariable);
    return !named.isEmpty() && QFileInfo(named).isAbsolute() ? QDir::cleanPath(named) : QString();
}

} // namespace

QString DefaultsFilePath()
{
    const QString named = NamedFile();
    return !named.isEmpty() ? named : programState().strAppPath + QStringLiteral("/PatchwellDefaults.ini");
}

bool DefaultsFileNamedByInstallation()
{
    return !NamedFile().isEmpty();
}

QString ReadVendorSetting(QStringView key)
{
    return ReadIni(DefaultsFilePath(), QStringLiteral("Patchwell"), key.toString()).trimmed();
}

VendorTrust ReadVendorTrust()
{
    VendorTrust trust;
    trust.updatePublicKey = ReadVendorSetting(u"UpdatePublicKey");
    // Anything but an explicit "0" asks for encryption: a value that was meant
    // to switch it on never sends the password in clear by mistake.
    const QString tls = ReadVendorSetting(u"FtpTls");
    trust.ftpTls = !tls.isEmpty() && tls != QStringLiteral("0");
    const QString caFile = ReadVendorSetting(u"FtpCaFile");
    if (!caFile.isEmpty())
        trust.ftpCaFile = QDir::cleanPath(QFileInfo(DefaultsFilePath()).dir().absoluteFilePath(caFile));
    const QString passive = ReadVendorSetting(u"FtpPassive");
    if (passive == QStringLiteral("1") || passive == QStringLiteral("0"))
        trust.ftpPassive = passive == QStringLiteral("1");
    trust.ftpProxy = ReadVendorSetting(u"FtpProxy");
    return trust;
}

} // namespace patchwell
