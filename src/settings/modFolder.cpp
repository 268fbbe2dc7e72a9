#include "settings/modFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

namespace patchwell {
namespace {

QPointer<QWidget>& ownerSlot()
{
    static QPointer<QWidget> owner;
    return owner;
}

/// The NUL-separated description and pattern pairs as Qt's name filters:
/// "Description (pattern pattern)". A description that already ends with its
/// patterns in brackets, such as "All (*.exe)", is kept as it is.
QStringList qtNameFilters(const QString& strFilter)
{
    QStringList parts = strFilter.split(QChar(u'\0'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        if (description.endsWith(u'(' + patterns + u')') || description.endsWith(u'(' + parts[i + 1] + u')'))
            filters.append(description);
        else
            filters.append(description + QStringLiteral(" (") + patterns + u')');
    }
    return filters;
}

/// The folder the dialog opens in: `initDir` when it is a folder; the folder that
/// holds it when it names a file, or an item not made yet in an existing folder
/// (callers pass a file's path as well as a folder); otherwise the current folder.
QString StartFolder(const QString& initDir)
{
    if (initDir.isEmpty())
        return QDir::currentPath();
    const QFileInfo given(initDir);
    if (given.isDir())
        return given.absoluteFilePath();
    const QFileInfo holder(given.absolutePath());
    return holder.isDir() ? holder.absoluteFilePath() : QDir::currentPath();
}

} // namespace

QString StripNull(const QString& strText)
{
    const qsizetype nul = strText.indexOf(QChar(u'\0'));
    return nul < 0 ? strText : strText.left(nul);
}

QString AddFilter(const QString& strFilter, const QString& strDescription, const QString& strPattern)
{
    return strFilter + strDescription + QChar(u'\0') + strPattern + QChar(u'\0');
}

QString FileDialog(long* lngFlags, const QString& strInitDir, const QString& strFilter, int intFilterIndex,
                   const QString& strDefaultExt, const QString& strFileName, const QString& strDialogTitle,
                   QWidget* hwndOwner)
{
    const long flags = lngFlags != nullptr ? *lngFlags : 0;
    QWidget* owner = hwndOwner != nullptr ? hwndOwner : ownerSlot().data();

    QFileDialog dialog(owner, StripNull(strDialogTitle));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDirectory(StartFolder(StripNull(strInitDir)));
    const QStringList filters = qtNameFilters(strFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const qsizetype index = intFilterIndex >= 1 && intFilterIndex <= filters.size() ? intFilterIndex - 1 : 0;
        dialog.selectNameFilter(filters[index]);
    }
    QString defaultExt = StripNull(strDefaultExt);
    if (defaultExt.startsWith(u'.'))
        defaultExt.remove(0, 1);
    dialog.setDefaultSuffix(defaultExt);
    const QString fileName = StripNull(strFileName);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);

    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return QString();
    const QString path = QFileInfo(chosen.first()).absoluteFilePath();
    if ((flags & OFN_NOCHANGEDIR) == 0)
        QDir::setCurrent(QFileInfo(path).absolutePath());
    if (lngFlags != nullptr)
        *lngFlags = flags;
    return path;
}

QString BrowseFile(const QString& strInitDir, const QString& strTitle)
{
    QString strFilter = AddFilter(QString(), QStringLiteral("All (*.exe)"), QStringLiteral("*.exe"));
    strFilter = AddFilter(strFilter, QStringLiteral("All files (*)"), QStringLiteral("*"));
    long lngFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return StripNull(FileDialog(&lngFlags, strInitDir, strFilter, 1, QString(), QString(), strTitle));
}

void setFileDialogOwner(QWidget* owner)
{
    ownerSlot() = owner;
}

} // namespace patchwell
