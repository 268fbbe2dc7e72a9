/*
 * Turns the versions and dates of one update check into a single UpdateChoice. The checks run in
 * order: expiry first, then the floor of the accepted version, then whether anything needs to be
 * downloaded.
 */
#include "update/UpdateDecision.h"

#include "update/VersionNumber.h"

#include <algorithm>

namespace patchwell {

UpdateChoice DecideUpdate(const UpdateFacts& facts)
{
    if (facts.expires && facts.today > *facts.expires)
        return UpdateChoice::Expired;
    const double server = VersionValue(facts.serverVersion);
    double local = VersionValue(facts.localVersion);
    if (!facts.acceptedVersion.isEmpty()) {
        const double accepted = VersionValue(facts.acceptedVersion);
        if (IsNewerVersion(server, accepted))
            return UpdateChoice::OlderThanAccepted;
        // Example: local 5.1, accepted 5.3, server 5.3: the user counts as having 5.3, so the
        // answer is NothingNewer unless the file is missing or unverified.
        local = std::max(local, accepted);
    }
    const bool newer = IsNewerVersion(local, server);
    if (!newer && !facts.updateFileMissing && !facts.keptUpdateUnverified)
        return UpdateChoice::NothingNewer;
    // The major change is tested before the missing-file case, so a missing file under a new major
    // version still gives NewMajor.
    if (IsMajorVersionChange(local, server))
        return UpdateChoice::NewMajor;
    return newer ? UpdateChoice::Newer : UpdateChoice::FileMissing;
}

} // namespace patchwell
