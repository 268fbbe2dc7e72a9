/*
 * Tests SpeechTimeline, which maps elapsed milliseconds to how many characters of a text are
 * revealed and whether the mouth moves. It reveals only whole words in order, adds pauses after
 * punctuation, and ends at once for empty or blank text.
 */
#include "assistant/SpeechTimeline.h"

#include <gtest/gtest.h>

using namespace patchwell::assistant;

namespace {

TEST(SpeechTimeline, WordsAppearWholeInOrderAndAllByTheEnd)
{
    const QString text = "Click Next to Continue . . .";
    const SpeechTimeline timeline(text, 50);
    // "Click" is 5 characters, shown at time zero.
    EXPECT_EQ(timeline.revealed(0), 5) << "the first word shows at once";
    int shown = 0;
    for (double t = 0; t <= timeline.end(); t += 10) {
        const int now = timeline.revealed(t);
        EXPECT_GE(now, shown);
        // Only whole words: the text shown ends where a word ends.
        EXPECT_TRUE(now == text.size() || text[now].isSpace()) << "t=" << t << " shows " << now;
        shown = now;
    }
    EXPECT_EQ(timeline.revealed(timeline.end()), text.size());
    // 28 characters at 50 ms each would take 1400 ms; the end lies later.
    EXPECT_GT(timeline.end(), text.size() * 50) << "the dots add pauses";
}

TEST(SpeechTimeline, PausesAfterPunctuationKeepTheMouthStill)
{
    const SpeechTimeline timeline("Hello, world", 10);
    // "Hello," takes 70 ms to say, then a pause of 60 before "world".
    EXPECT_TRUE(timeline.talking(30));
    EXPECT_FALSE(timeline.talking(100));
    EXPECT_EQ(timeline.revealed(100), 6);
    EXPECT_EQ(timeline.revealed(130), 12);
    EXPECT_TRUE(timeline.talking(140));
}

TEST(SpeechTimeline, EmptyAndBlankTextsEndAtOnce)
{
    // A null string and a string of only spaces both end at zero.
    for (const QString& text : {QString(), QString("   ")}) {
        const SpeechTimeline timeline(text, 50);
        EXPECT_EQ(timeline.end(), 0);
        EXPECT_EQ(timeline.revealed(100), 0);
    }
}

} // namespace
