#include "ftp/FtpReplies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>

namespace patchwell {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/// A word of a listing line and where it starts.
struct Word {
    std::string_view text;
    std::size_t start = 0;
};

std::vector<Word> wordsOf(std::string_view line)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back({line.substr(start, i - start), start});
    }
    return words;
}

bool isMonth(std::string_view word)
{
    static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::any_of(kMonths.begin(), kMonths.end(),
                       [word](std::string_view m) { return equalsIgnoringCase(word, m); });
}

/// "01-31-24" or "01-31-2024".
bool isDosDate(std::string_view word)
{
    if (word.size() != 8 && word.size() != 10)
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if ((i == 2 || i == 5) ? word[i] != '-' : !isDigit(word[i]))
            return false;
    }
    return true;
}

/// The rest of `line` from the word after `words[index]` on: a name may hold blanks.
std::string_view nameAfter(std::string_view line, const std::vector<Word>& words, std::size_t index)
{
    if (index + 1 >= words.size())
        return {};
    return line.substr(words[index + 1].start);
}

std::optional<ListedEntry> unixEntry(std::string_view line, const std::vector<Word>& words, std::string_view name)
{
    const std::string_view mode = words[0].text;
    if (mode.size() < 10 || std::string_view("-dlbcps").find(mode[0]) == std::string_view::npos)
        return std::nullopt;
    // The size stands just before the date (month, day, time or year); owner and
    // group vary in number between servers.
    for (std::size_t month = 3; month + 2 < words.size(); ++month) {
        if (!isMonth(words[month].text) || nameAfter(line, words, month + 2) != name)
            continue;
        ListedEntry entry;
        entry.kind = mode[0] == '-'   ? ListedEntry::Kind::File
                     : mode[0] == 'd' ? ListedEntry::Kind::Folder
                                      : ListedEntry::Kind::Other;
        if (entry.kind == ListedEntry::Kind::File)
            entry.size = PlainSize(words[month - 1].text);
        return entry;
    }
    return std::nullopt;
}

std::optional<ListedEntry> dosEntry(std::string_view line, const std::vector<Word>& words, std::string_view name)
{
    if (words.size() < 4 || !isDosDate(words[0].text) || nameAfter(line, words, 2) != name)
        return std::nullopt;
    ListedEntry entry;
    if (equalsIgnoringCase(words[2].text, "<DIR>")) {
        entry.kind = ListedEntry::Kind::Folder;
    } else {
        entry.kind = ListedEntry::Kind::File;
        entry.size = PlainSize(words[2].text);
    }
    return entry;
}

} // namespace

std::optional<std::int64_t> PlainSize(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> SizeFromReply(std::string_view line)
{
    constexpr std::string_view kSizeReply = "213 ";
    if (line.substr(0, kSizeReply.size()) != kSizeReply)
        return std::nullopt;
    return PlainSize(line.substr(kSizeReply.size()));
}

std::optional<std::int64_t> TimeFromMdtmReply(std::string_view line)
{
    constexpr std::string_view kTimeReply = "213 ";
    if (line.substr(0, kTimeReply.size()) != kTimeReply)
        return std::nullopt;
    std::string_view stamp = line.substr(kTimeReply.size());
    if (const std::size_t point = stamp.find('.'); point != std::string_view::npos) {
        const std::string_view fraction = stamp.substr(point + 1);
        if (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), isDigit))
            return std::nullopt;
        stamp = stamp.substr(0, point);
    }
    if (stamp.size() != 14 || !std::all_of(stamp.begin(), stamp.end(), isDigit))
        return std::nullopt;
    const auto number = [stamp](std::size_t at, std::size_t length) {
        int value = 0;
        for (const char c : stamp.substr(at, length))
            value = value * 10 + (c - '0');
        return value;
    };
    using namespace std::chrono;
    const year_month_day date{year(number(0, 4)), month(static_cast<unsigned>(number(4, 2))),
                              day(static_cast<unsigned>(number(6, 2)))};
    const int hour = number(8, 2);
    const int minute = number(10, 2);
    const int second = number(12, 2);
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const seconds sinceEpoch = sys_days(date).time_since_epoch() + hours(hour) + minutes(minute) + seconds(second);
    return sinceEpoch.count();
}

std::optional<ListedEntry> EntryFromMlst(const std::vector<std::string>& replyLines)
{
    const auto factLine = std::find_if(replyLines.begin(), replyLines.end(),
                                       [](const std::string& line) { return !line.empty() && line[0] == ' '; });
    if (factLine == replyLines.end())
        return std::nullopt;
    // " fact=value;fact=value; pathname": the facts end at the first blank.
    std::string_view facts(*factLine);
    facts.remove_prefix(1);
    facts = facts.substr(0, facts.find(' '));

    ListedEntry entry;
    std::optional<std::int64_t> size;
    while (!facts.empty()) {
        const std::size_t end = std::min(facts.find(';'), facts.size());
        const std::string_view fact = facts.substr(0, end);
        facts.remove_prefix(std::min(end + 1, facts.size()));
        const std::size_t equals = fact.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = fact.substr(0, equals);
        const std::string_view value = fact.substr(equals + 1);
        if (equalsIgnoringCase(name, "type")) {
            entry.kind = equalsIgnoringCase(value, "file") ? ListedEntry::Kind::File
                         : equalsIgnoringCase(value, "dir") || equalsIgnoringCase(value, "cdir")
                                 || equalsIgnoringCase(value, "pdir")
                             ? ListedEntry::Kind::Folder
                             : ListedEntry::Kind::Other;
        } else if (equalsIgnoringCase(name, "size")) {
            size = PlainSize(value);
        }
    }
    if (entry.kind == ListedEntry::Kind::File)
        entry.size = size;
    return entry;
}

std::optional<ListedEntry> EntryFromList(std::string_view listing, std::string_view name, std::string_view ownName)
{
    std::optional<std::string_view> only;
    while (!listing.empty()) {
        const std::size_t end = std::min(listing.find('\n'), listing.size());
        std::string_view line = listing.substr(0, end);
        listing.remove_prefix(std::min(end + 1, listing.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<Word> words = wordsOf(line);
        if (words.empty() || (words.size() == 2 && equalsIgnoringCase(words[0].text, "total")))
            continue;
        if (only) { // more than one entry: what a folder holds
            ListedEntry folder;
            folder.kind = ListedEntry::Kind::Folder;
            return folder;
        }
        only = line;
    }
    if (!only)
        return std::nullopt;
    const std::vector<Word> words = wordsOf(*only);
    for (const std::string_view named : {name, ownName}) {
        if (std::optional<ListedEntry> entry = unixEntry(*only, words, named))
            return entry;
        if (std::optional<ListedEntry> entry = dosEntry(*only, words, named))
            return entry;
    }
    return std::nullopt;
}

int LastReplyCode(const std::vector<std::string>& lines)
{
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->size() >= 4 && isDigit((*line)[0]) && isDigit((*line)[1]) && isDigit((*line)[2]) && (*line)[3] == ' ')
            return ((*line)[0] - '0') * 100 + ((*line)[1] - '0') * 10 + ((*line)[2] - '0');
    }
    return 0;
}

} // namespace patchwell
