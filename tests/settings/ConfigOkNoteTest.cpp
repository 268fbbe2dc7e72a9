// Saving the configuration from the defaults that ship with the package, and the
// line that says why OK is disabled while it is.
#include "ConfigDialogFixture.h"

#include "platform/CaptionFrame.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

/// The defaults file as the package installs it.
std::string ShippedDefaults()
{
    QFile file(QStringLiteral(PATCHWELL_SOURCE_DIR "/assets/package/PatchwellDefaults.ini"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

bool NoteShown(const frmFTPAdd& dialog)
{
    return dialog.lblOkNote->isVisibleTo(&dialog);
}

TEST_F(ConfigDialogTest, TheShippedDefaultsCanBeSavedOnceTheServerAndLoginAreTyped)
{
    // The first run: the defaults are the settings in use.
    folder.write(defaults(), ShippedDefaults());
    programState().strSettingsFile = "/PatchwellDefaults.ini";
    frmFTPAdd dialog;
    dialog.Form_Load();
    EXPECT_EQ(dialog.txtDestination->text(), data() + "Updates/QuorvaneUpdate.run");
    EXPECT_TRUE(dialog.cmdOK->isEnabled());
    EXPECT_FALSE(NoteShown(dialog));

    typeInto(dialog.txtHost, "ftp.vendor.example:2121");
    typeInto(dialog.txtUser, "payroll");
    typeInto(dialog.txtPass, "s3cret");
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.shown.isEmpty());
    const QString saved = folder.file(user());
    EXPECT_EQ(ReadIni(saved, "Patchwell", "HOST"), "ftp.vendor.example:2121");
    EXPECT_EQ(UnscrambleText(ReadIni(saved, "Patchwell", "PASS")), "s3cret");
    EXPECT_EQ(ReadIni(saved, "Patchwell", "FILES1"), "Updates/QuorvaneUpdate.run");
    EXPECT_EQ(ReadIni(saved, "Patchwell", "EXECUTE"), "0");
    // Stored in the data folder's "~~" form, and read back in full.
    EXPECT_NE(folder.read(user()).find("PATH1=~~/Updates/QuorvaneUpdate.run"), std::string::npos);
    EXPECT_EQ(ReadIni(saved, "Patchwell", "PATH1"), data() + "Updates/QuorvaneUpdate.run");
    EXPECT_EQ(ReadIni(saved, "Patchwell", "EXECFILES"), data() + "Updates/QuorvaneUpdate.run");
    EXPECT_EQ(programState().strSettingsFile, "/Patchwell.ini");
}

TEST_F(ConfigDialogTest, DefaultsMendsAUserFileWhoseEmptyProgramBoxBlankedTheDestination)
{
    // A copy of the defaults that an earlier package shipped, with EXECFILES empty:
    // loading it copies the empty program box into the destination.
    folder.write(user(), settings({{"AppName", "Quorvane"},
                                   {"FILES1", "Updates/QuorvaneUpdate.run"},
                                   {"PATH1", "~~/Updates/QuorvaneUpdate.run"},
                                   {"EXECUTE", "0"},
                                   {"EXECFILES", ""},
                                   {"SEECONFIG", "1"},
                                   {"ShowWizard", "1"}}));
    folder.write(defaults(), ShippedDefaults());
    frmFTPAdd dialog;
    dialog.Form_Load();
    EXPECT_EQ(dialog.txtDestination->text(), "");
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
    EXPECT_TRUE(NoteShown(dialog)) << "the dialog says why OK is disabled";

    QTest::mouseClick(dialog.cmdDefaults, Qt::LeftButton);
    EXPECT_EQ(dialog.txtDestination->text(), data() + "Updates/QuorvaneUpdate.run");
    EXPECT_TRUE(dialog.cmdOK->isEnabled());
    EXPECT_FALSE(NoteShown(dialog));
}

TEST_F(ConfigDialogTest, ALineSaysWhyOkIsDisabledExactlyWhileItIs)
{
    folder.write(user(), complete("Quorvane", "1", "1"));
    frmFTPAdd dialog;
    dialog.Form_Load();
    const struct {
        const char* name;
        QString destination;
        bool ok;
    } cases[] = {
        {"in the data folder", data() + "Updates/setup.run", true},
        {"empty", "", false},
        {"elsewhere", "/opt/elsewhere/setup.run", false},
        {"the data folder in other letters", data().toUpper() + "setup.run", false},
        {"in the data folder again", data() + "setup.run", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeInto(dialog.txtDestination, c.destination);
        EXPECT_EQ(dialog.cmdOK->isEnabled(), c.ok);
        EXPECT_EQ(NoteShown(dialog), !c.ok);
    }
    typeInto(dialog.txtDestination, "");
    EXPECT_EQ(dialog.lblOkNote->text(), "OK needs a Destination in the data folder.");
    EXPECT_EQ(dialog.lblOkNote->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.lblOkNote->toolTip().endsWith(": " + data()));

    // In the free room above the destination: inside its frame, clear of every
    // control there, its whole text shown.
    const QWidget* frame = dialog.lblOkNote->parentWidget();
    ASSERT_EQ(frame, static_cast<const QWidget*>(dialog.fraDownload));
    const QRect note = dialog.lblOkNote->geometry();
    EXPECT_TRUE(frame->rect().contains(note));
    for (const QWidget* other : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != dialog.lblOkNote) {
            EXPECT_FALSE(other->geometry().intersects(note)) << other->objectName().toStdString();
        }
    }
    EXPECT_LE(dialog.lblOkNote->sizeHint().width(), note.width());
    EXPECT_LE(dialog.lblOkNote->sizeHint().height(), note.height());
    // On the frame's top line, right of its caption, set into the line as the
    // caption is (its face hides the line behind the text), and above the border's inside.
    EXPECT_GT(note.left(), dialog.fraDownload->captionBox().right());
    EXPECT_LE(note.top(), dialog.fraDownload->border().top());
    EXPECT_GE(note.bottom(), dialog.fraDownload->border().top());
    EXPECT_TRUE(dialog.lblOkNote->autoFillBackground());
}

} // namespace
