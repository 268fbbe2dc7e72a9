/*
 * Turns a download's byte counts into the transfer frame's bar, per cent, sizes, speed and time
 * left. ProgressBar() stores each block's values and draws at once only while the single-shot
 * frame clock is idle. Otherwise the clock's timeout calls Flush(), which draws what is pending,
 * so drawing happens at most once per kFrameInterval. The one-second timer derives speed and time
 * left from counters that the update run sets before each file.
 */
#include "wizard/TransferProgress.h"

#include "ftp/FtpAddress.h"
#include "wizard/TransferFrame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>

#include <cmath>
#include <limits>

namespace patchwell {
namespace {

/// The bar's width as built, and per per cent, in twips.
constexpr int kEmptyBarTwips = 15;
// At 100 % this gives 4150 twips, which setBarWidth() turns into round(276.67) = 277 pixels.
constexpr double kBarTwipsPerPercent = 41.5;

/// Sizes above this many bytes are counted in kilobytes of 1000, others of 1024.
constexpr std::int32_t kSmallFileLimit = 20000;

const QColor kBelowHalfColour{0x00, 0x00, 0x00};
const QColor kFromHalfColour{0xFF, 0xFF, 0xFF};

/// Rounds to the nearest whole number, a half to the even neighbour.
double roundHalfEven(double value)
{
    const double rounded = std::round(value);
    // std::round sends halves away from zero, so exact halves are redone as twice the rounded
    // half: 2.5 gives 2·round(1.25) = 2, 3.5 gives 2·round(1.75) = 4, -2.5 gives -2.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return rounded;
}

template <typename Int> Int limitedTo(double value)
{
    if (value <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (value >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

/// `value` with `decimals` digits after the user's decimal separator, at least
/// one before it, and no thousands separator.
QString formatNumber(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

void setTextColour(QLabel* label, const QColor& colour)
{
    if (label->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void setBarWidth(QLabel* bar, double twips)
{
    // Converts at 15 twips a pixel, halves away from zero, then clamps to what Qt accepts as a
    // fixed width; 40 % is 1660 twips, which is 110.67 and so 111 pixels.
    const int pixels = limitedTo<int>(std::round(twips / 15.0));
    const int width = std::max(0, std::min(pixels, QWIDGETSIZE_MAX));
    if (bar->width() != width)
        bar->setFixedWidth(width);
}

} // namespace

QString FormatTimeLeft(std::int32_t seconds)
{
    const std::int64_t all = seconds;
    // Rounds the minutes towards minus infinity, so -5 gives -(64/60) = -1 with a rest of 55, and
    // 125 gives 2 and 5. The 64 bits keep -all in range for the lowest 32-bit value.
    const std::int64_t minutes = all >= 0 ? all / 60 : -((-all + 59) / 60);
    const std::int64_t rest = all - 60 * minutes;
    return QStringLiteral("Time remaining : %1 minutes %2 seconds").arg(minutes).arg(rest);
}

std::optional<std::int16_t> ProgressPercent(std::int32_t size, std::int32_t done)
{
    if (size <= 0)
        return std::nullopt;
    // A count above the size gives more than 100 and a negative one gives less than 0; both are
    // kept. 5 bytes of 200 is 2.5, which rounds to 2.
    const double percent = static_cast<double>(done) / static_cast<double>(size) * 100.0;
    return limitedTo<std::int16_t>(roundHalfEven(percent));
}

QString FormatFileSizeText(std::int32_t size, std::int32_t done)
{
    const bool large = size > kSmallFileLimit;
    const double unit = large ? 1000.0 : 1024.0;
    const int decimals = large ? 1 : 3;
    return formatNumber(done / unit, decimals) + QStringLiteral("Kb / ") + formatNumber(size / unit, decimals)
           + QStringLiteral(" Kb");
}

TransferProgress::TransferProgress(TransferFrame& frame, QObject* parent)
    : QObject(parent)
    , frame_(&frame)
{
    timer_.setObjectName(QStringLiteral("Timer"));
    timer_.setInterval(kTickInterval);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TransferProgress::Timer_Timer);

    // The frame clock runs for one frame after each drawing: values that come
    // meanwhile wait for its tick, and without any the clock lapses.
    frameClock_.setSingleShot(true);
    frameClock_.setInterval(kFrameInterval);
    connect(&frameClock_, &QTimer::timeout, this, &TransferProgress::Flush);
}

void TransferProgress::ProgressBar(std::int32_t Size, std::int32_t Done, const QString& Files)
{
    if (Done == 0)
        return;
    lngBytesDone = Done;
    latest_.size = Size;
    latest_.done = Done;
    if (latest_.files != Files)
        latest_.files = Files;
    pending_ = true;

    // An idle clock means nothing was drawn within the last frame, so the values are drawn now;
    // otherwise pending_ stays set for Flush().
    if (!frameClock_.isActive()) { // nothing drawn within the last frame
        show();
        QCoreApplication::processEvents(); // paints what was just set
    }
}

void TransferProgress::Flush()
{
    // With nothing pending the clock is not restarted and lapses, so the next ProgressBar() draws
    // at once.
    if (pending_)
        show();
}

void TransferProgress::show()
{
    pending_ = false;
    frameClock_.start();
    if (!frame_)
        return;

    const Values& now = latest_;
    if (const std::optional<std::int16_t> percent = ProgressPercent(now.size, now.done)) {
        setTextColour(frame_->txtPercent(), *percent < 50 ? kBelowHalfColour : kFromHalfColour);
        setBarWidth(frame_->Percent(), *percent * kBarTwipsPerPercent);
        frame_->Percent()->setText(QString::number(*percent) + QStringLiteral(" %"));
    }
    frame_->setTitle(QStringLiteral("Transfering ") + TrimBlanks(now.files).toUpper());
    frame_->Lbl_FileSize()->setText(FormatFileSizeText(now.size, now.done));
    // Paints the bar now; its paint handler sees the new text and has the box in front redraw the
    // per cent.
    frame_->Percent()->repaint();
}

void TransferProgress::Timer_Timer()
{
    if (lngTicks < std::numeric_limits<std::int32_t>::max())
        ++lngTicks;
    const std::int64_t arrived = static_cast<std::int64_t>(lngBytesDone) - lngBytesLastTick;
    const std::int64_t fetched = static_cast<std::int64_t>(lngBytesDone) - lngBytesKept;
    // A tick with no new bytes, or with nothing fetched yet beyond kept bytes, leaves both labels
    // as they were.
    if (arrived > 0 && lngTicks > 0 && fetched > 0 && frame_) {
        const double bytesPerTick = static_cast<double>(fetched) / lngTicks;
        frame_->Lbl_Averages()->setText(QStringLiteral("Average : ") + formatNumber(bytesPerTick / 1024.0, 1)
                                        + QStringLiteral(" / Kbps"));
        // 1000000 total with 204800 done, at 51200 bytes a tick (204800 over 4 ticks, shown as
        // 50.0), gives 795200 / 51200 = 15.53, shown as 16 seconds.
        const double secondsLeft = roundHalfEven((static_cast<double>(lngTotalSize) - lngBytesDone) / bytesPerTick);
        frame_->lbl_Time()->setText(FormatTimeLeft(limitedTo<std::int32_t>(secondsLeft)));
    }
    lngBytesLastTick = lngBytesDone;
}

void TransferProgress::ClearFrame()
{
    timer_.stop();
    ResetProgress();
    if (frame_)
        frame_->setTitle(TransferFrame::kCaption);
}

void TransferProgress::ResetProgress()
{
    // Dropping the pending values and the clock keeps a deferred Flush() from redrawing old
    // figures into the emptied frame.
    pending_ = false;
    frameClock_.stop();
    if (!frame_)
        return;
    setBarWidth(frame_->Percent(), kEmptyBarTwips);
    frame_->txtPercent()->clear();
    frame_->Lbl_FileSize()->clear();
    frame_->Lbl_Averages()->clear();
    frame_->lbl_Time()->clear();
}

} // namespace patchwell
