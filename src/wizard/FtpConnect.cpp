#include "wizard/FtpConnect.h"

#include "ftp/FtpSession.h"
#include "update/ServerLogin.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>

namespace patchwell {
namespace {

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

    lblEnd.setText(QStringLiteral("Internet connect..."));
    QCoreApplication::processEvents(); // paint the text before the blocking calls

    const Result<void> opened = LogInToUpdateServer(session, strSettingsFile, trust, keepAlive);
    if (opened)
        lblEnd.setText(QStringLiteral("You are connected to the Patchwell Server."));
    return opened;
}

} // namespace patchwell
