#pragma once

#include <optional>
#include <string>
#include <vector>

/// The command line of patchwell-publish, checked before anything is read or
/// written: every value that goes into the descriptor must read back in
/// Patchwell exactly as given.
namespace patchwell::publish {

/// Where the set is uploaded: `--upload ftp://[USER@]HOST[:PORT][/PATH]`, or
/// ftps:// for FTP over TLS, required (explicit, as Patchwell's FtpTls).
struct UploadTarget {
    std::string host;   ///< with ":PORT" when one was given
    std::string user;   ///< empty: an anonymous login
    std::string folder; ///< the server's folder for the set, "" for the login's own; no slash at either end
    bool tls = false;
    std::string caFile;  ///< --ca-file: the authority for the server's certificate
    std::string display; ///< the address as given, for messages
};

struct PublishOptions {
    std::string keyFile;
    std::string version;
    std::string updateFile;
    std::string folder;     ///< --to
    std::string remoteName; ///< --name, default: the update file's base name
    std::string logoFile;   ///< --notice-logo
    std::string iconFile;   ///< --notice-icon
    std::string lastVersion;
    std::string lastYearPeriod;
    std::string yearPeriod;
    std::string expires; ///< --expires, YYYY-MM-DD, or empty
    std::optional<UploadTarget> upload;

    bool notice() const { return !logoFile.empty(); }
};

/// What the command line asks for.
struct ParsedCommandLine {
    bool help = false;
    PublishOptions options;
};

/// Parses `arguments` (without the program's name). nullopt, with `error`, on a
/// wrong call: an unknown or repeated option, a missing value or required
/// option, or a value that cannot be published as given.
std::optional<ParsedCommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string& error);

/// Why `text` cannot be a value of the descriptor, or empty when it can: it must
/// be single-byte text (ISO 8859-1), without control characters, of at most 253
/// characters (the most that Patchwell reads of a value).
std::string UnpublishableReason(const std::string& text);

/// Converts text from the command line (the locale's encoding) to the
/// descriptor's single-byte text.
std::string ToDescriptorText(const std::string& text);

extern const char* const kUsage;
extern const char* const kHelp;

} // namespace patchwell::publish
