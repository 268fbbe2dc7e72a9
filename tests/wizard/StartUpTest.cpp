/*
 * Checks how the main window starts up against a sample installation, with nothing shown on
 * screen. Each test damages or rewrites one part of the installation, runs Form_Load, directly or
 * through the fixture's start(), and then checks four things: the message boxes and exit codes
 * recorded in that installation, whether the window is visible, the files on disk, and the program
 * state that was read. Cases that need a clean installation each build a fresh SampleInstallation
 * before the window, so their records start empty. The cases cover a missing product, unusable
 * user or default settings, vendor defaults named by an environment variable, the ShowWizard
 * repair and a missing assistant character.
 */
#include "settings/modINI.h"

#include "WizardTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace patchwell;

namespace {

using StartUp = WizardTest;

// One way to break the installation, and the box that must follow it. The title is compared
// exactly. The text and details are built from the installation because they contain its folder
// paths.
struct NotFoundCase {
    const char* name;
    std::function<void(SampleInstallation&)> breakIt;
    QString title;
    std::function<QString(SampleInstallation&)> text;
    /// Lines that the box's details must hold: where it looked and what to do.
    std::function<QStringList(SampleInstallation&)> details;
};

/// What the details of a box about the program folder say, whatever the case.
QStringList ProgramFolderDetails(SampleInstallation& i, const QString& found)
{
    // Three lines, each of which only has to appear somewhere in the box's details: where it
    // looked and why it failed, a sample win.ini section, and the note about reinstalling.
    return {"Where Patchwell looked: the Windows folder " + i.windowsFolder() + " (from WINDIR), and in it "
                + i.windowsFolder() + "/win.ini, section [Quorvane], key ProgramPath: " + found + ".",
            "\n[Quorvane]\nProgramPath=/path/to/Quorvane\n", "Reinstalling Patchwell does not change where it looks."};
}

// clientIni is relative to the installation folder, so a case can name a path that does not exist.
// The sample section also carries VersionNumber, beside the path itself.
QStringList DataFolderDetails(SampleInstallation& i, const QString& clientIni, const QString& found)
{
    return {"Where Patchwell looked: " + i.folder.file(clientIni)
                + ", section [Registration], key ParentDataPath: " + found + ".",
            "\n[Registration]\nParentDataPath=/path/to/Quorvane/Data\nVersionNumber=3.25\n",
            "Reinstalling Patchwell does not change where it looks."};
}

TEST_F(StartUp, EndsWithTheNotFoundMessageWhenTheProductIsMissing)
{
    // The double and trailing spaces are part of the title, because the title is compared with
    // EXPECT_EQ.
    const QString programTitle = "Patchwell  -  PROGRAM FOLDER NOT FOUND  ";
    const QString dataTitle = "Patchwell  -  DATA DIRECTORY FOLDER NOT FOUND  ";
    const std::vector<NotFoundCase> cases = {
        {"no win.ini", [](SampleInstallation& i) { i.remove("Windows/win.ini"); }, programTitle,
         [](SampleInstallation&) { return QString("Program Folder at \"\" Not Found.  Please reinstall Patchwell."); },
         [](SampleInstallation& i) { return ProgramFolderDetails(i, "that file does not exist"); }},
        {"no ProgramPath", [](SampleInstallation& i) { i.writeText("Windows/win.ini", "[Other]\n"); }, programTitle,
         [](SampleInstallation&) { return QString("Program Folder at \"\" Not Found.  Please reinstall Patchwell."); },
         [](SampleInstallation& i) { return ProgramFolderDetails(i, "no ProgramPath was found there"); }},
        {"root is too short",
         [](SampleInstallation& i) { i.writeText("Windows/win.ini", "[Quorvane]\nProgramPath=/\n"); }, programTitle,
         [](SampleInstallation&) { return QString("Program Folder at \"/\" Not Found.  Please reinstall Patchwell."); },
         [](SampleInstallation& i) {
             // "/" exists, but at one character it is shorter than the four the check demands, so
             // it is refused.
             return ProgramFolderDetails(i, "it names \"/\", which is not an existing folder of at least 4 characters");
         }},
        {"missing program folder",
         [](SampleInstallation& i) { i.writeText("Windows/win.ini", "[quorvane]\nprogrampath=/no/such/Quorvane\n"); },
         programTitle,
         [](SampleInstallation&) {
             // The lowercase [quorvane] and programpath written above are still read, since the
             // prompt quotes their value. What fails is the folder's existence.
             return QString("Program Folder at \"/no/such/Quorvane\" Not Found.  Please reinstall Patchwell.");
         },
         [](SampleInstallation& i) {
             return ProgramFolderDetails(
                 i, "it names \"/no/such/Quorvane\", which is not an existing folder of at least 4 characters");
         }},
        {"program path names a file",
         [](SampleInstallation& i) {
             // The program-folder check lets a path that names a file pass, so the failure appears
             // one step later, when Client.ini is looked up under that path.
             i.writeText("Windows/win.ini",
                         "[Quorvane]\nProgramPath=" + i.folder.file("Quorvane/Client.ini").toStdString() + "\n");
         },
         dataTitle,
         [](SampleInstallation&) {
             // The quotes are empty because no ParentDataPath could be read from a Client.ini that
             // does not exist.
             return QString("Data Directory Folder at \"\" Not Found.  Please reinstall Patchwell.");
         },
         [](SampleInstallation& i) {
             return DataFolderDetails(i, "Quorvane/Client.ini/Client.ini", "that file does not exist");
         }},
        {"missing data folder",
         [](SampleInstallation& i) { i.writeText("Quorvane/Client.ini", "[Registration]\nParentDataPath=/no/Data\n"); },
         dataTitle,
         [](SampleInstallation&) {
             return QString("Data Directory Folder at \"/no/Data\" Not Found.  Please reinstall Patchwell.");
         },
         [](SampleInstallation& i) {
             // An absolute path, but to nothing, so it fails the existence half of the check.
             return DataFolderDetails(i, "Quorvane/Client.ini",
                                      "it names \"/no/Data\", which does not exist or is not an absolute path");
         }},
        {"relative data folder",
         [](SampleInstallation& i) { i.writeText("Quorvane/Client.ini", "[Registration]\nParentDataPath=.././.\n"); },
         dataTitle,
         [](SampleInstallation&) {
             // The relative path is refused as written, whatever folder it would resolve to.
             return QString("Data Directory Folder at \".././.\" Not Found.  Please reinstall Patchwell.");
         },
         [](SampleInstallation& i) {
             return DataFolderDetails(i, "Quorvane/Client.ini",
                                      "it names \".././.\", which does not exist or is not an absolute path");
         }},
    };
    for (const NotFoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh installation per case keeps boxes and exitCodes from carrying over, so the
        // counts of exactly one below hold.
        SampleInstallation fresh;
        c.breakIt(fresh);
        frmPatchwell window;
        // A false result means startup gave up; the checks below confirm it did so quietly, with
        // one box and one exit.
        EXPECT_FALSE(window.Form_Load());
        // This is an assertion because boxes[0] is read next; with no box it would index out of
        // range.
        ASSERT_EQ(fresh.boxes.size(), 1u);
        EXPECT_EQ(fresh.boxes[0].title, c.title);
        EXPECT_EQ(fresh.boxes[0].prompt, c.text(fresh));
        EXPECT_EQ(fresh.boxes[0].style, vbInformation);
        for (const QString& line : c.details(fresh))
            EXPECT_TRUE(fresh.boxes[0].details.contains(line)) << line.toStdString() << "\nnot in:\n"
                                                               << fresh.boxes[0].details.toStdString();
        EXPECT_EQ(fresh.exitCodes.size(), 1u);
        EXPECT_FALSE(window.isVisible());
        // Startup must stop before it copies any settings into place.
        EXPECT_FALSE(fresh.exists("Patchwell/Patchwell.ini")); // nothing written
    }
}

TEST_F(StartUp, ReadsTheProductAndShowsTheCaptionedWindow)
{
    // A user file with a valid SEECONFIG is used as it is, so no fallback box appears.
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nAPPNAME=Brennick Payroll\nSEECONFIG=1\nShowWizard=0\n");
    ASSERT_TRUE(start());
    const ProgramState& state = programState();
    EXPECT_EQ(state.strInstalledVersion, "3.25");
    // strDataPath is made absolute, while strDataPathAsRead keeps the folder as written. Both end
    // in "/".
    EXPECT_EQ(state.strDataPath, QDir(install.dataFolder()).absolutePath() + "/");
    EXPECT_EQ(state.strDataPathAsRead, install.dataFolder() + "/");
    // Only the file name with a leading slash is kept here, not the full path.
    EXPECT_EQ(state.strSettingsFile, "/Patchwell.ini");
    EXPECT_EQ(state.strAppName, "Brennick Payroll");
    // The caption is APPNAME followed by " Patchwell".
    EXPECT_EQ(form->windowTitle(), "Brennick Payroll Patchwell");
    EXPECT_EQ(form->runState().strShowWizard, "0");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->findChild<QTimer*>("tmrLoad")->isActive());
    // ShowWizard=0, so the assistant object is never created.
    EXPECT_EQ(form->runState().objMerlin, nullptr) << "not loaded while he is switched off";
    EXPECT_TRUE(install.boxes.empty());
}

