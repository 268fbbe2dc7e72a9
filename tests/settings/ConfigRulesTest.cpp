// The rules behind the configuration dialog: which paths lie in the data folder,
// how the "Never" date is written, which passwords the settings file can hold.
#include "settings/DataFolder.h"
#include "settings/NeverRecord.h"
#include "settings/ProgramState.h"
#include "settings/StoredPassword.h"
#include "settings/modINI.h"

#include "common/MessageBoxes.h"
#include "common/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace patchwell;

namespace {

TEST(DataFolder, TheDialogAndTheStoredFormAgreeOnWhatLiesInside)
{
    TempFolder folder;
    MessageBoxes boxes;
    const QString data = folder.path() + "/Payroll/";
    programState().strDataPath = data;
    struct Case {
        QString path;
        bool inside;
    };
    const std::vector<Case> cases = {
        {data + "Updates/setup.run", true},
        {data, true},
        {data.chopped(1), false},                 // the folder's own name, without its separator
        {data.chopped(1) + "2/setup.run", false}, // a sibling sharing the prefix
        {data.toUpper() + "setup.run", false},    // another folder on this file system
        {data.toLower() + "setup.run", data.toLower() == data},
        {"/opt/setup.run", false},
        {"Payroll/setup.run", false},
        {"", false},
    };
    const QString ini = folder.file("Patchwell.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(LiesInDataFolder(c.path), c.inside);
        ASSERT_TRUE(WriteIni(ini, "Patchwell", "PATH1", c.path));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().contains("PATH1=~~/"), c.inside) << "stored in the \"~~\" form exactly when inside";
    }
    programState().strDataPath.clear();
    EXPECT_FALSE(LiesInDataFolder("/opt/setup.run"));
    programState() = ProgramState{};
}

TEST(NeverRecord, WritesTheDateInTheRegionalFormats)
{
    struct Case {
        const char* locale;
        QTime time;
        QString expected;
    };
    const QDate date(2003, 3, 5);
    const std::vector<Case> cases = {
        {"C", QTime(14, 7), "05/Mar/2003 at 02:07 pm"},     // blanks between fields give "/"
        {"en_US", QTime(0, 30), "05/Mar/2003 at 12:30 am"}, // midnight on the 12-hour clock
        {"en_GB", QTime(12, 5), "05/Mar/2003 at 12:05 pm"},
        {"de_DE", QTime(9, 59), QString::fromUtf8("05.März.2003 at 09:59 am")},
        {"sv_SE", QTime(23, 0), "05-mars-2003 at 11:00 pm"},
        {"fi_FI", QTime(14, 7), "05.maalisk..2003 at 02.07 pm"}, // its own time separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(NeverRecordText(QDateTime(date, c.time), QLocale(c.locale)), c.expected);
    }
    EXPECT_EQ(NeverRecordText(QDateTime(QDate(987, 12, 31), QTime(7, 3)), QLocale::c()), "31/Dec/0987 at 07:03 am");
}

TEST(StoredPassword, FindsTheFirstCharacterTheFileCannotHold)
{
    struct Case {
        QString password;
        std::optional<char32_t> code;
        bool outside;
    };
    const std::vector<Case> cases = {
        {"", std::nullopt, false},
        {"S3cret pass!~", std::nullopt, false},
        {QString::fromUtf8("õé\t "), std::nullopt, false}, // scramble to 255, 243, 19 and 42
        {QString::fromUtf8("aöÿ"), 0xF6, false},           // to NUL
        {QString::fromUtf8("aÿ"), 0xFF, false},            // to a tab
        {QString("a") + QChar(0), 0, false},               // to a line feed
        {QString("a") + QChar(3), 3, false},               // to a carriage return
        {QString::fromUtf8("a€ö"), 0x20AC, true},
        {QString::fromUtf8("a😀"), 0x1F600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        const std::optional<UnstorableCharacter> found = FindUnstorablePasswordCharacter(c.password);
        ASSERT_EQ(found.has_value(), c.code.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->code, *c.code);
        EXPECT_EQ(found->outsideCharacterSet, c.outside);
    }
}

} // namespace
