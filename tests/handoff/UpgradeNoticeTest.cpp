// The upgrade notice on real widgets: its texts for each relation between the
// user's version and the last update of their major version, the pages it
// opens, and pictures that cannot be read.
#include "handoff/VendorPages.h"
#include "handoff/frmUpgrade.h"
#include "settings/ProgramState.h"

#include "common/TempFolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

/// Records the addresses that the program asks the system's browser to open.
class OpenedPages : public QObject {
    Q_OBJECT
public:
    // Registers this object for both https and http, so any address the code under test opens with
    // QDesktopServices lands in open() and is recorded instead of starting a browser.
    OpenedPages()
    {
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    // Removes both handlers, so once the fixture ends, http and https addresses go back to the
    // system's own handling.
    ~OpenedPages() override
    {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    QList<QUrl> pages;

public slots:
    // Qt calls this slot by the name "open" given to setUrlHandler, so its name and its QUrl
    // parameter must stay as they are.
    void open(const QUrl& page) { pages.append(page); }
};

// Each test gets a fresh temporary folder as the program path with an empty Data subfolder, a
// reset global program state, an installed version of 4.0, and a recorder of opened pages.
class UpgradeNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath("Data"));
        // The state is reset before its fields are set, so nothing an earlier test left in the
        // shared programState() carries over.
        programState() = ProgramState{};
        programState().strAppPath = folder.path();
        // Unlike strAppPath, the data path ends in a slash.
        programState().strDataPath = folder.file("Data") + "/";
        programState().strInstallVersion = "4.0";
    }
    void TearDown() override { programState() = ProgramState{}; }

    // Overwrites Data/Version2.ini with a [Version] section holding the given key lines; the loop
    // in the first test relies on each call replacing the earlier file.
    void descriptor(const std::string& keys) { folder.write("Data/Version2.ini", "[Version]\n" + keys); }
    // findChild returns null when no child has this object name, so the names used by the tests
    // must match the form's.
    static QString text(const frmUpgrade& notice, const char* name) { return notice.findChild<QLabel*>(name)->text(); }

    TempFolder folder;
    OpenedPages opened;
};

