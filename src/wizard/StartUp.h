#pragma once

#include <QString>

namespace patchwell {

class frmPatchwell;

/// The program's start-up, run by the main window's load event: finds the
/// installed product, loads the assistant, chooses and reads the settings file,
/// captions and shows the window and arms the timer that lays out page 1.
/// Returns false when the program ended with one of its start-up messages; the
/// window has then not been shown.
bool RunStartUp(frmPatchwell& form);

/// The two fixed names of the settings files, with their leading separator, as
/// they are appended to the program's folder.
extern const QString kUserSettingsFile;
extern const QString kDefaultSettingsFile;

} // namespace patchwell
