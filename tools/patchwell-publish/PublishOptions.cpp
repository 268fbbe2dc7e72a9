/*
 * Parses and checks patchwell-publish's command line. ParseCommandLine reads each option, as
 * "--name value" or "--name=value", into PublishOptions through the kTextOptions table of member
 * pointers, keeping --upload and --ca-file aside. Check then fills in the default remote name and
 * tests the options together. Only after that passes is the upload address parsed and --ca-file
 * matched with it. UnpublishableReason decides which text the descriptor can carry, and
 * ToDescriptorText converts such text from the locale's encoding to single bytes.
 */
#include "PublishOptions.h"

#include "update/VersionNumber.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <map>

namespace patchwell::publish {

const char* const kUsage =
    "Usage:\n"
    "  patchwell-publish --key VENDOR.key --version VERSION --file UPDATE --to DIR [--name NAME]\n"
    "                    [--notice-logo FILE --notice-icon FILE [--last-version VERSION]\n"
    "                     [--last-year-period TEXT] [--year-period TEXT]]\n"
    "                    [--expires YYYY-MM-DD] [--upload ftp[s]://[USER@]HOST[:PORT][/PATH] [--ca-file PEM]]\n"
    "  patchwell-publish --help\n";

const char* const kHelp = "Turns an update into what Patchwell's update server must hold, signed with the\n"
                          "vendor's minisign secret key, and writes it into DIR in one step:\n"
                          "\n"
                          "  NAME                  the update file, under its remote name (Patchwell's FILES1)\n"
                          "  NAME.minisig          its signature\n"
                          "  Version.ini           the descriptor: [Version] Version, UpdateSize (bytes),\n"
                          "                        UpdateBlake2b (BLAKE2b-512, as b2sum prints it), and\n"
                          "                        Expires, Logo, Icon, LastVersion, LastYearPeriod and\n"
                          "                        yearPeriod when given\n"
                          "  Version.ini.minisig   the descriptor's signature\n"
                          "\n"
                          "Everything else in DIR is kept. The version must be newer than the one in DIR's\n"
                          "Version.ini, by the rule Patchwell compares versions with (3.9 is newer than 3.10).\n"
                          "\n"
                          "  --key FILE            the secret key from `minisign -G` (its password is asked for\n"
                          "                        when it is encrypted; -W makes one without)\n"
                          "  --version VERSION     the version the update brings, such as 3.30\n"
                          "  --file UPDATE         the update file\n"
                          "  --to DIR              the folder that the update server serves\n"
                          "  --name NAME           the update's remote name, a path under DIR such as\n"
                          "                        Updates/QuorvaneUpdate.run (default: UPDATE's own name)\n"
                          "  --notice-logo FILE, --notice-icon FILE\n"
                          "                        the upgrade notice's picture (GIF) and icon (ICO) for a new\n"
                          "                        major version, published under their own names (Logo, Icon)\n"
                          "  --last-version VERSION, --last-year-period TEXT, --year-period TEXT\n"
                          "                        the notice's texts: the last version of the major version\n"
                          "                        before this one, the financial year it serves, and the\n"
                          "                        financial year of this one\n"
                          "  --expires YYYY-MM-DD  the date after which Patchwell no longer trusts the descriptor\n"
                          "  --upload URL          also upload the new files to that folder of an FTP server,\n"
                          "                        each under a temporary name and then renamed, the update\n"
                          "                        first and Version.ini last; ftps:// requires FTP over TLS\n"
                          "  --ca-file PEM         with ftps://: the authority for the server's certificate\n"
                          "\n"
                          "Passwords are never taken from the command line. The key's password comes from\n"
                          "PATCHWELL_PUBLISH_KEY_PASSWORD, the FTP password from PATCHWELL_PUBLISH_FTP_PASSWORD;\n"
                          "without them each is asked for on the terminal, or read as one line of standard\n"
                          "input (the key's first) when that is not a terminal.\n"
                          "\n"
                          "Exit status: 0 when published, 1 when something could not be done (DIR is then\n"
                          "as it was), 2 on a wrong call.\n";

namespace {

/// The longest value Patchwell reads whole: its read buffer holds 254 characters.
constexpr qsizetype kMaxValueLength = 253;

// Maps each option that takes plain text to the PublishOptions member it fills, so the parser and
// the required-option check share one list. --upload and --ca-file are absent because they become
// an UploadTarget instead; any name found neither here nor among those two is rejected as unknown.
const std::map<std::string, std::string PublishOptions::*> kTextOptions = {
    {"--key", &PublishOptions::keyFile},
    {"--version", &PublishOptions::version},
    {"--file", &PublishOptions::updateFile},
    {"--to", &PublishOptions::folder},
    {"--name", &PublishOptions::remoteName},
    {"--notice-logo", &PublishOptions::logoFile},
    {"--notice-icon", &PublishOptions::iconFile},
    {"--last-version", &PublishOptions::lastVersion},
    {"--last-year-period", &PublishOptions::lastYearPeriod},
    {"--year-period", &PublishOptions::yearPeriod},
    {"--expires", &PublishOptions::expires},
};

// Command-line bytes are read in the locale's encoding. With a UTF-8 locale, "é" (two bytes)
// becomes one QChar, and the length and range checks count that one QChar.
QString FromCommandLine(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Only '/' separates, so "a\\b.run" stays whole. A path ending in '/' gives an empty name, which
// RemoteNameProblem then refuses as not a relative path to a file.
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// Why `name` cannot be a file's name on the server, or empty when it can: a
/// relative path of plain names.
std::string RemoteNameProblem(const std::string& name)
{
    if (const std::string problem = UnpublishableReason(name); !problem.empty())
        return problem;
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return "it must be a relative path to a file";
    if (name.find('\\') != std::string::npos)
        return "it must use \"/\" between folders";
    // Walks the parts between slashes; start passes name.size() only after the last part.
    // "Updates/x.run" gives "Updates" and then "x.run". For "a//b", the part between the slashes
    // is empty, so the name is refused.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return "it must name folders and a file, without \"..\" or empty parts";
        start = end + 1;
    }
    // Only these exact top-level names are refused; "Sub/Version.ini" passes.
    if (name == "Version.ini" || name == "Version.ini.minisig")
        return "that is the descriptor's own name";
    return {};
}

std::optional<UploadTarget> ParseUpload(const std::string& text, std::string& error)
{
    // StrictMode makes QUrl refuse malformed addresses instead of correcting them, so isValid
    // below catches a mistyped address.
    const QUrl url(FromCommandLine(text), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QStringLiteral("ftp") && scheme != QStringLiteral("ftps"))
        || url.host().isEmpty()) {
        error = "--upload needs an address ftp://[USER@]HOST[:PORT][/PATH] or ftps://..., not \"" + text + "\"";
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        error = "--upload must not carry a password: it would be seen in the list of processes; give it in "
                "PATCHWELL_PUBLISH_FTP_PASSWORD or when asked";
        return std::nullopt;
    }
    if (url.hasQuery() || url.hasFragment()) {
        error = "--upload takes an FTP folder without \"?\" or \"#\": \"" + text + "\"";
        return std::nullopt;
    }
    UploadTarget target;
    target.tls = scheme == QStringLiteral("ftps");
    // When a port is given, it stays joined to the host as "HOST:PORT", the form that
    // UploadTarget::host holds.
    target.host = url.host(QUrl::FullyEncoded).toStdString();
    if (url.port() != -1)
        target.host += ":" + std::to_string(url.port());
    target.user = url.userName().toStdString();
    QString folder = url.path();
    while (folder.startsWith(u'/'))
        folder.remove(0, 1);
    while (folder.endsWith(u'/'))
        folder.chop(1);
    target.folder = folder.toStdString();
    // RemoveUserInfo drops the user name from the shown address; a password was already refused
    // above.
    target.display = url.toString(QUrl::RemoveUserInfo).toStdString();
    return target;
}

/// Checks the options as a whole; returns the first problem, or empty.
std::string Check(PublishOptions& options)
{
    // Looked up through kTextOptions, so these names are the same ones the parser fills.
    for (const char* required : {"--key", "--version", "--file", "--to"}) {
        if ((options.*kTextOptions.at(required)).empty())
            return std::string(required) + " is required";
    }
    // The default is filled in before the check, so a name such as "x.run" taken from "/tmp/x.run"
    // goes through the same rules as an explicit --name.
    if (options.remoteName.empty())
        options.remoteName = BaseName(options.updateFile);
    if (const std::string problem = RemoteNameProblem(options.remoteName); !problem.empty())
        return "the update's remote name \"" + options.remoteName + "\" cannot be used: " + problem;

    // Only these four texts are checked as descriptor values here. The file options are local
    // paths, and --expires has its own date check below.
    for (const auto& [name, value] :
         {std::pair{"--version", &options.version}, std::pair{"--last-version", &options.lastVersion},
          std::pair{"--last-year-period", &options.lastYearPeriod}, std::pair{"--year-period", &options.yearPeriod}}) {
        if (const std::string problem = UnpublishableReason(*value); !problem.empty())
            return std::string(name) + " \"" + *value + "\" cannot be published: " + problem;
    }
    // A version whose VersionValue, by Patchwell's own rule, is 0 or less is refused, since
    // nothing could ever compare it as newer.
    if (VersionValue(FromCommandLine(options.version)) <= 0)
        return "--version \"" + options.version
               + "\" does not begin with a number above 0, so Patchwell would "
                 "never take it as newer";

    // Any notice option brings in the notice, and the notice needs both pictures. Once this rule
    // holds, notice() only has to test the logo.
    const bool anyNotice = !options.logoFile.empty() || !options.iconFile.empty() || !options.lastVersion.empty()
                           || !options.lastYearPeriod.empty() || !options.yearPeriod.empty();
    if (anyNotice && (options.logoFile.empty() || options.iconFile.empty()))
        return "the upgrade notice needs both --notice-logo and --notice-icon (Patchwell shows no notice without "
               "either)";
    if (options.notice()) {
        const std::string logo = BaseName(options.logoFile);
        const std::string icon = BaseName(options.iconFile);
        // The logo and icon are published under their base names. Each must therefore be a usable
        // remote name, and neither may fall on the update or its signature.
        for (const std::string& name : {logo, icon}) {
            if (const std::string problem = RemoteNameProblem(name); !problem.empty())
                return "the notice's file name \"" + name + "\" cannot be used: " + problem;
            if (name == options.remoteName || name == options.remoteName + ".minisig")
                return "the notice's file name \"" + name + "\" is the update's own";
        }
        if (logo == icon)
            return "the notice's picture and icon have the same name, \"" + logo + "\"";
    }

    if (!options.expires.empty()) {
        // The pattern lets only the exact YYYY-MM-DD form through, and isValid rules out dates
        // that do not exist, such as 2027-02-30.
        static const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString text = FromCommandLine(options.expires);
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!dateForm.match(text).hasMatch() || !date.isValid())
            return "--expires needs a date such as 2027-06-30, not \"" + options.expires + "\"";
        // A date of today is still accepted; only an earlier date is refused.
        if (date < QDate::currentDate())
            return "--expires " + options.expires + " has already passed";
    }
    return {};
}

} // namespace

