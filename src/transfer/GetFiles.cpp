// The download of one remote file into one local file.
#include "transfer/modFTP.h"

#include "platform/MessageBox.h"
#include "platform/StagedFile.h"
#include "settings/ProgramState.h"
#include "transfer/FtpAddress.h"
#include "transfer/TransferProgress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace patchwell {
namespace {

const QString kTitle = QStringLiteral("Patchwell");

/// Event pumps after a cancel, so that what the cancel set off settles first.
constexpr int kPumpsAfterCancel = 10000;

std::int32_t asCount(std::int64_t bytes)
{
    return bytes > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<std::int32_t>(bytes);
}

QString whatBecameOfTheFile(const QString& strNewFile, bool existed)
{
    return existed ? QStringLiteral("The file %1 was left as it was.").arg(strNewFile)
                   : QStringLiteral("Nothing was saved.");
}

/// A reason from the local file, which is in the file system's encoding.
QString shown(const std::string& reason)
{
    return QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
}

void tellCannotCreate(const QString& strNewFile, const QString& reason)
{
    MsgBox(QStringLiteral("Patchwell cannot save the download as %1: %2.").arg(strNewFile, reason),
           vbOKOnly | vbCritical, kTitle);
}

void tellCannotWrite(const QString& strNewFile, const QString& reason, bool existed)
{
    MsgBox(QStringLiteral("Patchwell cannot write the file %1: %2. The download was stopped. %3")
               .arg(strNewFile, reason, whatBecameOfTheFile(strNewFile, existed)),
           vbOKOnly | vbCritical, kTitle);
}

void tellBroken(const QString& strFile, const QString& strNewFile, std::int64_t received, std::int32_t lngFileSize,
                bool existed)
{
    QString text = QStringLiteral("The download of %1 failed.").arg(TrimBlanks(strFile).toUpper());
    if (received > 0 && lngFileSize > 0)
        text += QStringLiteral(" Only %1 of %2 bytes arrived.").arg(received).arg(lngFileSize);
    text += QLatin1Char(' ') + whatBecameOfTheFile(strNewFile, existed);
    MsgBox(text, vbOKOnly | vbCritical, kTitle);
}

} // namespace

bool GetFiles(FtpConnection* hConnect, const QString& strFile, const QString& strNewFile, std::int32_t lngFileSize,
              std::int16_t vMode, TransferProgress& progress, bool& blnDownloading)
{
    ProgramState& state = programState();
    blnDownloading = true;

    const FtpTransferType type = vMode == 0 ? FtpTransferType::Ascii : FtpTransferType::Binary;
    std::unique_ptr<FtpFile> remote = hConnect != nullptr ? hConnect->OpenFile(TrimBlanks(strFile), type) : nullptr;

    const bool existed = QFileInfo::exists(strNewFile);
    std::string reason;
    const std::unique_ptr<StagedFile> local =
        StagedFile::Create(QFile::encodeName(strNewFile).toStdString(), reason);
    if (!local) {
        remote.reset();
        tellCannotCreate(strNewFile, shown(reason));
        return false;
    }

    state.blnCancelDownload = false;
    if (remote) {
        // While the network keeps a read waiting, the window stays live and a
        // cancel ends the wait.
        remote->SetWaitHook([&state] {
            QCoreApplication::processEvents();
            return !state.blnCancelDownload;
        });
    }

    std::int64_t received = 0;
    bool moreToRead = true;
    bool readFailed = false;
    bool cancelled = false;
    bool writeFailed = false;
    while (moreToRead) {
        QCoreApplication::processEvents();
        if (state.blnCancelDownload) {
            cancelled = true;
            break;
        }

        // The block is read straight into the local file's write buffer.
        char* block = local->NextBlock(kTransferBlockSize, reason);
        if (block == nullptr) {
            writeFailed = true;
            break;
        }
        std::uint32_t count = 0;
        const bool readOk = remote != nullptr && remote->Read(block, kTransferBlockSize, count);
        if (!readOk && state.blnCancelDownload) { // the cancel ended a wait for the network
            cancelled = true;
            break;
        }
        moreToRead = readOk && count > 0;
        readFailed = !readOk;
        received += count;
        progress.ProgressBar(lngFileSize, asCount(received), strFile);
        local->Filled(count);
    }

    remote.reset();
    if (cancelled) {
        local->Discard();
        for (int pump = 0; pump < kPumpsAfterCancel; ++pump)
            QCoreApplication::processEvents();
        progress.ResetProgress();
        return false;
    }
    progress.Flush();

    if (writeFailed) {
        local->Discard();
        tellCannotWrite(strNewFile, shown(reason), existed);
        return false;
    }
    const bool arrivedShort = type == FtpTransferType::Binary && lngFileSize > 0 && received < lngFileSize;
    if (readFailed || arrivedShort) {
        local->Discard();
        tellBroken(strFile, strNewFile, received, lngFileSize, existed);
        return false;
    }
    if (!local->Commit(reason)) {
        local->Discard();
        tellCannotWrite(strNewFile, shown(reason), existed);
        return false;
    }
    return true;
}

} // namespace patchwell
