// The transfer frame as built, and what the progress display writes into it.
#include "TransferTestSupport.h"
#include "common/Wait.h"

#include "wizard/TransferFrame.h"
#include "wizard/TransferProgress.h"

#include <QLabel>
#include <QLocale>
#include <QTest>

#include <limits>

using namespace patchwell;

namespace {

// Builds a hidden frame inside a window that is never shown, with the C locale, so expected
// numbers use "." and no grouping.
class TransferProgressTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        QLocale::setDefault(QLocale::c());
        window.setFixedSize(462, 276);
        frame = new TransferFrame(&window);
        progress = std::make_unique<TransferProgress>(*frame);
    }

    void TearDown() override
    {
        // Restores the system locale, so a test that sets German does not leak into later tests.
        QLocale::setDefault(QLocale::system());
        TransferTest::TearDown();
    }

    QWidget window;
    TransferFrame* frame = nullptr;
    std::unique_ptr<TransferProgress> progress;
};

TEST_F(TransferProgressTest, TheFrameIsBuiltAsLaidOut)
{
    EXPECT_EQ(frame->objectName(), "frmTransfert");
    EXPECT_TRUE(frame->autoFillBackground()); // it hides the page labels behind it
    EXPECT_EQ(frame->parentWidget(), &window);
    EXPECT_EQ(frame->title(), "Progression");
    EXPECT_TRUE(frame->font().bold());
    EXPECT_TRUE(frame->isHidden());
    // The frame's geometry is in the window's pixels.
    EXPECT_EQ(frame->geometry(), QRect(158, 112, 297, 89));

    struct Expected {
        QLabel* label;
        const char* name;
        QRect geometry;
        Qt::Alignment horizontal;
        bool bold;
    };
    // Listed from the top of the stacking order down, so labels[0] matches the last QLabel child.
    const std::vector<Expected> labels{
        {frame->Lbl_Averages(), "Lbl_Averages", QRect(144, 16, 137, 17), Qt::AlignRight, false},
        {frame->txtPercent(), "txtPercent", QRect(8, 35, 281, 25), Qt::AlignHCenter, true},
        {frame->Lbl_FileSize(), "Lbl_FileSize", QRect(8, 18, 129, 16), Qt::AlignLeft, false},
        {frame->Percent(), "Percent", QRect(9, 37, 1, 21), Qt::AlignHCenter, false},
        {frame->lbl_Time(), "lbl_Time", QRect(8, 64, 249, 17), Qt::AlignLeft, false},
    };
    // From the top of the stacking order down; Qt stacks later children on top.
    QList<QObject*> stackedBottomUp;
    // Only QLabel children are counted; any other children of the frame are ignored.
    for (QObject* child : frame->children())
        if (qobject_cast<QLabel*>(child))
            stackedBottomUp.append(child);
    ASSERT_EQ(stackedBottomUp.size(), 5);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Expected& e = labels[i];
        SCOPED_TRACE(e.name);
        // The list is reversed: for i = 0, Lbl_Averages must be stackedBottomUp[4], the topmost
        // label.
        EXPECT_EQ(stackedBottomUp[static_cast<qsizetype>(labels.size() - 1 - i)], e.label);
        EXPECT_EQ(e.label->objectName(), e.name);
        EXPECT_EQ(frame->findChild<QLabel*>(e.name), e.label);
        EXPECT_EQ(e.label->geometry(), e.geometry);
        // The vertical bits are masked off, so only the horizontal alignment is compared.
        EXPECT_EQ(e.label->alignment() & Qt::AlignHorizontal_Mask, e.horizontal);
        EXPECT_EQ(e.label->font().bold(), e.bold);
        EXPECT_EQ(e.label->textFormat(), Qt::PlainText);
        EXPECT_EQ(e.label->text(), "");
        EXPECT_EQ(e.label->focusPolicy(), Qt::NoFocus);
    }

    for (QLabel* label : {frame->Lbl_Averages(), frame->Lbl_FileSize(), frame->lbl_Time()}) {
        EXPECT_FALSE(label->autoFillBackground());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), kActiveTitleBarColour);
    }
    EXPECT_FALSE(frame->txtPercent()->autoFillBackground());
    EXPECT_EQ(frame->txtPercent()->frameShape(), QFrame::Panel);
    EXPECT_FALSE(frame->Percent()->autoFillBackground()) << "an empty bar shows no colour";
    EXPECT_EQ(frame->Percent()->backgroundRole(), QPalette::Highlight);
    EXPECT_EQ(frame->Percent()->foregroundRole(), QPalette::HighlightedText);
    // The bar lies inside the box, 20 twips right of and 35 below its corner.
    EXPECT_TRUE(frame->txtPercent()->geometry().contains(frame->Percent()->geometry()));
}

