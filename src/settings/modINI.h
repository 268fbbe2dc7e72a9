#pragma once

#include "platform/AtomicFile.h"

#include <QString>

#include <string>

/// One-key access to the program's INI files, and the password shift.
///
/// A key that is absent reads as the empty text. Values of the relative-path keys
/// (names beginning with PATH or EXECFILES) under the product's data folder are
/// stored relative to it as "~~" followed by the separator and the rest of the
/// path, and expanded again on reading.
namespace patchwell {

/// The value of `strKey` in `strSection` of `strFile`, or "" when absent.
QString ReadIni(const QString& strFile, const QString& strSection, const QString& strKey);

/// The values of one INI file as ReadIni() reads them, from one read of the file:
/// for a file whose keys are read together, such as an update descriptor.
class IniValues {
public:
    static IniValues Read(const QString& strFile);
    /// The same for the text of a file held in memory.
    static IniValues FromText(std::string text);
    /// What ReadIni() would give for this key.
    QString Value(const QString& strSection, const QString& strKey) const;

private:
    std::string text_;
};

/// Stores `strValue` under `strKey`; on failure tells the user in an "Erreur" box
/// and returns false.
bool WriteIni(const QString& strFile, const QString& strSection, const QString& strKey, const QString& strValue);

/// Stores a value as WriteIni() does, without telling anyone: the result says
/// whether it worked and why not. A file in the data folder is not written
/// through a link that leads outside it.
FileWriteResult StoreIniValue(const QString& strFile, const QString& strSection, const QString& strKey,
                              const QString& strValue);

/// Stores a value as WriteIni() does, into the text of an INI file held in
/// memory (`text`), for a file that is written later as a whole.
FileWriteResult StoreIniValueInText(std::string& text, const QString& strSection, const QString& strKey,
                                    const QString& strValue);

/// The password shift: each character's single-byte code plus 10, modulo 256.
QString ScrambleText(const QString& strText);

/// The reverse of ScrambleText(): each code minus 10, modulo 256.
QString UnscrambleText(const QString& strText);

} // namespace patchwell
