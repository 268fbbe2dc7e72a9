#pragma once

#include "assistant/Animation.h"
#include "assistant/Request.h"
#include "assistant/SpeechTimeline.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace patchwell::assistant {

struct CharacterModel;
class AssistantVoice;
class CharacterWindow;
class SpeechBalloon;

/// Carries out the character's requests on screen: it keeps the character's
/// window and balloon, runs a frame clock while the character is shown or busy,
/// and composes each frame from the idle motion, the running animation, a glide,
/// blinks and the moving mouth. Every duration is stretched by the pace.
class CharacterStage : public QObject, public RequestPerformer {
    Q_OBJECT
public:
    explicit CharacterStage(std::shared_ptr<const CharacterModel> model, QObject* parent = nullptr);
    ~CharacterStage() override;

    void perform(const Request& request) override;
    void interrupt() override;
    /// Gives the areas on the screen that the balloon leaves free where it can.
    void setBalloonKeepClear(std::function<QList<QRect>()> areas) { balloonKeepClear_ = std::move(areas); }
    /// Tells whether requests wait, so that a looping animation knows to end.
    void setWaitingCheck(std::function<bool()> waiting) { waiting_ = std::move(waiting); }

    /// Whether the character is on screen (from the start of a Show to the end of a Hide).
    bool shown() const { return shown_; }
    /// The window's top-left corner, screen pixels.
    QPoint position() const;
    /// Moves the window there, or as near as keeps it wholly on the screen
    /// that holds it (a glide's end is kept on the screen the same way).
    void setPosition(QPoint topLeft);

    /// Where the character's windows are and are about to be, screen pixels:
    /// its window here and at the end of its glide and of `waitingTargets`
    /// (places it has been asked to move to), and its balloon while it speaks.
    QList<QRect> screenAreas(const std::vector<QPoint>& waitingTargets) const;

    CharacterWindow& window() { return *window_; }
    SpeechBalloon& balloon() { return *balloon_; }

signals:
    /// The request with this id has been carried out.
    void done(quint64 id);
    /// The user clicked the character or its balloon.
    void clicked();

private:
    enum class Doing { Nothing, Show, Hide, Play, Speak, Glide };

    void tick();
    void scheduleTick();
    /// Leaves the character as the running request would have left it.
    void settle();
    void refresh();
    Pose composePose() const;
    void placeBalloon();
    void startSpeech(const QString& text);
    bool advanceSpeech(double step);
    bool advanceAnimation(double step);

    std::shared_ptr<const CharacterModel> model_;
    std::unique_ptr<CharacterWindow> window_;
    std::unique_ptr<SpeechBalloon> balloon_;
    AssistantVoice* voice_ = nullptr;
    std::function<bool()> waiting_;
    std::function<QList<QRect>()> balloonKeepClear_;

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTick_ = 0;

    bool shown_ = false;
    QPointF position_;
    QRect artBounds_; // the drawn part of the last frame, window pixels
    Pose lastPose_;
    double lastRatio_ = 1;
    bool rendered_ = false;

    Doing doing_ = Doing::Nothing;
    bool busy_ = false; // a request is in hand
    quint64 requestId_ = 0;
    const Animation* animation_ = nullptr;
    double t_ = 0; // paced milliseconds into the running request
    bool leavingLoop_ = false;

    QPointF glideFrom_, glideTo_;
    double glideLength_ = 0;

    SpeechTimeline speech_;
    bool voiceSpeaking_ = false;
    bool voiceDone_ = false;
    qint64 speechStartedAt_ = 0;

    double idleTime_ = 0;
    double nextBlink_ = 3000;
    double blinkLeft_ = 0;
    double flapTime_ = 0;
};

} // namespace patchwell::assistant
