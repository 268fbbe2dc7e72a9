#include "settings/modINI.h"
#include "platform/MessageBox.h"
#include "settings/ProgramState.h"

#include "common/HostileFiles.h"
#include "common/MessageBoxes.h"
#include "common/ReturnsWithin.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace patchwell;

namespace {

using namespace std::chrono_literals;

class ModIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataPath = folder.path() + "/Data/";
        programState().strDataPath = dataPath;
    }
    void TearDown() override { programState() = ProgramState{}; }

    QString ini() const { return folder.file("Settings.ini"); }

    TempFolder folder;
    QString dataPath;
    MessageBoxes boxes;
};

TEST_F(ModIni, MissingThingsAndEmptyValuesReadAsEmpty)
{
    EXPECT_EQ(ReadIni(folder.file("none.ini"), "Patchwell", "HOST"), "");
    folder.write("Settings.ini", "[Patchwell]\nHOST=ftp.example\nUSER=\n");
    EXPECT_EQ(ReadIni(ini(), "Other", "HOST"), "");
    EXPECT_EQ(ReadIni(ini(), "Patchwell", "PASS"), "");
    EXPECT_EQ(ReadIni(ini(), "Patchwell", "USER"), "");
    EXPECT_EQ(ReadIni(ini(), "Patchwell", "Host"), "ftp.example");
}

TEST_F(ModIni, ReadingFollowsTheStoredValueRules)
{
    struct Case {
        std::string stored;
        QString expected;
    };
    const QString data = dataPath;
    const std::vector<Case> cases = {
        {"(Unassigned)", ""},
        {"(Unassigned)abc", ""},
        {"(unassigned)", "(unassigned)"},
        {" (Unassigned) ", ""}, // blanks around a value are not part of it
        {std::string(300, 'x'), QString(253, 'x')},
        {"~~/Update/setup.exe", data + "Update/setup.exe"},
        {"~~\\Update\\setup.exe", data + "Update/setup.exe"},
        {"~~/", data},
        {"~~\\", data},
        {"~~", "~~"},
        {"~~Update", "~~Update"},
        {"x~~/Update", "x~~/Update"},
        {std::string("ab\0cd", 5), "ab"},
        {"\xE9t\xE9", QString::fromUtf8("été")},
    };
    for (const Case& c : cases) {
        folder.write("Settings.ini", "[S]\nk=" + c.stored + "\n");
        EXPECT_EQ(ReadIni(ini(), "S", "k"), c.expected) << c.stored;
    }
}

TEST_F(ModIni, NamesFindTheSameEntryInAnyLetterCase)
{
    folder.write("Settings.ini", "[Patchwell]\nUSER=bob\nAppName=Quorvane\n");
    EXPECT_EQ(ReadIni(ini(), "patchwell", "User"), "bob");
    EXPECT_EQ(ReadIni(ini(), "Patchwell", "APPNAME"), "Quorvane");
    ASSERT_TRUE(WriteIni(ini(), "Patchwell", "APPNAME", "Payroll"));
    EXPECT_EQ(folder.read("Settings.ini"), "[Patchwell]\nUSER=bob\nAppName=Payroll\n");
}

TEST_F(ModIni, RelativePathKeysAreStoredRelativeToTheDataFolder)
{
    struct Case {
        QString key;
        QString value;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"PATH1", dataPath + "Update/setup.exe", "~~/Update/setup.exe"},
        {"path1", dataPath + "setup.exe", "~~/setup.exe"},
        {"PATH", dataPath + "Update/setup.exe", "~~/Update/setup.exe"},
        {"ExecFiles2", dataPath + "run.sh", "~~/run.sh"},
        {"EXECFILES", dataPath, "~~/"},
        {"MYPATH", dataPath + "setup.exe", (dataPath + "setup.exe").toStdString()},
        {"EXECFILE", dataPath + "setup.exe", (dataPath + "setup.exe").toStdString()},
        // Paths outside the data folder are kept whole: contracting them would destroy them.
        {"PATH1", "/opt/other/setup.exe", "/opt/other/setup.exe"},
        {"PATH1", dataPath.chopped(1) + "2/setup.exe", (dataPath.chopped(1) + "2/setup.exe").toStdString()},
        {"PATH1", dataPath.toUpper() + "setup.exe", (dataPath.toUpper() + "setup.exe").toStdString()},
        {"PATH1", "", ""},
    };
    for (const Case& c : cases) {
        QFile::remove(ini());
        ASSERT_TRUE(WriteIni(ini(), "Patchwell", c.key, c.value));
        EXPECT_EQ(folder.read("Settings.ini"), "[Patchwell]\n" + c.key.toStdString() + "=" + c.stored + "\n")
            << c.key.toStdString();
        EXPECT_EQ(ReadIni(ini(), "Patchwell", c.key), c.value) << c.key.toStdString();
    }
}

TEST_F(ModIni, EverySingleByteCharacterSurvivesAWriteAndARead)
{
    // Two values, as one value holds at most 253 characters; "<" and ">" keep the blanks inside.
    for (const auto& [first, last] : {std::pair{1, 127}, std::pair{128, 255}}) {
        QString value = "<";
        for (int code = first; code <= last; ++code) {
            if (code != '\n' && code != '\r')
                value.append(QChar(code));
        }
        value.append(">");
        ASSERT_TRUE(WriteIni(ini(), "S", "k", value));
        const QString back = ReadIni(ini(), "S", "k");
        ASSERT_EQ(back.size(), value.size());
        for (qsizetype i = 0; i < value.size(); ++i)
            EXPECT_EQ(back[i].unicode(), value[i].unicode()) << "at " << i;
    }
}

