#include "transfer/modFTP.h"

#include "settings/ProgramState.h"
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

/// The encryption that the installation's defaults ask for.
FtpSecurity SessionSecurity()
{
    const VendorTrust trust = ReadVendorTrust();
    FtpSecurity security;
    security.tls = trust.ftpTls;
    security.caFile = QFile::encodeName(trust.ftpCaFile).toStdString();
    return security;
}

} // namespace

void FtpSession::Close()
{
    hConnect.reset();
    hInternet.reset();
}

bool FTPConnect(FtpSession& session, QLabel& lblEnd, QString* strReason)
{
    const HourglassPointer hourglass;
    auto fail = [strReason](const QString& reason) {
        if (strReason != nullptr)
            *strReason = reason;
        return false;
    };
    if (strReason != nullptr)
        strReason->clear();

    // A second connect replaces the first session rather than leaving it open.
    session.Close();

    const ProgramState& state = programState();
    const QString settingsFile = state.strAppPath + state.strSettingsFile;
    const QString strHost = ReadIni(settingsFile, kSettingsSection, QStringLiteral("Host"));
    const QString strUser = ReadIni(settingsFile, kSettingsSection, QStringLiteral("User"));
    const QString strPass = UnscrambleText(ReadIni(settingsFile, kSettingsSection, QStringLiteral("Pass")));

    lblEnd.setText(QStringLiteral("Internet connect..."));
    QCoreApplication::processEvents(); // paint the text before the blocking calls

    session.hInternet = InternetSession::Open({}, SessionSecurity());
    if (!session.hInternet)
        return fail(QStringLiteral("the FTP client library cannot be started"));
    session.hConnect = session.hInternet->Connect(strHost, strUser, strPass);
    if (!session.hConnect)
        return fail(session.hInternet->LastError());
    lblEnd.setText(QStringLiteral("You are connected to the Patchwell Server."));
    return true;
}

} // namespace patchwell
