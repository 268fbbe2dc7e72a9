#include "wizard/frmPatchwell.h"

#include "assistant/Assistant.h"
#include "ftp/FtpSession.h"
#include "handoff/InstallHandoff.h"
#include "platform/FormLayout.h"
#include "platform/MessageBox.h"
#include "platform/ProgramExit.h"
#include "platform/Registry.h"
#include "settings/NumberText.h"
#include "settings/ProgramState.h"
#include "settings/VendorTrust.h"
#include "settings/modFolder.h"
#include "settings/modINI.h"
#include "update/UpdateRun.h"
#include "wizard/ConfigButton.h"
#include "wizard/FtpConnect.h"
#include "wizard/PageReport.h"
#include "wizard/StartUp.h"
#include "wizard/TransferFrame.h"
#include "wizard/TransferProgress.h"
#include "wizard/UpdateRunPresenter.h"
#include "wizard/WizardPages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace patchwell {
namespace {

/// A page label: plain text, wrapped at word boundaries within its fixed box.
QLabel* PageLabel(QWidget* parent, const char* name, const QRect& rect)
{
    auto* label = new QLabel(parent);
    PlaceControl(label, name, rect);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& rect, bool enabled)
{
    auto* button = new QPushButton(text, parent);
    PlaceControl(button, name, rect);
    button->setEnabled(enabled);
    button->setAutoDefault(false);
    return button;
}

QTimer* WindowTimer(QObject* parent, const char* name, int intervalMs)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    timer->setSingleShot(false); // one-shot by their handlers, which disable them first
    return timer;
}

// The pictures are drawn from their SVG art when the program is built
// (src/wizard/CMakeLists.txt), so that the start draws none of them.

