#include "platform/ProcessStart.h"

#include <QFileInfo>
#include <QProcess>

namespace patchwell {
namespace {

bool fail(QString* strReason, const QString& reason)
{
    if (strReason != nullptr)
        *strReason = reason;
    return false;
}

} // namespace

bool StartProgram(const QString& strProgram, QString* strReason)
{
    if (strProgram.isEmpty())
        return fail(strReason, QStringLiteral("no program file is named"));
    const QFileInfo file(strProgram);
    if (!file.exists())
        return fail(strReason, QStringLiteral("the file does not exist"));
    if (file.isDir())
        return fail(strReason, QStringLiteral("it is a folder, not a program file"));
    if (!file.isFile())
        return fail(strReason, QStringLiteral("it is not a regular file"));
    if (!file.isExecutable())
        return fail(strReason, QStringLiteral("the file is not marked as executable"));

    QProcess process;
    // An absolute path, so that the name is never searched for on PATH.
    process.setProgram(file.absoluteFilePath());
    process.setArguments({});
    if (!process.startDetached()) {
        const QString detail = process.errorString();
        return fail(strReason, detail.isEmpty() ? QStringLiteral("the system could not run it")
                                                : QStringLiteral("the system could not run it (%1)").arg(detail));
    }
    return true;
}

} // namespace patchwell
