#pragma once

#include <QString>

class QWidget;

/// File-dialog helpers.
namespace patchwell {

/// `strText` up to its first NUL character, or the whole text when it has none.
QString StripNull(const QString& strText);

/// `strFilter` with the pair `strDescription`, NUL, `strPattern`, NUL appended:
/// the form in which the file dialog takes its filter list.
QString AddFilter(const QString& strFilter, const QString& strDescription,
                  const QString& strPattern = QStringLiteral("*.*"));

/// Flags of the open-file dialog, combined with |.
enum FileDialogFlag : long {
    OFN_READONLY = 0x1,         // not used on this platform: there is no read-only check box
    OFN_HIDEREADONLY = 0x4,     // hide the read-only check box (there never is one here)
    OFN_NOCHANGEDIR = 0x8,      // leave the current folder as it was
    OFN_FILEMUSTEXIST = 0x1000, // only an existing file can be chosen
};

/// The open-file dialog, modal over `hwndOwner`. Every argument is optional:
/// `lngFlags` (in and out; 0 when null), the initial folder `strInitDir` (the
/// current folder when empty; the folder that holds it when it names a file or
/// an item not made yet; the current folder when neither it nor its folder
/// exists), the filter list `strFilter` in AddFilter's form
/// (each pattern list separated by ";"), the 1-based `intFilterIndex` of the
/// filter chosen at first, the default extension `strDefaultExt` (added to a
/// typed name that has none), the initial file name `strFileName`, the title
/// `strDialogTitle` and the owner window (the one set with setFileDialogOwner()
/// when null). Returns the full path of the chosen file, or "" when the user
/// cancelled. Without OFN_NOCHANGEDIR the current folder becomes the chosen
/// file's folder.
QString FileDialog(long* lngFlags = nullptr, const QString& strInitDir = {}, const QString& strFilter = {},
                   int intFilterIndex = 1, const QString& strDefaultExt = {}, const QString& strFileName = {},
                   const QString& strDialogTitle = {}, QWidget* hwndOwner = nullptr);

/// Asks for an existing program file, starting in `strInitDir`, with the title
/// `strTitle`. The filter offers "All (*.exe)" first and every file second
/// (programs on this platform rarely end in .exe). The current folder does not
/// change. Returns the full path, or "" when the user cancelled.
QString BrowseFile(const QString& strInitDir, const QString& strTitle);

/// The window that file dialogs belong to when the caller names none: the
/// wizard's main window. None by default.
void setFileDialogOwner(QWidget* owner);

} // namespace patchwell
