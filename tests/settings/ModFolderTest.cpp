/*
 * Tests `StripNull` and `AddFilter`, which handle NUL-separated strings, and the file dialog calls
 * `BrowseFile` and `FileDialog` with real Qt dialogs. `answerDialog` queues the test's answer on a
 * zero-delay timer, then makes the blocking dialog call. The dialog's modal event loop runs the
 * timer, and the answer inspects and accepts or rejects the dialog. `CurrentFolder` sets the
 * current folder, which the tests check after each call.
 */
#include "settings/modFolder.h"
#include "common/CurrentFolder.h"
#include "common/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace patchwell;

namespace {

TEST(ModFolder, StripNullCutsAtTheFirstNul)
{
    EXPECT_EQ(StripNull("plain"), "plain");
    EXPECT_EQ(StripNull(""), "");
    QString buffer = "/home/user/setup.exe";
    // The path is padded with NULs to 256 characters, like a fixed-size buffer; everything from
    // the first NUL on is dropped.
    buffer.append(QString(256 - buffer.size(), QChar(u'\0')));
    EXPECT_EQ(StripNull(buffer), "/home/user/setup.exe");
    EXPECT_EQ(StripNull(QString("a") + QChar(u'\0') + "b"), "a");
}

TEST(ModFolder, AddFilterAppendsDescriptionAndPatternEachEndedByNul)
{
    const QChar nul(u'\0');
    EXPECT_EQ(AddFilter("", "All (*.exe)", "*.exe"), QString("All (*.exe)") + nul + "*.exe" + nul);
    // Without a pattern, "*.*" is appended. Calls chain, each adding a description and a pattern
    // to the end.
    EXPECT_EQ(AddFilter("", "Everything"), QString("Everything") + nul + "*.*" + nul);
    const QString two = AddFilter(AddFilter("", "A", "*.a"), "B", "*.b");
    EXPECT_EQ(two, QString("A") + nul + "*.a" + nul + "B" + nul + "*.b" + nul);
}

} // namespace

// The file dialogs, answered by the test as a user would.
namespace {

/// Runs `user` on the file dialog once it is open, then returns what the dialog call gave.
template <typename Call> QString answerDialog(Call call, const std::function<void(QFileDialog&)>& user)
{
    bool answered = false;
    // A zero-delay timer fires only once an event loop runs, here the one inside the dialog's
    // modal `exec`, so the dialog is open when the answer runs.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda only returns from the lambda, so `user` is not called when
        // no file dialog is active.
        ASSERT_NE(dialog, nullptr) << "no file dialog is open";
        answered = true;
        user(*dialog);
    });
    const QString result = call();
    EXPECT_TRUE(answered);
    return result;
}

TEST(BrowseFile, OffersProgramsAndReturnsTheChosenFilesFullPath)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("Update Files"));
    folder.write("Update Files/setup.exe", "MZ");
    folder.write("Update Files/run after.sh", "#!/bin/sh\n");
    const QString start = folder.file("Update Files");
    const CurrentFolder current(folder.path());

    const QString chosen =
        answerDialog([&] { return BrowseFile(start, "Select Update File"); },
                     [&](QFileDialog& dialog) {
                         EXPECT_EQ(dialog.windowTitle(), "Select Update File");
                         EXPECT_EQ(QDir(dialog.directory()), QDir(start));
                         // The first filter, programs only, is selected at the start; the second
                         // lets any file be shown.
                         EXPECT_EQ(dialog.nameFilters(), QStringList({"All (*.exe)", "All files (*)"}));
                         EXPECT_EQ(dialog.selectedNameFilter(), "All (*.exe)");
                         EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
                         dialog.selectFile("run after.sh");
                         // `QFileDialog::accept` is protected, so it is called through `QDialog`.
                         // The virtual call still reaches the file dialog's own accept, which
                         // checks the chosen name.
                         static_cast<QDialog&>(dialog).accept();
                     });
    EXPECT_EQ(chosen, QFileInfo(folder.file("Update Files/run after.sh")).absoluteFilePath());
    EXPECT_FALSE(chosen.contains(QChar(u'\0')));
    EXPECT_EQ(QDir::currentPath(), QDir(folder.path()).absolutePath()) << "the current folder does not change";
}

