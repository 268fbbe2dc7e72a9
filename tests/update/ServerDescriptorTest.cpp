// What the update run asks of the descriptor a server sends before it uses it:
// text with a version number, and, when signed, a length and digest for the
// update and an expiry date that can be read.
#include "update/ServerDescriptor.h"
#include "update/OffThread.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace patchwell;

namespace {

TEST(ServerDescriptor, OnlyTextWithANumberForItsVersionIsReadAsADescriptor)
{
    // An empty reason means UnreadableDescriptorReason accepts the bytes. The second case shows
    // that LF line ends, a byte above 127, a space after '=' and a final 0x1A are all accepted.
    // 1e999 overflows a double, so it is refused as not a number.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"a descriptor", "[Version]\r\nVersion=3.30\r\nLogo=a b.gif\r\n", ""},
        {"Latin-1 text and the end mark of old editors", "; Quorvane \xae\n[Version]\nVersion= 3.30\n\x1a", ""},
        {"empty", "", "it is empty"},
        {"a NUL byte", QByteArray("[Version]\nVersion=3.30\n\0", 24), "it is not a text file"},
        {"an escape", "[Version]\nVersion=3.30\n\x1b[2J", "it is not a text file"},
        {"no version", "[Version]\nLogo=x.gif\n", "it gives no version"},
        {"a letter first", "[Version]\nVersion=v3.30\n", "its version \"v3.30\" is not a number"},
        {"a number too large to hold", "[Version]\nVersion=1e999\n", "its version \"1e999\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnreadableDescriptorReason(c.bytes), c.reason);
    }
}

TEST(ServerDescriptor, TheUpdatesLengthAndDigestMustBothBeThere)
{
    // 128 hex characters, the text form of a 64-byte BLAKE2b-512 digest; chopped(2) leaves 126,
    // which is refused.
    const QString digest = QString(128, 'a');
    const struct {
        const char* name;
        QString size;
        QString blake2b;
        const char* reason;
    } cases[] = {
        {"both", " 41 ", digest, ""},
        {"no length", "", digest, "the update information gives no length for it (UpdateSize)"},
        {"a negative length", "-41", digest, "the update information gives no length for it (UpdateSize)"},
        {"a length with letters", "41b", digest, "the update information gives no length for it (UpdateSize)"},
        {"no digest", "41", "", "the update information gives no BLAKE2b-512 digest for it (UpdateBlake2b)"},
        {"a digest too short", "41", digest.chopped(2),
         "the update information gives no BLAKE2b-512 digest for it (UpdateBlake2b)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only updateSize and updateBlake2b are set. ReadUpdateBinding trims " 41 " to 41, and a
        // sign or a letter in the length gives the same reason as no length at all.
        UpdateDescriptor descriptor;
        descriptor.updateSize = c.size;
        descriptor.updateBlake2b = c.blake2b;
        const Result<UpdateBinding> binding = ReadUpdateBinding(descriptor);
        EXPECT_EQ(binding.reason(), c.reason);
        // When the binding is read, its digest must equal the bytes that ParseBlake2bText gives
        // for the same text.
        if (binding) {
            EXPECT_EQ(binding->size, 41);
            EXPECT_EQ(binding->digest, ParseBlake2bText(digest));
        }
    }
}

TEST(ServerDescriptor, AnExpiryIsADateOrNothing)
{
    UpdateDescriptor descriptor;
    // No expiry gives a successful Result holding nullopt, not a failure; the spaces around the
    // next value are trimmed.
    EXPECT_EQ(*ReadExpiry(descriptor), std::nullopt);
    descriptor.expires = " 2026-03-04 ";
    EXPECT_EQ(*ReadExpiry(descriptor), QDate(2026, 3, 4));
    // Each of these fails: an impossible day, a month written as a word, single-digit fields, and
    // a time after the date.
    for (const char* text : {"2026-02-30", "4 March 2026", "2026-3-4", "2026-03-04T12:00"}) {
        SCOPED_TRACE(text);
        descriptor.expires = text;
        EXPECT_EQ(ReadExpiry(descriptor).reason(),
                  QString("its expiry date \"%1\" is not a date in the form YYYY-MM-DD").arg(text));
    }
}

TEST(OffThread, AWaitGivenUpTellsTheWorkToStopAndReturnsNothing)
{
    // The work runs until it is told to stop; the window's turns come meanwhile.
    int turns = 0;
    // RunOffThread runs the first function on another thread and calls the second between waits.
    // stopped is true once RunOffThread has returned, which shows that after asking the work to
    // stop it waits for the work to end.
    std::atomic<bool> stopped{false};
    const std::optional<int> given = RunOffThread<int>(
        [&](const std::atomic<bool>& stop) {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopped = true;
            return 1;
        },
        [&] { return ++turns < 5; });
    EXPECT_EQ(given, std::nullopt);
    EXPECT_TRUE(stopped);
    // ++turns reaches 5 on the fifth call, which returns false; that call ends the wait, and no
    // sixth turn comes.
    EXPECT_EQ(turns, 5);

    // When every turn keeps the wait going, the work's own result is returned.
    EXPECT_EQ(RunOffThread<int>([](const std::atomic<bool>&) { return 7; }, [] { return true; }), 7);
}

} // namespace