// With LastVersion 3.95: a local 3.95, or 2.8 from a lower major version, gets the no-updates text
// and a click opens nothing; 3.5 and 3.99 get the offer, and a click on Label1 opens the default
// updates page.
TEST_F(UpgradeNotice, TheFirstTextFollowsTheLastUpdateOfTheUsersMajorVersion)
{
    struct Case {
        const char* local;
        const char* lastVersion;
        const char* label1;
        bool clickOpensUpdates;
    };
    const Case cases[] = {
        {"3.95", "3.95", "There are no more recent updates available for your curent Version 3.95 of Quorvane\u00AE.",
         false},
        {"2.8", "3.95", "There are no more recent updates available for your curent Version 2.8 of Quorvane\u00AE.",
         false},
        {"3.5", "3.95",
         "The last updated version for Version 3 was V3.95.  Please click here if you wish to update your current "
         "version V3.5 to Version 3.95 for the Financial Year 2004/2005.",
         true},
        // A local version above the last update is neither case: the offer stands.
        {"3.99", "3.95",
         "The last updated version for Version 3 was V3.95.  Please click here if you wish to update your current "
         "version V3.99 to Version 3.95 for the Financial Year 2004/2005.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        programState().strLocalVersion = c.local;
        descriptor(std::string("LastVersion=") + c.lastVersion + "\nLastYearPeriod=2004/2005\nyearPeriod=2005/2006\n");
        // Pages are cleared for each case, so a click in an earlier case cannot make a later one
        // pass.
        opened.pages.clear();
        // The notice is built only after the case's descriptor is written, and its text is checked
        // straight after construction.
        frmUpgrade notice;
        EXPECT_EQ(text(notice, "Label1"), QString::fromUtf8(c.label1));
        QTest::mouseClick(notice.findChild<QLabel*>("Label1"), Qt::LeftButton);
        // No PatchwellDefaults.ini is written in this test, so the built-in updates address is the
        // one expected.
        EXPECT_EQ(opened.pages, c.clickOpensUpdates ? QList<QUrl>{QUrl(kDefaultUpdatesPage)} : QList<QUrl>{});
    }
}

TEST_F(UpgradeNotice, IsLaidOutAsDesignedAndThePurchaseButtonOpensTheUpgradesPage)
{
    programState().strLocalVersion = "3.5";
    descriptor("LastVersion=3.95\nLastYearPeriod=2025/2026\nyearPeriod=2026/2027\n");
    // An empty user settings file beside a defaults file that names UpgradesPage: the purchase
    // button must open the address from the defaults file.
    folder.write("Patchwell.ini", "");
    folder.write("PatchwellDefaults.ini", "[Patchwell]\nUpgradesPage=https://vendor.example/shop/upgrades.htm#v4\n");
    frmUpgrade notice;
    // Geometries are in pixels as x, y, width and height; for example Picture1 sits at 4,108 and
    // is 371 by 149.
    EXPECT_EQ(notice.size(), QSize(381, 362));
    EXPECT_EQ(notice.windowTitle(), QString::fromUtf8("Quorvane® Version 4.0 Upgrade Notice"));
    EXPECT_TRUE(notice.isModal());
    struct Placed {
        const char* name;
        QRect pixels;
    };
    for (const Placed& p :
         {Placed{"Picture1", {4, 108, 371, 149}}, Placed{"Command1", {4, 260, 372, 29}},
          Placed{"cmdNext", {288, 334, 89, 25}}, Placed{"Label4", {6, 52, 369, 15}},
          Placed{"Label3", {4, 312, 373, 27}}, Placed{"Label2", {6, 72, 369, 35}}, Placed{"Label1", {6, 4, 369, 55}}}) {
        SCOPED_TRACE(p.name);
        auto* widget = notice.findChild<QWidget*>(p.name);
        // ASSERT_NE ends the whole test on a missing widget, so geometry() is never called on a
        // null pointer.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), p.pixels);
    }
    EXPECT_EQ(notice.findChild<QLabel*>("Label4")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(notice.findChild<QLabel*>("Label4")->font().bold());
    EXPECT_EQ(notice.findChild<QLabel*>("Label2")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Plain text format means any markup in the texts built from the descriptor's values is shown
    // literally rather than interpreted.
    EXPECT_EQ(notice.findChild<QLabel*>("Label1")->textFormat(), Qt::PlainText);

    // The focus starts on Next, then the purchase button, then the picture.
    notice.show();
    // Focus can only be checked once the window is active; before that focusWidget() may still be
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&notice));
    EXPECT_EQ(QApplication::focusWidget(), notice.findChild<QPushButton*>("cmdNext"));
    EXPECT_EQ(notice.findChild<QPushButton*>("cmdNext")->nextInFocusChain(),
              notice.findChild<QPushButton*>("Command1"));
    EXPECT_EQ(notice.findChild<QPushButton*>("Command1")->nextInFocusChain(), notice.findChild<QLabel*>("Picture1"));

    // Two clicks give two opened pages: each click opens the page once and leaves the notice open.
    QTest::mouseClick(notice.findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QTest::mouseClick(notice.findChild<QPushButton*>("Command1"), Qt::LeftButton);
    EXPECT_EQ(opened.pages, (QList<QUrl>{QUrl("https://vendor.example/shop/upgrades.htm#v4"),
                                         QUrl("https://vendor.example/shop/upgrades.htm#v4")}));
    EXPECT_TRUE(notice.isVisible()) << "the notice stays open";
    // Next is what closes the notice.
    QTest::mouseClick(notice.findChild<QPushButton*>("cmdNext"), Qt::LeftButton);
    EXPECT_FALSE(notice.isVisible());
}

TEST_F(UpgradeNotice, EnterPressesTheFocusedButton)
{
    programState().strLocalVersion = "3.5";
    // Only LastVersion is given; 3.5 against 3.95 is the offer case.
    descriptor("LastVersion=3.95\n");
    frmUpgrade notice;
    notice.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&notice));
    auto* purchase = notice.findChild<QPushButton*>("Command1");
    auto* next = notice.findChild<QPushButton*>("cmdNext");

    // Tab to the purchase button: Enter (and the keypad's Enter) opens the upgrades page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The first Tab moves from cmdNext to Command1, following the focus chain checked in the
    // layout test.
    ASSERT_EQ(QApplication::focusWidget(), purchase);
    QTest::keyClick(purchase, Qt::Key_Return);
    // Qt::Key_Enter with KeypadModifier is the keypad's Enter; it must act like Return on the
    // focused button.
    QTest::keyClick(purchase, Qt::Key_Enter, Qt::KeypadModifier);
    // No defaults file is written here, so both presses open the built-in upgrades address.
    EXPECT_EQ(opened.pages, (QList<QUrl>{QUrl(kDefaultUpgradesPage), QUrl(kDefaultUpgradesPage)}));
    EXPECT_TRUE(notice.isVisible()) << "the notice stays open";

    // On the picture, which takes no Enter itself, Enter presses Next.
    QTest::keyClick(purchase, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), notice.findChild<QLabel*>("Picture1"));
    // cmdNext is the dialog's default button, which QDialog presses on Return when the focused
    // widget does not take the key itself.
    EXPECT_TRUE(next->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(notice.isVisible());
    // Next accepts the dialog rather than rejecting it.
    EXPECT_EQ(notice.result(), QDialog::Accepted);
    // The count is still 2: pressing Next opened no page.
    EXPECT_EQ(opened.pages.size(), 2);
}

