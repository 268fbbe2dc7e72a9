/*
 * Works on a shared FtpCore that the connection holds. FindFirstFile asks the server for a file's
 * size and turns the answer into find data. OpenFile registers a new FtpTransfer as the core's
 * active transfer and hands it over inside an FtpFile. While that transfer stays active, further
 * lookups and opens fail. Destroying the connection closes the core.
 */
#include "ftp/FtpConnection.h"

#include "ftp/FtpSizeLookup.h"
#include "ftp/FtpTransfer.h"

namespace patchwell {

FtpConnection::FtpConnection(std::shared_ptr<FtpCore> core)
    : core_(std::move(core))
{}

FtpConnection::~FtpConnection()
{
    core_->close();
}

Result<FtpFindData> FtpConnection::FindFirstFile(const QString& strName, const FtpWaitHook& hook)
{
    // Held here, not through `this`: the hook may close the connection.
    const std::shared_ptr<FtpCore> core = core_;
    if (!core->usable())
        return Result<FtpFindData>::Failed(ConnectionClosed());
    if (core->active() != nullptr)
        return Result<FtpFindData>::Failed(QStringLiteral("the connection to the server is busy with another file"));
    bool stopped = false;
    FtpWaitHook watched;
    if (hook) {
        // The wrapper records whether the caller's hook asked to stop. This tells a user's stop
        // apart from a failed lookup, which LookUpSize reports the same way.
        watched = [&] {
            stopped = !hook();
            return !stopped;
        };
    }
    const FtpSizeAnswer answer = LookUpSize(*core, strName, watched);
    if (stopped)
        return Result<FtpFindData>::Failed(QStringLiteral("the lookup was stopped"));
    FtpFindData found;
    switch (answer.kind) {
    case FtpSizeAnswer::Kind::Missing:
    case FtpSizeAnswer::Kind::Failed:
        return Result<FtpFindData>::Failed(answer.error);
    case FtpSizeAnswer::Kind::Unsized:
        // A file whose size the server would not give still counts as found, with the find data
        // left at its defaults.
        return Result<FtpFindData>::Done(found);
    case FtpSizeAnswer::Kind::Sized:
        break;
    }
    found.size = answer.size;
    // Only the low 32 bits are kept: a size of 0x100000010 gives nFileSizeLow 0x10.
    found.nFileSizeLow = static_cast<std::uint32_t>(static_cast<std::uint64_t>(answer.size) & 0xFFFFFFFFu);
    return Result<FtpFindData>::Done(found);
}

std::unique_ptr<FtpFile> FtpConnection::OpenFile(const QString& strName, FtpTransferType type, const FtpResume& from)
{
    if (!core_->usable() || core_->active() != nullptr)
        return nullptr;
    auto transfer = std::make_unique<FtpTransfer>();
    transfer->core = core_;
    transfer->name = strName;
    transfer->type = type;
    transfer->resume = from;
    // The transfer is marked active before a nameless file is failed. That file thus reaches the
    // caller as a failing read, not nullptr, and it holds the connection like any other open file.
    core_->setActive(transfer.get());
    if (strName.isEmpty())
        transfer->finish(CURLE_REMOTE_FILE_NOT_FOUND, QStringLiteral("the server refused the file: it has no name"));
    return std::unique_ptr<FtpFile>(new FtpFile(std::move(transfer)));
}

} // namespace patchwell
