// How the transfer frame looks: the per cent centred on its box at every width
// of the bar, the top labels on one base line clear of the border, the box's
// border on all four sides. Drawn offscreen and read back pixel by pixel.
#include "TransferTestSupport.h"

#include "wizard/TransferFrame.h"
#include "wizard/TransferProgress.h"

#include <QFont>
#include <QImage>
#include <QLabel>

using namespace patchwell;

namespace {

class TransferFrameLook : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        window.setFont(font);
        window.setFixedSize(462, 276);
        frame = new TransferFrame(&window);
        progress = std::make_unique<TransferProgress>(*frame);
        frame->show();
        window.show();
    }

    /// The box `txtPercent` as drawn, in frame pixels.
    QImage drawnBox()
    {
        const QImage all = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return all.copy(frame->txtPercent()->geometry());
    }

    /// The columns of the box that hold text: neither the face, the bar nor the border.
    static QRect textBounds(const QImage& box, QColor face, QColor bar)
    {
        QRect found;
        for (int y = 2; y < box.height() - 2; ++y)
            for (int x = 2; x < box.width() - 2; ++x) {
                const QRgb c = box.pixel(x, y);
                if (c != face.rgb() && c != bar.rgb())
                    found |= QRect(x, y, 1, 1);
            }
        return found;
    }

    QWidget window;
    TransferFrame* frame = nullptr;
    std::unique_ptr<TransferProgress> progress;
};

TEST_F(TransferFrameLook, ThePerCentIsCentredOnTheWholeBoxWhateverTheBar)
{
    const QColor face = frame->palette().color(QPalette::Window);
    const QColor bar = frame->Percent()->palette().color(QPalette::Highlight);
    for (const int done : {3, 10, 37, 50, 64, 100}) {
        SCOPED_TRACE(done);
        progress->ProgressBar(100, done, "Update.run");
        progress->Flush();
        const QImage box = drawnBox();
        const QRect text = textBounds(box, face, bar);
        ASSERT_TRUE(text.isValid()) << "the per cent is drawn";
        EXPECT_LE(std::abs((text.left() + text.right()) - (box.width() - 1)), 2) << "centred across";
        EXPECT_LE(std::abs((text.top() + text.bottom()) - (box.height() - 1)), 3) << "centred up and down";
    }

    // Emptied for the next file, the bar keeps its last caption but shows no per cent.
    progress->ResetProgress();
    ASSERT_EQ(frame->Percent()->text(), "100 %");
    EXPECT_FALSE(textBounds(drawnBox(), face, bar).isValid());
}

TEST_F(TransferFrameLook, AnEmptyBarShowsNoColour)
{
    const QRgb bar = frame->Percent()->palette().color(QPalette::Highlight).rgb();
    const auto colouredPixels = [&] {
        const QImage all = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < all.height(); ++y)
            for (int x = 0; x < all.width(); ++x)
                count += all.pixel(x, y) == bar ? 1 : 0;
        return count;
    };
    EXPECT_EQ(colouredPixels(), 0) << "as built";
    progress->ProgressBar(100, 50, "Update.run");
    progress->Flush();
    EXPECT_GT(colouredPixels(), 0) << "a bar that has grown shows its colour";
    progress->ResetProgress();
    EXPECT_EQ(colouredPixels(), 0) << "emptied for the next file";
}

TEST_F(TransferFrameLook, TheBoxHasItsBorderOnAllFourSides)
{
    for (const int done : {1, 60, 100}) {
        SCOPED_TRACE(done);
        progress->ProgressBar(100, done, "Update.run");
        progress->Flush();
        const QImage box = drawnBox();
        const QRgb border = frame->txtPercent()->palette().color(QPalette::Dark).rgb();
        const int right = box.width() - 1, bottom = box.height() - 1;
        for (int x = 0; x <= right; ++x) {
            EXPECT_EQ(box.pixel(x, 0), border) << "top, x " << x;
            EXPECT_EQ(box.pixel(x, bottom), border) << "bottom, x " << x;
        }
        for (int y = 0; y <= bottom; ++y) {
            EXPECT_EQ(box.pixel(0, y), border) << "left, y " << y;
            EXPECT_EQ(box.pixel(right, y), border) << "right, y " << y;
        }
    }
}

TEST_F(TransferFrameLook, TheTopLabelsShareABaseLineClearOfTheBorder)
{
    progress->ProgressBar(5000000, 2000000, "Update.run");
    progress->Timer_Timer();
    progress->Flush();
    const auto baseline = [](const QLabel* label) {
        return label->y() + label->contentsRect().top() + label->fontMetrics().ascent();
    };
    EXPECT_EQ(baseline(frame->Lbl_FileSize()), baseline(frame->Lbl_Averages()));

    // The frame's top border runs through its caption; the labels' text starts
    // a few pixels below it and ends before the right border.
    const QImage drawn = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb line = frame->palette().color(QPalette::Dark).rgb();
    int borderY = -1;
    for (int y = 0; y < 20 && borderY < 0; ++y)
        if (drawn.pixel(drawn.width() - 5, y) == line)
            borderY = y;
    ASSERT_GE(borderY, 0) << "an etched top border";
    for (const QLabel* label : {frame->Lbl_FileSize(), frame->Lbl_Averages()}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(label->y() + label->contentsRect().top(), borderY + 4);
        const int textRight = label->alignment() & Qt::AlignRight
                                  ? label->geometry().right()
                                  : label->x() + label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_LE(textRight, frame->width() - 8);
    }
}

} // namespace
