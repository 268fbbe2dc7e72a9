/*
 * Tests the pure text functions behind the profile calls. `profileString` finds a value in a text,
 * `withValue` returns the text with one entry set, and `unstorableReason` gives a non-empty reason
 * when a section, key and value could not be written and read back as one entry. Reading and
 * writing are each driven by a table of named cases, one per rule. Every written text is also read
 * back, so the writer and the reader must agree.
 */
#include "settings/IniText.h"

#include <gtest/gtest.h>

#include <string>

using patchwell::ini::profileString;
using patchwell::ini::unstorableReason;
using patchwell::ini::withValue;

namespace {

// One reading rule: the text to search, the names asked for, and the exact result, either a value
// or `kDefault`.
struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;
};

// Google Test uses this overload to print a parameter, so failure messages show the case name
// instead of the raw bytes of its text.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

// It is unlike every value in the tables, so a missing entry cannot be mistaken for an empty value
// (see emptyValueIsNotDefault).
constexpr const char* kDefault = "(default)";

class IniReadRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadRules, GivesTheValueTheProfileReadGives)
{
    const ReadCase& c = GetParam();
    // Buffer size 254, as the profile calls are given in IniProfileTest.
    EXPECT_EQ(profileString(c.text, c.section, c.key, kDefault, 254), c.expected);
}