TEST_F(UpgradeNotice, OnlyWebAddressesFromTheDefaultsFileAreOpened)
{
    struct Case {
        const char* value;
        const char* opened;
    };
    const Case cases[] = {
        {"https://vendor.example/updates.htm", "https://vendor.example/updates.htm"},
        {"http://vendor.example/updates.htm", "http://vendor.example/updates.htm"},
        {"file:///bin/sh", kDefaultUpdatesPage},
        {"/usr/bin/xterm", kDefaultUpdatesPage},
        {"https://", kDefaultUpdatesPage},
        {"", kDefaultUpdatesPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        folder.write("PatchwellDefaults.ini", std::string("[Patchwell]\nUpdatesPage=") + c.value + "\n");
        EXPECT_EQ(UpdatesPage(), QUrl(c.opened));
    }
    // The user's settings file does not name them.
    folder.write("PatchwellDefaults.ini", "[Patchwell]\n");
    folder.write("Patchwell.ini", "[Patchwell]\nUpgradesPage=https://elsewhere.example/\n");
    EXPECT_EQ(UpgradesPage(), QUrl(kDefaultUpgradesPage));
}

TEST_F(UpgradeNotice, PicturesThatCannotBeReadAreLeftOut)
{
    programState().strLocalVersion = "3.5";
    descriptor("LastVersion=3.95\n");
    // A GIF header followed by bytes that do not decode, and an icon file that is plain text:
    // neither loads, yet the notice is still built.
    folder.write("Version.gif", std::string("GIF89a") + std::string(64, '\xff'));
    folder.write("Version.ico", "not an icon");
    frmUpgrade notice;
    EXPECT_TRUE(notice.findChild<QLabel*>("Picture1")->pixmap().isNull());
    // Label3 still gets its text, so a missing picture does not stop the rest of the form.
    EXPECT_TRUE(text(notice, "Label3").startsWith("Click NEXT to continue WITHOUT purchasing"));

    // A picture that reads is drawn at its own size from the box's corner.
    QImage picture(367, 144, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    // If the GIF save fails, PNG bytes are written under the same name instead.
    ASSERT_TRUE(picture.save(folder.file("Version.gif"), "GIF") || picture.save(folder.file("Version.gif"), "PNG"));
    frmUpgrade withPicture;
    // 367 by 144 is smaller than Picture1's 371 by 149 box, so the size shows the picture is drawn
    // unscaled.
    EXPECT_EQ(withPicture.findChild<QLabel*>("Picture1")->pixmap().size(), QSize(367, 144));
}

} // namespace

#include "UpgradeNoticeTest.moc"
