#include "wizard/TransferFrame.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace patchwell {
namespace {

/// The bar's width as built, and after the frame is emptied, in pixels.
constexpr int kEmptyBarPixels = TwipsToPixels(15);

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
template <typename Label = QLabel>
Label* makeLabel(QWidget* parent, const char* name, const QRect& box, Qt::Alignment alignment)
{
    auto* label = new Label(parent);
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

/// `Percent`, the bar: it paints only its highlight colour (its background).
/// Its caption, the per cent, is drawn by the box in front of it, centred on
/// the whole box; a new caption or width has the box drawn again.
class PercentBar : public QLabel {
public:
    using QLabel::QLabel;
    QPointer<QWidget> box;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (text() != shownText_ && box)
            box->update();
        shownText_ = text();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        showColourWhenFilling();
        if (box)
            box->update();
    }

public:
    /// The bar shows its colour only once it has grown: at its as-built width
    /// the frame is empty, with no sliver of colour.
    void showColourWhenFilling() { setAutoFillBackground(width() != kEmptyBarPixels); }

private:
    QString shownText_;
};

/// `txtPercent`, the bordered box in front of the bar: its border on all four
/// sides, and the bar's per cent centred on the whole box, in the highlight's
/// text colour where it lies on the bar and in the frame's text colour
/// elsewhere, so that it stays readable whatever the bar's width.
class PercentBox : public QLabel {
public:
    using QLabel::QLabel;
    QPointer<QLabel> bar;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect inside = contentsRect();
        if (bar && bar->width() != kEmptyBarPixels && !bar->text().isEmpty()) {
            painter.setFont(bar->font());
            const QRect filled(bar->geometry().translated(-geometry().topLeft()));
            const QRegion onBar = QRegion(inside).intersected(filled);
            painter.setClipRegion(QRegion(inside).subtracted(onBar));
            painter.setPen(parentWidget()->palette().color(QPalette::WindowText));
            painter.drawText(inside, Qt::AlignCenter, bar->text());
            painter.setClipRegion(onBar);
            painter.setPen(bar->palette().color(QPalette::HighlightedText));
            painter.drawText(inside, Qt::AlignCenter, bar->text());
            painter.setClipping(false);
        }
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

const QString TransferFrame::kCaption = QStringLiteral("Progression");

TransferFrame::TransferFrame(QWidget* parent)
    : CaptionFrame(QString(), parent)
{
    setObjectName(QStringLiteral("frmTransfert"));
    setTitle(kCaption);
    setFont(weightOnly(QFont::Bold));
    setGeometry(twipsRect(2370, 1680, 4455, 1335));
    // A frame paints its own face: the page labels it covers do not show through.
    setAutoFillBackground(true);

    // Created from the bottom of the stacking order up: a later sibling lies above.
    lblTime_ = makeLabel(this, "lbl_Time", twipsRect(120, 960, 3735, 255), Qt::AlignLeft);
    setTextColour(lblTime_, kActiveTitleBarColour);

    auto* bar = makeLabel<PercentBar>(this, "Percent", twipsRect(140, 560, 15, 315), Qt::AlignHCenter);
    percent_ = bar;
    bar->showColourWhenFilling();
    percent_->setBackgroundRole(QPalette::Highlight);
    percent_->setForegroundRole(QPalette::HighlightedText);

    lblFileSize_ = makeLabel(this, "Lbl_FileSize", twipsRect(120, 275, 1935, 235), Qt::AlignLeft);
    setTextColour(lblFileSize_, kActiveTitleBarColour);

    auto* box = makeLabel<PercentBox>(this, "txtPercent", twipsRect(120, 525, 4215, 375), Qt::AlignHCenter);
    txtPercent_ = box;
    txtPercent_->setFont(weightOnly(QFont::Bold));
    txtPercent_->setFrameStyle(QFrame::Panel | QFrame::Plain);
    txtPercent_->setLineWidth(1);
    box->bar = percent_;
    bar->box = txtPercent_;

    lblAverages_ = makeLabel(this, "Lbl_Averages", twipsRect(2160, 240, 2055, 255), Qt::AlignRight);
    setTextColour(lblAverages_, kActiveTitleBarColour);
    // Its box stands higher than the size's: its text moves down onto the same base line.
    lblAverages_->setContentsMargins(0, lblFileSize_->y() - lblAverages_->y(), 0, 0);

    setVisible(false);
}

} // namespace patchwell
