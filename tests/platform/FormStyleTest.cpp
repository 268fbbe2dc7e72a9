// The focus ring: a focused button and a focused check box are marked in the
// highlight colour, whatever moved the focus; nothing else is.
#include "platform/FormStyle.h"

#include "common/Wait.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

/// How many of the widget's pixels have exactly the highlight colour.
int HighlightPixels(QWidget* widget)
{
    const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == highlight ? 1 : 0;
    return count;
}

TEST(FocusRing, MarksTheFocusedButtonAndCheckBoxInTheHighlightColour)
{
    FormStyle style;
    QWidget window;
    window.resize(300, 120);
    auto* next = new QPushButton("&Next >", &window);
    next->setGeometry(10, 10, 89, 25);
    auto* cancel = new QPushButton("Cancel", &window);
    cancel->setGeometry(110, 10, 89, 25);
    cancel->setDefault(true); // the style draws a default button much as a focused one
    auto* box = new QCheckBox("Show Wizard Agent.", &window);
    box->setGeometry(10, 50, 150, 20);
    for (QWidget* widget : {static_cast<QWidget*>(&window), static_cast<QWidget*>(next), static_cast<QWidget*>(cancel),
                            static_cast<QWidget*>(box)})
        widget->setStyle(&style);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    next->setFocus(Qt::OtherFocusReason); // by the program, not by Tab
    ASSERT_TRUE(WaitUntil([&] { return next->hasFocus(); }));
    // A ring two pixels wide inside the button's edge: at least its two long sides.
    EXPECT_GE(HighlightPixels(next), 2 * 2 * (next->width() - 2 * (FormStyle::kRingInset + FormStyle::kRingWidth)));
    EXPECT_EQ(HighlightPixels(cancel), 0) << "the default button that has no focus carries no ring";
    EXPECT_EQ(HighlightPixels(box), 0);

    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return box->hasFocus(); }));
    EXPECT_EQ(HighlightPixels(next), 0);
    EXPECT_GE(HighlightPixels(box), 2 * box->fontMetrics().horizontalAdvance(box->text()))
        << "a line around the caption";

    box->setEnabled(false);
    EXPECT_EQ(HighlightPixels(box), 0) << "nothing marks a disabled control";
}

} // namespace
