#pragma once

#include "PublishOptions.h"

#include <functional>
#include <string>
#include <vector>

/// Uploads the published files to the vendor's FTP server with libcurl.
namespace patchwell::publish {

struct UploadItem {
    std::string localPath;
    std::string remoteName; ///< relative to the target's folder, "/" between folders
};

/// Uploads `items` in their order over one login, each under a temporary name in
/// its folder and then renamed over its own, so that a client never reads a
/// half-uploaded file; missing folders are made. With `target.tls` the login and
/// every transfer are encrypted, or nothing is sent. Stops at the first failure:
/// false, with `reason` in libcurl's words. `uploaded` hears each finished name.
bool UploadFiles(const UploadTarget& target, const std::string& password, const std::vector<UploadItem>& items,
                 const std::function<void(const std::string&)>& uploaded, std::string& reason);

} // namespace patchwell::publish
