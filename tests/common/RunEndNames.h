#pragma once

// The name of each way an update run can end, as tests and test programs print it.
#include "update/UpdateRunEnd.h"

#include <cstddef>
#include <iterator>

namespace patchwell {

inline const char* NameOf(UpdateRunEnd::Kind kind)
{
    static const char* const names[] = {"Finished",
                                        "NotFound",
                                        "NotRecorded",
                                        "DownloadFailed",
                                        "Cancelled",
                                        "NotSaved",
                                        "NotRunnable",
                                        "Rejected",
                                        "ShortPathNotRecorded",
                                        "DescriptorNotKept",
                                        "DescriptorUnreadable",
                                        "DescriptorRejected",
                                        "Expired",
                                        "OlderThanAccepted",
                                        "KeptInPart",
                                        "Abandoned",
                                        "Checked"};
    static_assert(std::size(names) == static_cast<std::size_t>(UpdateRunEnd::Kind::Checked) + 1,
                  "a name for every way a run can end");
    const auto index = static_cast<std::size_t>(kind);
    return index < std::size(names) ? names[index] : "?";
}

} // namespace patchwell
