#pragma once

#include <QString>

namespace patchwell {

/// A direct profile read, as the start-up reads the product's own INI files: the
/// value of `key` in `section` of `file`, "" when absent, at most 254 characters.
/// Unlike ReadIni() there is no "~~" expansion.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& file);

} // namespace patchwell
