// The wizard with the keyboard alone: Enter presses the focused button, Escape
// presses Cancel while it is enabled, and Next takes the focus when a page
// enables it.
#include "OnlineWizardTest.h"
#include "common/Wait.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

class Keyboard : public OnlineWizardTest {
protected:
    /// The window shown, active, on page 1.
    void startActive()
    {
        ASSERT_NO_FATAL_FAILURE(startOnPage1());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    /// A key pressed in the window, which goes to the control with its focus.
    void key(int key) { QTest::keyClick(form->focusWidget(), static_cast<Qt::Key>(key)); }

    /// Waits until the page is laid out and Next enabled.
    bool pageShown(int page)
    {
        return WaitUntil([&] { return form->runState().intMaxPage >= page && button("cmdNext")->isEnabled(); });
    }
};

TEST_F(Keyboard, EnterGoesThroughTheWizardWithNextAlwaysInFocus)
{
    serve("Version.ini", "[Version]\nVersion=3.25\n");
    startServer();
    settings("", "1"); // with the assistant speaking every page
    ASSERT_NO_FATAL_FAILURE(startActive());
    for (int page = 2; page <= 4; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(form->focusWidget(), button("cmdNext")) << "after the spoken step, Next has the focus";
        key(Qt::Key_Return);
        ASSERT_TRUE(pageShown(page));
    }
    EXPECT_EQ(button("cmdNext")->text(), "Finish");
    ASSERT_EQ(form->focusWidget(), button("cmdNext"));
    key(Qt::Key_Enter);
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
}

TEST_F(Keyboard, WhileTheAssistantGreetsAnEnterMeantForNextDoesNotReachCancel)
{
    settings("", "1");
    AssistantControl::SetPace(0.4); // a greeting of several seconds, without a voice
    ASSERT_TRUE(start());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget* focusWhileGreeting = nullptr;
    QObject::connect(form->runState().objMerlin, &AssistantCharacter::requestStarted, form.get(),
                     [&](const QString& request) {
                         if (request != "Speak" || focusWhileGreeting != nullptr)
                             return;
                         focusWhileGreeting = form->focusWidget();
                         key(Qt::Key_Return);
                         key(Qt::Key_Space);
                     });
    ASSERT_TRUE(pageShown(1));
    ASSERT_NE(focusWhileGreeting, nullptr);
    EXPECT_NE(focusWhileGreeting, button("cmdCancel"));
    EXPECT_EQ(form->runState().intClosing, 0) << "Cancel was not pressed";
    EXPECT_EQ(form->focusWidget(), button("cmdNext"));
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonAndTheAccessKeysWork)
{
    serve("Version.ini", "[Version]\nVersion=3.25\n");
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(startActive());
    QTest::keyClick(form.get(), Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(pageShown(2));
    // Tab from Next reaches Cancel first; Tab again Back, which Enter presses.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(form->focusWidget(), button("cmdBack"));
    key(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intPage == 1; }));
    EXPECT_EQ(label("lblCaption")->text(), "Welcome to the Patchwell of Quorvane");
}

TEST_F(Keyboard, AnEnterMeantForNextDoesNotReachCancelWhileAPageWorks)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", std::string(300 * 1024, 'u'));
    FtpServer::Options slow;
    slow.throttle = 200 * 1024;
    startServer(slow);
    settings();
    ASSERT_NO_FATAL_FAILURE(startActive());
    ASSERT_NO_FATAL_FAILURE(next());
    ASSERT_NO_FATAL_FAILURE(next());
    QWidget* focusDuringDownload = nullptr;
    duringTheUpdateDownload([&] {
        focusDuringDownload = form->focusWidget();
        key(Qt::Key_Return);
        key(Qt::Key_Space);
    });
    key(Qt::Key_Return); // Next: the update check, during which the keys above are pressed
    ASSERT_TRUE(
        WaitUntil([&] { return button("cmdNext")->text() == "Finish" && button("cmdNext")->isEnabled(); }, 20000));
    EXPECT_NE(focusDuringDownload, button("cmdCancel"));
    EXPECT_TRUE(form->runState().blnUpdateReady) << "the download was not cancelled";
    EXPECT_EQ(install.boxes.size(), 1u) << "only the box that reports the download";
}

TEST_F(Keyboard, EscapePressesCancelOnlyWhileItIsEnabled)
{
    struct Case {
        const char* name;
        int nexts; // Next presses from page 1
        bool serverUp;
        bool cancelEnabled;
    };
    const Case cases[] = {
        {"page 1", 0, true, true},
        {"page 2", 1, true, true},
        {"page 3, connected", 2, true, true},
        {"page 3, connection error", 2, false, false},
        {"page 4", 3, true, false},
    };
    serve("Version.ini", "[Version]\nVersion=3.25\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install.exitCodes.clear();
        if (c.serverUp)
            startServer();
        settings();
        ASSERT_NO_FATAL_FAILURE(startActive());
        for (int i = 0; i < c.nexts; ++i)
            ASSERT_NO_FATAL_FAILURE(next());
        ASSERT_EQ(button("cmdCancel")->isEnabled(), c.cancelEnabled);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        if (c.cancelEnabled) {
            ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
            EXPECT_EQ(form->runState().intClosing, 1);
        } else {
            // Cancel would arm the 100 ms unload timer; three times that passes without an end.
            QTest::qWait(300);
            EXPECT_FALSE(install.ended());
            EXPECT_EQ(form->runState().intClosing, 0);
        }
        form.reset();
        server.reset();
    }
}

} // namespace
