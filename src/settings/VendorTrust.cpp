#include "settings/VendorTrust.h"

#include "settings/ProgramState.h"
#include "settings/modINI.h"

#include <QDir>

namespace patchwell {
namespace {

const QString kSection = QStringLiteral("Patchwell");

QString FromDefaults(const QString& key)
{
    return ReadIni(DefaultsFilePath(), kSection, key).trimmed();
}

} // namespace

QString DefaultsFilePath()
{
    return programState().strAppPath + QStringLiteral("/PatchwellDefaults.ini");
}

VendorTrust ReadVendorTrust()
{
    VendorTrust trust;
    trust.updatePublicKey = FromDefaults(QStringLiteral("UpdatePublicKey"));
    // Anything but an explicit "0" asks for encryption: a value that was meant
    // to switch it on never sends the password in clear by mistake.
    const QString tls = FromDefaults(QStringLiteral("FtpTls"));
    trust.ftpTls = !tls.isEmpty() && tls != QStringLiteral("0");
    const QString caFile = FromDefaults(QStringLiteral("FtpCaFile"));
    if (!caFile.isEmpty())
        trust.ftpCaFile = QDir::cleanPath(QDir(programState().strAppPath).absoluteFilePath(caFile));
    const QString passive = FromDefaults(QStringLiteral("FtpPassive"));
    if (passive == QStringLiteral("1") || passive == QStringLiteral("0"))
        trust.ftpPassive = passive == QStringLiteral("1");
    trust.ftpProxy = FromDefaults(QStringLiteral("FtpProxy"));
    return trust;
}

} // namespace patchwell
