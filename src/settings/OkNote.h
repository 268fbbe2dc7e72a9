#pragma once

#include <QString>

class QGroupBox;
class QLabel;

/// The line of the configuration dialog that says why OK is disabled: OK saves
/// only a destination that lies in the product's data folder. It stands in the
/// free room to the right of the "Update" frame's caption, just above the
/// destination box, and shows only while OK is disabled.
namespace patchwell {

/// What the line says.
inline const QString kOkNoteText = QStringLiteral("OK needs a Destination in the data folder.");

/// Makes the line, hidden, in `updateFrame` (the frame that holds the destination).
QLabel* MakeOkNote(QGroupBox* updateFrame);

/// Shows the line while OK is disabled (`okEnabled` false), with the data folder
/// `dataFolder` in its tooltip; hides it otherwise.
void ShowOkNote(QLabel* note, bool okEnabled, const QString& dataFolder);

} // namespace patchwell
