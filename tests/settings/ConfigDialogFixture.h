#pragma once

// A program folder and a product data folder for the configuration dialog, with
// the program-wide state pointing at them and message boxes recorded.
#include "settings/ProgramState.h"
#include "settings/frmFTPAdd.h"
#include "settings/modINI.h"

#include "common/MessageBoxes.h"
#include "common/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class ConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath("Patchwell"));
        ASSERT_TRUE(QDir(folder.path()).mkpath("Quorvane/Data/Updates"));
        patchwell::ProgramState& state = patchwell::programState();
        state = patchwell::ProgramState{};
        state.strAppPath = folder.file("Patchwell");
        state.strDataPath = data();
        state.strSettingsFile = "/Patchwell.ini";
        state.strAppName = "Before";
    }
    void TearDown() override { patchwell::programState() = patchwell::ProgramState{}; }

    /// The data folder, ending in its separator.
    QString data() const { return folder.file("Quorvane/Data") + "/"; }
    std::string dataBytes() const { return data().toStdString(); }

    /// Relative names for TempFolder.
    static QString user() { return "Patchwell/Patchwell.ini"; }
    static QString defaults() { return "Patchwell/PatchwellDefaults.ini"; }
    static QString descriptor() { return "Quorvane/Data/Version.ini"; }

    /// "[Patchwell]" and one line per key, in the given order.
    static std::string settings(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        std::string text = "[Patchwell]\n";
        for (const auto& [key, value] : keys)
            text += key + "=" + value + "\n";
        return text;
    }

    /// A complete settings file as OK writes it: the destination and the program
    /// to run after the update are the same file in the data folder.
    static std::string complete(const std::string& appName, const std::string& execute, const std::string& showWizard)
    {
        return settings({{"AppName", appName},
                         {"USER", "payroll"},
                         {"HOST", "ftp.vendor.example"},
                         {"PASS", "klm"}, // abc, scrambled
                         {"FILES1", "Updates/QuorvaneUpdate.run"},
                         {"PATH1", "~~/Updates/QuorvaneUpdate.run"},
                         {"CHECKUPDATES", "Every week"},
                         {"EXECUTE", execute},
                         {"EXECFILES", "~~/Updates/QuorvaneUpdate.run"},
                         {"SEECONFIG", "1"},
                         {"ShowWizard", showWizard}});
    }

    /// Replaces the text of `box` as a user would: select all, then type.
    static void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    TempFolder folder;
    MessageBoxes boxes;
};
