#pragma once

#include "platform/StagedFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace patchwell {

/// Several files changed as one: new contents put in their targets' places,
/// files renamed within their folder, files removed. Either all of it takes
/// place or none of it does, as far as any later reader can tell.
///
/// No rename can change several names at once, so the change is recorded
/// first. Commit() gives every new contents a hidden name beside its target,
/// flushes them to the disk, and then writes the journal: a small file that
/// lists every step with the identity (device and inode) of the file each one
/// moves. The journal's arrival, by one rename, is the moment the change
/// happens; the steps follow, and the journal goes once they are done. A
/// program killed before that moment leaves the earlier files as they were
/// (and hidden temporaries, which the next writer of the same target removes,
/// StagedTemporaries.h); one killed after it leaves a journal, and
/// CompleteInterruptedChange(), run before the files are read again, carries
/// out the steps that remain. A step is taken only for the file it names: a
/// file that is no longer the one recorded, or that belongs to another user,
/// is left alone.
class FileSet {
public:
    /// `journal` is the file that records the change while it is made.
    explicit FileSet(std::filesystem::path journal);
    ~FileSet();

    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    /// Puts the contents of `file` in its target's place.
    void Replace(std::unique_ptr<StagedFile> file);
    /// Renames the existing file `source` over `target`, in the same folder.
    void Move(std::filesystem::path source, std::filesystem::path target);
    /// Removes `target`, when it exists.
    void Remove(std::filesystem::path target);

    /// How a commit ended.
    struct Outcome {
        enum class State {
            Done,           ///< every file changed
            NothingChanged, ///< refused before the change began: every file is as it was
            Partly,         ///< a step failed after the change began (see `changed`, `unchanged`)
        };
        State state = State::Done;
        /// Why it was refused or stopped, naming the file.
        std::string reason;
        /// The target that a refusal or a stop is about.
        std::filesystem::path failedTarget;
        /// After a partial change: the targets that were changed and those that
        /// were not; the journal stays for CompleteInterruptedChange().
        std::vector<std::filesystem::path> changed;
        std::vector<std::filesystem::path> unchanged;
        explicit operator bool() const { return state == State::Done; }
    };

    /// Whether every target can be changed now, as Commit() checks before it
    /// begins: Done, or NothingChanged with the reason. Nothing is changed.
    Outcome Check() const;

    /// Makes the change. Before it begins, every target must be replaceable: an
    /// ordinary file with a write permission bit, or none, in a folder that can
    /// be written; a read-only target refuses the whole change, as it refuses
    /// any other write.
    Outcome Commit();

private:
    struct Step;
    std::filesystem::path journal_;
    std::vector<std::unique_ptr<StagedFile>> files_;
    std::vector<Step> steps_;
};

/// Carries out what remains of a change whose journal is `journal`, and removes
/// the journal. Nothing happens when there is none, or when it is not an
/// ordinary file of this user's with a journal's contents. True when no change
/// waits any longer; false when a step failed again (the journal then stays).
bool CompleteInterruptedChange(const std::filesystem::path& journal);

} // namespace patchwell