/// One of the window's built-in pictures, read as the PNG it is: naming the
/// format spares the start the loading of every image plugin to ask which one
/// recognises the file.
QPixmap BuiltInPicture(const QString& name)
{
    QImageReader reader(QStringLiteral(":/patchwell/images/") + name, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

/// The logo, at its stored size of 318 x 235; the label stretches it.
QPixmap LogoPicture()
{
    return BuiltInPicture(QStringLiteral("logo.png"));
}

QIcon WindowIcon()
{
    QIcon icon;
    icon.addPixmap(BuiltInPicture(QStringLiteral("patchwell-icon-16.png")));
    icon.addPixmap(BuiltInPicture(QStringLiteral("patchwell-icon-32.png")));
    return icon;
}

QString SettingsFileInUse()
{
    return programState().strAppPath + programState().strSettingsFile;
}

} // namespace

frmPatchwell::frmPatchwell(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , session_(std::make_unique<FtpSession>())
{
    setObjectName(QStringLiteral("frmPatchwell"));
    setWindowTitle(QStringLiteral("Patchwell"));
    setWindowIcon(WindowIcon());
    setFont(FormFont());
    setMessageBoxFont(FormFont());
    setFixedSize(TwipsToPixels(6930), TwipsToPixels(4140));
    BuildControls();
}

frmPatchwell::~frmPatchwell() = default;

void frmPatchwell::BuildControls()
{
    // Created from the bottom of the stacking order up, so that each control
    // lies above those created before it.
    lblCaption = PageLabel(this, "lblCaption", TwipsRect(2370, 120, 4335, 495));
    lblCaption->setFont(FormBoldFont());
    lblInfo = PageLabel(this, "lblInfo", TwipsRect(2400, 600, 4335, 855));
    lblEnd = PageLabel(this, "lblEnd", TwipsRect(2370, 3195, 4335, 255));

    imgLogo = new QLabel(this);
    PlaceControl(imgLogo, "imgLogo", TwipsRect(120, 120, 2145, 3270));
    imgLogo->setFrameStyle(QFrame::Box | QFrame::Plain);
    imgLogo->setLineWidth(1);
    imgLogo->setScaledContents(true);
    imgLogo->setPixmap(LogoPicture());

    lblInfo2 = PageLabel(this, "lblInfo2", TwipsRect(2370, 2040, 4335, 1155));
    lblInfoNew = PageLabel(this, "lblInfoNew", TwipsRect(2370, 1350, 4335, 690));

    Agent1 = new AssistantControl(this);
    Agent1->setObjectName(QStringLiteral("Agent1"));

    Frame1 = new QFrame(this);
    PlaceControl(Frame1, "Frame1", TwipsRect(120, 3480, 6735, 120));
    Frame1->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    cmdBack = Button(this, "cmdBack", QStringLiteral("< &Back"), TwipsRect(4140, 3720, 1335, 375), false);
    cmdCancel = Button(this, "cmdCancel", QStringLiteral("Cancel"), TwipsRect(120, 3720, 1335, 375), true);
    cmdNext = Button(this, "cmdNext", QStringLiteral("&Next >"), TwipsRect(5520, 3720, 1335, 375), false);
    frmTransfert = new TransferFrame(this);
    progress = new TransferProgress(*frmTransfert, this);
    cmdConfig = Button(this, "cmdConfig", QStringLiteral("Config ..."), TwipsRect(5640, 960, 1215, 375), false);
    cmdInstall = Button(this, "cmdInstall", QStringLiteral("&Install"), TwipsRect(2520, 3720, 1335, 375), false);

    tmrLoad = WindowTimer(this, "tmrLoad", 10);
    tmrUnload = WindowTimer(this, "tmrUnload", 100);

    // Labels, frames and the logo take no focus; the buttons in their keyboard order.
    for (QLabel* label : {lblCaption, lblInfo, lblEnd, imgLogo, lblInfo2, lblInfoNew})
        label->setFocusPolicy(Qt::NoFocus);
    setTabOrder(cmdNext, cmdCancel);
    setTabOrder(cmdCancel, cmdBack);
    setTabOrder(cmdBack, cmdConfig);
    setTabOrder(cmdConfig, cmdInstall);

    pages_ = std::make_unique<WizardPages>(PageControls{this, lblCaption, lblInfo, lblInfoNew, lblInfo2, lblEnd,
                                                        cmdNext, cmdBack, cmdCancel, cmdConfig, cmdInstall},
                                           state_,
                                           OnlineProcedures{[this] {
                                                                // The window stays alive while the server is slow;
                                                                // closing it stops the connect.
                                                                return patchwell::FTPConnect(
                                                                    *session_, *lblEnd, SettingsFileInUse(),
                                                                    ReadVendorTrust(), [this] {
                                                                        QCoreApplication::processEvents();
                                                                        return !state_.Closing();
                                                                    });
                                                            },
                                                            [this](const QString& vName) { return SendFiles(vName); }});
    handoff_ = std::make_unique<InstallHandoff>(HandoffWindow{
        this, cmdInstall, cmdCancel, tmrUnload, &state_.intClosing, &state_.strShowWizard, &state_.objMerlin});

    cmdNext->installEventFilter(this);

    connect(cmdInstall, &QPushButton::clicked, this, &frmPatchwell::cmdInstall_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmPatchwell::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmPatchwell::cmdBack_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPatchwell::cmdCancel_Click);
    connect(cmdConfig, &QPushButton::clicked, this, &frmPatchwell::cmdConfig_Click);
    connect(tmrLoad, &QTimer::timeout, this, &frmPatchwell::tmrLoad_Timer);
    connect(tmrUnload, &QTimer::timeout, this, &frmPatchwell::tmrUnload_Timer);
}

bool frmPatchwell::Form_Load()
{
    // The assistant's balloon leaves the page's heading and the buttons that he
    // names free, whenever he is loaded.
    Agent1->SetBalloonKeepClear([this] {
        QList<QRect> areas;
        for (const QWidget* kept :
             {static_cast<QWidget*>(lblCaption), static_cast<QWidget*>(cmdNext), static_cast<QWidget*>(cmdInstall)}) {
            if (kept->isVisible())
                areas.append(QRect(kept->mapToGlobal(QPoint(0, 0)), kept->size()));
        }
        return areas;
    });
    if (!RunStartUp(StartUpWindow{this, cmdConfig, Agent1, tmrLoad}, state_))
        return false;
    // From now on message boxes and file dialogs belong to the main window.
    setMessageBoxParent(this);
    setFileDialogOwner(this);
    return true;
}

void frmPatchwell::ShowStep(std::int16_t intStep)
{
    pages_->ShowStep(intStep);
    // A page stopped by closing was not laid out.
    if (state_.intClosing == 0)
        ReportPageLaidOut(intStep);
}

bool frmPatchwell::SendFiles(const QString& vName)
{
    const ProgramState& program = programState();
    UpdateRunContext context = UpdateRunContext::From(program);
    context.updateFileMissing = state_.intFileMissing == 1;
    context.server = ReadIni(program.strAppPath + program.strSettingsFile, vName, QStringLiteral("Host"));
    // Read once per run, from the installation's defaults only.
    context.updatePublicKey = ReadVendorTrust().updatePublicKey;

    UpdateRunPresenter presenter(
        UpdateRunWindow{this, lblInfo, lblEnd, cmdNext, cmdBack, cmdCancel, frmTransfert, progress}, state_,
        programState());
    UpdateRun run(context, presenter);
    return presenter.ShowEnd(run.SendFiles(vName, session_->hConnect.get()));
}

void frmPatchwell::tmrLoad_Timer()
{
    tmrLoad->stop();
    state_.intMaxPage = 0;
    state_.intPage = static_cast<std::int16_t>(state_.intPage + 1);
    ShowStep(state_.intPage);
}

void frmPatchwell::UpdateConfigButton(bool onFirstPage)
{
    if (WholeNumberValue(ReadIni(SettingsFileInUse(), QStringLiteral("Patchwell"), QStringLiteral("SEECONFIG"))) == 1)
        cmdConfig->setVisible(onFirstPage);
}

void frmPatchwell::cmdNext_Click()
{
    UpdateConfigButton(state_.intPage < 1);
    if (cmdNext->text() != QStringLiteral("Finish")) {
        state_.intPage = static_cast<std::int16_t>(state_.intPage + 1);
        ShowStep(state_.intPage);
        return;
    }
    // Finish: after a downloaded update the hand-off runs the configured
    // after-update program; otherwise the wizard ends here.
    if (state_.blnUpdateReady) {
        const QString settings = SettingsFileInUse();
        const std::int16_t execute =
            WholeNumberValue(ReadIni(settings, QStringLiteral("Patchwell"), QStringLiteral("EXECUTE")));
        const QString execFiles = ReadIni(settings, QStringLiteral("Patchwell"), QStringLiteral("EXECFILES"));
        if (QFileInfo(execFiles).isFile() && execute == 1) {
            programState().strUpdateFile = execFiles;
            RunHandoff(HandoffProgram::AfterUpdateProgram);
            return;
        }
    }
    Unload();
}

void frmPatchwell::cmdInstall_Click()
{
    RunHandoff(HandoffProgram::DownloadedUpdate);
}

void frmPatchwell::RunHandoff(HandoffProgram program)
{
    // The hand-off ends the program; while it waits, the pages must not move on.
    cmdNext->setEnabled(false);
    cmdBack->setEnabled(false);
    cmdConfig->setEnabled(false);
    handoff_->cmdInstall_Click(program);
}

void frmPatchwell::cmdBack_Click()
{
    state_.intPage = static_cast<std::int16_t>(state_.intPage - 1);
    UpdateConfigButton(state_.intPage == 1);
    ShowStep(state_.intPage);
}

void frmPatchwell::cmdCancel_Click()
{
    if (state_.blnDownloading) {
        AskToCancelDownload();
        return;
    }
    StartClosing();
}

void frmPatchwell::cmdConfig_Click()
{
    patchwell::cmdConfig_Click(ConfigWindow{this, cmdConfig, cmdNext, Agent1}, state_,
                               [this](std::int16_t intStep) { ShowStep(intStep); });
}

void frmPatchwell::AskToCancelDownload()
{
    SetNotTopmost(this);
    const int answer = MsgBox(QStringLiteral("Do you really want cancel the update ?"), vbYesNo | vbDefaultButton2,
                              QStringLiteral("Patchwell"));
    if (answer == vbYes) {
        state_.blnCancelDownload = true;
        frmTransfert->hide();
    }
}

void frmPatchwell::StartClosing()
{
    state_.intClosing = 1;
    cmdCancel->setEnabled(false);
    if (state_.objMerlin != nullptr) {
        state_.objMerlin->StopAll();
        state_.objMerlin->Hide();
    }
    tmrUnload->start();
}

void frmPatchwell::closeEvent(QCloseEvent* event)
{
    // Form_QueryUnload: a close from the close box or the system menu is
    // deferred to the unload timer, so that a procedure waiting on window events
    // sees the closing flag and stops first.
    event->ignore();
    StartClosing();
}

void frmPatchwell::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // A button that has the focus does not take Enter itself outside a dialog.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused != nullptr && focused->parentWidget() == this && focused->isEnabled() && focused->isVisible()) {
            focused->animateClick();
            return;
        }
    }
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdCancel->isEnabled())
            cmdCancel->animateClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmPatchwell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmdNext) {
        if (event->type() == QEvent::FocusOut && !cmdNext->isEnabled())
            nextLostFocus_ = true;
        if (event->type() == QEvent::EnabledChange) {
            if (cmdNext->isEnabled()) {
                cmdNext->setFocus(Qt::OtherFocusReason);
            } else if (nextLostFocus_) {
                // The window system passed the focus on to Cancel, where an
                // Enter or Space meant for Next would end the wizard.
                setFocus(Qt::OtherFocusReason);
            }
            nextLostFocus_ = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmPatchwell::tmrUnload_Timer()
{
    tmrUnload->stop();
    Unload();
}

void frmPatchwell::Unload()
{
    // An unload at the program's own request passes Form_QueryUnload unchanged.
    Form_Unload();
}

void frmPatchwell::Form_Unload()
{
    session_->Close(); // the connection, then the session
    EndProgram(0);
}

} // namespace patchwell
