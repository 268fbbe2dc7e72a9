/*
 * Sets up the main form with fixed texts, centres it and shows its transfer frame. It then puts
 * the frame in four states and photographs each one. For each state, showProgress replays a
 * simulated download through TransferProgress: a reset, the counters set to zero, one ProgressBar
 * and one Timer_Timer call per second, then Flush. Before each shot the form is settled.
 */
#include "TransferTour.h"

#include "Tour.h"

#include "settings/ProgramState.h"
#include "wizard/TransferFrame.h"
#include "wizard/TransferProgress.h"
#include "wizard/frmPatchwell.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace patchwell;

namespace {

QLabel* label(frmPatchwell& form, const char* name)
{
    return form.findChild<QLabel*>(QString::fromLatin1(name));
}

/// Shows the frame at `done` of `size` bytes after `seconds` of transfer.
void showProgress(frmPatchwell& form, std::int32_t size, std::int32_t done, int seconds)
{
    TransferProgress& progress = form.transferProgress();
    progress.ResetProgress();
    // Set directly so each replay starts from zero, whatever the previous state left behind.
    progress.lngTotalSize = size;
    progress.lngBytesDone = 0;
    progress.lngBytesLastTick = 0;
    progress.lngTicks = 0;
    for (int tick = 1; tick <= seconds; ++tick) {
        // The amount grows in a straight line and ends exactly at done. For example, done = 2 MiB
        // over 4 seconds gives 0.5, 1, 1.5 and 2 MiB. The qint64 keeps done * tick from
        // overflowing.
        const auto arrived = static_cast<std::int32_t>(static_cast<qint64>(done) * tick / seconds);
        progress.ProgressBar(size, arrived, QStringLiteral("Updates/QuorvaneUpdate.run"));
        progress.Timer_Timer();
    }
    progress.Flush();
}

} // namespace

void runTransferTour(Tour& tour)
{
    frmPatchwell form;
    form.setWindowTitle(QStringLiteral("Quorvane Patchwell"));
    label(form, "lblCaption")->setText(QStringLiteral("Thank you for using Patchwell."));
    label(form, "lblInfo")->setText(QStringLiteral("Downloading the update..."));
    label(form, "lblInfoNew")->setText(QStringLiteral("A newer version of Quorvane is available: Version 3.30."));
    label(form, "lblInfo2")->setText(QStringLiteral("This text lies under the transfer frame."));
    label(form, "lblEnd")->setText(QStringLiteral("Please wait while the update is downloaded."));
    form.findChild<QPushButton*>(QStringLiteral("cmdInstall"))->hide();
    form.show();
    // Centred on the screen, as the start-up places it.
    QRect frame = form.frameGeometry();
    // The outer frame, title bar included, is centred on the screen area left free by panels.
    frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    form.move(frame.topLeft());
    form.transferFrame().show();
    if (!tour.settle(form))
        tour.fail(QStringLiteral("the main window did not come on the screen"));

    showProgress(form, 5 * 1024 * 1024, 2 * 1024 * 1024, 4);
    tour.settle(form);
    tour.shot(QStringLiteral("transfer-part-way"));
    showProgress(form, 5 * 1024 * 1024, 5 * 1024 * 1024, 8);
    tour.settle(form);
    tour.shot(QStringLiteral("transfer-complete"));
    // A zero size with one tick: arrived is 0 * 1 / 1 = 0.
    showProgress(form, 0, 0, 1);
    tour.settle(form);
    tour.shot(QStringLiteral("transfer-empty-file"));
    form.transferProgress().ResetProgress();
    tour.settle(form);
    tour.shot(QStringLiteral("transfer-reset"));
    // Checked after all four states, including the reset.
    if (!form.transferFrame().isVisible())
        tour.fail(QStringLiteral("the transfer frame is not shown"));
}
