/*
 * Pins down how version texts become numbers and how those numbers are compared and printed.
 * VersionValue reads the leading decimal number of a text. It skips whitespace even inside the
 * number and takes a sign, a point and an exponent marked E or d. It gives 0 when nothing can be
 * read or the value overflows. IsNewerVersion, IsMajorVersionChange and FormatVersionValue all
 * work on the resulting double, so versions are ordered as numbers and not by dotted components.
 */
#include "update/VersionNumber.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

// text is written as UTF-8 and decoded with QString::fromUtf8 before it is read.
struct VersionCase {
    const char* text;
    double value;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class VersionValueRules : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionValueRules, ReadsTheLeadingDecimalNumber)
{
    EXPECT_DOUBLE_EQ(VersionValue(QString::fromUtf8(GetParam().text)), GetParam().value) << GetParam().text;
}

// Cases are named by their index, because texts with spaces, signs and points cannot be test
// names.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionValueRules,
    ::testing::Values(VersionCase{"3.25", 3.25}, VersionCase{"3.10", 3.1}, VersionCase{"5.12", 5.12},
                      VersionCase{"5.1.2", 5.1}, VersionCase{"3.5a", 3.5}, VersionCase{"a3.5", 0}, VersionCase{"", 0},
                      VersionCase{"   ", 0}, VersionCase{" 3 . 2 5 ", 3.25}, VersionCase{"\t4\n.0", 4.0},
                      VersionCase{"3,5", 3}, VersionCase{".5", 0.5}, VersionCase{"5.", 5}, VersionCase{"-2.5", -2.5},
                      VersionCase{"+2.5", 2.5}, VersionCase{"- 2", -2}, VersionCase{"-", 0}, VersionCase{".", 0},
                      VersionCase{"1E2", 100}, VersionCase{"1d2", 100}, VersionCase{"2.5E-1", 0.25},
                      VersionCase{"1E", 1}, VersionCase{"1E+", 1}, VersionCase{"1E2.5", 100}, VersionCase{"E2", 0},
                      VersionCase{"1E999", 0}, VersionCase{"007", 7},
                      VersionCase{"\xD9\xA3", 0} // a digit of another script is not a decimal digit
                      ),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(VersionCompare, NewerIsNumericallyGreater)
{
    EXPECT_TRUE(IsNewerVersion(VersionValue(u"3.10"), VersionValue(u"3.9")));
    EXPECT_TRUE(IsNewerVersion(VersionValue(u"3.95"), VersionValue(u"4.0")));
    EXPECT_FALSE(IsNewerVersion(VersionValue(u"3.95"), VersionValue(u"3.95")));
    // 5.1 and 5.10 are the same number, so neither is newer.
    EXPECT_FALSE(IsNewerVersion(VersionValue(u"5.1"), VersionValue(u"5.10")));
    // An empty text reads as 0, which is older than any positive version and newer than none.
    EXPECT_FALSE(IsNewerVersion(VersionValue(u"3.2"), VersionValue(u"")));
    EXPECT_TRUE(IsNewerVersion(VersionValue(u""), VersionValue(u"0.1")));
}

TEST(VersionCompare, MajorChangeComparesWholeParts)
{
    // Whole parts are taken by rounding down, and only a rise counts: going from 4.0 to 3.95 is no
    // major change.
    EXPECT_TRUE(IsMajorVersionChange(3.95, 4.0));
    EXPECT_FALSE(IsMajorVersionChange(3.1, 3.9));
    EXPECT_FALSE(IsMajorVersionChange(4.0, 3.95));
    EXPECT_TRUE(IsMajorVersionChange(0, 1));
    EXPECT_TRUE(IsMajorVersionChange(-0.5, 0.5)); // rounded down: -1 < 0
}

TEST(VersionFormat, PrintsTheShortestTextThatReadsBack)
{
    EXPECT_EQ(FormatVersionValue(VersionValue(u"3.10")), "3.1");
    EXPECT_EQ(FormatVersionValue(VersionValue(u"abc")), "0");
    EXPECT_EQ(FormatVersionValue(VersionValue(u"3.5E2")), "350");
    // Negative zero prints as plain 0, with no sign.
    EXPECT_EQ(FormatVersionValue(VersionValue(u"-0")), "0");
    // For these values, reading the printed text gives back the same double exactly, even for a
    // value that needs an exponent.
    for (const char16_t* text : {u"3.25", u"0.1", u"123456.789", u"1e-7"}) {
        const double value = VersionValue(text);
        EXPECT_EQ(VersionValue(FormatVersionValue(value)), value);
    }
}

} // namespace
