#pragma once

// The libcurl side of the FTP handles; used only inside the FTP client.
#include "ftp/FtpOptions.h"

#include <QString>

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace patchwell {

/// What the opened library shares with the connections made from it.
struct FtpSessionState {
    FtpTimeouts timeouts;
    FtpSecurity security;
    FtpNetwork network;
    bool open = true;
};

/// How one connection reaches its server: through which proxy (none when
/// empty), and whether its data connections are passive.
struct FtpRoute {
    std::string proxy;
    bool passive = false;
};

/// How long one wait on the network lasts before the wait hook and the stall
/// watch get their turn: about one screen frame.
inline constexpr std::chrono::milliseconds kFtpWaitSlice{16};

struct FtpTransfer;

/// One connection to one server: a libcurl easy handle that keeps the login,
/// and the multi handle that drives it and holds its control connection
/// between requests. Shared by the connection and the file open on it, so
/// that either can be closed first; once closed, every request fails.
class FtpCore {
public:
    FtpCore(std::shared_ptr<FtpSessionState> session, std::string baseUrl, FtpRoute route);
    ~FtpCore();

    FtpCore(const FtpCore&) = delete;
    FtpCore& operator=(const FtpCore&) = delete;

    /// Whether the handles exist and the session is still open.
    bool usable() const;
    bool created() const { return multi_ != nullptr && easy_ != nullptr; }
    CURL* easy() const { return easy_; }
    CURLM* multi() const { return multi_; }
    const FtpTimeouts& timeouts() const { return session_->timeouts; }
    const FtpRoute& route() const { return route_; }

    /// Sets the login and the options that every request shares.
    bool configure(const std::string& user, const std::string& password);

    /// Prepares the next request for `path` on the server ("" for the login
    /// folder), every per-request option back at its default: a transfer of the
    /// exact bytes, no extra commands before it or before its transfer, data
    /// thrown away, replies recorded.
    bool begin(const std::string& path);

    /// Runs the prepared request to its end, waiting on the network at most
    /// kFtpWaitSlice at a time and calling `hook` between waits; a hook that
    /// returns false, or a close while it runs, stops the request.
    CURLcode run(const FtpWaitHook& hook = {});

    /// Adds the prepared request to the multi handle, to be driven with step().
    bool attach();
    /// Lets libcurl do what it can without waiting; true when the request
    /// ended, with its result in `result`.
    bool step(CURLcode& result);
    /// Waits at most `limit` for the network.
    void wait(std::chrono::milliseconds limit);
    /// Takes the request out of the multi handle (ending it if it still runs).
    void detach();

    /// The lines of the server's replies during the current request.
    const std::vector<std::string>& replies() const { return replies_; }

    /// libcurl's words for a failure with `code`, with the server's last reply
    /// code when that was a refusal.
    QString failureText(CURLcode code) const;
    /// The same, in libcurl's more detailed words where a connect left them.
    QString connectFailureText(CURLcode code) const;
    /// Why an active data connection could not be had, with the way out, when
    /// `code` says that was the failure; empty otherwise.
    QString activeConnectionFailure(CURLcode code) const;

    FtpTransfer* active() const { return active_; }
    void setActive(FtpTransfer* transfer) { active_ = transfer; }

    /// Says goodbye to the server, waiting at most kFtpFarewellTimeout for its
    /// answer, and frees the handles. An open transfer fails from then on.
    void close();

private:
    static size_t onReply(char* data, size_t size, size_t count, void* user);
    /// The options of encryption, and of the way to the server.
    bool configureSecurity();
    bool configureRoute();

    std::shared_ptr<FtpSessionState> session_;
    std::string baseUrl_;
    FtpRoute route_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    bool attached_ = false;
    FtpTransfer* active_ = nullptr;
    std::vector<std::string> replies_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

} // namespace patchwell
