/*
 * Splits a text into lines with LineReader, classifies each line with parseLine, and lets locate
 * find the first matching section and, within it, the first matching key. findValue and
 * profileString read the value at that spot, while withValue copies the text and splices a new
 * value or a new entry in around it. Lines are byte offsets into the caller's text, so a result of
 * findValue points into that text and lives only as long as it does. Each call walks the text anew
 * from its start; nothing is kept between calls.
 */
#include "settings/IniText.h"

#include <algorithm>

namespace patchwell::ini {
namespace {

// Skipped only at the very start of the text; when a new section is appended, a text holding
// nothing else counts as empty.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    // Line ends are not blanks, because lines are already split at CR and LF before any trimming.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

/// Letter case folding for the single-byte set: ASCII and the Latin-1 letters.
unsigned char foldCase(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    // Example: 'A' (0x41) becomes 0x61 and 0xC0 becomes 0xE0; 0xD7 is the multiplication sign and
    // has no lower case, and bytes from 0xDF up stay as they are.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    return c;
}

/// One line of the text: [begin, end) is its content, [end, next) its line end.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    // Equals end when the text's last line has no line end; withValue tests this before inserting
    // after such a line.
    std::size_t next = 0;
};

enum class LineKind { Other, Section, Key };

/// What a line is, and its trimmed name (the section's or the key's).
struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::size_t valueBegin = 0; // for keys: first byte after "=" (absolute offset)
};

/// Walks the lines of a text, whatever their line ends.
class LineReader {
public:
    explicit LineReader(std::string_view text)
        : text_(text)
        , pos_(text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0)
    {}

    // Returns false once the text is used up: an empty text gives no lines, and a text that ends
    // in a line end gives no empty last line.
    bool next(Line& line)
    {
        if (pos_ >= text_.size())
            return false;
        line.begin = pos_;
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r')
            ++end;
        line.end = end;
        if (end < text_.size()) {
            // CRLF is one line end of two bytes, and a lone CR or LF is one of one byte; "a\r\nb"
            // gives [0,1) with next 3, then [3,4) with next 4.
            if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n')
                end += 2;
            else
                end += 1;
        }
        line.next = end;
        pos_ = end;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_;
};

ParsedLine parseLine(std::string_view text, const Line& line)
{
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    const std::string_view trimmed = trimBlanks(content);
    ParsedLine parsed;
    // A header needs '[' first and ']' somewhere after it, and anything after the first ']' is
    // ignored. A '[' line without ']' falls through to the key test, so "[a=b" is a key named
    // "[a".
    if (!trimmed.empty() && trimmed.front() == '[') {
        const auto close = trimmed.find(']');
        if (close != std::string_view::npos) {
            parsed.kind = LineKind::Section;
            parsed.name = trimBlanks(trimmed.substr(1, close - 1));
            return parsed;
        }
    }
    // The first '=' splits name from value, so a value may hold '='. No character marks a comment,
    // so ";x=1" is a key named ";x".
    const auto equals = content.find('=');
    if (equals != std::string_view::npos) {
        parsed.kind = LineKind::Key;
        parsed.name = trimBlanks(content.substr(0, equals));
        parsed.valueBegin = line.begin + equals + 1;
    }
    return parsed;
}

/// Where a key stands in a text, as the writer needs it.
struct KeyLocation {
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine; // the key's line, when found
    std::size_t valueBegin = 0;
    Line lastSectionLine; // the last non-blank line of the section (its header at least)
};

KeyLocation locate(std::string_view text, std::string_view section, std::string_view key)
{
    // Names are trimmed here, so callers may pass them with blanks around them.
    section = trimBlanks(section);
    key = trimBlanks(key);
    KeyLocation where;
    LineReader reader(text);
    Line line;
    bool inSection = false;
    while (reader.next(line)) {
        const ParsedLine parsed = parseLine(text, line);
        // Any header after the matching section ends the search, even one with the same name, so
        // keys under a repeated section are neither found nor edited.
        if (parsed.kind == LineKind::Section) {
            if (inSection)
                break; // only the first matching section counts
            if (namesMatch(parsed.name, section)) {
                inSection = true;
                where.sectionFound = true;
                where.lastSectionLine = line;
            }
            continue;
        }
        if (!inSection)
            continue;
        // Only non-blank lines move lastSectionLine, so a new key lands before the blank lines
        // that close the section.
        if (!trimBlanks(text.substr(line.begin, line.end - line.begin)).empty())
            where.lastSectionLine = line;
        if (parsed.kind == LineKind::Key && !where.keyFound && namesMatch(parsed.name, key)) {
            where.keyFound = true;
            where.keyLine = line;
            where.valueBegin = parsed.valueBegin;
            return where;
        }
    }
    return where;
}

/// The line end that new lines get: the one of the text's first line, else LF.
std::string_view lineEndOf(std::string_view text)
{
    // Example: "a\r\nb\n" gives "\r\n", the end of its first line, even though a later line ends
    // in LF.
    const auto pos = text.find_first_of("\r\n");
    if (pos == std::string_view::npos)
        return "\n";
    if (text[pos] == '\r')
        return pos + 1 < text.size() && text[pos + 1] == '\n' ? std::string_view("\r\n") : std::string_view("\r");
    return "\n";
}

bool endsWithLineEnd(std::string_view text)
{
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

/// Whether the text's last line holds nothing but blanks.
bool lastLineIsBlank(std::string_view text)
{
    // One trailing line end is dropped first, so the line before it is tested: "a\n\n" leaves
    // "a\n", whose last line is empty, giving true; "a\n" leaves "a", giving false.
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
        text.remove_suffix(2);
    else if (endsWithLineEnd(text))
        text.remove_suffix(1);
    const auto lastBreak = text.find_last_of("\r\n");
    const std::string_view lastLine = lastBreak == std::string_view::npos ? text : text.substr(lastBreak + 1);
    return trimBlanks(lastLine).empty();
}

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool namesMatch(std::string_view a, std::string_view b)
{
    // Lengths must be equal and each byte is folded on its own, so "KEY" matches "key", but "key "
    // matches "key" only after trimming.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return foldCase(static_cast<unsigned char>(x)) == foldCase(static_cast<unsigned char>(y));
           });
}

