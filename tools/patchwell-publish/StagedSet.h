#pragma once

#include <memory>
#include <optional>
#include <string>

/// The new set of files for the update server, made in a folder beside the
/// published one and put in its place in one step.
///
/// The staging folder starts as a copy of the published folder's contents made
/// of hard links (a copy where a link is not allowed), so that files the vendor
/// keeps there stay; the files being published replace their names in it. Then
/// the two folders are exchanged in one rename (renameat2 with RENAME_EXCHANGE):
/// the published folder's path never names a half-made set and stays a real
/// folder, so a server configured with that path as its root, even one that
/// resolved links in it once at its start, serves the new set from its next
/// login (a link flipped to a new folder would not reach such a server). The
/// old set is removed afterwards. A set that is not published is removed with its object.
namespace patchwell::publish {

class StagedSet {
public:
    /// Starts a set for `folder` (which need not exist yet; its parent must).
    static std::unique_ptr<StagedSet> Begin(const std::string& folder, std::string& reason);
    ~StagedSet();
    StagedSet(const StagedSet&) = delete;
    StagedSet& operator=(const StagedSet&) = delete;

    /// The path in the staging folder for the relative name `name`, with its
    /// folders made and any file carried over under that name removed, ready
    /// for a new file. nullopt, with `reason`, when that cannot be done.
    std::optional<std::string> place(const std::string& name, std::string& reason);

    /// The path in the staging folder of `name`, as it is.
    std::string path(const std::string& name) const { return staging_ + "/" + name; }

    /// Puts the set in the published folder's place; true when it is there. The
    /// old set is then removed; `warning` says when some of it could not be.
    bool publish(std::string& reason, std::string& warning);

private:
    StagedSet(std::string folder, std::string staging, bool existed, unsigned mode);

    std::string folder_;
    std::string staging_;
    bool existed_ = false;
    unsigned mode_ = 0755;
    bool published_ = false;
};

} // namespace patchwell::publish
