#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Reading what an FTP server says about a file's size and time: the SIZE and
/// MDTM replies, the facts of an MLST reply and a line of a LIST listing. Servers are not
/// trusted: anything but a plain decimal number is no size at all.
namespace patchwell {

/// `text` as a size: one or more decimal digits and nothing else (no sign, no
/// blanks, no suffix) that fit a signed 64-bit number. Nothing otherwise.
std::optional<std::int64_t> PlainSize(std::string_view text);

/// The size in a SIZE reply line ("213 1234"): nothing when the line is not a
/// 213 reply or its argument is not a plain size.
std::optional<std::int64_t> SizeFromReply(std::string_view line);

/// The time in an MDTM reply line ("213 20240131120000", optionally with
/// fractions of a second, which are dropped) as seconds since 1970 UTC, the
/// zone the reply is in. Nothing when the line is not a 213 reply or holds no
/// valid date and time.
std::optional<std::int64_t> TimeFromMdtmReply(std::string_view line);

/// What a listing says about a name.
struct ListedEntry {
    enum class Kind { File, Folder, Other };
    Kind kind = Kind::Other;
    std::optional<std::int64_t> size; ///< for a file, when the listing gives a plain size
};

/// The entry of an MLST reply (the lines of the reply, the fact line starting
/// with a blank): its "type" and "size" facts. Nothing when the reply holds no
/// fact line.
std::optional<ListedEntry> EntryFromMlst(const std::vector<std::string>& replyLines);

/// The entry that a LIST listing of one name gives for it, in the Unix form
/// ("-rw-r--r-- 1 owner group 1234 Jan 01 12:00 name") or the DOS form
/// ("01-01-24  12:00PM  1234 name"). The listing of a file holds exactly one
/// entry, named `name` or `ownName` (the name without its folders); a listing
/// of several entries is a folder's. Nothing for anything else.
std::optional<ListedEntry> EntryFromList(std::string_view listing, std::string_view name, std::string_view ownName);

/// The reply code of the last complete reply among `lines` (0 when none).
int LastReplyCode(const std::vector<std::string>& lines);

} // namespace patchwell
