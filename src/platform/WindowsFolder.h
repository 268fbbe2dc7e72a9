#pragma once

#include <QString>

/// The Windows folder and its profile, WIN.INI.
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

/// The value of `key` in `section` of WIN.INI, or "" when absent; at most 254
/// characters, as the platform's profile read gives them.
QString GetProfileString(const QString& section, const QString& key);

} // namespace patchwell
