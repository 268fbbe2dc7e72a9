/*
 * Uploads a list of local files to an FTP server through one libcurl handle; each file goes up
 * under a dot-prefixed temporary name, and commands run after the transfer rename it. Escaped and
 * EscapedPath percent-encode remote names one path part at a time, while Directory and FileName
 * split a remote name at its last slash. The deleters let unique_ptr free the handle, the list of
 * rename commands and each open file on every return. UploadFiles sets its options once and
 * changes only the URL, source and rename list for each item, stopping at the first failure.
 */
#include "FtpUpload.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace patchwell::publish {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileDeleter {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

/// `text` with every character but the unreserved ones percent-encoded, for one
/// part of a URL's path.
std::string Escaped(CURL* handle, const std::string& text)
{
    // curl_easy_escape returns null when it fails, and the result is then empty.
    char* escaped = curl_easy_escape(handle, text.data(), static_cast<int>(text.size()));
    std::string result = escaped != nullptr ? escaped : "";
    curl_free(escaped);
    return result;
}

// Escapes each part between slashes but keeps the slashes: "a b/c" gives "a%20b/c". A leading or
// trailing slash is dropped, because an empty first part adds nothing and the loop ends after a
// final slash.
std::string EscapedPath(CURL* handle, const std::string& path)
{
    std::string result;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!result.empty())
            result += '/';
        result += Escaped(handle, path.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// "a/b/c.ini" gives "a/b"; a name with no slash has no folder.
std::string Directory(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// "a/b/c.ini" gives "c.ini"; a name with no slash is its own file name.
std::string FileName(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

bool UploadFiles(const UploadTarget& target, const std::string& password, const std::vector<UploadItem>& items,
                 const std::function<void(const std::string&)>& uploaded, std::string& reason)
{
    // The static runs libcurl's global set-up once, on the first call, and every later call reuses
    // its result, even a failure.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    const std::unique_ptr<CURL, CurlDeleter> handle(started ? curl_easy_init() : nullptr);
    if (!handle) {
        reason = "libcurl cannot be started";
        return false;
    }
    CURL* const curl = handle.get();
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Only the ftp scheme is allowed, whatever the URL holds.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The folders in a remote name are created on the server when they are missing.
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops answering ends the upload instead of hanging it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A transfer slower than 1 byte a second for 60 seconds is aborted.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    // No user name means no credentials are set, and the password is then ignored.
    if (!target.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, target.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    if (target.tls) {
        // Explicit TLS, required: without it nothing, the password least of all, is sent.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        // With no CA file, libcurl checks the server against its default certificates.
        if (!target.caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, target.caFile.c_str());
    }

    // An empty folder leaves base ending in "/", which is why a slash is added below only when one
    // is missing.
    const std::string base = "ftp://" + target.host + "/" + EscapedPath(curl, target.folder);
    for (const UploadItem& item : items) {
        const std::unique_ptr<std::FILE, FileDeleter> file(std::fopen(item.localPath.c_str(), "rb"));
        if (!file) {
            reason = item.localPath + " cannot be read";
            return false;
        }
        const std::string folder = Directory(item.remoteName);
        const std::string name = FileName(item.remoteName);
        // "Version.ini" uploaded by process 4242 goes up first as ".Version.ini.upload-4242", in
        // the same folder as its final name.
        const std::string temporary = "." + name + ".upload-" + std::to_string(::getpid());
        std::string url = base;
        if (!url.ends_with('/'))
            url += '/';
        if (!folder.empty())
            url += EscapedPath(curl, folder) + "/";
        url += Escaped(curl, temporary);

        // After the transfer, in the file's folder: the temporary name becomes the file's own.
        std::unique_ptr<curl_slist, ListDeleter> rename(curl_slist_append(nullptr, ("RNFR " + temporary).c_str()));
        // RNFR has to come before RNTO; the list is released and then handed back, so the
        // unique_ptr owns the appended list.
        rename.reset(curl_slist_append(rename.release(), ("RNTO " + name).c_str()));
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_READDATA, file.get());
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, rename.get());
        // Clearing the buffer keeps a message from an earlier item from being reported for this
        // one.
        error[0] = '\0';
        const CURLcode result = curl_easy_perform(curl);
        // The rename list is freed at the end of this iteration, so the handle is cleared first
        // and never points at freed memory.
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
        if (result != CURLE_OK) {
            reason = item.remoteName + " could not be uploaded to " + target.display + ": "
                     + (error[0] != '\0' ? error : curl_easy_strerror(result));
            return false;
        }
        // Called only after the transfer and the rename have both succeeded.
        uploaded(item.remoteName);
    }
    return true;
}

} // namespace patchwell::publish
