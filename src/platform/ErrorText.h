#pragma once

#include <string>

namespace patchwell {

/// The system's text for the error number `error` (strerror), starting in lower
/// case so that it sits inside a sentence: "no such file or directory".
std::string errorText(int error);

} // namespace patchwell
