/*
 * Checks a path in a fixed order, then starts it detached through QProcess, returning a
 * ProgramStart whose reason says why it did not start.
 */
#include "platform/ProcessStart.h"

#include <QFileInfo>
#include <QProcess>

namespace patchwell {
namespace {

ProgramStart fail(const QString& reason)
{
    return ProgramStart{false, reason};
}

} // namespace

ProgramStart StartProgram(const QString& strProgram)
{
    if (strProgram.isEmpty())
        return fail(QStringLiteral("no program file is named"));
    const QFileInfo file(strProgram);
    // Existence is tested first, so the later checks can give more specific reasons for a path
    // that does name something.
    if (!file.exists())
        return fail(QStringLiteral("the file does not exist"));
    if (file.isDir())
        return fail(QStringLiteral("it is a folder, not a program file"));
    if (!file.isFile())
        return fail(QStringLiteral("it is not a regular file"));
    if (!file.isExecutable())
        return fail(QStringLiteral("the file is not marked as executable"));

    QProcess process;
    // An absolute path, so that the name is never searched for on PATH.
    process.setProgram(file.absoluteFilePath());
    process.setArguments({});
    // startDetached returns at once; false means the process could not be started, and errorString
    // adds Qt's reason when it has one.
    if (!process.startDetached()) {
        const QString detail = process.errorString();
        return fail(detail.isEmpty() ? QStringLiteral("the system could not run it")
                                     : QStringLiteral("the system could not run it (%1)").arg(detail));
    }
    return ProgramStart{true, {}};
}

} // namespace patchwell
