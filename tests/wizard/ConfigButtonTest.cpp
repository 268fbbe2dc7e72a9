// The Config button: the configuration dialog over the main window, and what
// the window takes over from it when it closes.
#include "assistant/Assistant.h"
#include "settings/frmFTPAdd.h"

#include "WizardTestSupport.h"
#include "common/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace patchwell;

namespace {

// Every test here starts from settings with the assistant switched off. A test that needs him on
// writes the settings again before it starts the window, as the off-switch test does with
// settings("1").
class ConfigButton : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        settings("0");
    }

    void settings(const std::string& showWizard)
    {
        // The whole file is rewritten on each call, so settings("1") replaces the "0" written in
        // SetUp rather than adding a second ShowWizard line. AppName=Quorvane is the name behind
        // the "Quorvane Patchwell" title that Cancel expects to keep.
        install.writeText("Patchwell/Patchwell.ini",
                          "[Patchwell]\nAppName=Quorvane\nSEECONFIG=1\nShowWizard=" + showWizard
                              + "\nPATH1=~~/setup.run\nEXECFILES=~~/setup.run\nEXECUTE=0\n");
    }

    /// Presses Config and, once the dialog is up, lets `edit` work it.
    void config(const std::function<void(QDialog&)>& edit)
    {
        // The timer keeps firing every 10 ms while the dialog is open. seen makes edit run only
        // once, and afterwards tells whether the dialog was reached at all.
        bool seen = false;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // Once the dialog is modal, the click on Config does not return until it closes, so
            // the dialog is reached from the timer, which the dialog's own event loop keeps
            // running. Any other modal widget, or none, casts to null and that tick is skipped.
            auto* dialog = qobject_cast<frmFTPAdd*>(QApplication::activeModalWidget());
            if (dialog == nullptr || seen)
                return;
            seen = true;
            edit(*dialog);
        });
        driver.start();
        QTest::mouseClick(button("cmdConfig"), Qt::LeftButton);
        // If Config opened no frmFTPAdd, or opened it without holding up the click, seen is still
        // false here.
        EXPECT_TRUE(seen) << "the dialog was shown";
    }

    static void clickOk(QDialog& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK"), Qt::LeftButton); }
};

TEST_F(ConfigButton, SwitchingTheAssistantOnReplaysThePageWithItAndRenamesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    EXPECT_EQ(form->runState().objMerlin, nullptr) << "switched off, he is not loaded";
    AssistantAppearances appearances;
    // The name is typed with spaces around it; the title check below shows they are trimmed off.
    config([&](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("chkShowWizard")->setChecked(true);
        dialog.findChild<QLineEdit*>("txtName")->setText("  Quorvane Gold ");
        clickOk(dialog);
    });
    ASSERT_NE(form->runState().objMerlin, nullptr) << "loaded when switched on";
    // WaitUntil polls until the replay of page 1 is over: Next is enabled again and the character
    // is hidden.
    ASSERT_TRUE(WaitUntil([&] { return button("cmdNext")->isEnabled() && !form->runState().objMerlin->Visible(); }));
    EXPECT_GE(appearances.count, 1) << "the assistant presented page 1";
    EXPECT_EQ(form->runState().strShowWizard, "1");
    EXPECT_EQ(form->runState().intMaxPage, 1);
    // Example: "  Quorvane Gold " is trimmed to "Quorvane Gold", and " Patchwell" follows it.
    EXPECT_EQ(form->windowTitle(), "Quorvane Gold Patchwell");
    EXPECT_EQ(label("lblCaption")->text(), "Welcome to the Patchwell of Quorvane Gold");
    EXPECT_TRUE(button("cmdConfig")->isEnabled());
    EXPECT_EQ(form->focusWidget(), button("cmdNext")) << "the replayed page gave the focus to Next";
}

TEST_F(ConfigButton, SwitchingOnAnAssistantWhoseCharacterIsMissingTellsWhyAndReplaysThePageWithoutHim)
{
    install.remove("Windows/msagent/chars/Merlin.acs");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    // With the assistant off at the start, the missing character file raises no message box, so
    // the single box counted below comes from switching him on.
    ASSERT_TRUE(install.boxes.empty()) << "switched off, he is not missed at the start";
    config([&](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("chkShowWizard")->setChecked(true);
        clickOk(dialog);
    });
    ASSERT_TRUE(WaitUntil([&] { return button("cmdNext")->isEnabled(); }));
    ASSERT_EQ(install.boxes.size(), 1u);
    EXPECT_TRUE(install.boxes[0].prompt.startsWith("The assistant cannot be shown: "))
        << install.boxes[0].prompt.toStdString();
    EXPECT_EQ(form->runState().objMerlin, nullptr);
    EXPECT_EQ(form->runState().strShowWizard, "1");
    EXPECT_EQ(form->runState().intMaxPage, 1);
    EXPECT_TRUE(button("cmdConfig")->isEnabled());
}

TEST_F(ConfigButton, SwitchingTheAssistantOffOnlyTakesTheSettingOver)
{
    settings("1");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    ASSERT_NE(form->runState().objMerlin, nullptr);
    // The spy counts only signals emitted after it exists. The appearance at the start is
    // therefore not counted, and any later show or hide would make the count nonzero.
    QSignalSpy appearances(form->runState().objMerlin, &AssistantCharacter::visibleChanged);
    const QString caption = label("lblCaption")->text();
    config([&](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("chkShowWizard")->setChecked(false);
        clickOk(dialog);
    });
    EXPECT_EQ(form->runState().strShowWizard, "0");
    EXPECT_EQ(appearances.count(), 0);
    EXPECT_EQ(label("lblCaption")->text(), caption);
    EXPECT_TRUE(button("cmdNext")->isEnabled());
    EXPECT_EQ(form->focusWidget(), button("cmdNext")) << "the focus is on the next step, not back on Config";
}

TEST_F(ConfigButton, CancelChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    // The settings file is read before the dialog opens so that Cancel can be checked byte for
    // byte.
    const std::string before = install.readText("Patchwell/Patchwell.ini");
    config([&](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("chkShowWizard")->setChecked(true);
        dialog.findChild<QLineEdit*>("txtName")->setText("Something Else");
        QTest::mouseClick(dialog.findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(install.readText("Patchwell/Patchwell.ini"), before);
    EXPECT_EQ(form->runState().strShowWizard, "0");
    EXPECT_EQ(form->windowTitle(), "Quorvane Patchwell");
    EXPECT_EQ(form->focusWidget(), button("cmdNext"));
}

} // namespace
