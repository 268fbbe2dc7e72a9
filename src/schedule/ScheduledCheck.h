#pragma once

#include "platform/RunLock.h"

#include <optional>

namespace patchwell {

/// How a scheduled check ends: with an exit status, or by opening the wizard,
/// with the wizard's lock, which the run holds while the wizard is open.
struct ScheduledOutcome {
    bool openWizard = false;
    int exitCode = 0;
    std::optional<RunLock> wizardLock;
};

/// `patchwell --scheduled`: the check that the desktop starts at login and
/// every hour, with no window unless there is something to show.
///
/// It reads the settings as the wizard's start-up does; where the wizard would
/// show a box, it writes the message to standard error and ends with status 1.
/// When the user chose a schedule (CHECKUPDATES) and the interval has passed
/// since the kept descriptor's LastChecked and since the last scheduled
/// attempt, it records the attempt, logs in as the wizard does, and fetches the
/// server's descriptor through a check alone of the update run, which records
/// the check when there is nothing newer. It never downloads or installs: when
/// the server offers something newer or a new major version, or when an update
/// downloaded earlier waits to be installed, it asks for the wizard to open at
/// page 1, as a normal start opens it.
///
/// `lock` is this run's lock: when another run holds it, the check ends at once.
/// When a wizard was opened by hand while the check ran, it ends without
/// opening another.
/// The program's folder (strAppPath) must be set. No window, box or event loop
/// is needed: there is no application object until the wizard opens.
ScheduledOutcome RunScheduledCheck(const RunLock& lock);

} // namespace patchwell
