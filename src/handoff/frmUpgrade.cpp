/*
 * Builds and fills the modal upgrade notice. The constructor sets the window's look. BuildControls
 * then makes the labels, buttons and picture at twip positions and wires the clicks. Form_Load
 * fills them from programState and the fetched descriptor, and reads the vendor's picture and icon
 * with a memory cap. Next accepts the dialog and the purchase button opens the upgrades page. A
 * left-button release on Label1 reaches Label1_Click through the event filter, which opens the
 * updates page unless Label1 says nothing newer exists.
 */
#include "handoff/frmUpgrade.h"

#include "handoff/VendorPages.h"
#include "platform/FormLayout.h"
#include "settings/ProgramState.h"
#include "settings/modINI.h"
#include "update/UpdateDescriptor.h"
#include "update/VersionNumber.h"

#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

namespace patchwell {

const QString frmUpgrade::kProduct = QStringLiteral("Quorvane\u00AE");

namespace {

// The colour of the two warning texts, Label2 and Label4.
const QColor kRed(255, 0, 0);

/// The notice's pictures come from the update server: they are read with a
/// bound on the memory a picture may claim, whatever its header says.
constexpr int kPictureAllocationLimitMiB = 32;

QImage ReadPicture(const QString& file)
{
    QImageReader reader(file);
    // The limit is in mebibytes; a picture that would need more fails to read and comes back null,
    // so it is left out.
    reader.setAllocationLimit(kPictureAllocationLimitMiB);
    return reader.read();
}

QLabel* NoticeLabel(QWidget* parent, const char* name, const QRect& rect, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    PlaceControl(label, name, rect);
    // Plain text, so that words taken from the descriptor are never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

void PaintRed(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kRed);
    label->setPalette(palette);
}

/// Liberation Sans (the metrics of Arial), bold, at a size given in points on a 96-dpi screen.
QFont ArialBold(double points)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Pixel size fixed from points at 96 dpi: 9.75 pt gives lround(13.0) = 13 px, and 12 pt gives
    // 16 px.
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setWeight(QFont::Bold);
    return font;
}

QString VersionRead(const QString& key)
{
    return ReadIni(descriptor::FetchedPath(programState().strDataPath), descriptor::kSection, key);
}

} // namespace

