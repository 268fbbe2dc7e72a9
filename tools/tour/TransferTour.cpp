#include "TransferTour.h"

#include "Tour.h"

#include "settings/ProgramState.h"
#include "transfer/TransferFrame.h"
#include "transfer/TransferProgress.h"
#include "wizard/frmPatchwell.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPushButton>

using namespace patchwell;

namespace {

/// Shows the frame at `done` of `size` bytes after `seconds` of transfer.
void showProgress(frmPatchwell& form, std::int32_t size, std::int32_t done, int seconds)
{
    ProgramState& state = programState();
    form.progress->ResetProgress();
    state.lngTotalSize = size;
    state.lngBytesDone = 0;
    state.lngBytesLastTick = 0;
    form.progress->lngTicks = 0;
    for (int tick = 1; tick <= seconds; ++tick) {
        state.lngBytesDone = static_cast<std::int32_t>(static_cast<qint64>(done) * tick / seconds);
        form.progress->ProgressBar(size, state.lngBytesDone, QStringLiteral("Updates/QuorvaneUpdate.run"));
        form.progress->Timer_Timer();
    }
    form.progress->Flush();
}

} // namespace

void runTransferTour(Tour& tour)
{
    frmPatchwell form;
    form.setWindowTitle(QStringLiteral("Quorvane Patchwell"));
    form.lblCaption->setText(QStringLiteral("Thank you for using Patchwell."));
    form.lblInfo->setText(QStringLiteral("Downloading the update..."));
    form.lblInfoNew->setText(QStringLiteral("A newer version of Quorvane is available: Version 3.30."));
    form.lblInfo2->setText(QStringLiteral("This text lies under the transfer frame."));
    form.lblEnd->setText(QStringLiteral("Please wait while the update is downloaded."));
    form.cmdInstall->hide();
    form.show();
    // Centred on the screen, as the start-up places it.
    QRect frame = form.frameGeometry();
    frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    form.move(frame.topLeft());
    form.frmTransfert->show();
    tour.wait(300);

    showProgress(form, 5 * 1024 * 1024, 2 * 1024 * 1024, 4);
    tour.wait(100);
    tour.shot(QStringLiteral("transfer-part-way"));
    showProgress(form, 5 * 1024 * 1024, 5 * 1024 * 1024, 8);
    tour.wait(100);
    tour.shot(QStringLiteral("transfer-complete"));
    showProgress(form, 0, 0, 1);
    tour.wait(100);
    tour.shot(QStringLiteral("transfer-empty-file"));
    form.progress->ResetProgress();
    tour.wait(100);
    tour.shot(QStringLiteral("transfer-reset"));
    if (!form.frmTransfert->isVisible())
        tour.fail(QStringLiteral("the transfer frame is not shown"));
}
