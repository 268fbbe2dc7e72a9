// The X11 window functions where there is no X server to talk to.
#include "platform/X11Windows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>

using namespace patchwell;

namespace {

// A function-local static shared by the stateless message handler and the tests, which read it
// after each call.
QStringList& capturedWarnings()
{
    static QStringList warnings;
    return warnings;
}

// Only warnings are recorded; other message types are dropped.
void captureMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        capturedWarnings().append(message);
}

/// Sets DISPLAY for one test (unset when `value` is empty) and captures warnings.
class DisplayScope {
public:
    // saved_ records whether DISPLAY was set at all, not only its value. The destructor can then
    // unset it rather than leave it set but empty.
    explicit DisplayScope(const QByteArray& value)
        : saved_(qEnvironmentVariableIsSet("DISPLAY") ? std::optional(qgetenv("DISPLAY")) : std::nullopt)
        , previousHandler_(qInstallMessageHandler(captureMessage))
    {
        capturedWarnings().clear();
        if (value.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", value);
    }
    ~DisplayScope()
    {
        qInstallMessageHandler(previousHandler_);
        if (saved_)
            qputenv("DISPLAY", *saved_);
        else
            qunsetenv("DISPLAY");
    }

private:
    std::optional<QByteArray> saved_;
    QtMessageHandler previousHandler_;
};

// With no DISPLAY, the lookup gives 0 and exactly one single-line warning, which names the cause
// and quotes the title. The close request and IsWindow with a nonzero handle both report false.
TEST(X11NoDisplay, WithoutDisplayNothingIsFoundAndAWarningSaysWhy)
{
    const DisplayScope scope("");
    EXPECT_EQ(FindWindowByTitle("The Brennick Payroll Series"), 0u);
    // ASSERT rather than EXPECT, since front() on an empty list must not be reached.
    ASSERT_EQ(capturedWarnings().size(), 1);
    EXPECT_TRUE(capturedWarnings().front().contains("DISPLAY is not set")) << qPrintable(capturedWarnings().front());
    EXPECT_TRUE(capturedWarnings().front().contains("\"The Brennick Payroll Series\""));
    EXPECT_FALSE(capturedWarnings().front().contains('\n'));

    EXPECT_FALSE(PostCloseRequest(0x200001));
    EXPECT_FALSE(IsWindow(0x200001));
}

TEST(X11NoDisplay, ADisplayThatCannotBeReachedIsReported)
{
    // No X server answers on display 65000, so the connection fails. The warning quotes the
    // display name.
    const DisplayScope scope(":65000");
    EXPECT_EQ(FindWindowByTitle("The Brennick Payroll Series"), 0u);
    ASSERT_EQ(capturedWarnings().size(), 1);
    EXPECT_TRUE(capturedWarnings().front().contains("cannot connect to the X display \":65000\""))
        << qPrintable(capturedWarnings().front());
}

} // namespace
