/*
 * FtpFile is a thin front over the FtpTransfer it owns, which holds all of the transfer's state:
 * its stage, sink, wait hook, buffered bytes and counts. Read() copies buffered bytes out to the
 * caller, while Take() only counts off bytes the sink has already been handed. Both first call
 * waitForBytes(), and when it reports nothing to hand out, endOfData() gives the result.
 */
#include "ftp/FtpFile.h"

#include "ftp/FtpTransfer.h"

#include <algorithm>
#include <cstring>

namespace patchwell {

FtpFile::FtpFile(std::unique_ptr<FtpTransfer> transfer)
    : transfer_(std::move(transfer))
{}

FtpFile::~FtpFile() = default;

void FtpFile::SetWaitHook(FtpWaitHook hook)
{
    transfer_->hook = std::move(hook);
}

void FtpFile::SetSink(Sink sink)
{
    // A sink is taken only before the transfer starts; set later, it is silently ignored and the
    // bytes keep going where they went.
    if (transfer_->stage == FtpTransfer::Stage::NotStarted)
        transfer_->sink = std::move(sink);
}

std::optional<std::int64_t> FtpFile::Size() const
{
    return transfer_->size;
}

std::optional<std::int64_t> FtpFile::Modified() const
{
    return transfer_->modified;
}

FtpResumeOutcome FtpFile::ResumeOutcome() const
{
    return transfer_->resumeOutcome;
}

Result<std::uint32_t> FtpFile::Read(char* buffer, std::uint32_t size)
{
    FtpTransfer& t = *transfer_;
    if (t.sink)
        return Result<std::uint32_t>::Failed(QStringLiteral("the file's bytes go to a sink"));
    if (!t.waitForBytes())
        return t.endOfData();
    // At most what is buffered: a 4096-byte request with 1000 bytes pending copies 1000 and
    // advances `begin` past them.
    const std::size_t count = std::min<std::size_t>(size, t.end - t.begin);
    std::memcpy(buffer, t.pending.data() + t.begin, count);
    t.begin += count;
    t.taken += static_cast<std::int64_t>(count);
    return Result<std::uint32_t>::Done(static_cast<std::uint32_t>(count));
}

Result<std::uint32_t> FtpFile::Take(std::uint32_t size)
{
    FtpTransfer& t = *transfer_;
    if (!t.sink)
        return Result<std::uint32_t>::Failed(QStringLiteral("the file has no sink"));
    if (!t.waitForBytes())
        return t.endOfData();
    // received minus taken is what reached the sink but was not yet counted, so Take(4096) after
    // 10000 arrived and 8192 were counted gives 1808.
    const std::int64_t count = std::min<std::int64_t>(size, t.received - t.taken);
    t.taken += count;
    return Result<std::uint32_t>::Done(static_cast<std::uint32_t>(count));
}

} // namespace patchwell
