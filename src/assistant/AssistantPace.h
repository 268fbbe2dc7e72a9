#pragma once

/// How fast the assistant acts. 1 is the natural pace; 0 makes animations, glides
/// and speech near-instant (for tests and impatient users); 2 is twice as slow.
namespace patchwell::assistant {

/// The name of the environment variable that sets the starting pace.
inline constexpr const char* kPaceVariable = "PATCHWELL_ASSISTANT_PACE";

/// The pace now in force: the last one set, else the environment's.
double pace();
void setPace(double factor);

/// The pace that an environment value gives: a number of at least 0; anything
/// else (unset, empty, not a number, negative) gives 1.
double paceFromText(const char* text);

} // namespace patchwell::assistant