TEST_F(ModIni, AFailedWriteTellsTheUserOnceAndReturnsFalse)
{
    const QString missingFolder = folder.file("missing/Settings.ini");
    EXPECT_FALSE(WriteIni(missingFolder, "S", "k", "v"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, "Erreur");
    EXPECT_EQ(boxes.shown[0].prompt, QString::fromUtf8("L'édition du fichier a échoué."));
    EXPECT_EQ(boxes.shown[0].style, vbCritical | vbOKOnly);

    // The caller carries on: each failing write shows its own box, good ones none.
    EXPECT_FALSE(WriteIni(missingFolder, "S", "j", "v"));
    EXPECT_TRUE(WriteIni(ini(), "S", "k", "v"));
    EXPECT_EQ(boxes.shown.size(), 2);
}

TEST_F(ModIni, AFileThatIsRefusedReadsAsEmptyAndAWriteToItFailsWithTheUsualBox)
{
    std::vector<HostileFile> files;
    ASSERT_NO_FATAL_FAILURE(MakeHostileFiles(folder, files));
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.what);
        QString value = "stale";
        bool written = true;
        boxes.shown.clear();
        ASSERT_TRUE(ReturnsWithin(5s, HostileFifos(folder), [&] {
            value = ReadIni(file.path, "Patchwell", "SEECONFIG");
            written = WriteIni(file.path, "Patchwell", "ShowWizard", "1");
        }));
        EXPECT_EQ(value, "");
        EXPECT_FALSE(written);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, "Erreur");
    }
}

// A scrambled password holds NUL for every "ö" and a tab for every "ÿ" of the
// plain one. A NUL cannot be stored, so the write fails as any other; a tab is
// stored, and one at either end is a blank that reading drops, as every reader
// of INI files does.
TEST_F(ModIni, AValueWithANulFailsWithTheUsualBoxWhileBlanksAreStored)
{
    folder.write("Settings.ini", "[Patchwell]\nPASS=old\n");
    EXPECT_EQ(ScrambleText(QString::fromUtf8("pö")), QString("z") + QChar(0));
    EXPECT_FALSE(WriteIni(ini(), "Patchwell", "PASS", ScrambleText(QString::fromUtf8("pö"))));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QString::fromUtf8("L'édition du fichier a échoué."));
    EXPECT_EQ(folder.read("Settings.ini"), "[Patchwell]\nPASS=old\n");
    EXPECT_FALSE(WriteIni(ini(), QString("Patch") + QChar(0), "PASS", "x"));
    EXPECT_FALSE(WriteIni(ini(), "Patchwell", QString("PA") + QChar(0) + "SS", "x"));
    EXPECT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(folder.read("Settings.ini"), "[Patchwell]\nPASS=old\n");

    const QString scrambled = ScrambleText(QString::fromUtf8("ÿpassÿ"));
    EXPECT_EQ(scrambled, "\tzk}}\t");
    ASSERT_TRUE(WriteIni(ini(), "Patchwell", "PASS", scrambled));
    EXPECT_EQ(folder.read("Settings.ini"), "[Patchwell]\nPASS=\tzk}}\t\n");
    EXPECT_EQ(ReadIni(ini(), "Patchwell", "PASS"), "zk}}");
    EXPECT_EQ(boxes.shown.size(), 3);
}

TEST_F(ModIni, AValueThatWouldAddLinesIsRefused)
{
    folder.write("Settings.ini", "[Patchwell]\nHOST=a\n");
    EXPECT_FALSE(WriteIni(ini(), "Patchwell", "HOST", "b\r\nPASS=evil"));
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(folder.read("Settings.ini"), "[Patchwell]\nHOST=a\n");
}

TEST_F(ModIni, ScrambleShiftsEachCodeByTen)
{
    EXPECT_EQ(ScrambleText("abc"), "klm");
    EXPECT_EQ(UnscrambleText("klm"), "abc");
    EXPECT_EQ(ScrambleText(""), "");
    EXPECT_EQ(UnscrambleText(""), "");
    EXPECT_EQ(ScrambleText(QString(QChar(0xF5))), QString(QChar(0xFF)));
    // Codes that would leave the single-byte range wrap around.
    EXPECT_EQ(ScrambleText(QString(QChar(0xFA))), QString(QChar(0x04)));
    EXPECT_EQ(UnscrambleText(QString(QChar(0x04))), QString(QChar(0xFA)));

    QString all;
    for (int code = 0; code < 256; ++code)
        all.append(QChar(code));
    EXPECT_EQ(UnscrambleText(ScrambleText(all)), all);
    EXPECT_NE(ScrambleText(all), all);
}

TEST_F(ModIni, AScrambledPasswordSurvivesTheSettingsFile)
{
    const QString password = "S3cret pass!~";
    ASSERT_TRUE(WriteIni(ini(), "Patchwell", "PASS", ScrambleText(password)));
    EXPECT_NE(folder.read("Settings.ini").find("PASS=]=m|o~*zk}}+\x88\n"), std::string::npos);
    EXPECT_EQ(UnscrambleText(ReadIni(ini(), "Patchwell", "Pass")), password);
}

} // namespace
