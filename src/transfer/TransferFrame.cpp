#include "transfer/TransferFrame.h"

#include <QLabel>

namespace patchwell {
namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

QFont weightOnly(QFont::Weight weight)
{
    QFont font;
    font.setWeight(weight); // family and size stay the parent's
    return font;
}

/// A label of the frame: fixed box, plain text, wrapped at word boundaries and
/// clipped, text at the top as the original labels draw it.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& box, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setGeometry(box);
    label->setFixedSize(box.size());
    label->setFont(weightOnly(QFont::Normal));
    return label;
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

TransferFrame::TransferFrame(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("frmTransfert"));
    setTitle(QStringLiteral("Progression"));
    setFont(weightOnly(QFont::Bold));
    setGeometry(twipsRect(2370, 1680, 4455, 1335));
    // A frame paints its own face: the page labels it covers do not show through.
    setAutoFillBackground(true);

    // Created from the bottom of the stacking order up: a later sibling lies above.
    lblTime_ = makeLabel(this, "lbl_Time", twipsRect(120, 960, 3735, 255), Qt::AlignLeft);
    setTextColour(lblTime_, kActiveTitleBarColour);

    percent_ = makeLabel(this, "Percent", twipsRect(140, 560, 15, 315), Qt::AlignHCenter);
    percent_->setAutoFillBackground(true);
    percent_->setBackgroundRole(QPalette::Highlight);
    percent_->setForegroundRole(QPalette::HighlightedText);

    lblFileSize_ = makeLabel(this, "Lbl_FileSize", twipsRect(120, 275, 1935, 235), Qt::AlignLeft);
    setTextColour(lblFileSize_, kActiveTitleBarColour);

    txtPercent_ = makeLabel(this, "txtPercent", twipsRect(120, 525, 4215, 375), Qt::AlignHCenter);
    txtPercent_->setFont(weightOnly(QFont::Bold));
    txtPercent_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    txtPercent_->setLineWidth(1);

    lblAverages_ = makeLabel(this, "Lbl_Averages", twipsRect(2160, 240, 2055, 255), Qt::AlignRight);
    setTextColour(lblAverages_, kActiveTitleBarColour);

    setVisible(false);
}

} // namespace patchwell
