#pragma once

#include "platform/CaptionFrame.h"
#include "platform/FormLayout.h"

#include <QColor>

class QLabel;

/// The transfer frame `frmTransfert`: the box in the main window that shows a
/// download's progress.
namespace patchwell {

/// The text colour of the speed, size and time labels: the classic Windows
/// active title bar colour.
inline const QColor kActiveTitleBarColour{0x00, 0x00, 0x80};

/// `frmTransfert`, a frame captioned "Progression" in bold, with its five labels,
/// named as their controls (`Lbl_Averages`, `txtPercent`, `Lbl_FileSize`,
/// `Percent`, `lbl_Time`), at their places, from the top of the stacking order
/// down. `Percent` is the bar: highlight-coloured, 15 twips wide as built,
/// inside the bordered, transparent `txtPercent` box that lies in front of it.
///
/// The frame takes its place on its parent, the main window, and is hidden as
/// built. Its labels show plain text only. The font's family and size come from
/// the parent; the frame sets only the weights (bold caption and `txtPercent`).
///
/// It paints as a classic frame, the caption set into its top border. The bar
/// paints only its colour: its caption, the per cent, is drawn by `txtPercent`
/// centred on the whole box, so that it does not drift as the bar grows, light
/// on the bar and dark beside it. A bar at its as-built width shows no per
/// cent: the frame is empty then, as built or reset. The two top labels share
/// one base line.
class TransferFrame : public CaptionFrame {
    Q_OBJECT
public:
    explicit TransferFrame(QWidget* parent = nullptr);

    /// The frame's caption as built, "Progression".
    static const QString kCaption;

    QLabel* Lbl_Averages() const { return lblAverages_; }
    QLabel* txtPercent() const { return txtPercent_; }
    QLabel* Lbl_FileSize() const { return lblFileSize_; }
    QLabel* Percent() const { return percent_; }
    QLabel* lbl_Time() const { return lblTime_; }

private:
    QLabel* lblTime_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* lblFileSize_ = nullptr;
    QLabel* txtPercent_ = nullptr;
    QLabel* lblAverages_ = nullptr;
};

} // namespace patchwell
