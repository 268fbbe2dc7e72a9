/*
 * Pumps pending window events 31 301 times, passes 0 through kPauseLastPass.
 */
#include "handoff/Pause.h"

#include <QCoreApplication>

namespace patchwell {

void subPause()
{
    for (int intCount = 0; intCount <= kPauseLastPass; ++intCount)
        QCoreApplication::processEvents();
}

} // namespace patchwell
