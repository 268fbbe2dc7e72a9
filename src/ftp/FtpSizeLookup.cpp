#include "ftp/FtpSizeLookup.h"

#include "ftp/FtpAddress.h"
#include "ftp/FtpReplies.h"
#include "settings/Latin1.h"

#include <algorithm>

namespace patchwell {
namespace {

/// A listing of one file is a line; a server that sends more is not listing one file.
constexpr std::size_t kListingLimit = 64 * 1024;

/// Reply codes that say a name is not there.
constexpr int kNoSuchFile = 550;
constexpr int kNoMatchingFiles = 450;

/// The commands that name the file as it is; a name that could end the command
/// early (a line break, ...) is never sent.
bool fitsInCommand(const std::string& name)
{
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

/// The part of `path` after its last folder.
std::string ownName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// A listing gathered up to kListingLimit.
struct Listing {
    std::string text;
    bool tooLong = false;

    static size_t gather(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Listing*>(user);
        const size_t bytes = size * count;
        if (self->text.size() + bytes > kListingLimit) {
            self->tooLong = true;
            return 0;
        }
        self->text.append(data, bytes);
        return bytes;
    }
};

/// An extra command list for one request, freed with it.
class CommandList {
public:
    explicit CommandList(const std::string& command)
        : list_(curl_slist_append(nullptr, command.c_str()))
    {}
    ~CommandList() { curl_slist_free_all(list_); }
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_;
};

FtpSizeAnswer sized(std::int64_t size)
{
    FtpSizeAnswer answer;
    answer.kind = FtpSizeAnswer::Kind::Sized;
    answer.size = size;
    return answer;
}

FtpSizeAnswer answer(FtpSizeAnswer::Kind kind, const QString& error = {})
{
    FtpSizeAnswer result;
    result.kind = kind;
    result.error = error;
    return result;
}

FtpSizeAnswer failed(const FtpCore& core, CURLcode code)
{
    if (const QString active = core.activeConnectionFailure(code); !active.isEmpty())
        return answer(FtpSizeAnswer::Kind::Failed, active);
    return answer(FtpSizeAnswer::Kind::Failed,
                  QStringLiteral("the server cannot be asked about the file (%1)").arg(core.failureText(code)));
}

FtpSizeAnswer folder()
{
    return answer(FtpSizeAnswer::Kind::Missing, QStringLiteral("the server refused the file: it is a folder"));
}

FtpSizeAnswer fromEntry(const ListedEntry& entry)
{
    if (entry.kind == ListedEntry::Kind::Folder)
        return folder();
    if (entry.kind == ListedEntry::Kind::File && entry.size)
        return sized(*entry.size);
    return answer(FtpSizeAnswer::Kind::Unsized);
}

/// SIZE, through a request for the file that transfers nothing.
FtpSizeAnswer askSize(FtpCore& core, const QString& strName, const FtpWaitHook& hook)
{
    if (!core.begin(FtpRequestPath(strName)) || curl_easy_setopt(core.easy(), CURLOPT_NOBODY, 1L) != CURLE_OK)
        return answer(FtpSizeAnswer::Kind::Failed, QStringLiteral("the connection to the server is closed"));
    const CURLcode code = core.run(hook);
    if (code == CURLE_REMOTE_FILE_NOT_FOUND)
        return answer(FtpSizeAnswer::Kind::Missing,
                      QStringLiteral("the server refused the file (%1)").arg(core.failureText(code)));
    if (code != CURLE_OK)
        return failed(core, code);
    // The last SIZE reply counts; libcurl's own reading of it is not used, as
    // it takes the digits at the end of any text.
    const std::vector<std::string>& lines = core.replies();
    const auto reply =
        std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) { return line.rfind("213", 0) == 0; });
    if (reply != lines.rend()) {
        if (const std::optional<std::int64_t> size = SizeFromReply(*reply))
            return sized(*size);
    }
    return answer(FtpSizeAnswer::Kind::Unsized);
}

/// MLST, sent on a request for the login folder that transfers nothing.
FtpSizeAnswer askMlst(FtpCore& core, const std::string& name, const FtpWaitHook& hook)
{
    const CommandList command("*MLST " + name); // "*": a refusal does not fail the request
    if (!core.begin({}) || curl_easy_setopt(core.easy(), CURLOPT_NOBODY, 1L) != CURLE_OK
        || curl_easy_setopt(core.easy(), CURLOPT_QUOTE, command.get()) != CURLE_OK)
        return answer(FtpSizeAnswer::Kind::Failed, QStringLiteral("the connection to the server is closed"));
    const CURLcode code = core.run(hook);
    curl_easy_setopt(core.easy(), CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    if (code != CURLE_OK)
        return failed(core, code);
    const int reply = LastReplyCode(core.replies());
    if (reply == kNoSuchFile)
        return answer(FtpSizeAnswer::Kind::Missing, QStringLiteral("the server refused the file (MLST reply 550)"));
    if (reply / 100 != 2)
        return answer(FtpSizeAnswer::Kind::Unsized);
    const std::optional<ListedEntry> entry = EntryFromMlst(core.replies());
    return entry ? fromEntry(*entry) : answer(FtpSizeAnswer::Kind::Unsized);
}

/// A LIST of the one file, over a data connection.
FtpSizeAnswer askList(FtpCore& core, const std::string& name, const FtpWaitHook& hook)
{
    Listing listing;
    const std::string command = "LIST " + name;
    if (!core.begin({}) || curl_easy_setopt(core.easy(), CURLOPT_CUSTOMREQUEST, command.c_str()) != CURLE_OK
        || curl_easy_setopt(core.easy(), CURLOPT_WRITEFUNCTION, &Listing::gather) != CURLE_OK
        || curl_easy_setopt(core.easy(), CURLOPT_WRITEDATA, &listing) != CURLE_OK ||
        // A listing that trickles in is not waited for beyond one reply's time.
        curl_easy_setopt(core.easy(), CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::chrono::milliseconds(core.timeouts().response).count()))
            != CURLE_OK)
        return answer(FtpSizeAnswer::Kind::Failed, QStringLiteral("the connection to the server is closed"));
    const CURLcode code = core.run(hook);
    curl_easy_setopt(core.easy(), CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    if (listing.tooLong)
        return answer(FtpSizeAnswer::Kind::Unsized);
    if (code == CURLE_FTP_COULDNT_RETR_FILE || code == CURLE_REMOTE_FILE_NOT_FOUND) {
        const int reply = LastReplyCode(core.replies());
        if (reply == kNoSuchFile || reply == kNoMatchingFiles)
            return answer(FtpSizeAnswer::Kind::Missing,
                          QStringLiteral("the server refused the file (LIST reply %1)").arg(reply));
        return answer(FtpSizeAnswer::Kind::Unsized); // the server does not list
    }
    if (code != CURLE_OK)
        return failed(core, code);
    if (listing.text.find_first_not_of(" \t\r\n") == std::string::npos)
        return answer(FtpSizeAnswer::Kind::Missing,
                      QStringLiteral("the server refused the file: it lists no such file"));
    const std::optional<ListedEntry> entry = EntryFromList(listing.text, name, ownName(name));
    return entry ? fromEntry(*entry) : answer(FtpSizeAnswer::Kind::Unsized);
}

} // namespace

FtpSizeAnswer LookUpSize(FtpCore& core, const QString& strName, const FtpWaitHook& hook)
{
    if (strName.isEmpty() || strName.endsWith(u'/'))
        return answer(FtpSizeAnswer::Kind::Missing, QStringLiteral("the server refused the file: it has no name"));
    FtpSizeAnswer found = askSize(core, strName, hook);
    if (found.kind != FtpSizeAnswer::Kind::Unsized)
        return found;
    const std::string name = latin1::toBytes(strName);
    if (!fitsInCommand(name))
        return found;
    found = askMlst(core, name, hook);
    if (found.kind != FtpSizeAnswer::Kind::Unsized)
        return found;
    return askList(core, name, hook);
}

std::optional<std::int64_t> LookUpModificationTime(FtpCore& core, const QString& strName, const FtpWaitHook& hook)
{
    const std::string name = latin1::toBytes(strName);
    if (name.empty() || !fitsInCommand(name))
        return std::nullopt;
    const CommandList command("*MDTM " + name); // "*": a refusal does not fail the request
    if (!core.begin({}) || curl_easy_setopt(core.easy(), CURLOPT_NOBODY, 1L) != CURLE_OK
        || curl_easy_setopt(core.easy(), CURLOPT_QUOTE, command.get()) != CURLE_OK)
        return std::nullopt;
    const CURLcode code = core.run(hook);
    curl_easy_setopt(core.easy(), CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    if (code != CURLE_OK || LastReplyCode(core.replies()) != 213)
        return std::nullopt;
    const std::vector<std::string>& lines = core.replies();
    const auto reply =
        std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) { return line.rfind("213 ", 0) == 0; });
    return reply != lines.rend() ? TimeFromMdtmReply(*reply) : std::nullopt;
}

} // namespace patchwell