frmUpgrade::frmUpgrade(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmUpgrade"));
    setWindowTitle(QStringLiteral("Quorvane\u00AE Version X.XX Upgrade Notice"));
    setFont(FormFont());
    resize(TwipsToPixels(5715), TwipsToPixels(5430));
    setModal(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // Form_Load must follow BuildControls, because it writes into the controls that BuildControls
    // creates.
    BuildControls();
    Form_Load();
}

void frmUpgrade::BuildControls()
{
    // From the bottom of the stacking order up, so that each control lies above
    // those made before it.
    Label1 = NoticeLabel(this, "Label1", TwipsRect(90, 60, 5535, 825), Qt::AlignHCenter);
    Label1->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal; the dialog's eventFilter turns a left-button release on it
    // into Label1_Click.
    Label1->installEventFilter(this);

    Label2 = NoticeLabel(this, "Label2", TwipsRect(90, 1080, 5535, 525), Qt::AlignHCenter);
    Label2->setFont(ArialBold(9.75));
    PaintRed(Label2);

    Label3 = NoticeLabel(this, "Label3", TwipsRect(60, 4680, 5595, 405), Qt::AlignLeft);

    Label4 = NoticeLabel(this, "Label4", TwipsRect(90, 780, 5535, 225), Qt::AlignHCenter);
    Label4->setFont(ArialBold(12));
    PaintRed(Label4);
    Label4->setText(QStringLiteral("PLEASE READ - IMPORTANT NOTICE !!!"));

    // Enter presses the button that has the focus, as everywhere else; with the
    // focus on the picture it presses Next, the notice's default.
    cmdNext = new QPushButton(QStringLiteral("&Next >"), this);
    PlaceControl(cmdNext, "cmdNext", TwipsRect(4320, 5010, 1335, 375));
    cmdNext->setAutoDefault(true);
    cmdNext->setDefault(true);

    Command1 = new QPushButton(this);
    PlaceControl(Command1, "Command1", TwipsRect(60, 3900, 5585, 435));
    Command1->setAutoDefault(true);

    Picture1 = new QLabel(this);
    PlaceControl(Picture1, "Picture1", TwipsRect(60, 1620, 5565, 2235));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setAutoFillBackground(true);
    // Reached by Tab only, so that a mouse click on the picture does not take the focus from the
    // buttons.
    Picture1->setFocusPolicy(Qt::TabFocus);

    setTabOrder(cmdNext, Command1);
    setTabOrder(Command1, Picture1);
    cmdNext->setFocus();

    connect(cmdNext, &QPushButton::clicked, this, &frmUpgrade::cmdNext_Click);
    connect(Command1, &QPushButton::clicked, this, &frmUpgrade::Command1_Click);
}

void frmUpgrade::Form_Load()
{
    const ProgramState& state = programState();
    const QString& offered = state.strInstallVersion;
    // strInstallVersion is the version on offer; it also goes into the purchase button, Label2 and
    // Label3.
    setWindowTitle(QStringLiteral("Quorvane\u00AE Version ") + offered + QStringLiteral(" Upgrade Notice"));

    // Drawn at its own size from the box's corner, clipped to the box.
    const QImage picture = ReadPicture(state.strAppPath + QStringLiteral("/Version.gif"));
    if (!picture.isNull())
        Picture1->setPixmap(QPixmap::fromImage(picture));
    const QImage icon = ReadPicture(state.strAppPath + QStringLiteral("/Version.ico"));
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    Command1->setText(QStringLiteral("Click Here to Purchase Quorvane\u00AE ") + QStringLiteral("Version ") + offered);

    const QString lastVersion = VersionRead(descriptor::kLastVersion);
    const double last = VersionValue(lastVersion);
    const double current = VersionValue(state.strLocalVersion);
    const bool same = current == last;
    const bool olderMajor = std::floor(current) < std::floor(last);
    // After VersionValue, e.g. current 3.9 and last 4.2: floor 3 < floor 4, so this branch says
    // nothing newer exists; equal values do the same.
    if (same || olderMajor) {
        Label1->setText(QStringLiteral("There are no more recent updates available for your curent Version ")
                        + state.strLocalVersion + QStringLiteral(" of ") + kProduct + QStringLiteral("."));
    } else {
        const QString lastYearPeriod = VersionRead(descriptor::kLastYearPeriod);
        // Reached e.g. with current 4.05 and last 4.2; floor(last), formatted, names the major
        // version whose last update is offered.
        Label1->setText(QStringLiteral("The last updated version for Version") + QLatin1Char(' ')
                        + FormatVersionValue(std::floor(last)) + QStringLiteral(" was V") + lastVersion
                        + QStringLiteral(".  Please click here if you wish to update your current version V")
                        + state.strLocalVersion + QStringLiteral(" to Version ") + lastVersion
                        + QStringLiteral(" for the Financial Year ") + lastYearPeriod + QStringLiteral("."));
    }

    Label2->setText(QStringLiteral("Version ") + offered + QStringLiteral(" Upgrade for the Financial Year ")
                    + VersionRead(descriptor::kYearPeriod) + QStringLiteral(" is now available for purchase."));
    Label3->setText(QStringLiteral("Click NEXT to continue WITHOUT purchasing the ") + kProduct
                    + QStringLiteral(" Version ") + offered + QStringLiteral(" Upgrade."));
}

void frmUpgrade::cmdNext_Click()
{
    // accept() closes the modal notice; the close box rejects it instead.
    accept();
}

void frmUpgrade::Command1_Click()
{
    OpenPage(UpgradesPage());
}

void frmUpgrade::Label1_Click()
{
    // The phrase is exactly 32 characters long, so a click does nothing while Label1 says there
    // are no more recent updates.
    if (Label1->text().left(32) == QStringLiteral("There are no more recent updates"))
        return;
    OpenPage(UpdatesPage());
}

bool frmUpgrade::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on Label1 is taken; every other event and control goes on to
    // QDialog.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label1_Click();
        // True stops the event here, so the label itself does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace patchwell
