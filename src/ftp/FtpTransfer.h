#pragma once

// One download in progress; used only inside the FTP client.
#include "ftp/FtpCore.h"
#include "ftp/FtpFile.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace patchwell {

/// Frees a libcurl command list.
struct CommandListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

/// One download in progress: where it stands, how many bytes arrived and how
/// many the reader has taken, and (without a sink) the bytes it has not taken.
struct FtpTransfer {
    using Clock = std::chrono::steady_clock;
    enum class Stage { NotStarted, Receiving, Ended };

    std::shared_ptr<FtpCore> core;
    QString name;
    FtpTransferType type = FtpTransferType::Binary;
    FtpResume resume; ///< where the file starts again (exact-bytes transfers)
    FtpResumeOutcome resumeOutcome = FtpResumeOutcome::NotAsked;
    Stage stage = Stage::NotStarted;
    std::optional<std::int64_t> size;     ///< the size the server gave (exact-bytes transfers)
    std::optional<std::int64_t> modified; ///< the time the server gave (exact-bytes transfers)
    std::int64_t received = 0;            ///< bytes of the file from the offset on, from the network
    std::int64_t taken = 0;               ///< bytes given to the reader
    std::size_t tailMatched = 0;          ///< bytes of the kept tail that the server sent again
    std::unique_ptr<curl_slist, CommandListFree> beforeTransfer; ///< commands sent just before RETR
    FtpFile::Sink sink;
    std::vector<char> pending; ///< without a sink: bytes received and not taken
    std::size_t begin = 0;
    std::size_t end = 0;
    bool paused = false;
    bool tooLong = false;
    bool tailDiffers = false;
    bool sinkRefused = false;
    CURLcode result = CURLE_OK;
    QString error; ///< why the transfer failed; empty while it has not
    Clock::time_point lastData = Clock::now();
    Clock::time_point lastHook = Clock::now();
    FtpWaitHook hook;

    ~FtpTransfer();

    bool hasUntaken() const { return received > taken; }
    /// The bytes that the server must send after the offset: the rest of the file.
    std::int64_t remaining() const { return size.value_or(0) - resume.offset; }

    /// libcurl's write callback.
    static size_t onData(char* data, size_t size, size_t count, void* user);

    /// Learns the size and time (exact-bytes transfers) and starts the data
    /// transfer, at the offset asked for when the file is still the same.
    void start();
    /// Asks for the file from the resume offset, when it is still the same
    /// file; false when it ended the transfer instead.
    bool startAtOffset();
    /// Lets libcurl deliver what it can without waiting.
    void pump();
    /// Ends the transfer with `code`; data already received stays readable.
    /// `why` replaces libcurl's own account of a failure.
    void finish(CURLcode code, const QString& why = {});
    /// Waits until bytes arrived that the reader has not taken, or the transfer
    /// ended. False when it ended without such bytes.
    bool waitForBytes();
    /// What a read gives once nothing is left to take: the end of a whole
    /// file, or the failure.
    Result<std::uint32_t> endOfData() const;
};

/// Why a transfer on `core` failed, from libcurl's code and words.
QString TransferFailure(CURLcode code, const FtpCore& core);

/// "the connection to the server was closed".
QString ConnectionClosed();

} // namespace patchwell
