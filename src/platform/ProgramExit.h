#pragma once

#include <functional>

/// The program's one way to end. Ending goes through EndProgram(), so that a
/// test can see the end without losing its own process.
namespace patchwell {

/// Ends the program at once with `exitCode`: no further event of any window runs.
/// With a handler installed, the handler is called instead and EndProgram()
/// returns; callers therefore return right after calling it.
void EndProgram(int exitCode = 0);

using ProgramExitHandler = std::function<void(int exitCode)>;

/// Routes EndProgram() to `handler`; an empty handler restores the real end.
/// Returns the handler that was in place.
ProgramExitHandler setProgramExitHandler(ProgramExitHandler handler);

} // namespace patchwell
