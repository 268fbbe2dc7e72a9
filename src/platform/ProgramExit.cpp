/*
 * Ends the process through one path: a static slot may hold a handler that gets the exit code
 * instead; without one, stdio buffers are flushed and std::_Exit ends the process without running
 * atexit handlers or static destructors.
 */
#include "platform/ProgramExit.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace patchwell {
namespace {

ProgramExitHandler& handlerSlot()
{
    static ProgramExitHandler handler;
    return handler;
}

} // namespace

void EndProgram(int exitCode)
{
    if (const ProgramExitHandler& handler = handlerSlot()) {
        handler(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

ProgramExitHandler setProgramExitHandler(ProgramExitHandler handler)
{
    return std::exchange(handlerSlot(), std::move(handler));
}

} // namespace patchwell
