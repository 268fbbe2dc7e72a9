#include "settings/OkNote.h"

#include "platform/FormLayout.h"
#include "settings/PlainToolTip.h"

#include <QGroupBox>
#include <QLabel>
#include <QPalette>

namespace patchwell {
namespace {

/// The room it takes, in twips of the frame: from past the frame's caption to
/// the right edge of the boxes below, on the caption's line, above the first
/// row of controls.
constexpr int kLeft = 900;
constexpr int kTop = 0;
constexpr int kWidth = 4095 - kLeft;
constexpr int kHeight = 255;

const QColor kNoteColour(0x80, 0x00, 0x00);

} // namespace

QLabel* MakeOkNote(QGroupBox* updateFrame)
{
    auto* note = new QLabel(kOkNoteText, updateFrame);
    note->setObjectName(QStringLiteral("lblOkNote"));
    note->setGeometry(TwipsRect(kLeft, kTop, kWidth, kHeight));
    note->setFont(FormFont());
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
