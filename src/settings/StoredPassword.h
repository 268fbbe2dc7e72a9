#pragma once

#include <QString>

#include <optional>

namespace patchwell {

/// A character of a password that the settings file cannot hold.
struct UnstorableCharacter {
    char32_t code = 0;                // the character's code point
    bool outsideCharacterSet = false; // true: not in the file's single-byte set (ISO 8859-1)
};

/// The first character of `strPassword` that its stored form cannot hold, or
/// nothing when every character can be stored. The password is stored through
/// ScrambleText() in a single-byte INI file: a character outside ISO 8859-1 has
/// no byte there, and one that scrambles to NUL, tab, line feed or carriage
/// return would end, shorten or split the stored line.
std::optional<UnstorableCharacter> FindUnstorablePasswordCharacter(const QString& strPassword);

/// The message that refuses a password that holds a character the settings file
/// cannot store. It shows nothing of the password, that character included: the
/// password box is masked, and the message is not.
QString UnstorablePasswordMessage();

} // namespace patchwell
