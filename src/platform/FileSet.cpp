/*
 * Carries out FileSet's journalled change. Replace, Move and Remove only queue steps. Commit
 * checks every target and names the staged files, recording each source's device and inode, then
 * syncs the folders, writes the journal and only after that renames or unlinks. The journal is a
 * header line followed by NUL-terminated fields, five per step. CompleteInterruptedChange parses
 * the same format and replays it through takeStep. takeStep checks each file's identity first, so
 * a step already done, or a file replaced since, is passed over rather than repeated.
 */
#include "platform/FileSet.h"

#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"
#include "platform/StagedTemporaries.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

/// The first line of every journal.
constexpr std::string_view kJournalHeader = "patchwell file set 1\n";
/// A journal larger than this is not one of ours.
constexpr std::size_t kMaxJournalSize = 1024 * 1024;

// True when owner, group and others all lack write permission. It is tested as well as access(),
// so a file with no write bit counts as read-only even where access() would allow writing.
bool hasNoWriteBit(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Flushes the folder's entries so that renames, new names and removals in it reach the disk. A
// folder that cannot be opened is skipped silently, and fsync's result is ignored.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

/// Why `target` cannot take new contents, or empty when it can.
std::string targetProblem(const fs::path& target)
{
    // The folder must exist, be a folder, and be writable and searchable, because the new contents
    // arrive by a rename inside it.
    const fs::path folder = staged::folderOf(target);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return "the folder " + folder.string() + " cannot be used: " + errorText(errno);
    if (!S_ISDIR(info.st_mode))
        return folder.string() + " is not a folder";
    if (hasNoWriteBit(info.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + folder.string() + " is read-only";
    // A missing target is acceptable, since the change creates it.
    if (::stat(target.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : target.string() + ": " + errorText(errno);
    if (!S_ISREG(info.st_mode))
        return target.string() + " is not an ordinary file";
    if (hasNoWriteBit(info.st_mode) || ::access(target.c_str(), W_OK) != 0)
        return "the file " + target.string() + " is read-only";
    return {};
}

/// One step as the journal records it.
struct Recorded {
    bool remove = false;
    dev_t device = 0;
    ino_t inode = 0;
    fs::path source; // empty for a removal
    fs::path target;
};

void appendField(std::string& text, const std::string& field)
{
    text += field;
    text += '\0';
}

// Each field ends in a NUL, so a path may hold spaces or newlines. Every step writes five fields
// in a fixed order: kind, device, inode, source and target.
std::string journalText(const std::vector<Recorded>& steps)
{
    std::string text(kJournalHeader);
    for (const Recorded& step : steps) {
        appendField(text, step.remove ? "remove" : "move");
        appendField(text, std::to_string(static_cast<unsigned long long>(step.device)));
        appendField(text, std::to_string(static_cast<unsigned long long>(step.inode)));
        appendField(text, step.source.string());
        appendField(text, step.target.string());
    }
    return text;
}

bool parseNumber(const std::string& text, unsigned long long& value)
{
    // Only decimal digits are accepted, one to twenty of them, with no sign or spaces.
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
}

bool parseJournal(const std::string& text, std::vector<Recorded>& steps)
{
    // The journal must begin with the exact header. Trailing bytes after the last NUL reject the
    // whole journal.
    if (text.compare(0, kJournalHeader.size(), kJournalHeader) != 0)
        return false;
    std::vector<std::string> fields;
    std::size_t at = kJournalHeader.size();
    while (at < text.size()) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos)
            return false;
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // Steps are five fields each: ten fields give two steps, while seven reject the journal.
    if (fields.size() % 5 != 0)
        return false;
    for (std::size_t i = 0; i < fields.size(); i += 5) {
        Recorded step;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        if ((fields[i] != "move" && fields[i] != "remove") || !parseNumber(fields[i + 1], device)
            || !parseNumber(fields[i + 2], inode) || fields[i + 4].empty())
            return false;
        step.remove = fields[i] == "remove";
        step.device = static_cast<dev_t>(device);
        step.inode = static_cast<ino_t>(inode);
        step.source = fields[i + 3];
        step.target = fields[i + 4];
        // A removal must have an empty source, and a move must have a non-empty one.
        if (step.remove != step.source.empty())
            return false;
        steps.push_back(std::move(step));
    }
    return true;
}

/// Whether `path` names, without a link, the very file recorded, and it is this user's.
bool isRecordedFile(const fs::path& path, const Recorded& step)
{
    // lstat is used so that a link placed at the path never matches. The owner check leaves other
    // users' files alone.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
           && info.st_dev == step.device && info.st_ino == step.inode;
}

bool isThere(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

/// Takes one step; true when it is done (now or before).
bool takeStep(const Recorded& step)
{
    // Each case can be repeated safely, so replaying a journal after a partial run takes no step
    // twice.
    if (step.remove) {
        if (!isRecordedFile(step.target, step))
            return true; // gone already, or no longer the file recorded
        return ::unlink(step.target.c_str()) == 0 || errno == ENOENT;
    }
    // A missing source means the rename has already happened.
    if (!isThere(step.source))
        return true; // moved already
    // A source in another folder, or with a different identity, counts as done rather than failed,
    // so a replay does not stall on it.
    if (step.source.parent_path() != step.target.parent_path() || !isRecordedFile(step.source, step))
        return true; // not ours to move
    // On failure errno is left set, and Commit reads it for its reason.
    return ::rename(step.source.c_str(), step.target.c_str()) == 0;
}

} // namespace

// One queued request. file points at a StagedFile owned by files_ and is set only for Replace.
struct FileSet::Step {
    enum class Kind { Replace, Move, Remove };
    Kind kind = Kind::Replace;
    StagedFile* file = nullptr;
    fs::path source;
    fs::path target;
};

FileSet::FileSet(fs::path journal)
    : journal_(std::move(journal))
{}

FileSet::~FileSet() = default;

void FileSet::Replace(std::unique_ptr<StagedFile> file)
{
    Step step;
    step.kind = Step::Kind::Replace;
    // The raw pointer stays valid because files_ keeps the unique_ptr for as long as the FileSet
    // lives.
    step.file = file.get();
    step.target = file->Target();
    files_.push_back(std::move(file));
    steps_.push_back(std::move(step));
}

void FileSet::Move(fs::path source, fs::path target)
{
    Step step;
    step.kind = Step::Kind::Move;
    step.source = std::move(source);
    step.target = std::move(target);
    steps_.push_back(std::move(step));
}

void FileSet::Remove(fs::path target)
{
    Step step;
    step.kind = Step::Kind::Remove;
    step.target = std::move(target);
    steps_.push_back(std::move(step));
}

// Removal targets are not tested here; Commit examines them separately with lstat.
FileSet::Outcome FileSet::Check() const
{
    Outcome outcome;
    for (const Step& step : steps_) {
        if (step.kind == Step::Kind::Remove)
            continue;
        if (std::string problem = targetProblem(step.target); !problem.empty()) {
            outcome.state = Outcome::State::NothingChanged;
            outcome.failedTarget = step.target;
            outcome.reason = std::move(problem);
            return outcome;
        }
    }
    return outcome;
}

FileSet::Outcome FileSet::Commit()
{
    Outcome outcome;
    const auto refuse = [&](const fs::path& target, std::string reason) {
        outcome.state = Outcome::State::NothingChanged;
        outcome.failedTarget = target;
        outcome.reason = std::move(reason);
        return outcome;
    };

    // Everything that can be checked beforehand is, so that a change once
    // begun is seldom stopped.
    std::vector<Recorded> recorded;
    // The journal's own folder is included. The set drops duplicates, so each folder is synced
    // once per pass.
    std::set<fs::path> folders{staged::folderOf(journal_)};
    for (const Step& step : steps_) {
        struct stat info {};
        if (step.kind == Step::Kind::Remove) {
            // A removal target that is already gone is left out of the journal rather than
            // refused.
            if (::lstat(step.target.c_str(), &info) != 0) {
                if (errno == ENOENT)
                    continue;
                return refuse(step.target, step.target.string() + ": " + errorText(errno));
            }
            if (!S_ISREG(info.st_mode))
                return refuse(step.target, step.target.string() + " is not an ordinary file");
            recorded.push_back({true, info.st_dev, info.st_ino, {}, step.target});
        } else {
            if (std::string problem = targetProblem(step.target); !problem.empty())
                return refuse(step.target, std::move(problem));
            fs::path source = step.source;
            if (step.kind == Step::Kind::Replace) {
                fs::path named;
                // Name gives the staged contents their hidden name beside the target, and the
                // identity recorded below is that file's.
                if (const FileWriteResult result = step.file->Name(named); !result)
                    return refuse(step.target, result.reason);
                source = named;
            }
            if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                return refuse(step.target, source.string() + " is not an ordinary file");
            // Both names must share a parent so that the step is a rename within one folder, which
            // takeStep also requires when it replays.
            if (source.parent_path() != step.target.parent_path())
                return refuse(step.target, source.string() + " is not in the folder of " + step.target.string());
            recorded.push_back({false, info.st_dev, info.st_ino, source, step.target});
        }
        folders.insert(staged::folderOf(step.target));
    }
    for (const fs::path& folder : folders)
        syncFolder(folder); // the new names are on the disk before the journal names them

    // The change happens here, with the journal's arrival.
    if (const FileWriteResult written = replaceFileContents(journal_, journalText(recorded)); !written)
        return refuse(journal_, written.reason);
    for (const std::unique_ptr<StagedFile>& file : files_)
        file->Release(); // from now on the journal holds their names

    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (takeStep(recorded[i])) {
            outcome.changed.push_back(recorded[i].target);
            continue;
        }
        // errno is saved at once, before errorText or syncFolder can overwrite it.
        const int error = errno;
        outcome.state = Outcome::State::Partly;
        outcome.failedTarget = recorded[i].target;
        outcome.reason = recorded[i].target.string() + ": " + errorText(error);
        // The failed step and every later one are reported as unchanged. For example, failing at
        // i=1 of four steps reports step 0 changed and steps 1 to 3 unchanged.
        for (std::size_t j = i; j < recorded.size(); ++j)
            outcome.unchanged.push_back(recorded[j].target);
        // The journal stays for CompleteInterruptedChange, and the folders are synced so that the
        // finished steps persist.
        for (const fs::path& folder : folders)
            syncFolder(folder);
        return outcome;
    }
    for (const fs::path& folder : folders)
        syncFolder(folder);
    ::unlink(journal_.c_str());
    syncFolder(staged::folderOf(journal_));
    return outcome;
}

bool CompleteInterruptedChange(const fs::path& journal)
{
    struct stat info {};
    // No journal means no change is waiting.
    if (::lstat(journal.c_str(), &info) != 0)
        return true;
    // Anything that is not a regular file, belongs to another user or is too large is left in
    // place and treated as no pending change.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || static_cast<std::size_t>(info.st_size) > kMaxJournalSize)
        return true; // not a journal of ours
    std::string text;
    // A read failure leaves the journal for a later attempt.
    if (!readWholeFile(journal, text, kMaxJournalSize))
        return false;
    std::vector<Recorded> steps;
    // A journal that does not parse is removed without any step being taken.
    if (parseJournal(text, steps)) {
        std::set<fs::path> folders;
        for (const Recorded& step : steps) {
            if (!takeStep(step))
                return false; // the journal stays, and so does the order of the steps
            folders.insert(staged::folderOf(step.target));
        }
        for (const fs::path& folder : folders)
            syncFolder(folder);
    }
    ::unlink(journal.c_str());
    syncFolder(staged::folderOf(journal));
    return true;
}

} // namespace patchwell