// size and done are passed to ProgressBar. fileSize is the expected Lbl_FileSize text, and
// barWidth the expected width of Percent.
struct ProgressCase {
    std::int32_t size;
    std::int32_t done;
    const char* fileSize;
    const char* percent; // nullptr: the bar and per cent are left alone
    int barWidth;
    QColor percentColour; // invalid: left as built
};

// Lets gtest name a failing case by its values, as in "1 of 8".
void PrintTo(const ProgressCase& c, std::ostream* out)
{
    *out << c.done << " of " << c.size;
}

class ProgressCases : public TransferProgressTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressCases, ShowSizesPerCentAndBar)
{
    const ProgressCase& c = GetParam();
    const QColor builtColour = frame->txtPercent()->palette().color(QPalette::WindowText);
    // The padded, lowercase name shows up in the caption trimmed and in capitals.
    progress->ProgressBar(c.size, c.done, "  version.ini ");
    EXPECT_EQ(progress->lngBytesDone, c.done);
    EXPECT_EQ(frame->title(), "Transfering VERSION.INI");
    EXPECT_EQ(frame->Lbl_FileSize()->text(), c.fileSize);
    EXPECT_EQ(frame->Percent()->text(), c.percent ? c.percent : "");
    EXPECT_EQ(frame->Percent()->width(), c.barWidth);
    EXPECT_EQ(frame->txtPercent()->palette().color(QPalette::WindowText),
              c.percentColour.isValid() ? c.percentColour : builtColour);
    // The per cent is written into Percent; the box txtPercent keeps no text of its own.
    EXPECT_EQ(frame->txtPercent()->text(), "");
}

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

// Sizes up to 20000 divide by 1024 and show three decimals (10000 → 9.766); above 20000 they
// divide by 1000 and show one (10000 → 10.0). In these cases the per cent is white from 50 % up
// and black below it, and a full bar is 277 pixels wide.
INSTANTIATE_TEST_SUITE_P(
    Values, ProgressCases,
    ::testing::Values(
        ProgressCase{20000, 10000, "9.766Kb / 19.531 Kb", "50 %", 138, kWhite}, // kilobytes of 1024 up to 20000 bytes
        ProgressCase{20001, 10000, "10.0Kb / 20.0 Kb", "50 %", 138, kWhite},    // of 1000 above
        ProgressCase{100, 49, "0.048Kb / 0.098 Kb", "49 %", 136, kBlack},
        ProgressCase{8, 1, "0.001Kb / 0.008 Kb", "12 %", 33, kBlack},  // 12.5 rounds to even
        ProgressCase{8, 3, "0.003Kb / 0.008 Kb", "38 %", 105, kBlack}, // 37.5 too
        ProgressCase{4096, 4096, "4.000Kb / 4.000 Kb", "100 %", 277, kWhite},
        ProgressCase{2000000000, 2000000000, "2000000.0Kb / 2000000.0 Kb", "100 %", 277, kWhite},
        ProgressCase{1000, 1500, "1.465Kb / 0.977 Kb", "150 %", 415, kWhite}, // more than announced: past the box
        ProgressCase{1, 2000000, "1953.125Kb / 0.001 Kb", "32767 %", 90655, kWhite}, // beyond 16 bits: held at the top
        ProgressCase{0, 5000, "4.883Kb / 0.000 Kb", nullptr, 1, QColor()},           // no total: no per cent
        ProgressCase{-1, 5000, "4.883Kb / -0.001 Kb", nullptr, 1, QColor()}),
    [](const auto& param) {
        // Test names allow only letters, digits and underscores, so -1 becomes "5000OfMinus1".
        const std::string size =
            param.param.size < 0 ? "Minus" + std::to_string(-param.param.size) : std::to_string(param.param.size);
        return std::to_string(param.param.done) + "Of" + size;
    });

