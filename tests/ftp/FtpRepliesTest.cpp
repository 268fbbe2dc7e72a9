// What counts as a size in a server's replies and listings.
#include "ftp/FtpReplies.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

TEST(FtpReplies, OnlyPlainDecimalNumbersAreSizes)
{
    EXPECT_EQ(PlainSize("0"), 0);
    EXPECT_EQ(PlainSize("0012"), 12);
    EXPECT_EQ(PlainSize("9223372036854775807"), INT64_MAX);
    for (const char* text :
         {"", "-5", "+5", "12abc", " 12", "12 ", "1e3", "0x10", "9223372036854775808", "99999999999999999999"})
        EXPECT_EQ(PlainSize(text), std::nullopt) << '"' << text << '"';

    EXPECT_EQ(SizeFromReply("213 4294977296"), 4294977296);
    EXPECT_EQ(SizeFromReply("213 -5"), std::nullopt);
    EXPECT_EQ(SizeFromReply("213-5"), std::nullopt);
    EXPECT_EQ(SizeFromReply("550 12"), std::nullopt);
}

TEST(FtpReplies, AnMdtmReplyGivesTheTimeInUtc)
{
    EXPECT_EQ(TimeFromMdtmReply("213 19700101000000"), 0);
    EXPECT_EQ(TimeFromMdtmReply("213 20240131120000"), 1706702400);
    EXPECT_EQ(TimeFromMdtmReply("213 20240229235959.123"), 1709251199);
    for (const char* line : {"213 2024013112000", "213 202401311200001", "213 20240230120000", "213 20240131240000",
                             "213 2024013112000a", "213 20240131120000.", "550 20240131120000", "213  20240131120000"})
        EXPECT_EQ(TimeFromMdtmReply(line), std::nullopt) << line;
}

TEST(FtpReplies, MlstFactsGiveTheTypeAndSize)
{
    using Kind = ListedEntry::Kind;
    const auto entry = [](const std::string& facts) {
        return EntryFromMlst({"250-Listing Update.exe", facts, "250 End."});
    };
    EXPECT_EQ(entry(" modify=20240101120000;perm=r;size=10000;type=file; /Update.exe")->size, 10000);
    EXPECT_EQ(entry(" Type=File;Size=7; Update.exe")->size, 7);
    EXPECT_EQ(entry(" type=dir;size=4096; Updates")->kind, Kind::Folder);
    EXPECT_EQ(entry(" type=dir;size=4096; Updates")->size, std::nullopt);
    EXPECT_EQ(entry(" type=file;size=-5; Update.exe")->size, std::nullopt);
    EXPECT_EQ(entry(" size=10; Update.exe")->kind, Kind::Other);
    EXPECT_EQ(EntryFromMlst({"250 End."}), std::nullopt);
}

TEST(FtpReplies, AListingOfOneFileGivesItsSize)
{
    using Kind = ListedEntry::Kind;
    struct Case {
        const char* listing;
        std::optional<Kind> kind;
        std::optional<std::int64_t> size;
    };
    const Case cases[] = {
        {"-rw-r--r--   1 owner    group       10000 Jan 01 12:00 Update.exe\r\n", Kind::File, 10000},
        {"total 12\r\n-rw-r--r-- 1 owner 10000 Dec 31  2023 Update.exe\r\n", Kind::File, 10000},
        {"-rw-r--r-- 1 Jan Jan 77 Mar 3 09:15 Update.exe", Kind::File, 77},
        {"01-31-24  12:00PM                10000 Update.exe\r\n", Kind::File, 10000},
        {"-rw-r--r-- 1 owner group -5 Jan 01 12:00 Update.exe", Kind::File, std::nullopt},
        {"lrwxrwxrwx 1 owner group 9 Jan 01 12:00 Update.exe -> real.exe", std::nullopt, std::nullopt},
        {"-rw-r--r-- 1 owner group 10000 Jan 01 12:00 Other.exe", std::nullopt, std::nullopt},
        {"-rw-r--r-- 1 o g 1 Jan 01 12:00 a\r\n-rw-r--r-- 1 o g 2 Jan 01 12:00 b\r\n", Kind::Folder, std::nullopt},
        {"garbage", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        const std::optional<ListedEntry> entry = EntryFromList(c.listing, "sub/Update.exe", "Update.exe");
        EXPECT_EQ(entry ? std::optional<Kind>(entry->kind) : std::nullopt, c.kind);
        EXPECT_EQ(entry ? entry->size : std::nullopt, c.size);
    }
    EXPECT_EQ(EntryFromList("-rw-r--r-- 1 o g 5 Jan 01 12:00 sub/Update.exe", "sub/Update.exe", "Update.exe")->size, 5);
}

} // namespace
