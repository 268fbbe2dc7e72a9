#include "update/UpdateDecision.h"

#include "update/VersionNumber.h"

namespace patchwell {

UpdateChoice DecideUpdate(const UpdateFacts& facts)
{
    const double local = VersionValue(facts.localVersion);
    const double server = VersionValue(facts.serverVersion);
    const bool newer = IsNewerVersion(local, server);
    if (!newer && !facts.updateFileMissing)
        return UpdateChoice::NothingNewer;
    if (IsMajorVersionChange(local, server))
        return UpdateChoice::NewMajor;
    return newer ? UpdateChoice::Newer : UpdateChoice::FileMissing;
}

} // namespace patchwell
