#pragma once

#include <string>

namespace patchwell {

/// How a write of the file layer ended: done, or refused with its reason, a
/// short phrase in the file system's encoding such as "the folder /data/Update
/// does not exist", to be set into a sentence.
struct FileWriteResult {
    bool ok = false;
    std::string reason;
    explicit operator bool() const { return ok; }

    static FileWriteResult Done() { return {true, {}}; }
    static FileWriteResult Failed(std::string why) { return {false, std::move(why)}; }
};

} // namespace patchwell