// Counts QChars after decoding the locale's bytes, so the 253 limit is on characters, not bytes.
// Each character must lie in 0x20–0x7E or 0xA0–0xFF. A tab (0x09) or 0x85 is refused as a control
// character, and "€" (U+20AC) is refused as outside ISO 8859-1.
std::string UnpublishableReason(const std::string& text)
{
    const QString value = FromCommandLine(text);
    if (value.size() > kMaxValueLength)
        return "it is longer than the " + std::to_string(kMaxValueLength) + " characters that Patchwell reads";
    for (const QChar c : value) {
        if (c.unicode() > 0xFF)
            return "Patchwell's files hold only ISO 8859-1 characters, and \"" + QString(c).toStdString()
                   + "\" is not one";
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return "it holds a control character";
    }
    return {};
}

// For text that UnpublishableReason accepts, toLatin1 turns each character into its one ISO 8859-1
// byte.
std::string ToDescriptorText(const std::string& text)
{
    return FromCommandLine(text).toLatin1().toStdString();
}

std::optional<ParsedCommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string& error)
{
    ParsedCommandLine parsed;
    std::map<std::string, bool> seen;
    std::string uploadText;
    std::string caFile;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Only an argument that starts with "--" is split, at its first '='. "--name=a=b" gives
        // --name with the value "a=b", while "-h=x" stays whole and is reported as unknown.
        if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // --help ends parsing at once. Nothing after it is looked at, not even an unknown option,
        // and Check is not run.
        if (name == "--help" || name == "-h") {
            parsed.help = true;
            return parsed;
        }
        const bool known = kTextOptions.count(name) != 0 || name == "--upload" || name == "--ca-file";
        if (!known) {
            error = "unknown option \"" + arguments[i] + "\"";
            return std::nullopt;
        }
        // seen is keyed by the name after the '=' split, so "--to a --to=b" counts as given twice.
        if (seen[name]) {
            error = name + " is given twice";
            return std::nullopt;
        }
        seen[name] = true;
        if (!value) {
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken as the value even when it starts with "--", so "--name
            // --to" sets the remote name to "--to".
            value = arguments[++i];
        }
        // An empty value, as in "--to=" or "--to ''", is refused here. Later tests can then read
        // an empty member as an option that was not given.
        if (value->empty()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        if (name == "--upload")
            uploadText = *value;
        else if (name == "--ca-file")
            caFile = *value;
        else
            parsed.options.*kTextOptions.at(name) = *value;
    }
    // Check runs before the upload address is parsed, so option problems are reported first.
    if (error = Check(parsed.options); !error.empty())
        return std::nullopt;
    if (!uploadText.empty()) {
        parsed.options.upload = ParseUpload(uploadText, error);
        if (!parsed.options.upload)
            return std::nullopt;
        parsed.options.upload->caFile = caFile;
    }
    if (!caFile.empty() && (!parsed.options.upload || !parsed.options.upload->tls)) {
        error = "--ca-file goes with an ftps:// address for --upload";
        return std::nullopt;
    }
    return parsed;
}

} // namespace patchwell::publish
