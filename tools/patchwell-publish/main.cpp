// patchwell-publish: signs an update with the vendor's minisign key and writes
// what Patchwell's update server must hold, in one step, and can upload it.
#include "Digest.h"
#include "FtpUpload.h"
#include "MinisignSecretKey.h"
#include "MinisignSigner.h"
#include "Password.h"
#include "PublishOptions.h"
#include "StagedSet.h"

#include "platform/FileRead.h"
#include "settings/IniText.h"
#include "update/MinisignSignature.h"
#include "update/VersionNumber.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace patchwell;
using namespace patchwell::publish;

// `kUsageError` is returned only when the command line cannot be parsed. Every failure after that
// returns `kFailed`, and success or help returns 0.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

const std::string kDescriptor = "Version.ini";
// Appended to a file's name to name its signature, so "Version.ini" becomes "Version.ini.minisig".
const std::string kSignature = ".minisig";

// Returns `kFailed` so that callers can write `return Fail(...)` in one step.
int Fail(const std::string& reason)
{
    std::fprintf(stderr, "patchwell-publish: %s\n", reason.c_str());
    return kFailed;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // Returns the whole path when it has no slash; "dir/logo.png" gives "logo.png", and "dir/"
    // gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The version that the published folder's descriptor announces, "" when there
/// is none; false when a descriptor is there but cannot be read.
bool PublishedVersion(const std::string& folder, std::string& version, std::string& reason)
{
    std::string text;
    const FileReadResult read = readWholeFile(folder + "/" + kDescriptor, text);
    // A missing descriptor is not an error. The text then stays empty, the lookup below yields "",
    // and a first publication goes ahead.
    if (!read && !read.missing) {
        reason = "the version already published cannot be read: " + read.reason;
        return false;
    }
    version = ini::profileString(text, "Version", "Version", "", 254);
    return true;
}

/// The descriptor: the update's version, length and digest, and the optional keys given.
std::string DescriptorText(const PublishOptions& options, const CopiedFile& update)
{
    // Starts with only the section header; each key is then added in call order.
    std::string text = "[Version]\r\n";
    const auto set = [&](const char* key, const std::string& value) {
        // An empty value adds no key, so optional settings left empty are absent from the
        // descriptor rather than blank.
        if (!value.empty())
            text = ini::withValue(text, "Version", key, value);
    };
    set("Version", ToDescriptorText(options.version));
    set("UpdateSize", std::to_string(update.size));
    set("UpdateBlake2b", Blake2bText(update.digest).toStdString());
    set("Expires", options.expires);
    // Logo and Icon name files by their base names, which are the names they get in the set and on
    // upload.
    if (options.notice()) {
        set("Logo", ToDescriptorText(BaseName(options.logoFile)));
        set("Icon", ToDescriptorText(BaseName(options.iconFile)));
    }
    set("LastVersion", ToDescriptorText(options.lastVersion));
    set("LastYearPeriod", ToDescriptorText(options.lastYearPeriod));
    set("yearPeriod", ToDescriptorText(options.yearPeriod));
    return text;
}

/// Writes `bytes` under `name` in the set; false with `reason` when it cannot.
bool WriteInSet(StagedSet& set, const std::string& name, const std::string& bytes, std::string& reason)
{
    const std::optional<std::string> path = set.place(name, reason);
    // The write is not attempted when `place` fails, and `reason` then holds why.
    return path && WriteNewFile(*path, bytes, reason);
}

/// Checks a signature just made, with the program's own checker and the key's
/// public half, before anything is published.
bool Verified(const StagedSet& set, const std::string& name, const MinisignSecretKey& key, std::string& reason)
{
    // Checks the bytes now in the staging folder against their signature file, using the public
    // half of the same key.
    const QString file = QString::fromStdString(set.path(name));
    const SignatureCheck check = CheckSignatureFile(file, file + QString::fromStdString(kSignature),
                                                    QString::fromStdString(key.publicKeyLine()));
    if (!check)
        reason = "the signature just made for " + name + " does not verify (" + check.reason.toStdString()
                 + "); nothing was published";
    return check.genuine;
}

// Steps, in order: version check, key, staging set, update and its signature, notice pictures,
// descriptor and its signature, verification, optional upload, then swap. Any failure before
// `publish` returns with the set destroyed, which removes an unpublished set, so the published
// folder is left as it was.
int Publish(const PublishOptions& options)
{
    std::string reason;
    std::string published;
    if (!PublishedVersion(options.folder, published, reason))
        return Fail(reason);
    // A version is checked only when one is published already; one that is not newer is refused.
    if (!published.empty()
        && !IsNewerVersion(VersionValue(QString::fromLatin1(published)),
                           VersionValue(QString::fromLocal8Bit(options.version)))) {
        return Fail("version " + options.version + " is not newer than version " + published + " already in "
                    + options.folder + " (Patchwell compares versions as decimal numbers: 3.9 is newer than 3.10)");
    }

    // A password callback is passed rather than a password, so the prompt or the environment
    // variable is read inside `ReadSecretKey`.
    const std::optional<MinisignSecretKey> key = ReadSecretKey(
        options.keyFile,
        [&] { return ReadPassword("PATCHWELL_PUBLISH_KEY_PASSWORD", "Password for " + options.keyFile + ": "); },
        reason);
    if (!key)
        return Fail(reason);

    const std::unique_ptr<StagedSet> set = StagedSet::Begin(options.folder, reason);
    if (!set)
        return Fail(reason);

    const std::optional<std::string> updatePath = set->place(options.remoteName, reason);
    const std::optional<CopiedFile> update =
        updatePath ? CopyWithDigest(options.updateFile, *updatePath, reason) : std::nullopt;
    if (!update)
        return Fail(reason);
    // One timestamp serves both trusted comments, so the update's and the descriptor's signatures
    // carry the same time.
    const std::int64_t now = std::time(nullptr);
    if (!WriteInSet(*set, options.remoteName + kSignature,
                    SignatureFileText(*key, update->digest, TrustedComment(now, BaseName(options.remoteName))), reason))
        return Fail(reason);

    // The update and its signature come first in the upload list; the descriptor pair is appended
    // only after verification.
    std::vector<UploadItem> uploads = {{set->path(options.remoteName), options.remoteName},
                                       {set->path(options.remoteName + kSignature), options.remoteName + kSignature}};
    if (options.notice()) {
        for (const std::string& file : {options.logoFile, options.iconFile}) {
            const std::optional<std::string> path = set->place(BaseName(file), reason);
            // The pictures' digests are not used; the copy is only checked for success.
            if (!path || !CopyWithDigest(file, *path, reason))
                return Fail(reason);
            uploads.push_back({*path, BaseName(file)});
        }
    }

    const std::string descriptor = DescriptorText(options, *update);
    // The descriptor is signed from the same string that is written, so signature and file match.
    if (!WriteInSet(*set, kDescriptor, descriptor, reason)
        || !WriteInSet(*set, kDescriptor + kSignature,
                       SignatureFileText(*key, Blake2bOf(descriptor), TrustedComment(now, kDescriptor)), reason))
        return Fail(reason);
    // Both signatures are checked before any upload or swap, so a bad one leaves nothing
    // published.
    if (!Verified(*set, options.remoteName, *key, reason) || !Verified(*set, kDescriptor, *key, reason))
        return Fail(reason);
    // The descriptor last: until it is there, clients see the earlier version.
    uploads.push_back({set->path(kDescriptor + kSignature), kDescriptor + kSignature});
    // The descriptor's signature goes up before the descriptor itself, so the descriptor never
    // appears without its signature.
    uploads.push_back({set->path(kDescriptor), kDescriptor});

    // Uploading happens before the local swap, so a failed upload leaves the published folder
    // unchanged.
    if (options.upload) {
        const UploadTarget& target = *options.upload;
        std::string password;
        // A password is asked for only when a user is set; otherwise an empty one is passed.
        if (!target.user.empty()) {
            const std::optional<std::string> given = ReadPassword(
                "PATCHWELL_PUBLISH_FTP_PASSWORD", "FTP password for " + target.user + " at " + target.host + ": ");
            if (!given)
                return Fail("no FTP password was given for " + target.user + " at " + target.host);
            password = *given;
        }
        const bool sent = UploadFiles(
            target, password, uploads, [](const std::string& name) { std::printf("uploaded %s\n", name.c_str()); },
            reason);
        if (!sent)
            return Fail(reason + "; " + options.folder + " was left as it was");
    }

    std::string warning;
    if (!set->publish(reason, warning))
        return Fail(reason + (options.upload ? " (the upload was complete)" : ""));
    // Trouble removing the old set is only a warning; the exit status is still 0.
    if (!warning.empty())
        std::fprintf(stderr, "patchwell-publish: warning: %s\n", warning.c_str());

    std::printf("Published version %s in %s:\n", options.version.c_str(), options.folder.c_str());
    std::printf("  %s (%llu bytes, BLAKE2b-512 %s)\n  %s%s\n", options.remoteName.c_str(),
                static_cast<unsigned long long>(update->size), qPrintable(Blake2bText(update->digest)),
                options.remoteName.c_str(), kSignature.c_str());
    if (options.notice())
        std::printf("  %s, %s (the upgrade notice)\n", BaseName(options.logoFile).c_str(),
                    BaseName(options.iconFile).c_str());
    std::printf("  %s, %s%s\n", kDescriptor.c_str(), kDescriptor.c_str(), kSignature.c_str());
    std::printf("Signed with the key %s; Patchwell's UpdatePublicKey for it: %s\n", key->keyIdText().c_str(),
                key->publicKeyLine().c_str());
    if (options.upload)
        std::printf("Uploaded to %s.\n", options.upload->display.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // `argv[0]`, the program's name, is dropped before parsing.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<ParsedCommandLine> parsed = ParseCommandLine(arguments, error);
    if (!parsed) {
        std::fprintf(stderr, "patchwell-publish: %s\n%s", error.c_str(), kUsage);
        return kUsageError;
    }
    // Help prints the usage and help texts and exits with 0 without publishing anything.
    if (parsed->help) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    return Publish(parsed->options);
}
