#pragma once

#include <QString>

/// Direct profile reads, as the start-up reads the product's own INI files and
/// WIN.INI. Unlike ReadIni() there is no "~~" expansion.
namespace patchwell {

/// The value of `key` in `section` of `file`, "" when absent, at most 254 characters.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& file);

/// The value of `key` in `section` of WIN.INI ("win.ini" in the Windows folder),
/// read as GetPrivateProfileString() reads.
QString GetProfileString(const QString& section, const QString& key);

} // namespace patchwell
