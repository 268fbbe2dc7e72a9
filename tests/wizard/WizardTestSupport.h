#pragma once

#include "assistant/Assistant.h"
#include "wizard/frmPatchwell.h"

#include "common/SampleInstallation.h"
#include "common/Wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

/// Counts the times the assistant's character window is shown, whether he was
/// loaded at the start or later.
class AssistantAppearances : public QObject {
public:
    AssistantAppearances() { QCoreApplication::instance()->installEventFilter(this); }
    ~AssistantAppearances() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == "assistantCharacter")
            ++count;
        return false;
    }
};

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
        ASSERT_TRUE(WaitUntil([&] { return form->runState().intMaxPage == std::int16_t(1); }, 10000));
    }

    /// Presses Next and waits for the page to be laid out.
    void next()
    {
        const std::int16_t target = static_cast<std::int16_t>(form->runState().intPage + 1);
        QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
        ASSERT_TRUE(
            WaitUntil([&] { return form->runState().intMaxPage >= target && button("cmdNext")->isEnabled(); }, 10000));
    }

    QString text(QLabel* label) const { return label->text(); }

    /// The window's controls, found by their names.
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QLabel* label(const char* name) const { return form->findChild<QLabel*>(QString::fromLatin1(name)); }

    SampleInstallation install;
    std::unique_ptr<patchwell::frmPatchwell> form;
};
