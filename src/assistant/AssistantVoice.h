#pragma once

#include <QObject>
#include <QString>

class QTextToSpeech;

namespace patchwell::assistant {

/// The character's voice through Qt TextToSpeech, where an engine is installed
/// and can make sound. Once the engine fails (no engine, no sound device), the
/// voice stays silent for the rest of the run and the balloon speaks alone.
class AssistantVoice : public QObject {
    Q_OBJECT
public:
    explicit AssistantVoice(QObject* parent = nullptr);
    ~AssistantVoice() override;

    /// Starts saying `text` at `rate` (−1 slowest, 0 normal, 1 fastest). False
    /// when there is no working voice; then nothing is said.
    bool say(const QString& text, double rate);
    void stop();
    bool speaking() const { return speaking_; }

signals:
    /// The text has been said (`spoken`), or the voice failed while saying it.
    void finished(bool spoken);

private:
    void ensureEngine();

    QTextToSpeech* engine_ = nullptr;
    bool tried_ = false;
    bool broken_ = false;
    bool speaking_ = false;
};

} // namespace patchwell::assistant
