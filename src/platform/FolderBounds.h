#pragma once

#include <filesystem>
#include <string>

/// Files that must stay inside one folder (the product's data folder): where a
/// name leads once its links are followed, and the folders made for a file there.
namespace patchwell {

/// Whether `path` lies in `folder`, compared by their names (no link followed).
bool liesWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

/// Why a write to `file` would go through a link (at the file, or at a folder
/// on the way) that leads outside `folder`; empty when it would not, and when
/// `file` does not lie in `folder` by its name in the first place.
std::string linkLeavesFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

/// Makes the folder `wanted`, and every missing folder on the way to it, where
/// they lie in `root` (which must exist), each readable and writable by its
/// owner only. Nothing is made outside `root`, nor through a link that leads
/// out of it. Empty when the folder is there afterwards; otherwise why not.
std::string makeFoldersWithin(const std::filesystem::path& wanted, const std::filesystem::path& root);

} // namespace patchwell
