#include "settings/OkNote.h"

#include "platform/CaptionFrame.h"
#include "platform/FormLayout.h"
#include "settings/PlainToolTip.h"

#include <QLabel>
#include <QWidget>

#include <QPalette>
#include <algorithm>

namespace patchwell {
namespace {

/// The right edge of the boxes below, in twips of the frame: the line ends there.
constexpr int kRight = 4095;
/// Room on either side of the text, where the frame's line is hidden, in pixels.
constexpr int kPadding = 2;

const QColor kNoteColour(0x80, 0x00, 0x00);

} // namespace

QLabel* MakeOkNote(CaptionFrame* updateFrame)
{
    auto* note = new QLabel(kOkNoteText, updateFrame);
    note->setObjectName(QStringLiteral("lblOkNote"));
    note->setFont(FormFont());
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    // Set into the frame's top line as its caption is: the line stops on either
    // side of the text rather than running through it.
    note->setAutoFillBackground(true);
    note->setBackgroundRole(QPalette::Window);
    const QRect caption = updateFrame->captionBox();
    const int width = note->sizeHint().width() + 2 * kPadding;
    const int right = TwipsRect(kRight, 0, 0, 0).left();
    note->setGeometry(right - width, caption.top(), width, std::max(caption.height(), note->sizeHint().height()));
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, kNoteColour);
    note->setPalette(palette);
    ShowToolTipsAsPlainText(note);
    note->hide();
    return note;
}

void ShowOkNote(QLabel* note, bool okEnabled, const QString& dataFolder)
{
    note->setToolTip(QStringLiteral("The destination must begin with the data folder, letter case included: ")
                     + dataFolder);
    note->setVisible(!okEnabled);
}

} // namespace patchwell
