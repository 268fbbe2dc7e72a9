#pragma once

#include "platform/FileWriteResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace patchwell {

/// Writes the new contents of a file beside it and puts them in its place only
/// on Commit(), with one rename: until then the file that was there (if any) is
/// untouched, and a file given up leaves nothing behind. Where the file system
/// allows it, the new contents have no name at all until Commit(); else they are
/// written under a hidden temporary name (StagedTemporaries.h). A program killed
/// part-way may leave such a temporary, or the finished contents named but not
/// yet renamed; the next StagedFile for the same target removes them, and never
/// one that a live writer holds.
///
/// A write past the process's file-size limit fails with the reason "file too
/// large" instead of ending the program with SIGXFSZ.
///
/// Bytes are gathered in a fixed buffer and written in large pieces, so memory
/// use does not depend on the file's size. A symbolic link at the target is
/// followed: the file it points to is replaced and the link stays. An existing
/// file keeps its permissions; a new one gets the usual permissions for the
/// process's umask.
///
/// A file or folder without any write permission bit counts as read-only and is
/// refused, even for the superuser, as the read-only attribute is on other systems.
///
/// Reasons are short phrases in the file system's encoding, such as "the folder
/// /data/Update does not exist", to be set into a sentence.
class StagedFile {
public:
    /// Prepares to write `target`. Returns nullptr when that cannot work (the
    /// folder is missing or read-only, the target is read-only or not an ordinary
    /// file, no file can be created), with the reason in `reason`: as it hands out
    /// the file, the reason comes beside it.
    static std::unique_ptr<StagedFile> Create(const std::filesystem::path& target, std::string& reason);

    /// Prepares to write `target` as Create() does, into contents that keep the
    /// fixed hidden name StagedTemporaries.h gives them (".a.run.partial") until
    /// they are sealed, so that contents left unfinished, by a writer that gave
    /// up or a program killed part-way, are found again: the new writer finds
    /// Kept() bytes there and adds to them, or starts over. Until they are sealed,
    /// a StagedFile that goes leaves them in place, its buffer written; Discard()
    /// removes them. Sealing gives them a temporary's name in place of that one,
    /// and from then on they are handled as any staged contents are. Fails as
    /// Create() does, and when the name is not an ordinary file or another live
    /// writer holds it.
    static std::unique_ptr<StagedFile> Continue(const std::filesystem::path& target, std::string& reason);

    /// The file that a write to `target` replaces: the end of a chain of links
    /// at it, or `target` itself. Its temporaries are named after that file.
    static std::filesystem::path Replaced(const std::filesystem::path& target);

    /// Gives the new contents up unless they were committed, or leaves the
    /// unfinished contents of Continue() for a later writer.
    ~StagedFile();

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    /// Adds `bytes` of any length after those already added; refused, with the
    /// reason, when they cannot be written (the disk is full, ...).
    FileWriteResult Write(std::string_view bytes);

    /// Puts the new contents in the target's place; refused, with the reason,
    /// when that fails, and the target is then as it was. Seals them first.
    FileWriteResult Commit();

    /// Adds permission bits (the owner's execute bit, for a program) to those
    /// that the new contents get when they are sealed.
    void AddPermissions(unsigned bits);

    /// Finishes the new contents without placing them: writes what is gathered,
    /// gives them their permissions and flushes them to the disk. After it no
    /// more bytes can be added. Doing it again does nothing.
    FileWriteResult Seal();

    /// Where the sealed contents can be read while they wait to be placed: their
    /// hidden name, or the open file itself through /proc when they have none.
    std::filesystem::path ContentsPath() const;

    /// The file that Commit() replaces: the target, a link at it followed.
    const std::filesystem::path& Target() const { return target_; }

    /// Seals the new contents and gives them a hidden name beside the target
    /// (a temporary, as StagedTemporaries.h names them) without replacing the
    /// target, for a caller that puts several files in place as one change
    /// (FileSet.h). The name stays claimed while this object lives; once the
    /// caller has moved it into place, Release() lets it go.
    FileWriteResult Name(std::filesystem::path& named);

    /// The named contents were moved into place by the caller: nothing is
    /// removed when this object goes.
    void Release();

    /// Gives the new contents up; the target stays as it was.
    void Discard();

    /// The bytes that the contents held when Continue() found them (0 for new
    /// contents, and after StartOver()).
    std::int64_t Kept() const { return kept_; }

    /// The fixed name of unfinished contents (Continue()); empty for other
    /// contents, and once they are sealed.
    const std::filesystem::path& PartialPath() const { return partial_; }

    /// Empties the contents, to write them from their first byte again.
    FileWriteResult StartOver();

private:
    StagedFile() = default;
    static std::unique_ptr<StagedFile> prepare(const std::filesystem::path& requested, std::string& reason);
    bool isOpen(std::string& reason) const;
    bool flushBuffer(std::string& reason);
    bool write(std::string_view bytes, std::string& reason);
    bool commit(std::string& reason);
    bool seal(std::string& reason);
    bool name(std::string& reason);

    std::filesystem::path target_;
    std::filesystem::path namedTemporary_; // empty while the contents have no name
    std::filesystem::path partial_;        // the fixed name of unfinished contents, until they are sealed
    std::int64_t kept_ = 0;
    int fd_ = -1;
    unsigned mode_ = 0;
    bool sealed_ = false;
    std::vector<char> buffer_;
    std::size_t buffered_ = 0;
};

} // namespace patchwell
