/*
 * Lays out a sample installation in a temporary folder and opens the FTP settings dialog modally
 * on it, checking that Cancel leaves both settings files byte-for-byte unchanged. `run` points the
 * shared `programState` at the sample folder, queues `drive` on a zero-delay timer and then blocks
 * in `ShowModal`. `drive` runs inside the dialog's event loop: it finds the dialog as the active
 * modal widget, checks and shoots it after Defaults, a bad destination and a resize, and clicks
 * Cancel to end the loop. `run` then resets `programState` to a default-constructed value.
 */
#include "ConfigTour.h"

#include "Backdrop.h"
#include "Tour.h"

#include "settings/ProgramState.h"
#include "settings/frmFTPAdd.h"
#include "settings/modINI.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

using namespace patchwell;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Builds the INI text with CRLF line ends, storing the password through `ScrambleText`. The user
// file and the defaults differ in password, schedule and Execute, so pressing Defaults changes
// something visible.
QByteArray Settings(const QString& appName, const QString& password, const char* schedule, const char* execute)
{
    return QByteArray("[Patchwell]\r\n") + "AppName=" + appName.toLatin1() + "\r\n"
           + "HOST=ftp.brennick.example\r\nUSER=payroll\r\n" + "PASS=" + ScrambleText(password).toLatin1() + "\r\n"
           + "FILES1=Updates/QuorvaneUpdate.run\r\nPATH1=~~/Updates/QuorvaneUpdate.run\r\n" + "CHECKUPDATES=" + schedule
           + "\r\n" + "EXECUTE=" + execute + "\r\nEXECFILES=~~/Updates/QuorvaneUpdate.run\r\n"
           + "SEECONFIG=1\r\nShowWizard=1\r\n";
}

class ConfigTour {
public:
    explicit ConfigTour(Tour& tour)
        : tour_(tour)
    {}

    void run()
    {
        // `QTemporaryDir` removes the folder when the tour object is destroyed.
        if (!folder_.isValid() || !QDir(folder_.path()).mkpath("Patchwell")
            || !QDir(folder_.path()).mkpath("Quorvane/Data/Updates")) {
            tour_.fail("cannot lay out the sample installation");
            return;
        }
        const QString app = folder_.filePath("Patchwell");
        userFile_ = Settings("Quorvane", "payroll-2003", "Every week", "1");
        defaultsFile_ = Settings("Quorvane", "vendor", "Never", "0");
        if (!WriteFile(app + "/Patchwell.ini", userFile_)
            || !WriteFile(app + "/PatchwellDefaults.ini", defaultsFile_)) {
            tour_.fail("cannot write the settings files");
            return;
        }
        ProgramState& state = programState();
        state.strAppPath = app;
        state.strDataPath = folder_.filePath("Quorvane/Data") + "/";
        state.strSettingsFile = "/Patchwell.ini";
        state.strAppName = "Quorvane";

        Backdrop backdrop;
        backdrop.show();
        tour_.settle(backdrop);

        // The timer is queued before `ShowModal` blocks, so `drive` runs once the dialog's modal
        // loop is processing events.
        QTimer::singleShot(0, [this] { drive(); });
        const bool confirmed = frmFTPAdd::ShowModal(nullptr);
        // If `driven_` is still false, `drive` found no active modal dialog when it ran.
        if (!driven_)
            tour_.fail("the configuration dialog did not open");
        if (confirmed)
            tour_.fail("Cancel confirmed the dialog");
        // The files are compared as raw bytes, so even a rewrite with the same values but
        // different formatting fails.
        if (Read(app + "/Patchwell.ini") != userFile_ || Read(app + "/PatchwellDefaults.ini") != defaultsFile_)
            tour_.fail("Cancel changed a settings file");
        // The shared state is reset so that later tours do not inherit the sample paths.
        programState() = ProgramState{};
    }

private:
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        // Returns an empty array when the file cannot be opened, so a missing file differs from
        // any non-empty original.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// Saves the dialog and its window frame, with a margin of desktop.
    void closeUp(const QString& name)
    {
        tour_.settle(*dialog_);
        QScreen* screen = QGuiApplication::primaryScreen();
        // Grabs a 16-pixel margin of desktop around the frame, taken from the whole screen, window
        // 0.
        const QRect area = dialog_->frameGeometry().adjusted(-16, -16, 16, 16);
        tour_.save(name, screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage());
    }

    void expect(bool condition, const QString& what)
    {
        if (!condition)
            tour_.fail(what);
    }

    void drive()
    {
        // Returns quietly when no dialog is found; `run` then reports the failure through
        // `driven_`.
        dialog_ = qobject_cast<frmFTPAdd*>(QApplication::activeModalWidget());
        if (dialog_ == nullptr)
            return;
        driven_ = true;
        if (!tour_.settle(*dialog_))
            tour_.fail("the configuration dialog is not shown");

        // Centred when placed, before the window manager has added its title bar.
        const QRect screen = dialog_->screen()->availableGeometry();
        const QPoint offCentre = dialog_->frameGeometry().center() - screen.center();
        // The vertical tolerance of 24 pixels is looser than the horizontal 4, because a title bar
        // added after placement shifts the frame's centre.
        expect(std::abs(offCentre.x()) <= 4 && std::abs(offCentre.y()) <= 24,
               "the dialog is not centred on the screen");
        expect(QFontInfo(dialog_->txtName->font()).family() == "Liberation Sans",
               "the dialog's font is " + QFontInfo(dialog_->txtName->font()).family());

        // As loaded: Execute ticked, so the program box is open and Browse enabled.
        expect(dialog_->cmdOK->isEnabled() && dialog_->cmdBrowse->isEnabled(), "loading left OK or Browse disabled");
        tour_.shot("config-screen");
        closeUp("config-loaded");

        // Defaults: Execute off, so the program box locks on grey.
        dialog_->cmdDefaults->click();
        // Defaults loads the defaults file, whose `EXECUTE` is 0.
        expect(!dialog_->ChkExecute->isChecked() && dialog_->txtExcecute->isReadOnly(),
               "Defaults did not untick Execute");
        closeUp("config-defaults");

        // A destination outside the data folder: OK is disabled.
        dialog_->txtDestination->setFocus();
        dialog_->txtDestination->setText("/opt/elsewhere/QuorvaneUpdate.run");
        expect(!dialog_->cmdOK->isEnabled(), "OK stayed enabled for a destination outside the data folder");
        expect(dialog_->lblOkNote->isVisible() && dialog_->lblOkNote->sizeHint().width() <= dialog_->lblOkNote->width(),
               "the line that says why OK is disabled is not shown whole");
        closeUp("config-ok-disabled");

        // Enlarged: every control stays where it was.
        const QRect okBefore = dialog_->cmdOK->geometry();
        dialog_->resize(dialog_->width() + 120, dialog_->height() + 80);
        // Waits up to 2 seconds for the resize to take effect before comparing OK's geometry.
        tour_.waitUntil([this] { return dialog_->width() > 297; }, 2000);
        expect(dialog_->cmdOK->geometry() == okBefore, "resizing moved OK");
        closeUp("config-resized");

        // Cancel ends the modal loop, so `ShowModal` in `run` returns and the file checks follow.
        dialog_->cmdCancel->click();
    }

    Tour& tour_;
    QTemporaryDir folder_;
    QByteArray userFile_;
    QByteArray defaultsFile_;
    // The dialog is not owned here; it is valid only while `ShowModal` runs.
    frmFTPAdd* dialog_ = nullptr;
    bool driven_ = false;
};

} // namespace

void runConfigTour(Tour& tour)
{
    ConfigTour(tour).run();
}
