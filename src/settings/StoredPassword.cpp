/*
 * Scans a password for the first character that its stored form cannot hold. A character fails if
 * its code point exceeds one byte, or if scrambling it yields NUL, tab, line feed or carriage
 * return.
 */
#include "settings/StoredPassword.h"

#include "settings/modINI.h"

namespace patchwell {
namespace {

/// Stored codes that the settings file cannot hold inside a value.
bool IsUnstorableStoredCode(char16_t code)
{
    return code == 0 || code == u'\t' || code == u'\n' || code == u'\r';
}

} // namespace

std::optional<UnstorableCharacter> FindUnstorablePasswordCharacter(const QString& strPassword)
{
    for (qsizetype i = 0; i < strPassword.size(); ++i) {
        const QChar c = strPassword[i];
        char32_t code = c.unicode();
        // A valid surrogate pair is joined so the reported code is the full code point. A lone
        // surrogate keeps its own code, which is also above 0xFF.
        if (c.isHighSurrogate() && i + 1 < strPassword.size() && strPassword[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, strPassword[i + 1]);
        if (code > 0xFF)
            return UnstorableCharacter{code, true};
        // The character is scrambled alone, and the first code of the result is tested.
        if (IsUnstorableStoredCode(ScrambleText(QString(c)).at(0).unicode()))
            return UnstorableCharacter{code, false};
    }
    return std::nullopt;
}

QString UnstorablePasswordMessage()
{
    return QStringLiteral("The password cannot be saved: it holds a character that the settings file cannot store.  "
                          "Please choose a password without it.");
}

} // namespace patchwell
