#pragma once

#include <filesystem>
#include <string>
#include <string_view>

/// The named temporaries of StagedFile, and the removal of those that a writer
/// killed part-way left behind.
///
/// A temporary of the target "a.ini" is the hidden file ".a.ini.staged-"
/// followed by exactly six letters or digits, in the target's folder; nothing
/// else has that name. Its writer holds an exclusive flock() on it for as long as
/// the writer lives, so a temporary whose lock can be taken belongs to no one:
/// its writer was killed while writing, or between naming the finished contents
/// and renaming them over the target.
namespace patchwell::staged {

/// The folder that holds `target` ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& target);

/// The path of a temporary of `target` with "XXXXXX" for its six last
/// characters, as mkostemp() takes it.
std::string nameTemplate(const std::filesystem::path& target);

/// The path of a temporary of `target` with six random letters and digits.
std::filesystem::path randomName(const std::filesystem::path& target);

/// The path of the unfinished contents of `target` that a later writer may
/// continue: the hidden file ".a.run.partial" beside "a.run". It is no
/// temporary: removeAbandoned() leaves it alone, and its writer decides whether
/// its bytes can still be used.
std::filesystem::path partialName(const std::filesystem::path& target);

/// Whether the bare file name `name` is that of a temporary of `target`.
bool isTemporaryOf(std::string_view name, const std::filesystem::path& target);

/// Marks the open file `fd` as a live temporary by its lock, and checks that
/// `name` still refers to it: between the creation of a name and its lock,
/// another writer may have taken it for a leftover and removed it. False when
/// the file is not (or no longer) ours to use under that name. Where the file
/// system has no such locks, the file counts as claimed, and no one removes it.
bool claim(int fd, const std::filesystem::path& name);

/// Removes, in the folder of `target`, the temporaries of `target` that no live
/// writer holds, and the hidden downloads that earlier versions of the program
/// left beside it (".a.ini.download-" and six letters or digits). Files of any other name, and anything but an ordinary
/// file (a link, a pipe, a folder), are left alone.
void removeAbandoned(const std::filesystem::path& target);

} // namespace patchwell::staged