TEST_F(StartUp, CopiesTheDefaultsOverAMissingOrUnusableUserFile)
{
    // Three user files that force the defaults: none at all, a SEECONFIG that is neither 1 nor 0,
    // and an empty SEECONFIG.
    for (const char* userFile : {"", "[Patchwell]\nSEECONFIG=yes\n", "[Patchwell]\nSEECONFIG=\n"}) {
        SCOPED_TRACE(userFile);
        SampleInstallation fresh;
        // The empty string stands for "write no file".
        if (*userFile != '\0')
            fresh.writeText("Patchwell/Patchwell.ini", userFile);
        frmPatchwell window;
        ASSERT_TRUE(window.Form_Load());
        ASSERT_EQ(fresh.boxes.size(), 1u);
        EXPECT_EQ(fresh.boxes[0].prompt, "Cannot find user Patchwell.ini file.  Using default settings.");
        EXPECT_EQ(fresh.boxes[0].style, vbInformation);
        EXPECT_EQ(fresh.boxes[0].title, "Patchwell");
        // The defaults are copied over the user file byte for byte.
        EXPECT_EQ(fresh.readText("Patchwell/Patchwell.ini"), fresh.readText("Patchwell/PatchwellDefaults.ini"));
        // For this run the settings are read from the defaults file, even though the copy
        // succeeded.
        EXPECT_EQ(programState().strSettingsFile, "/PatchwellDefaults.ini");
        EXPECT_EQ(window.windowTitle(), "Quorvane Patchwell");
    }
}

