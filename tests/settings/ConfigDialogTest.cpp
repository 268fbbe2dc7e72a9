// The configuration dialog's behaviour: loading, Defaults, OK, Cancel, Browse and
// the rule that ties the two path boxes, on real widgets.
#include "ConfigDialogFixture.h"

#include "platform/Clock.h"
#include "settings/NeverRecord.h"

#include "common/Wait.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

// The exact prompt each failed key write is expected to show; the read-only test compares every
// box against it, along with the title "Erreur".
const QString kWriteFailed = QString::fromUtf8("L'édition du fichier a échoué.");

TEST_F(ConfigDialogTest, LoadsEverySettingFromTheFileInUse)
{
    folder.write(user(), complete("Quorvane", "1", "0"));
    folder.write(defaults(), settings({{"AppName", "From defaults"}, {"SEECONFIG", "1"}}));
    // strSettingsFile picks which file Form_Load reads. A fresh dialog is built on each pass, so
    // nothing carries over from the previous pass.
    for (const QString& inUse : {QString("/Patchwell.ini"), QString("/PatchwellDefaults.ini")}) {
        SCOPED_TRACE(inUse.toStdString());
        programState().strSettingsFile = inUse;
        frmFTPAdd dialog;
        dialog.Form_Load();
        // The defaults file here holds only AppName and SEECONFIG, so a key it lacks, such as
        // HOST, loads as an empty box instead of the user file's value.
        if (inUse == "/PatchwellDefaults.ini") {
            EXPECT_EQ(dialog.txtName->text(), "From defaults");
            EXPECT_EQ(dialog.txtHost->text(), "");
            continue;
        }
        EXPECT_EQ(dialog.txtName->text(), "Quorvane");
        EXPECT_EQ(dialog.txtUser->text(), "payroll");
        EXPECT_EQ(dialog.txtHost->text(), "ftp.vendor.example");
        EXPECT_EQ(dialog.txtPass->text(), "abc");
        EXPECT_EQ(dialog.txtFiles->text(), "Updates/QuorvaneUpdate.run");
        // The destination shows as a full path under the data folder. It matches the program box
        // because the program path, loaded second, was copied over it.
        EXPECT_EQ(dialog.txtDestination->text(), data() + "Updates/QuorvaneUpdate.run");
        EXPECT_EQ(dialog.cboUpdates->currentText(), "Every week");
        EXPECT_TRUE(dialog.ChkExecute->isChecked());
        EXPECT_EQ(dialog.txtExcecute->text(), data() + "Updates/QuorvaneUpdate.run");
        EXPECT_TRUE(dialog.chkDontSee->isChecked());
        EXPECT_FALSE(dialog.chkShowWizard->isChecked());
        // The handlers ran as the values arrived.
        EXPECT_TRUE(dialog.cmdOK->isEnabled());
        EXPECT_TRUE(dialog.cmdBrowse->isEnabled());
        EXPECT_FALSE(dialog.txtExcecute->isReadOnly());
        // A white base marks the program box as editable. Once Execute is cleared the box turns
        // read-only with a grey base, as the typing test checks.
        EXPECT_EQ(dialog.txtExcecute->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
        // Each path box's tooltip is its text followed by one space, so the loaded path plus " ".
        // The password box's tooltip stays empty.
        EXPECT_EQ(dialog.txtDestination->toolTip(), data() + "Updates/QuorvaneUpdate.run ");
        EXPECT_EQ(dialog.txtExcecute->toolTip(), data() + "Updates/QuorvaneUpdate.run ");
        EXPECT_EQ(dialog.txtPass->toolTip(), "");
    }
    EXPECT_EQ(folder.read(user()), complete("Quorvane", "1", "0")) << "loading writes nothing";
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ConfigDialogTest, LoadingRunsThePathRuleInTheOrderTheValuesArrive)
{
    // Holds a trace label, the stored PATH1, EXECUTE and EXECFILES values, and the expected
    // destination, program box, OK state and Execute tick.
    struct Case {
        const char* what;
        std::string path1, execute, execFiles;
        QString destination, program;
        bool okEnabled, executeTicked;
    };
    const QString a = data() + "Updates/a.run";
    const QString b = data() + "Updates/b.run";
    // PATH1 loads before EXECFILES, and while the destination is inside the data folder, each
    // program value is copied over it. So b replaces a, and an empty program empties the
    // destination, which disables OK and clears Execute. A destination outside the folder disables
    // OK and clears Execute, and the program b then loads without being copied. An outside program
    // copied over an inside destination takes it outside, with the same result.
    const std::vector<Case> cases = {
        {"both inside, different: the program wins", "~~/Updates/a.run", "1", "~~/Updates/b.run", b, b, true, true},
        {"both inside, the same", "~~/Updates/a.run", "1", "~~/Updates/a.run", a, a, true, true},
        {"destination inside, no program: both end empty", "~~/Updates/a.run", "1", "", "", "", false, false},
        {"destination outside", "/opt/elsewhere/a.run", "1", "~~/Updates/b.run", "/opt/elsewhere/a.run", b, false,
         false},
        {"program outside: copied over the destination", "~~/Updates/a.run", "1", "/opt/run.sh", "/opt/run.sh",
         "/opt/run.sh", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(user(), settings({{"PATH1", c.path1}, {"EXECUTE", c.execute}, {"EXECFILES", c.execFiles}}));
        frmFTPAdd dialog;
        dialog.Form_Load();
        EXPECT_EQ(dialog.txtDestination->text(), c.destination);
        EXPECT_EQ(dialog.txtExcecute->text(), c.program);
        EXPECT_EQ(dialog.cmdOK->isEnabled(), c.okEnabled);
        EXPECT_EQ(dialog.ChkExecute->isChecked(), c.executeTicked);
        // Browse and the program box's lock follow the Execute tick: ticked gives an enabled
        // Browse and an editable box.
        EXPECT_EQ(dialog.cmdBrowse->isEnabled(), c.executeTicked);
        EXPECT_EQ(dialog.txtExcecute->isReadOnly(), !c.executeTicked);
    }
}

TEST_F(ConfigDialogTest, SettingAControlToWhatItHoldsRunsNoHandler)
{
    folder.write(user(), complete("Quorvane", "1", "1"));
    frmFTPAdd dialog;
    dialog.Form_Load();
    // Sentinel tooltips and a disabled Browse: any handler that ran would overwrite them, so they
    // show whether a handler ran.
    dialog.txtDestination->setToolTip("untouched");
    dialog.txtExcecute->setToolTip("untouched");
    dialog.cmdBrowse->setEnabled(false);

    dialog.txtDestination->setText(dialog.txtDestination->text());
    dialog.txtExcecute->setText(dialog.txtExcecute->text());
    // Execute is already ticked because EXECUTE was "1", so this call is no change.
    dialog.ChkExecute->setChecked(true);
    EXPECT_EQ(dialog.txtDestination->toolTip(), "untouched");
    EXPECT_EQ(dialog.txtExcecute->toolTip(), "untouched");
    EXPECT_FALSE(dialog.cmdBrowse->isEnabled());

    // A different value does run them, as a user's change does.
    dialog.ChkExecute->setChecked(false);
    // Unticking and ticking again are two real changes, and the second one enables Browse again.
    dialog.ChkExecute->setChecked(true);
    EXPECT_TRUE(dialog.cmdBrowse->isEnabled());
    // A new destination inside the data folder updates its tooltip and is copied into the program
    // box.
    dialog.txtDestination->setText(data() + "other.run");
    EXPECT_EQ(dialog.txtDestination->toolTip(), data() + "other.run ");
    EXPECT_EQ(dialog.txtExcecute->text(), data() + "other.run");
}

TEST_F(ConfigDialogTest, UnsetOrNonNumericSwitchesLoadUnticked)
{
    struct Case {
        std::string value;
        bool ticked;
    };
    const std::vector<Case> cases = {
        {"", false}, {"yes", false}, {"0", false},  {"2", false},   {"-1", false},
        {"1", true}, {" 1 ", true},  {"1.0", true}, {"1abc", true}, // read as the other readers read it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value '" + c.value + "'");
        // The same value goes into all three switch keys. Both paths stay inside the data folder,
        // so the path rule never clears Execute by itself.
        const std::string text = settings({{"PATH1", "~~/a.run"},
                                           {"EXECUTE", c.value},
                                           {"EXECFILES", "~~/a.run"},
                                           {"SEECONFIG", c.value},
                                           {"ShowWizard", c.value}});
        folder.write(user(), text);
        // The defaults file gets the same text, so Defaults must give the same ticks as loading
        // does.
        folder.write(defaults(), text);
        frmFTPAdd dialog;
        // Each box starts opposite to the expected result, so a pass proves that Form_Load set it
        // and did not just leave it.
        dialog.ChkExecute->setChecked(!c.ticked);
        dialog.chkDontSee->setChecked(!c.ticked);
        dialog.chkShowWizard->setChecked(!c.ticked);
        dialog.Form_Load();
        EXPECT_EQ(dialog.ChkExecute->isChecked(), c.ticked);
        EXPECT_EQ(dialog.chkDontSee->isChecked(), c.ticked);
        EXPECT_EQ(dialog.chkShowWizard->isChecked(), c.ticked);

        // The boxes are reset to the opposite again, so the Defaults check below proves the same
        // thing for Defaults.
        dialog.ChkExecute->setChecked(!c.ticked);
        dialog.chkDontSee->setChecked(!c.ticked);
        dialog.chkShowWizard->setChecked(!c.ticked);
        dialog.cmdDefaults->click();
        EXPECT_EQ(dialog.ChkExecute->isChecked(), c.ticked);
        EXPECT_EQ(dialog.chkDontSee->isChecked(), c.ticked);
        EXPECT_EQ(dialog.chkShowWizard->isChecked(), c.ticked);
    }
}

TEST_F(ConfigDialogTest, DefaultsThenCancelChangesNothing)
{
    const std::string userText = complete("Quorvane", "1", "1");
    const std::string defaultText = complete("Vendor default", "0", "0");
    folder.write(user(), userText);
    folder.write(defaults(), defaultText);
    frmFTPAdd dialog;
    dialog.Form_Load();
    // The dialog is shown so that isVisible can tell whether Defaults or Cancel closed it.
    dialog.show();

    dialog.cmdDefaults->click();
    EXPECT_EQ(dialog.txtName->text(), "Vendor default");
    EXPECT_FALSE(dialog.ChkExecute->isChecked());
    EXPECT_FALSE(dialog.chkShowWizard->isChecked());
    EXPECT_TRUE(dialog.isVisible()) << "Defaults does not close the dialog";

    // Cancel must discard everything: both files stay byte-identical, no descriptor is created,
    // and the program state is as it was before the dialog opened.
    dialog.cmdCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(folder.read(user()), userText);
    EXPECT_EQ(folder.read(defaults()), defaultText);
    EXPECT_FALSE(folder.exists(descriptor()));
    EXPECT_EQ(programState().strSettingsFile, "/Patchwell.ini");
    EXPECT_EQ(programState().strAppName, "Before");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ConfigDialogTest, OkWhileTheDefaultsAreInUseWritesTheUserFileAndUsesIt)
{
    const std::string defaultText = complete("Quorvane", "1", "1");
    folder.write(defaults(), defaultText);
    // With the defaults in use, OK must write the user file, leave the defaults file alone and
    // switch the state over to the user file.
    programState().strSettingsFile = "/PatchwellDefaults.ini";
    frmFTPAdd dialog;
    dialog.Form_Load();
    dialog.show();
    // The spaces are typed on purpose: the file keeps the name exactly as typed.
    typeInto(dialog.txtName, "  Quorvane Payroll  ");
    dialog.cmdOK->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // Every key, in the order OK writes them, the paths in their "~~" form.
    EXPECT_EQ(folder.read(user()), settings({{"USER", "payroll"},
                                             {"HOST", "ftp.vendor.example"},
                                             {"PASS", "klm"},
                                             {"AppName", "  Quorvane Payroll  "},
                                             {"FILES1", "Updates/QuorvaneUpdate.run"},
                                             {"PATH1", "~~/Updates/QuorvaneUpdate.run"},
                                             {"CHECKUPDATES", "Every week"},
                                             {"EXECUTE", "1"},
                                             {"EXECFILES", "~~/Updates/QuorvaneUpdate.run"},
                                             {"SEECONFIG", "1"},
                                             {"ShowWizard", "1"}}));
    EXPECT_EQ(folder.read(defaults()), defaultText);
    EXPECT_EQ(programState().strSettingsFile, "/Patchwell.ini");
    // Only the state holds the trimmed name: "  Quorvane Payroll  " becomes "Quorvane Payroll"
    // here.
    EXPECT_EQ(programState().strAppName, "Quorvane Payroll");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ConfigDialogTest, OkKeepsEveryLineItDoesNotOwnByteForByte)
{
    // The file mixes lines OK must not touch: CRLF line ends, a comment before any section,
    // another section with its own PATH1, an indented comment, a key with spaces around "=", a key
    // the dialog does not own, and no newline at the end.
    const std::string before = "; Patchwell settings, kept by the administrator\r\n"
                               "[Other]\r\nPATH1=/not/ours\r\n\r\n"
                               "[Patchwell]\r\n"
                               "  ; a note inside the section\r\n"
                               "AppName = Quorvane\r\n"
                               "Proxy=proxy.example:3128\r\n"
                               "PATH1=~~/Updates/QuorvaneUpdate.run\r\n"
                               "EXECFILES=~~/Updates/QuorvaneUpdate.run\r\n"
                               "EXECUTE=0\r\nSEECONFIG=1\r\nShowWizard=1\r\n"
                               "\r\n[Tail]\r\nx=1";
    folder.write(user(), before);
    frmFTPAdd dialog;
    dialog.Form_Load();
    // Only the name changes; every other loaded value equals what the file already holds.
    dialog.txtName->setText("Quorvane 2");
    dialog.cmdOK->click();

    // Only the AppName value changes, and its " = " spacing stays. Keys the section lacked are
    // appended at its end, before the blank line, in OK's order, with empty values and CRLF ends.
    // Every other byte stays as it was.
    EXPECT_EQ(folder.read(user()), "; Patchwell settings, kept by the administrator\r\n"
                                   "[Other]\r\nPATH1=/not/ours\r\n\r\n"
                                   "[Patchwell]\r\n"
                                   "  ; a note inside the section\r\n"
                                   "AppName = Quorvane 2\r\n"
                                   "Proxy=proxy.example:3128\r\n"
                                   "PATH1=~~/Updates/QuorvaneUpdate.run\r\n"
                                   "EXECFILES=~~/Updates/QuorvaneUpdate.run\r\n"
                                   "EXECUTE=0\r\nSEECONFIG=1\r\nShowWizard=1\r\n"
                                   "USER=\r\nHOST=\r\nPASS=\r\nFILES1=\r\nCHECKUPDATES=\r\n"
                                   "\r\n[Tail]\r\nx=1");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ConfigDialogTest, ThePathRuleHoldsWhileTheUserTypes)
{
    struct Case {
        const char* what;
        QString typed;
        bool inside;
    };
    // A local copy shadows data() so the case list can build on it.
    const QString data = this->data();
    // Inside means the path starts with the data folder exactly, in the same letter case and with
    // its trailing separator. A sibling folder whose name extends the data folder's, or the folder
    // without its separator, is outside; the data folder itself counts as inside.
    const std::vector<Case> cases = {
        {"inside", data + "Updates/setup.run", true},
        {"the data folder itself", data, true},
        {"another letter case", data.toUpper() + "setup.run", false},
        {"a sibling folder sharing the prefix", data.chopped(1) + "2/setup.run", false},
        {"the folder without its separator", data.chopped(1), false},
        {"elsewhere", "/opt/setup.run", false},
        {"relative", "Updates/setup.run", false},
    };
    folder.write(user(), complete("Quorvane", "1", "1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmFTPAdd dialog;
        dialog.Form_Load();
        dialog.show();
        // Saved before typing because an outside destination leaves the program box unchanged.
        const QString programBefore = dialog.txtExcecute->text();
        ASSERT_TRUE(dialog.ChkExecute->isChecked());
        typeInto(dialog.txtDestination, c.typed);
        EXPECT_EQ(dialog.txtDestination->text(), c.typed);
        EXPECT_EQ(dialog.cmdOK->isEnabled(), c.inside);
        EXPECT_FALSE(dialog.ChkExecute->isChecked()) << "the first key left the data folder, which clears Execute";
        // An inside destination is copied into the program box; an outside one leaves the program
        // with its earlier value.
        EXPECT_EQ(dialog.txtExcecute->text(), c.inside ? c.typed : programBefore);
        EXPECT_EQ(dialog.txtDestination->toolTip(), c.typed + " ");
        if (!c.inside)
            continue;
        // Changes that keep it inside leave Execute as it is.
        dialog.ChkExecute->setChecked(true);
        // Execute is ticked again, and ".new" is appended at the end. The path stays inside, so
        // Execute stays ticked and the program box follows each key.
        QTest::keyClick(dialog.txtDestination, Qt::Key_End);
        QTest::keyClicks(dialog.txtDestination, ".new");
        EXPECT_TRUE(dialog.ChkExecute->isChecked());
        EXPECT_EQ(dialog.txtExcecute->text(), c.typed + ".new");
        EXPECT_TRUE(dialog.cmdOK->isEnabled());
    }
}

TEST_F(ConfigDialogTest, TypingTheProgramCarriesTheDestinationAlong)
{
    folder.write(user(), complete("Quorvane", "1", "1"));
    frmFTPAdd dialog;
    dialog.Form_Load();
    dialog.show();

    // Replacing the file name keeps the path in the data folder all along.
    dialog.txtExcecute->setFocus();
    // From the end, one Backspace per character of the file name leaves just the folder part. That
    // stays inside the data folder at every step, so the destination follows each key and Execute
    // is never cleared.
    QTest::keyClick(dialog.txtExcecute, Qt::Key_End);
    for (int i = 0; i < QString("QuorvaneUpdate.run").size(); ++i)
        QTest::keyClick(dialog.txtExcecute, Qt::Key_Backspace);
    QTest::keyClicks(dialog.txtExcecute, "after.sh");
    EXPECT_EQ(dialog.txtExcecute->text(), data() + "Updates/after.sh");
    EXPECT_EQ(dialog.txtDestination->text(), data() + "Updates/after.sh");
    EXPECT_EQ(dialog.txtExcecute->toolTip(), data() + "Updates/after.sh ");
    EXPECT_EQ(dialog.txtDestination->toolTip(), data() + "Updates/after.sh ");
    EXPECT_TRUE(dialog.cmdOK->isEnabled());
    EXPECT_TRUE(dialog.ChkExecute->isChecked());

    // Emptying the box takes the destination out of the data folder with it: OK
    // goes, Execute is cleared and the box locks before the next key.
    typeInto(dialog.txtExcecute, "/opt/after.sh");
    // Once the box is empty, the empty destination is outside, Execute is cleared and the box
    // turns read-only. None of "/opt/after.sh" is taken, so both boxes end as "".
    EXPECT_EQ(dialog.txtExcecute->text(), "");
    EXPECT_EQ(dialog.txtDestination->text(), "");
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
    EXPECT_FALSE(dialog.ChkExecute->isChecked());
    EXPECT_TRUE(dialog.txtExcecute->isReadOnly());
    // The grey base marks the locked box, against the white base of an editable one.
    EXPECT_EQ(dialog.txtExcecute->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_FALSE(dialog.cmdBrowse->isEnabled());
}

TEST_F(ConfigDialogTest, NothingLiesInADataFolderNotKnownYet)
{
    // With no data folder known, no destination counts as inside it, not even an empty one.
    programState().strDataPath.clear();
    folder.write(user(), complete("Quorvane", "1", "1"));
    frmFTPAdd dialog;
    dialog.Form_Load();
    // Two real changes in a row, the last one leaving the destination empty.
    dialog.txtDestination->setText("/opt/setup.run");
    dialog.txtDestination->setText("");
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
}

TEST_F(ConfigDialogTest, NeverIsRecordedInTheLocalDescriptorOtherSchedulesAreNot)
{
    struct Case {
        QString schedule;
        bool recorded;
    };
    // The descriptor ends with a newline, so the appended record can be compared as one exact
    // line.
    const std::string descriptorBefore = "[Version]\nVersion=3.30\nPATH=~~/Updates/QuorvaneUpdate.run\n";
    // Only "Never", spelled exactly, is recorded. Lowercase "never" is still saved as the schedule
    // but adds no record.
    for (const Case& c : {Case{"Never", true}, Case{"Every week", false}, Case{"never", false}}) {
        SCOPED_TRACE(c.schedule.toStdString());
        folder.write(user(), complete("Quorvane", "1", "1"));
        folder.write(descriptor(), descriptorBefore);
        frmFTPAdd dialog;
        dialog.Form_Load();
        dialog.cboUpdates->setEditText(c.schedule);
        const QDateTime now(QDate(2003, 3, 5), QTime(14, 7, 45));
        // The override holds the clock at now for its scope, so the record's time is known. It is
        // set after loading and before OK.
        const clock::Override clock(now);
        dialog.cmdOK->click();

        // Whatever the schedule, OK saves it as shown in the box.
        EXPECT_EQ(ReadIni(folder.file(user()), "Patchwell", "CHECKUPDATES"), c.schedule);
        if (!c.recorded) {
            EXPECT_EQ(folder.read(descriptor()), descriptorBefore);
            continue;
        }
        // The record's words follow the user's locale, its date and time the clock.
        const QString never = ReadIni(folder.file(descriptor()), "Version", "Never");
        // NeverRecordText builds the expected text from the same time and the system locale.
        EXPECT_EQ(never, NeverRecordText(now, QLocale::system()));
        EXPECT_TRUE(never.contains("2003") && never.contains("02:07")) << never;
        // The record is appended as a final "Never=" line ending in "\n", and the descriptor's
        // earlier lines stay as they were.
        EXPECT_EQ(folder.read(descriptor()), descriptorBefore + "Never=" + never.toStdString() + "\n");
    }
}

TEST_F(ConfigDialogTest, ATypedScheduleIsKeptAsTyped)
{
    folder.write(user(), complete("Quorvane", "1", "1"));
    frmFTPAdd dialog;
    dialog.Form_Load();
    dialog.show();
    typeInto(dialog.cboUpdates->lineEdit(), "Every");
    EXPECT_EQ(dialog.cboUpdates->currentText(), "Every") << "typed text is not completed from the list";
    QTest::keyClicks(dialog.cboUpdates->lineEdit(), " 10 days");
    bool somethingOpened = false;
    // The zero-delay timer runs once events are processed after Return. If Return had pressed a
    // button that opened a modal box, the timer finds that box and closes it, so the test cannot
    // hang.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            somethingOpened = true;
            modal->close();
        }
    });
    QTest::keyClick(dialog.cboUpdates->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(somethingOpened) << "Enter in a box presses no button";
    EXPECT_TRUE(dialog.isVisible());
    // The list keeps the count it had, so the typed entry was not inserted into it.
    EXPECT_EQ(dialog.cboUpdates->count(), 12) << "typed text is not added to the list";
    dialog.cmdOK->click();
    EXPECT_EQ(ReadIni(folder.file(user()), "Patchwell", "CHECKUPDATES"), "Every 10 days");

    // A fresh dialog reloads the typed schedule from the file exactly.
    frmFTPAdd again;
    again.Form_Load();
    EXPECT_EQ(again.cboUpdates->currentText(), "Every 10 days");
}

TEST_F(ConfigDialogTest, ThePasswordIsStoredScrambled)
{
    folder.write(user(), complete("Quorvane", "1", "1"));
    frmFTPAdd dialog;
    dialog.Form_Load();
    dialog.show();
    typeInto(dialog.txtPass, "S3cret pass!");
    // One mask character per typed character: "S3cret pass!" has 12.
    EXPECT_EQ(dialog.txtPass->displayText(), "************");
    dialog.cmdOK->click();
    // Compared with the exact stored form, and the plain text must appear nowhere in the file.
    EXPECT_EQ(ReadIni(folder.file(user()), "Patchwell", "PASS"), "]=m|o~*zk}}+");
    EXPECT_EQ(folder.read(user()).find("S3cret"), std::string::npos);
    EXPECT_EQ(dialog.txtPass->toolTip(), "");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ConfigDialogTest, APasswordTheSettingsFileCannotHoldIsRefusedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        QString password;
    };
    // Each password ends in one character that the OK check is expected to refuse; the case names
    // come from the test as written.
    const std::vector<Case> cases = {
        {"stored as NUL", QString::fromUtf8("secretö")},
        {"as a tab", QString::fromUtf8("secretÿ")},
        {"as a line feed", QString("secret") + QChar(0)},
        {"as a carriage return", QString("secret") + QChar(3)},
        {"no byte in the file", QString::fromUtf8("secret€")},
        {"outside the basic plane", QString::fromUtf8("secret😀")},
    };
    const std::string userText = complete("Quorvane", "1", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(user(), userText);
        boxes.shown.clear();
        frmFTPAdd dialog;
        dialog.Form_Load();
        // The schedule is set to Never so that, had OK got past the check, it would have written
        // the descriptor. The descriptor's absence shows the refusal comes before any write.
        dialog.cboUpdates->setEditText("Never");
        dialog.show();
        dialog.txtPass->setText(c.password);
        dialog.cmdOK->click();

        // Exactly one box is shown, not one per key.
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, "Patchwell");
        // The box tells why, and shows nothing of the masked password, the
        // character it refuses included.
        EXPECT_EQ(boxes.shown[0].prompt, "The password cannot be saved: it holds a character that the settings file "
                                         "cannot store.  Please choose a password without it.");
        EXPECT_EQ(boxes.shown[0].style, vbExclamation | vbOKOnly);
        EXPECT_EQ(folder.read(user()), userText);
        EXPECT_FALSE(folder.exists(descriptor()));
        EXPECT_TRUE(dialog.isVisible()) << "the user can correct the password";
        // Neither the settings file in use nor the application name moves while the password is
        // refused.
        EXPECT_EQ(programState().strSettingsFile, "/Patchwell.ini");
        EXPECT_EQ(programState().strAppName, "Before");
    }
}

