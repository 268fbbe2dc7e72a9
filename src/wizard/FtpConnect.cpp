#include "wizard/FtpConnect.h"

#include "ftp/FtpSession.h"
#include "settings/VendorTrust.h"
#include "settings/modINI.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>

namespace patchwell {
namespace {

const QString kSettingsSection = QStringLiteral("Patchwell");

/// The hourglass pointer for as long as it lives.
class HourglassPointer {
public:
    HourglassPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassPointer() { QGuiApplication::restoreOverrideCursor(); }
    HourglassPointer(const HourglassPointer&) = delete;
    HourglassPointer& operator=(const HourglassPointer&) = delete;
};

} // namespace

Result<void> FTPConnect(FtpSession& session, QLabel& lblEnd, const QString& strSettingsFile, const VendorTrust& trust,
                        const FtpWaitHook& keepAlive)
{
    const HourglassPointer hourglass;
    // A second connect replaces the first session rather than leaving it open.
    session.Close();

    const QString strHost = ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("Host"));
    const QString strUser = ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("User"));
    const QString strPass = UnscrambleText(ReadIni(strSettingsFile, kSettingsSection, QStringLiteral("Pass")));

    lblEnd.setText(QStringLiteral("Internet connect..."));
    QCoreApplication::processEvents(); // paint the text before the blocking calls

    FtpSecurity security;
    security.tls = trust.ftpTls;
    security.caFile = QFile::encodeName(trust.ftpCaFile).toStdString();
    FtpNetwork network;
    network.passive = trust.ftpPassive.value_or(false);
    network.proxy = QFile::encodeName(trust.ftpProxy).toStdString();
    const Result<void> opened = session.Open(strHost, strUser, strPass, security, {}, network, keepAlive);
    if (opened)
        lblEnd.setText(QStringLiteral("You are connected to the Patchwell Server."));
    return opened;
}

} // namespace patchwell