TEST_F(TransferProgressTest, NumbersUseTheUsersDecimalSeparatorWithoutGrouping)
{
    // A German locale gives a comma for the decimal point. The 1234500 below gets no thousands
    // separator: 1234500 / 1000 = 1234.5 is shown as "1234,5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    progress->ProgressBar(20000, 10000, "a");
    EXPECT_EQ(frame->Lbl_FileSize()->text(), "9,766Kb / 19,531 Kb");
    progress->ResetProgress();
    progress->ProgressBar(5000000, 1234500, "a");
    EXPECT_EQ(frame->Lbl_FileSize()->text(), "1234,5Kb / 5000,0 Kb");

    // The timer reads the total from lngTotalSize, not from the last ProgressBar call, so it is
    // set directly.
    progress->lngTotalSize = 5000000;
    progress->Timer_Timer();
    // One tick over 1234500 bytes: 1234500 / 1024 = 1205.566…, shown as 1205,6.
    EXPECT_EQ(frame->Lbl_Averages()->text(), "Average : 1205,6 / Kbps");
}

TEST_F(TransferProgressTest, NothingHappensForNoBytesAndResetEmptiesTheFrame)
{
    progress->ResetProgress();
    // With no bytes done the call changes nothing, not even the caption.
    progress->ProgressBar(1000, 0, "x");
    EXPECT_EQ(frame->title(), "Progression");
    EXPECT_EQ(frame->Percent()->width(), 1);
    EXPECT_EQ(frame->Lbl_FileSize()->text(), "");
    EXPECT_EQ(progress->lngBytesDone, 0);

    progress->ProgressBar(1000, 800, "x");
    progress->lngTotalSize = 1000;
    progress->Timer_Timer();
    ASSERT_NE(frame->lbl_Time()->text(), "");
    // Drawing is deferred to the next screen frame, so this value is still pending when the reset
    // comes.
    progress->ProgressBar(1000, 900, "x"); // within the same frame: not drawn yet
    progress->ResetProgress();
    EXPECT_EQ(frame->Percent()->width(), 1);
    for (QLabel* label : {frame->txtPercent(), frame->Lbl_FileSize(), frame->Lbl_Averages(), frame->lbl_Time()})
        EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
    // A value held back for the next screen frame would be drawn within one
    // frame, a 60th of a second: three times that passes without it.
    QTest::qWait(50);
    EXPECT_EQ(frame->Lbl_FileSize()->text(), "") << "a value from before the reset was drawn";
    // The caption and the per-cent text stay until the next file's values.
    EXPECT_EQ(frame->title(), "Transfering X");
    // The reset empties the display but leaves the byte count at its last value.
    EXPECT_EQ(progress->lngBytesDone, 900);
}

TEST_F(TransferProgressTest, FastBlocksAreDrawnOncePerFrameAndNeverLag)
{
    frame->setVisible(true);
    window.show();
    int drawnValues = 0;
    QString lastDrawn;
    // 200 blocks of 4096 bytes, each sent straight after the previous one.
    for (std::int32_t done = 4096; done <= 4096 * 200; done += 4096) {
        progress->ProgressBar(4096 * 200, done, "Update.exe");
        ASSERT_EQ(progress->lngBytesDone, done); // the values follow every block
        if (frame->Lbl_FileSize()->text() != lastDrawn) {
            lastDrawn = frame->Lbl_FileSize()->text();
            ++drawnValues;
        }
    }
    // Values that arrive within one frame are drawn once, so fewer than 200 distinct texts appear.
    EXPECT_LT(drawnValues, 200);
    // Within a frame the last values are on screen without any further call.
    ASSERT_TRUE(WaitUntil([&] { return frame->Lbl_FileSize()->text() == QString("819.2Kb / 819.2 Kb"); }, 200));
    EXPECT_EQ(frame->Percent()->text(), "100 %");

    progress->ProgressBar(4096 * 200, 4096, "Update.exe");
    // Going back to an earlier file position and then calling Flush draws the latest value at
    // once: 8192 / 1000 = 8.192 → 8.2.
    progress->ProgressBar(4096 * 200, 8192, "Update.exe");
    progress->Flush();
    EXPECT_EQ(frame->Lbl_FileSize()->text(), "8.2Kb / 819.2 Kb");
}

