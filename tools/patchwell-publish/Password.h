#pragma once

#include <optional>
#include <string>

/// Passwords for patchwell-publish, never from its command line: from an
/// environment variable, else asked for on the terminal without echo, else one
/// line of standard input when that is not a terminal (a script's pipe).
namespace patchwell::publish {

/// The password: the value of `variable` when it is set, else as above.
/// nullopt when standard input has ended or the terminal cannot be read.
std::optional<std::string> ReadPassword(const char* variable, const std::string& prompt);

} // namespace patchwell::publish
