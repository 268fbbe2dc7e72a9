#pragma once

#include "transfer/UpdateRun.h"

class QWidget;

namespace patchwell {

struct RunState;

/// The update run's ways to the assistant and the upgrade notice, from the
/// main window: the assistant stands at the usual place beside `window` when
/// it speaks, and the notice is shown modal over `window`.
UpdateRunHooks MakeUpdateRunHooks(QWidget& window, const RunState& state);

} // namespace patchwell