TEST(BrowseFile, OnlyAnExistingFileCanBeChosenAndCancelGivesNothing)
{
    TempFolder folder;
    folder.write("setup.exe", "MZ");
    const QString chosen = answerDialog([&] { return BrowseFile(folder.path(), "Select Update File"); },
                                        [&](QFileDialog& dialog) {
                                            // The dialog refuses a name that does not exist with a
                                            // message of its own, which the user closes.
                                            QTimer::singleShot(0, [] {
                                                if (QWidget* box = QApplication::activeModalWidget();
                                                    qobject_cast<QMessageBox*>(box) != nullptr)
                                                    box->close();
                                            });
                                            dialog.selectFile("missing.exe");
                                            static_cast<QDialog&>(dialog).accept();
                                            // The dialog is still open, so the name of a file that
                                            // does not exist was not taken.
                                            EXPECT_TRUE(dialog.isVisible()) << "a missing file was accepted";
                                            // Cancelling makes `BrowseFile` return an empty
                                            // string.
                                            dialog.reject();
                                        });
    EXPECT_EQ(chosen, "");
}

TEST(FileDialog, UsesTheGivenFilterIndexAndOtherwiseChangesTheCurrentFolder)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("bin"));
    folder.write("bin/update", "#!/bin/sh\n");
    const CurrentFolder current(folder.path());
    // The first pattern list is separated by ';'; the dialog shows it as "(*.msi *.exe)" after the
    // description. The second description already holds its pattern and is shown as it stands.
    const QString filter = AddFilter(AddFilter("", "Installers", "*.msi;*.exe"), "Scripts (*.sh)", "*.sh");

    long flags = 0;
    const QString chosen =
        answerDialog([&] { return FileDialog(&flags, folder.file("bin"), filter, 2, "", "", "Pick one"); },
                     [&](QFileDialog& dialog) {
                         EXPECT_EQ(dialog.nameFilters(), QStringList({"Installers (*.msi *.exe)", "Scripts (*.sh)"}));
                         EXPECT_EQ(dialog.selectedNameFilter(), "Scripts (*.sh)");
                         dialog.selectFile("update");
                         static_cast<QDialog&>(dialog).accept();
                     });
    EXPECT_EQ(chosen, QFileInfo(folder.file("bin/update")).absoluteFilePath());
    // Unlike `BrowseFile`, a choice made through `FileDialog` makes the chosen file's folder the
    // current folder.
    EXPECT_EQ(QDir::currentPath(), QDir(folder.file("bin")).absolutePath());
}

} // namespace

namespace {

TEST(FileDialog, AFilesPathStartsTheDialogInItsFolder)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("Updates"));
    folder.write("Updates/setup.run", "#!/bin/sh\n");
    const CurrentFolder current(folder.path());
    struct Case {
        QString given;
        QString opensIn;
    };
    // A folder opens as itself. A file's path, even of a file not yet on disk, opens its parent
    // folder. When neither the file nor its folder exists, the dialog opens in the current folder.
    const Case cases[] = {
        {folder.file("Updates"), folder.file("Updates")},
        {folder.file("Updates/setup.run"), folder.file("Updates")},   // a file
        {folder.file("Updates/not-yet.run"), folder.file("Updates")}, // a file not downloaded yet
        {folder.file("Missing/not-yet.run"), folder.path()},          // nothing there: the current folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        answerDialog([&] { return BrowseFile(c.given, "Select Update File"); },
                     [&](QFileDialog& dialog) {
                         EXPECT_EQ(QDir(dialog.directory()), QDir(c.opensIn));
                         // Cancelling ends each case once the starting folder has been checked.
                         dialog.reject();
                     });
    }
}

} // namespace