TEST_F(StartUp, EndsWhenTheDefaultsAreUnusableToo)
{
    // This leaves the user file absent, so box 0 is the fallback notice and box 1 the critical
    // failure of the defaults.
    install.writeText("Patchwell/PatchwellDefaults.ini", "[Patchwell]\nSEECONFIG=2\n");
    EXPECT_FALSE(start());
    ASSERT_EQ(install.boxes.size(), 2u);
    EXPECT_EQ(install.boxes[1].prompt, "Cannot find default settings.  Please reinstall Patchwell.");
    EXPECT_EQ(install.boxes[1].style, vbCritical);
    // The details name the file by its full path and state which rule it broke.
    EXPECT_TRUE(install.boxes[1].details.contains(
        install.appFolder() + "/PatchwellDefaults.ini: its section [Patchwell] has no SEECONFIG of 1 or 0."))
        << install.boxes[1].details.toStdString();
    EXPECT_EQ(install.exitCodes.size(), 1u);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(StartUp, AnInstallationWhoseVendorDefaultsAreGoneDoesNotRunWithoutThem)
{
    // The user's own settings are fine; the administrator's file that the
    // launcher names is missing, so nothing says whether updates must be signed.
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nSEECONFIG=1\nShowWizard=0\n");
    // The etc folder does not exist yet, so this file is missing on the first start.
    const QString vendors = install.folder.file("etc/PatchwellDefaults.ini");
    // The variable is set only around start() and removed straight after, so later tests do not
    // see it.
    qputenv("PATCHWELL_VENDOR_DEFAULTS", vendors.toLocal8Bit());
    const bool started = start();
    qunsetenv("PATCHWELL_VENDOR_DEFAULTS");
    EXPECT_FALSE(started);
    ASSERT_EQ(install.boxes.size(), 1u);
    EXPECT_EQ(install.boxes[0].prompt, "Cannot find default settings.  Please reinstall Patchwell.");
    EXPECT_EQ(install.boxes[0].style, vbCritical);
    EXPECT_TRUE(install.boxes[0].details.contains(vendors + ": the file does not exist."));
    EXPECT_TRUE(install.boxes[0].details.contains(
        "sudo apt-get install --reinstall -o Dpkg::Options::=--force-confmiss patchwell"));
    // Exactly one exit, with code 1.
    EXPECT_EQ(install.exitCodes, std::vector<int>{1});
    EXPECT_FALSE(form->isVisible());

    // With the administrator's file in place, the same installation starts.
    install.boxes.clear();
    install.exitCodes.clear();
    // The folder has to be made before the file can be written into it.
    ASSERT_TRUE(QDir().mkpath(install.folder.file("etc")));
    install.writeText("etc/PatchwellDefaults.ini", "[Patchwell]\nSEECONFIG=1\n");
    qputenv("PATCHWELL_VENDOR_DEFAULTS", vendors.toLocal8Bit());
    // Drops the window from the failed run before starting again.
    form.reset();
    const bool startedNow = start();
    qunsetenv("PATCHWELL_VENDOR_DEFAULTS");
    EXPECT_TRUE(startedNow);
    EXPECT_TRUE(install.boxes.empty());
}

TEST_F(StartUp, AFailedCopyIsToldAndTheRunGoesOnWithTheDefaults)
{
    install.writeText("Patchwell/Patchwell.ini", "broken");
    // A read-only user file makes the copy of the defaults fail. The first box is the fallback
    // notice, the second the failed copy.
    ASSERT_EQ(::chmod(install.folder.file("Patchwell/Patchwell.ini").toLocal8Bit().constData(), 0444), 0);
    ASSERT_TRUE(start());
    ASSERT_EQ(install.boxes.size(), 2u);
    EXPECT_TRUE(install.boxes[1].prompt.startsWith("The default settings could not be copied to "));
    // The run still goes on, reading the defaults directly.
    EXPECT_EQ(programState().strSettingsFile, "/PatchwellDefaults.ini");
    // The user's file is left untouched.
    EXPECT_EQ(install.readText("Patchwell/Patchwell.ini"), "broken");
}

TEST_F(StartUp, RepairsShowWizardInTheFileInUse)
{
    // No user file, so this defaults file is the one in use. An unusable ShowWizard is rewritten
    // to "1" in that file itself.
    install.writeText("Patchwell/PatchwellDefaults.ini", "[Patchwell]\nSEECONFIG=0\nShowWizard=maybe\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(form->runState().strShowWizard, "1");
    EXPECT_EQ(ReadIni(install.appFolder() + "/PatchwellDefaults.ini", "Patchwell", "ShowWizard"), "1");
    EXPECT_TRUE(button("cmdConfig")->isHidden()); // SEECONFIG 0
    EXPECT_EQ(form->windowTitle(), " Patchwell"); // no APPNAME
}

TEST_F(StartUp, WithoutItsCharacterTheWizardTellsOnceAndGoesOnSilently)
{
    // The assistant is on by default here, so its missing character file is reported.
    install.remove("Windows/msagent/chars/Merlin.acs");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    ASSERT_EQ(install.boxes.size(), 2u); // the settings fallback, then the assistant
    EXPECT_TRUE(install.boxes[1].prompt.startsWith("The assistant cannot be shown: "))
        << install.boxes[1].prompt.toStdString();
    EXPECT_EQ(form->runState().objMerlin, nullptr);
    EXPECT_TRUE(button("cmdNext")->isEnabled());
    // The wizard still moves to the next page without the assistant.
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_EQ(label("lblCaption")->text(), "Internet Connection");
    // No second report comes when the page changes.
    EXPECT_EQ(install.boxes.size(), 2u);
}

TEST_F(StartUp, AnAssistantSwitchedOffIsNotMissed)
{
    // With ShowWizard=0 the assistant is never loaded, so its missing file goes unnoticed.
    install.remove("Windows/msagent/chars/Merlin.acs");
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nSEECONFIG=1\nShowWizard=0\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    EXPECT_TRUE(install.boxes.empty());
}

} // namespace