std::optional<std::string_view> findValue(std::string_view text, std::string_view section, std::string_view key)
{
    const KeyLocation where = locate(text, section, key);
    if (!where.keyFound)
        return std::nullopt;
    // The value runs from just after '=' to the content's end, so its line end is never part of
    // it.
    return trimBlanks(text.substr(where.valueBegin, where.keyLine.end - where.valueBegin));
}

std::string profileString(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize)
{
    std::string_view value = defaultValue;
    if (const auto found = findValue(text, section, key)) {
        value = *found;
        // Only a matching pair is removed: "'a'" gives a, while "'a\"" and a lone quote stay as
        // they are; the default is never unquoted.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    }
    // bufferSize counts room for a terminating NUL, so 5 keeps at most 4 characters and 0 keeps
    // none, for the default as for a found value.
    const std::size_t room = bufferSize == 0 ? 0 : bufferSize - 1;
    return std::string(value.substr(0, std::min(room, value.size())));
}

std::string unstorableReason(std::string_view section, std::string_view key, std::string_view value)
{
    const auto hasNul = [](std::string_view s) { return s.find('\0') != std::string_view::npos; };
    // The checks run in this order, and the first one that fails gives the reason.
    if (hasNul(section) || hasNul(key) || hasNul(value))
        return "a name or value holds a NUL character";
    const auto hasLineBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return "a name or value holds a line break";
    if (section.find(']') != std::string_view::npos)
        return "the section name holds \"]\"";
    const std::string_view trimmedKey = trimBlanks(key);
    if (trimmedKey.empty())
        return "the key name is empty";
    if (key.find('=') != std::string_view::npos)
        return "the key name holds \"=\"";
    // Such a line, if it also held ']', would read back as a section header, and without ']' it
    // would be a key under a different name.
    if (trimmedKey.front() == '[')
        return "the key name starts with \"[\"";
    return {};
}

std::string withValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value)
{
    const KeyLocation where = locate(text, section, key);
    const std::string_view eol = lineEndOf(text);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    if (where.keyFound) {
        // Keep the name, the "=" and the blanks after it; replace what follows.
        std::size_t keep = where.valueBegin;
        // Example: "k = old\r\n" becomes "k = new\r\n"; the line end and everything after it are
        // kept.
        while (keep < where.keyLine.end && isBlank(text[keep]))
            ++keep;
        out.append(text.substr(0, keep));
        out.append(value);
        out.append(text.substr(where.keyLine.end));
        return out;
    }

    std::string entry;
    // The key is written trimmed, the value as given, and the entry ends with the text's own line
    // end.
    entry.append(trimBlanks(key)).append("=").append(value).append(eol);

    if (where.sectionFound) {
        const Line& after = where.lastSectionLine;
        out.append(text.substr(0, after.next));
        if (after.next == after.end) // the section's last line ends the text without a line end
            out.append(eol);
        out.append(entry);
        out.append(text.substr(after.next));
        return out;
    }

    out.append(text);
    const bool onlyByteOrderMark = text == kByteOrderMark;
    // Example: "a=1" gets a line end and then a blank line, giving "a=1\n\n[s]\nk=v\n"; "a=1\n\n"
    // already ends in a blank line and gets neither.
    if (!text.empty() && !onlyByteOrderMark) {
        const bool blankBefore = endsWithLineEnd(text) && lastLineIsBlank(text);
        if (!endsWithLineEnd(text))
            out.append(eol);
        if (!blankBefore)
            out.append(eol); // a blank line before the new section
    }
    // The section name is written trimmed, the form that locate compares against.
    out.append("[").append(trimBlanks(section)).append("]").append(eol);
    out.append(entry);
    return out;
}

} // namespace patchwell::ini
