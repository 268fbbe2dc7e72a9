/*
 * Wraps Qt text-to-speech. say() either starts speech that later reports finished, or returns
 * false at once. The engine is created on the first say(), and a missing or failing engine sets
 * broken_ for the rest of the run. Without voice support built in, every call is silent.
 */
#include "assistant/AssistantVoice.h"

#if PATCHWELL_HAVE_VOICE
#include <QTextToSpeech>
#endif

#include <algorithm>

namespace patchwell::assistant {

AssistantVoice::AssistantVoice(QObject* parent)
    : QObject(parent)
{}

AssistantVoice::~AssistantVoice()
{
    // Halts any speech still running when the voice goes away.
    stop();
}

#if PATCHWELL_HAVE_VOICE

void AssistantVoice::ensureEngine()
{
    // The engine is looked for only once, so a missing engine is not searched for again on later
    // calls.
    if (tried_)
        return;
    tried_ = true;
    if (QTextToSpeech::availableEngines().isEmpty()) {
        broken_ = true;
        return;
    }
    engine_ = new QTextToSpeech(this);
    connect(engine_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Error)
            broken_ = true;
        // Only speech started by say() reports finished: stop() clears speaking_ first, so the
        // Ready that follows it emits nothing.
        if (speaking_ && (state == QTextToSpeech::Ready || state == QTextToSpeech::Error)) {
            speaking_ = false;
            emit finished(state == QTextToSpeech::Ready);
        }
    });
    if (engine_->state() == QTextToSpeech::Error)
        broken_ = true;
}

bool AssistantVoice::say(const QString& text, double rate)
{
    ensureEngine();
    if (broken_ || !engine_)
        return false;
    engine_->setRate(std::clamp(rate, -1.0, 1.0));
    speaking_ = true;
    engine_->say(text);
    // The engine can fail within say() itself, through the state handler or its own state; the
    // voice then counts as broken from here on.
    if (broken_ || engine_->state() == QTextToSpeech::Error) {
        broken_ = true;
        speaking_ = false;
        return false;
    }
    return speaking_;
}

void AssistantVoice::stop()
{
    if (engine_ && speaking_) {
        speaking_ = false;
        engine_->stop();
    }
}

#else

void AssistantVoice::ensureEngine()
{
    tried_ = true;
    broken_ = true;
}

bool AssistantVoice::say(const QString&, double)
{
    return false;
}

void AssistantVoice::stop()
{}

#endif

} // namespace patchwell::assistant
