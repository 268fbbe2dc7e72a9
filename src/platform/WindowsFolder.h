#pragma once

#include <QString>

/// The Windows folder.
///
/// This platform has no Windows folder, so the program keeps one of its own: the
/// folder named by the environment variable WINDIR when it is set, otherwise
/// "patchwell/windows" in the user's data folder ($XDG_DATA_HOME, by default
/// ~/.local/share). The product's installer records its program folder in
/// "win.ini" there, and the assistant's character lives in
/// "msagent/chars/Merlin.acs" below it.
namespace patchwell {

/// The Windows folder, without a trailing separator.
QString GetWindowsDirectory();

} // namespace patchwell
