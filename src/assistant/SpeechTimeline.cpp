/*
 * Splits a speech into words and gives each a time to appear and a time by which it has been said.
 * The constructor builds the whole schedule at once; revealed and talking then only read it for a
 * given moment, and end is the last word's stop.
 */
#include "assistant/SpeechTimeline.h"

#include <algorithm>

namespace patchwell::assistant {

namespace {

double pauseAfter(QChar last)
{
    if (last == ',' || last == ';' || last == ':')
        return 6;
    if (last == '.' || last == '!' || last == '?')
        return 9;
    return 0;
}

} // namespace

SpeechTimeline::SpeechTimeline(const QString& text, double msPerCharacter)
    : text_(text)
{
    double t = 0;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i == n)
            break;
        const int begin = i;
        while (i < n && !text[i].isSpace())
            ++i;
        // A word is said over its characters plus one blank. At 55 ms per character, "Hi," takes
        // (3 + 1) × 55 = 220 ms, and its comma adds 6 × 55 = 330 ms, so the next word starts at
        // 550 ms.
        const double said = (i - begin + 1) * msPerCharacter;
        // `i` is one past the word's last character, so revealing shows the word without the
        // blanks after it.
        words_.append(Word{i, t, t + said});
        // A pause is counted in characters so that it scales with the pace.
        t += said + pauseAfter(text[i - 1]) * msPerCharacter;
    }
    end_ = words_.isEmpty() ? 0 : words_.last().stop;
}

int SpeechTimeline::revealed(double t) const
{
    int shown = 0;
    for (const Word& w : words_) {
        // Start times only grow from word to word, so the first word not yet started ends the
        // search.
        if (w.start > t)
            break;
        shown = w.shownUpTo;
    }
    return shown;
}

bool SpeechTimeline::talking(double t) const
{
    return std::any_of(words_.begin(), words_.end(), [t](const Word& w) { return w.start <= t && t < w.stop; });
}

} // namespace patchwell::assistant