TEST_F(TransferProgressTest, TheTimerShowsTheAverageAndTheTimeLeft)
{
    EXPECT_EQ(progress->Timer().objectName(), "Timer");
    // The timer fires once a second and stays stopped until a transfer starts it.
    EXPECT_EQ(progress->Timer().interval(), 1000);
    EXPECT_FALSE(progress->Timer().isActive());

    progress->lngTotalSize = 51200;
    progress->lngTicks = 0;
    progress->ProgressBar(51200, 10240, "Update.exe");
    progress->Timer_Timer();
    progress->ProgressBar(51200, 20480, "Update.exe");
    progress->Timer_Timer();
    EXPECT_EQ(progress->lngTicks, 2);
    // Two ticks over 20480 bytes: 20480 / 1024 / 2 = 10.0 Kbps, which leaves (51200 − 20480) /
    // 10240 = 3 seconds.
    EXPECT_EQ(frame->Lbl_Averages()->text(), "Average : 10.0 / Kbps");
    EXPECT_EQ(frame->lbl_Time()->text(), "Time remaining : 0 minutes 3 seconds");
    EXPECT_EQ(progress->lngBytesLastTick, 20480);

    // A tick without new bytes changes no label but counts.
    progress->Timer_Timer();
    // The count still goes up, so later averages are spread over this idle second too.
    EXPECT_EQ(progress->lngTicks, 3);
    EXPECT_EQ(frame->Lbl_Averages()->text(), "Average : 10.0 / Kbps");

    // More bytes than announced: the time left turns negative.
    progress->ProgressBar(51200, 61440 + 5 * 20480, "Update.exe");
    progress->Timer_Timer();
    // 163840 bytes over 4 ticks is 40 Kbps, leaving (51200 − 163840) / 40960 ≈ −3 seconds, which
    // is split as −1 minute plus 57 seconds.
    EXPECT_EQ(frame->lbl_Time()->text(), "Time remaining : -1 minutes 57 seconds");

    // A crawl towards a huge total stays within range.
    progress->lngTotalSize = std::numeric_limits<std::int32_t>::max();
    progress->lngBytesLastTick = 0;
    progress->lngBytesDone = 1;
    progress->lngTicks = 100000;
    progress->Timer_Timer();
    // The huge estimate is held at the largest 32-bit count of seconds, the same text
    // FormatTimeLeft gives for that maximum.
    EXPECT_EQ(frame->lbl_Time()->text(), "Time remaining : 35791394 minutes 7 seconds");

    // Bytes that an interrupted download kept count as done, not towards the speed.
    progress->lngTotalSize = 51200;
    progress->lngTicks = 0;
    progress->lngBytesKept = 10240;
    progress->lngBytesLastTick = 10240;
    progress->ProgressBar(51200, 30720, "Update.exe");
    progress->Timer_Timer();
    // Only the 20480 bytes that are new since the kept 10240 count towards the speed: 20.0 Kbps
    // over one tick, leaving 20480 bytes, which takes 1 second.
    EXPECT_EQ(frame->Lbl_Averages()->text(), "Average : 20.0 / Kbps");
    EXPECT_EQ(frame->lbl_Time()->text(), "Time remaining : 0 minutes 1 seconds");
}

TEST(FormatTimeLeft, SplitsSecondsIntoMinutesAndSeconds)
{
    EXPECT_EQ(FormatTimeLeft(125), "Time remaining : 2 minutes 5 seconds");
    EXPECT_EQ(FormatTimeLeft(0), "Time remaining : 0 minutes 0 seconds");
    EXPECT_EQ(FormatTimeLeft(59), "Time remaining : 0 minutes 59 seconds");
    EXPECT_EQ(FormatTimeLeft(60), "Time remaining : 1 minutes 0 seconds");
    // Minutes are rounded down, so the seconds stay between 0 and 59: −5 = −1 × 60 + 55.
    EXPECT_EQ(FormatTimeLeft(-5), "Time remaining : -1 minutes 55 seconds");
    EXPECT_EQ(FormatTimeLeft(-60), "Time remaining : -1 minutes 0 seconds");
    EXPECT_EQ(FormatTimeLeft(std::numeric_limits<std::int32_t>::max()), "Time remaining : 35791394 minutes 7 seconds");
    // Rounding down makes −2147483648 equal to −35791395 × 60 + 52.
    EXPECT_EQ(FormatTimeLeft(std::numeric_limits<std::int32_t>::min()),
              "Time remaining : -35791395 minutes 52 seconds");
}

} // namespace
