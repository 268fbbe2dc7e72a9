#pragma once

#include <QString>
#include <QVector>

namespace patchwell::assistant {

/// When each word of a speech appears in the balloon and how long it is said.
/// Words appear whole, as they begin to be said; a word takes `msPerCharacter`
/// for each of its characters and the blank after it, and punctuation at its
/// end adds a pause (a comma a short one, a full stop, "!" or "?" a longer one).
class SpeechTimeline {
public:
    SpeechTimeline() = default;
    SpeechTimeline(const QString& text, double msPerCharacter);

    const QString& text() const { return text_; }
    /// How many characters of the text are shown at `t` ms.
    int revealed(double t) const;
    /// Whether a word is being said at `t` (the mouth moves).
    bool talking(double t) const;
    /// When the last word has been said.
    double end() const { return end_; }

private:
    struct Word {
        int shownUpTo; // characters of the text shown once the word has appeared
        double start;  // when it appears
        double stop;   // when it has been said
    };
    QString text_;
    QVector<Word> words_;
    double end_ = 0;
};

/// The balloon's pace without a voice: an unhurried reading speed.
inline constexpr double kReadingMsPerCharacter = 55;
/// About the pace of the voice at its normal rate.
inline constexpr double kVoiceMsPerCharacter = 62;

} // namespace patchwell::assistant
