#pragma once

#include <QString>

class QWidget;

namespace patchwell {
class CaptionFrame;
}
class QLabel;

/// The line of the configuration dialog that says why OK is disabled: OK saves
/// only a destination that lies in the product's data folder. It stands on the
/// top line of the "Update" frame, right of the frame's caption and set into the
/// line as the caption is, and shows only while OK is disabled.
namespace patchwell {

/// What the line says.
inline const QString kOkNoteText = QStringLiteral("OK needs a Destination in the data folder.");

/// Makes the line, hidden, in `updateFrame` (the frame that holds the destination).
QLabel* MakeOkNote(CaptionFrame* updateFrame);

/// Shows the line while OK is disabled (`okEnabled` false), with the data folder
/// `dataFolder` in its tooltip; hides it otherwise.
void ShowOkNote(QLabel* note, bool okEnabled, const QString& dataFolder);

} // namespace patchwell