// Rules worth noting: only the first section that matches is searched, so a later "[S]" with the
// key still gives the default (onlyFirstSectionSearched). A line without '=' is skipped. One pair
// of matching quotes around the value is removed, keeping the blanks inside. A NUL inside a value
// is kept.
INSTANTIATE_TEST_SUITE_P(
    Reading, IniReadRules,
    ::testing::Values(ReadCase{"plain", "[S]\nk=v\n", "S", "k", "v"},
                      ReadCase{"sectionCaseInsensitive", "[Patchwell]\nk=v\n", "PATCHWELL", "k", "v"},
                      ReadCase{"keyCaseInsensitive", "[S]\nUSER=bob\n", "s", "User", "bob"},
                      ReadCase{"latin1LettersFold", "[S]\n\xC9t\xE9=v\n", "S", "\xE9T\xC9", "v"},
                      ReadCase{"blanksAroundNamesAndValue", "[S]\n \t key \t=  v w \t\n", "S", "key", "v w"},
                      ReadCase{"blanksInsideBrackets", "[  S  ]\nk=v\n", "S", "k", "v"},
                      ReadCase{"blanksAroundCallerNames", "[S]\nk=v\n", " S ", " k ", "v"},
                      ReadCase{"emptyValueIsNotDefault", "[S]\nk=\n", "S", "k", ""},
                      ReadCase{"blankValueIsEmpty", "[S]\nk=   \n", "S", "k", ""},
                      ReadCase{"missingKey", "[S]\nk=v\n", "S", "other", kDefault},
                      ReadCase{"missingSection", "[S]\nk=v\n", "T", "k", kDefault},
                      ReadCase{"emptyText", "", "S", "k", kDefault},
                      ReadCase{"keyBeforeAnySectionIsNotInOne", "k=v\n[S]\n", "S", "k", kDefault},
                      ReadCase{"keyOfAnotherSection", "[S]\na=1\n[T]\nk=v\n", "S", "k", kDefault},
                      ReadCase{"doubleQuotesRemoved", "[S]\nk=\"v w\"\n", "S", "k", "v w"},
                      ReadCase{"singleQuotesRemoved", "[S]\nk='v'\n", "S", "k", "v"},
                      ReadCase{"blanksInsideQuotesKept", "[S]\nk=\"  v  \"\n", "S", "k", "  v  "},
                      ReadCase{"unmatchedQuotesKept", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
                      ReadCase{"loneQuoteKept", "[S]\nk=\"\n", "S", "k", "\""},
                      ReadCase{"emptyQuotes", "[S]\nk=\"\"\n", "S", "k", ""},
                      ReadCase{"lineWithoutEqualsIsNoKey", "[S]\nk\nk=v\n", "S", "k", "v"},
                      ReadCase{"onlyLineWithoutEquals", "[S]\nk\n", "S", "k", kDefault},
                      ReadCase{"valueMayHoldEquals", "[S]\nk=a=b\n", "S", "k", "a=b"},
                      ReadCase{"firstKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
                      ReadCase{"firstSectionWins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
                      ReadCase{"onlyFirstSectionSearched", "[S]\na=1\n[S]\nk=2\n", "S", "k", kDefault},
                      ReadCase{"crlf", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w"},
                      ReadCase{"crOnly", "[S]\rk=v\rj=w\r", "S", "j", "w"},
                      ReadCase{"mixedLineEnds", "[S]\nk=v\r\nj=w\rl=x", "S", "l", "x"},
                      ReadCase{"noFinalNewline", "[S]\nk=v", "S", "k", "v"},
                      ReadCase{"byteOrderMarkSkipped", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
                      ReadCase{"textAfterBracketIgnored", "[S] junk\nk=v\n", "S", "k", "v"},
                      ReadCase{"sectionWithoutCloseIsNoSection", "[S\nk=v\n", "S", "k", kDefault},
                      ReadCase{"highBytesUnchanged", "[S]\nk=\xE9\x80\xFF\x01\n", "S", "k", "\xE9\x80\xFF\x01"},
                      ReadCase{"nulBytesKept", std::string("[S]\nk=a\0b\n", 10), "S", "k", std::string("a\0b", 3)},
                      ReadCase{"emptySectionName", "[]\nk=v\n", "", "k", "v"}),
    [](const auto& param) { return std::string(param.param.name); });

// A buffer of n bytes holds at most n-1 characters: 300 x's come back as 253 with 254, and nothing
// with 1 or 0.
TEST(IniRead, CutsLongValuesToTheBufferLessOne)
{
    const std::string text = "[S]\nk=" + std::string(300, 'x') + "\n";
    EXPECT_EQ(profileString(text, "S", "k", "", 254), std::string(253, 'x'));
    EXPECT_EQ(profileString(text, "S", "k", "", 1), "");
    EXPECT_EQ(profileString(text, "S", "k", "", 0), "");
    // The default is cut the same way.
    EXPECT_EQ(profileString("", "S", "k", "(Unassigned)", 5), "(Una");
}

// One writing rule: the text before, the entry to set, and the exact text expected after.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class IniWriteRules : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteRules, ChangesOnlyTheOneEntry)
{
    const WriteCase& c = GetParam();
    const std::string after = withValue(c.before, c.section, c.key, c.value);
    EXPECT_EQ(after, c.after);
    // The new value must also read back through `profileString`, so each row's value has to be one
    // the reader returns unchanged.
    EXPECT_EQ(profileString(after, c.section, c.key, "(none)", 1024), c.value);
}

// The rows show where an added key goes: after the section's last non-blank line, comments
// included, but before its trailing blank lines. A new section goes at the end, after a blank line
// unless the text already ends with one. A missing final line end is added first, in the file's
// own style ("\r\n" in addSectionWithoutFinalNewline).
INSTANTIATE_TEST_SUITE_P(
    Writing, IniWriteRules,
    ::testing::Values(
        WriteCase{"emptyText", "", "S", "k", "v", "[S]\nk=v\n"},
        WriteCase{"replaceInPlace", "[S]\na=1\nk=old\nb=2\n", "S", "k", "new", "[S]\na=1\nk=new\nb=2\n"},
        WriteCase{"replaceKeepsNameSpellingAndSpacing", "[S]\n  Key = old  \r\nb=2\r\n", "s", "KEY", "new",
                  "[S]\n  Key = new\r\nb=2\r\n"},
        WriteCase{"replaceWithEmpty", "[S]\nk=old\n", "S", "k", "", "[S]\nk=\n"},
        WriteCase{"replaceFirstOfDuplicates", "[S]\nk=1\nk=2\n", "S", "k", "3", "[S]\nk=3\nk=2\n"},
        WriteCase{"replaceInFirstSection", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "3", "[S]\nk=3\n[S]\nk=2\n"},
        WriteCase{"addKeyAtEndOfSection", "[S]\na=1\n\n[T]\nb=2\n", "S", "k", "v", "[S]\na=1\nk=v\n\n[T]\nb=2\n"},
        WriteCase{"addKeyToEmptySection", "[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n"},
        WriteCase{"addKeyAfterLastLineWithoutNewline", "[S]\na=1", "S", "k", "v", "[S]\na=1\nk=v\n"},
        WriteCase{"addKeyUsesFileLineEnds", "[S]\r\na=1\r\n", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
        WriteCase{"addKeyAfterCommentsOfSection", "[S]\na=1\n; note\n\n", "S", "k", "v", "[S]\na=1\n; note\nk=v\n\n"},
        WriteCase{"addSectionAtEnd", "[T]\nb=2\n", "S", "k", "v", "[T]\nb=2\n\n[S]\nk=v\n"},
        WriteCase{"addSectionAfterBlankLine", "[T]\nb=2\n\n", "S", "k", "v", "[T]\nb=2\n\n[S]\nk=v\n"},
        WriteCase{"addSectionWithoutFinalNewline", "[T]\r\nb=2", "S", "k", "v", "[T]\r\nb=2\r\n\r\n[S]\r\nk=v\r\n"},
        WriteCase{"keepBytesBeforeFirstSection", "\xEF\xBB\xBF; header\n[S]\nk=1\n", "S", "k", "2",
                  "\xEF\xBB\xBF; header\n[S]\nk=2\n"},
        WriteCase{"onlyByteOrderMark", "\xEF\xBB\xBF", "S", "k", "v", "\xEF\xBB\xBF[S]\nk=v\n"},
        WriteCase{"namesTrimmed", "", " S ", " k ", "v", "[S]\nk=v\n"},
        WriteCase{"crOnlyFile", "[S]\ra=1\r", "S", "k", "v", "[S]\ra=1\rk=v\r"},
        WriteCase{"highBytesInValue", "[S]\nk=1\n", "S", "k", "\xE9\xFF", "[S]\nk=\xE9\xFF\n"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(IniWrite, RefusesWhatWouldNotReadBackAsOneValue)
{
    struct Case {
        std::string section;
        std::string key;
        std::string value;
        bool refused;
    };
    const std::string nul(1, '\0');
    // Refused rows would read back differently. A CR or LF starts a new line, ']' or a line break
    // in a section ends its name early, and '=' in a key splits it. "[k]" would read as a section
    // header, and a blank key is empty once trimmed.
    const Case cases[] = {
        {"S", "k", "a\nb=evil", true},
        {"S", "k", "a\rb", true},
        {"S]x", "k", "v", true},
        {"S\n[T", "k", "v", true},
        {"S", "k=x", "v", true},
        {"S", "[k]", "v", true},
        {"S", "  ", "v", true},
        // A NUL anywhere: the value, or the name, would end at it when read.
        {"S", "k", "pass" + nul + "word", true},
        {"S", "k", nul, true},
        {"S" + nul, "k", "v", true},
        {"S", "k" + nul + "j", "v", true},
        {"S", "k", "a=b ; [c]", false},
        {"", "k", "", false},
        // Blanks around a value are stored, though they are not part of it when read.
        {"S", "k", " \tpadded\t ", false},
        {"S", "k", "\t", false},
        {"S", "k", "\xFF\x01\x7F", false},
    };
    for (const Case& c : cases) {
        // PrintToString escapes NULs and control bytes, so the trace shows which case failed.
        SCOPED_TRACE(::testing::PrintToString(c.section) + " " + ::testing::PrintToString(c.key) + " "
                     + ::testing::PrintToString(c.value));
        // An empty reason means the entry can be stored.
        EXPECT_EQ(!unstorableReason(c.section, c.key, c.value).empty(), c.refused);
    }
}

TEST(IniWrite, LeavesUntouchedLinesByteForByte)
{
    // The text mixes "\r\n", "\n" and bare "\r" line ends, a line without '=', and a last line
    // with no line end.
    const std::string before =
        "; vendor notes\r\n[Other]\r\nx = 1\n\n[Version]\rVersion=3.1\r\n  junk line\r\nPATH=~~/a\r\n[Tail]\nz=9";
    const std::string after = withValue(before, "version", "path", "~~/b");
    // Only the PATH value changes. The stored key spelling "PATH", its "\r\n" and every other byte
    // stay as they were.
    EXPECT_EQ(
        after,
        "; vendor notes\r\n[Other]\r\nx = 1\n\n[Version]\rVersion=3.1\r\n  junk line\r\nPATH=~~/b\r\n[Tail]\nz=9");
    const std::string added = withValue(before, "Version", "LastChecked", "today");
    // The new key goes after "PATH=~~/a", the section's last line, and ends in "\r\n" like that
    // line, although the section header ends in a bare "\r".
    EXPECT_EQ(added, "; vendor notes\r\n[Other]\r\nx = 1\n\n[Version]\rVersion=3.1\r\n  junk "
                     "line\r\nPATH=~~/a\r\nLastChecked=today\r\n[Tail]\nz=9");
}

} // namespace
