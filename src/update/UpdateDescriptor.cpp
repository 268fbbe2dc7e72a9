#include "transfer/UpdateDescriptor.h"

#include "settings/ProgramState.h"

#include <QLocale>

namespace patchwell::descriptor {

QString KeptPath()
{
    return programState().strDataPath + kFileName;
}

QString FetchedPath()
{
    return programState().strDataPath + kFetchedFileName;
}

QString DateText(const QDateTime& when)
{
    const QLocale english = QLocale::c();
    return english.toString(when.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(" at ")
           + english.toString(when.time(), QStringLiteral("h:mm ap"));
}

} // namespace patchwell::descriptor
