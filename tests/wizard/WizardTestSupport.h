#pragma once

#include "assistant/Assistant.h"
#include "wizard/frmPatchwell.h"

#include "common/Wait.h"
#include "common/SampleInstallation.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <memory>

/// A wizard on a sample installation, started as the program starts it, with the
/// assistant at its fastest pace.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override { patchwell::AssistantControl::SetPace(0); }

    /// Runs the start-up; returns whether the window came up.
    bool start()
    {
        form = std::make_unique<patchwell::frmPatchwell>();
        return form->Form_Load();
    }

    /// Starts and waits until page 1 has been laid out.
    void startOnPage1()
    {
        ASSERT_TRUE(start());
        ASSERT_TRUE(WaitUntil([&] { return form->intMaxPage == std::int16_t(1); }, 10000));
    }

    /// Presses Next and waits for the page to be laid out.
    void next()
    {
        const std::int16_t target = static_cast<std::int16_t>(form->intPage + 1);
        QTest::mouseClick(form->cmdNext, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return form->intMaxPage >= target && form->cmdNext->isEnabled(); }, 10000));
    }

    QString text(QLabel* label) const { return label->text(); }

    SampleInstallation install;
    std::unique_ptr<patchwell::frmPatchwell> form;
};
