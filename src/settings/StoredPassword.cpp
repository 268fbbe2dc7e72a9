#include "settings/StoredPassword.h"

#include "settings/modINI.h"

namespace patchwell {
namespace {

/// Stored codes that the settings file cannot hold inside a value.
bool IsUnstorableStoredCode(char16_t code)
{
    return code == 0 || code == u'\t' || code == u'\n' || code == u'\r';
}

/// "ö" (U+00F6), or U+0003 alone for a character that does not print.
QString CharacterName(char32_t code)
{
    const QString number = QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
    const bool prints = QChar::isPrint(code) && !QChar::isSpace(code);
    if (!prints)
        return number;
    return QLatin1Char('"') + QString::fromUcs4(&code, 1) + QStringLiteral("\" (") + number + QLatin1Char(')');
}

} // namespace

std::optional<UnstorableCharacter> FindUnstorablePasswordCharacter(const QString& strPassword)
{
    for (qsizetype i = 0; i < strPassword.size(); ++i) {
        const QChar c = strPassword[i];
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < strPassword.size() && strPassword[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, strPassword[i + 1]);
        if (code > 0xFF)
            return UnstorableCharacter{code, true};
        if (IsUnstorableStoredCode(ScrambleText(QString(c)).at(0).unicode()))
            return UnstorableCharacter{code, false};
    }
    return std::nullopt;
}

QString UnstorablePasswordMessage(const UnstorableCharacter& character)
{
    const QString name = CharacterName(character.code);
    if (character.outsideCharacterSet)
        return QStringLiteral("The password cannot be saved: its character ") + name
               + QStringLiteral(" is not in the settings file's character set (ISO 8859-1).  "
                                "Please choose a password without it.");
    return QStringLiteral("The password cannot be saved: its character ") + name
           + QStringLiteral(" cannot be stored in the settings file.  Please choose a password without it.");
}

} // namespace patchwell
