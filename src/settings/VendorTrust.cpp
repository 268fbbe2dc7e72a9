#include "settings/VendorTrust.h"

#include "settings/ProgramState.h"
#include "settings/modINI.h"

#include <QDir>
#include <QFileInfo>

namespace patchwell {

QString DefaultsFilePath()
{
    const QString named = qEnvironmentVariable(kVendorDefaultsVariable);
    if (!named.isEmpty() && QFileInfo(named).isAbsolute())
        return QDir::cleanPath(named);
    return programState().strAppPath + QStringLiteral("/PatchwellDefaults.ini");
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