TEST_F(ConfigDialogTest, TheAssistantSwitchIsWrittenBothWays)
{
    // Each pair gives the stored ShowWizard value and the value expected after one click, so the
    // click must toggle in both directions.
    for (const auto& [stored, written] : {std::pair{"0", "1"}, std::pair{"1", "0"}}) {
        SCOPED_TRACE(stored);
        folder.write(user(), complete("Quorvane", "1", stored));
        frmFTPAdd dialog;
        dialog.Form_Load();
        dialog.show();
        // A real mouse click near the left edge, halfway down the box, so the change arrives as a
        // user's would.
        QTest::mouseClick(dialog.chkShowWizard, Qt::LeftButton, {}, QPoint(6, dialog.chkShowWizard->height() / 2));
        dialog.cmdOK->click();
        // The whole file is compared, so the toggled switch must be the only change.
        EXPECT_EQ(folder.read(user()), complete("Quorvane", "1", written));
    }
}

TEST_F(ConfigDialogTest, AReadOnlySettingsFileShowsOneMessagePerKeyAndTheDialogStillCloses)
{
    // The defaults are in use and the user's file holds none of them: every key is a change.
    const std::string userText = "[Patchwell]\n";
    folder.write(user(), userText);
    folder.write(defaults(), complete("Quorvane", "1", "1"));
    programState().strSettingsFile = "/PatchwellDefaults.ini";
    // The user file is made read-only, so every key write fails.
    ASSERT_TRUE(QFile::setPermissions(folder.file(user()), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    frmFTPAdd dialog;
    dialog.Form_Load();
    dialog.cboUpdates->setEditText("Never");
    dialog.show();
    dialog.cmdOK->click();

    // 11 is the number of keys OK writes, as listed in the test of OK with the defaults in use;
    // each failed write shows its own box.
    ASSERT_EQ(boxes.shown.size(), 11);
    for (const MessageBoxRequest& box : boxes.shown) {
        EXPECT_EQ(box.title, "Erreur");
        EXPECT_EQ(box.prompt, kWriteFailed);
    }
    EXPECT_EQ(folder.read(user()), userText);
    EXPECT_FALSE(ReadIni(folder.file(descriptor()), "Version", "Never").isEmpty()) << "the other writes still happen";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The switch to the user file still happens, even though its writes failed.
    EXPECT_EQ(programState().strSettingsFile, "/Patchwell.ini");

    // A read-only file that already holds every value has nothing to be written.
    boxes.shown.clear();
    // Write permission is restored so that folder.write can replace the contents.
    QFile::setPermissions(folder.file(user()), QFile::ReadOwner | QFile::WriteOwner);
    folder.write(user(), complete("Quorvane", "1", "1"));
    ASSERT_TRUE(QFile::setPermissions(folder.file(user()), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    frmFTPAdd unchanged;
    unchanged.Form_Load();
    unchanged.show();
    unchanged.cmdOK->click();
    // Every value already matches, so OK writes nothing and no box appears.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.size();
    EXPECT_EQ(unchanged.result(), QDialog::Accepted);
    QFile::setPermissions(folder.file(user()), QFile::ReadOwner | QFile::WriteOwner);
}

/// Runs `user` on the file dialog once it is open.
void answerFileDialog(const std::function<void(QFileDialog&)>& user, bool& answered)
{
    // The zero-delay timer fires once the file dialog's modal loop is running, so
    // activeModalWidget is that dialog. A failed ASSERT_NE only leaves this lambda. answered is
    // captured by reference, so the caller's flag must still exist when the timer fires.
    QTimer::singleShot(0, [user, &answered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no file dialog is open";
        answered = true;
        user(*dialog);
    });
}

TEST_F(ConfigDialogTest, BrowseStartsAtTheDestinationAndACancelChangesNothing)
{
    folder.write(user(), complete("Quorvane", "1", "1"));
    // A Tools folder and an .exe file give the "All (*.exe)" filter something to select.
    ASSERT_TRUE(QDir(data()).mkpath("Tools"));
    folder.write("Quorvane/Data/Tools/after.exe", "MZ");
    frmFTPAdd dialog;
    dialog.Form_Load();
    dialog.show();
    const QString programBefore = dialog.txtExcecute->text();

    bool answered = false;
    answerFileDialog(
        [&](QFileDialog& files) {
            EXPECT_EQ(files.windowTitle(), "Select Update File");
            EXPECT_EQ(files.selectedNameFilter(), "All (*.exe)");
            EXPECT_EQ(QDir(files.directory()), QDir(data() + "Updates")) << "the destination's folder";
            // Rejecting is the user's Cancel.
            files.reject();
        },
        answered);
    dialog.cmdBrowse->click();
    EXPECT_TRUE(answered);
    EXPECT_EQ(dialog.txtExcecute->text(), programBefore);
    // The destination equals the earlier program path because both loaded as the same path.
    EXPECT_EQ(dialog.txtDestination->text(), programBefore);

    answered = false;
    answerFileDialog(
        [&](QFileDialog& files) {
            // The dialog moves to Tools, selects the file and accepts, as a user's choice would.
            files.setDirectory(data() + "Tools");
            files.selectFile("after.exe");
            static_cast<QDialog&>(files).accept();
            if (files.isVisible()) { // it refused the file: leave rather than wait
                ADD_FAILURE() << "the file dialog did not take the file";
                files.reject();
            }
        },
        answered);
    dialog.cmdBrowse->click();
    EXPECT_TRUE(answered);
    EXPECT_EQ(dialog.txtExcecute->text(), data() + "Tools/after.exe");
    // The chosen path is inside the data folder, so it is copied into the destination.
    EXPECT_EQ(dialog.txtDestination->text(), data() + "Tools/after.exe") << "the chosen file runs the path rule";
}

TEST_F(ConfigDialogTest, ShowModalLoadsWaitsAndReportsOk)
{
    folder.write(user(), complete("Quorvane", "1", "1"));
    // Two runs: the close box must return false and save nothing; OK must return true, save the
    // new name and set it in the state.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "close box");
        bool seen = false;
        // The timer fires inside ShowModal's modal loop, so it can act on the open dialog. A
        // failed ASSERT_NE only leaves this lambda.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<frmFTPAdd*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "the dialog is not modal";
            seen = true;
            EXPECT_EQ(dialog->txtName->text(), "Quorvane") << "loaded before it is shown";
            dialog->txtName->setText("Renamed");
            if (confirm)
                dialog->cmdOK->click();
            else
                dialog->close();
        });
        const bool confirmed = frmFTPAdd::ShowModal(nullptr);
        EXPECT_TRUE(seen);
        EXPECT_EQ(confirmed, confirm);
        EXPECT_EQ(ReadIni(folder.file(user()), "Patchwell", "AppName"), confirm ? "Renamed" : "Quorvane");
        // On close, the state keeps the name it had before the dialog opened.
        EXPECT_EQ(programState().strAppName, confirm ? "Renamed" : "Before");
    }
}

} // namespace
