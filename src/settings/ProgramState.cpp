/*
 * Holds the single ProgramState, created on the first call.
 */
#include "settings/ProgramState.h"

namespace patchwell {

ProgramState& programState()
{
    static ProgramState state;
    return state;
}

} // namespace patchwell
