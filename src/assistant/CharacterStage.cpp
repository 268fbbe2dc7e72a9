#include "assistant/CharacterStage.h"

#include "assistant/AssistantPace.h"
#include "assistant/AssistantVoice.h"
#include "assistant/AssistantWindow.h"
#include "assistant/CharacterModel.h"
#include "assistant/CharacterRenderer.h"
#include "assistant/CharacterWindow.h"
#include "assistant/SpeechBalloon.h"
#include "platform/TaskBar.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace patchwell::assistant {

namespace {

constexpr int kBusyFrameMs = 33;       // about 30 frames a second while acting
constexpr int kIdleFrameMs = 66;       // about 15 while standing
constexpr double kLongestStepMs = 250; // a stalled event loop does not skip a whole animation
constexpr double kInstant = 1e12;      // a step at pace 0 finishes anything

constexpr double kSpeechHoldMs = 1100; // the balloon stays a moment after the last word
constexpr double kCatchUpFactor = 6;   // words still hidden when the voice has finished
constexpr double kBlinkMs = 130;
constexpr double kMouthCycleMs = 190; // open for the first 110 of each cycle
constexpr double kMouthOpenMs = 110;

/// The voice speaks at paces near the natural one; faster or slower, the
/// balloon alone keeps the pace.
constexpr double kVoiceSlowest = 2;
constexpr double kVoiceFastest = 0.5;

double glideDuration(double distance)
{
    return distance < 1 ? 0 : std::clamp(300 + distance * 1.4, 300.0, 1200.0);
}

double randomBlinkGap()
{
    return 2500 + QRandomGenerator::global()->bounded(3500);
}

QPoint defaultPosition(QSize window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return area.bottomRight() - QPoint(window.width() + 24, window.height() + 48);
}

/// The screen that holds most of `rect`: the one under its centre, else the
/// nearest one.
const QScreen* screenFor(const QRect& rect)
{
    if (QScreen* under = QGuiApplication::screenAt(rect.center()))
        return under;
    const QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const qint64 dx =
            std::max<qint64>({qint64(area.left()) - rect.center().x(), 0, qint64(rect.center().x()) - area.right()});
        const qint64 dy =
            std::max<qint64>({qint64(area.top()) - rect.center().y(), 0, qint64(rect.center().y()) - area.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

/// `topLeft` moved as little as needed for a window of `size` there to lie
/// wholly on the screen's free area.
QPointF keptOnScreen(QPointF topLeft, QSize size)
{
    const QRect wanted(QPoint(int(std::clamp(topLeft.x(), -1e9, 1e9)), int(std::clamp(topLeft.y(), -1e9, 1e9))), size);
    const QScreen* screen = screenFor(wanted);
    if (!screen)
        return topLeft;
    const QRect area = screen->availableGeometry();
    const double right = std::max<double>(area.left(), area.left() + area.width() - size.width());
    const double bottom = std::max<double>(area.top(), area.top() + area.height() - size.height());
    return QPointF(std::clamp(topLeft.x(), double(area.left()), right),
                   std::clamp(topLeft.y(), double(area.top()), bottom));
}

} // namespace

CharacterStage::CharacterStage(std::shared_ptr<const CharacterModel> model, QObject* parent)
    : QObject(parent)
    , model_(std::move(model))
    , window_(std::make_unique<CharacterWindow>())
    , balloon_(std::make_unique<SpeechBalloon>())
    , voice_(new AssistantVoice(this))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CharacterStage::tick);
    connect(window_.get(), &CharacterWindow::clicked, this, &CharacterStage::clicked);
    connect(balloon_.get(), &SpeechBalloon::clicked, this, &CharacterStage::clicked);
    connect(voice_, &AssistantVoice::finished, this, [this](bool spoken) {
        if (!voiceSpeaking_)
            return;
        voiceSpeaking_ = false;
        if (spoken) {
            voiceDone_ = true;
        } else if (doing_ == Doing::Speak) {
            // The voice failed part-way: the balloon goes on alone, at reading pace.
            const double said = speech_.end() > 0 ? t_ / speech_.end() : 1;
            speech_ = SpeechTimeline(speech_.text(), kReadingMsPerCharacter);
            t_ = said * speech_.end();
        }
    });
    clock_.start();
    position_ = defaultPosition(model_->window);
    window_->place(position());
    lastPose_ = model_->restPose();
}

CharacterStage::~CharacterStage()
{
    timer_.stop();
    voice_->stop();
}

QPoint CharacterStage::position() const
{
    return QPoint(qRound(position_.x()), qRound(position_.y()));
}

void CharacterStage::setPosition(QPoint topLeft)
{
    position_ = keptOnScreen(topLeft, model_->window);
    if (doing_ == Doing::Glide) // a new place ends the glide's journey there
        glideFrom_ = glideTo_ = position_;
    window_->place(position());
    if (balloon_->isVisible())
        placeBalloon();
}

QList<QRect> CharacterStage::screenAreas(const std::vector<QPoint>& waitingTargets) const
{
    const QSize size = model_->window;
    QList<QRect> areas{QRect(position(), size)};
    if (doing_ == Doing::Glide)
        areas.append(QRect(glideTo_.toPoint(), size));
    for (const QPoint& target : waitingTargets)
        areas.append(QRect(keptOnScreen(target, size).toPoint(), size));
    if (balloon_->isVisible())
        areas.append(balloon_->geometry());
    return areas;
}

void CharacterStage::perform(const Request& request)
{
    requestId_ = request.id;
    busy_ = true;
    t_ = 0;
    leavingLoop_ = false;
    animation_ = nullptr;
    doing_ = Doing::Nothing;

    switch (request.kind) {
    case Request::Kind::Show:
        if (!shown_) {
            shown_ = true;
            rendered_ = false; // the window may still hold the empty last frame of a Hide
            doing_ = Doing::Show;
            animation_ = model_->animation(QStringLiteral("Show"));
            window_->setOnScreen(true);
        }
        break;
    case Request::Kind::Hide:
        if (shown_) {
            doing_ = Doing::Hide;
            animation_ = model_->animation(QStringLiteral("Hide"));
        }
        break;
    case Request::Kind::Play:
        // Unknown names are ignored, and a hidden character has nothing to show.
        animation_ = shown_ ? model_->animation(request.text) : nullptr;
        if (animation_)
            doing_ = Doing::Play;
        break;
    case Request::Kind::Speak:
        doing_ = Doing::Speak;
        startSpeech(request.text);
        break;
    case Request::Kind::MoveTo:
        glideFrom_ = position_;
        glideTo_ = keptOnScreen(request.target, model_->window);
        glideLength_ = glideDuration(std::hypot(glideTo_.x() - glideFrom_.x(), glideTo_.y() - glideFrom_.y()));
        if (shown_ && glideLength_ > 0) {
            doing_ = Doing::Glide;
            animation_ = model_->animation(QStringLiteral("Glide"));
        } else {
            setPosition(request.target);
        }
        break;
    }

    // Anything with nothing to do is done at the next turn of the event loop.
    timer_.stop();
    lastTick_ = clock_.elapsed();
    timer_.start(0);
}

void CharacterStage::interrupt()
{
    busy_ = false;
    if (doing_ == Doing::Nothing)
        return;
    settle();
    doing_ = Doing::Nothing;
    animation_ = nullptr;
    refresh();
    scheduleTick();
}

void CharacterStage::settle()
{
    switch (doing_) {
    case Doing::Hide:
        shown_ = false;
        window_->setOnScreen(false);
        break;
    case Doing::Speak:
        voice_->stop();
        voiceSpeaking_ = false;
        balloon_->hide();
        break;
    case Doing::Glide: // stops where it is; a finished glide has reached its target
    case Doing::Show:
    case Doing::Play:
    case Doing::Nothing:
        break;
    }
}

void CharacterStage::tick()
{
    const qint64 now = clock_.elapsed();
    const double elapsed = std::min(double(now - lastTick_), kLongestStepMs);
    lastTick_ = now;
    const double p = pace();
    const double step = p > 0 ? elapsed / p : kInstant;

    // Standing still and blinking keep their own natural clock; at pace 0 they stop.
    if (p > 0) {
        idleTime_ += step;
        flapTime_ += step;
        if (blinkLeft_ > 0) {
            blinkLeft_ -= step;
        } else if ((nextBlink_ -= step) <= 0) {
            blinkLeft_ = kBlinkMs;
            nextBlink_ = randomBlinkGap();
        }
    }

    bool finished = false;
    switch (doing_) {
    case Doing::Nothing:
        finished = busy_; // a request with nothing to show
        break;
    case Doing::Show:
    case Doing::Hide:
    case Doing::Play:
        finished = advanceAnimation(step);
        break;
    case Doing::Glide: {
        t_ += step;
        const double u = std::min(1.0, t_ / glideLength_);
        position_ = glideFrom_ + (glideTo_ - glideFrom_) * ease(Ease::InOut, u);
        window_->place(position());
        finished = u >= 1;
        break;
    }
    case Doing::Speak:
        finished = advanceSpeech(step);
        break;
    }

    if (!finished) {
        refresh();
        scheduleTick();
        return;
    }
    settle();
    doing_ = Doing::Nothing;
    animation_ = nullptr;
    busy_ = false;
    refresh();
    scheduleTick();
    emit done(requestId_);
}

bool CharacterStage::advanceAnimation(double step)
{
    if (!animation_)
        return true;
    t_ += step;
    const Animation& a = *animation_;
    if (a.loops() && !leavingLoop_ && t_ >= a.loopEnd) {
        // A looping animation repeats until something else waits or it is stopped.
        const bool waiting = waiting_ && waiting_();
        if (waiting || pace() == 0)
            leavingLoop_ = true;
        else
            t_ = a.loopStart + std::fmod(t_ - a.loopStart, a.loopEnd - a.loopStart);
    }
    return t_ >= a.duration;
}

void CharacterStage::startSpeech(const QString& text)
{
    const double p = pace();
    const bool voiced = p >= kVoiceFastest && p <= kVoiceSlowest;
    speech_ = SpeechTimeline(text, voiced ? kVoiceMsPerCharacter : kReadingMsPerCharacter);
    speechStartedAt_ = clock_.elapsed();
    voiceDone_ = false;
    voiceSpeaking_ = false;
    if (voiced) {
        // Rate −1 … 1 follows the pace: 0.5 is the fastest, 2 the slowest.
        const double rate = p < 1 ? (1 - p) * 2 : -(p - 1);
        voiceSpeaking_ = voice_->say(text, rate);
        if (!voiceSpeaking_) // no working voice: the balloon alone, at reading pace
            speech_ = SpeechTimeline(text, kReadingMsPerCharacter);
    }
    balloon_->setText(text);
    balloon_->reveal(0);
    placeBalloon();
    if (!balloon_->isVisible())
        KeepOffTaskBar(balloon_.get());
    balloon_->show();
    balloon_->raise();
}

bool CharacterStage::advanceSpeech(double step)
{
    const double end = speech_.end();
    if (voiceSpeaking_) {
        // The balloon waits for the voice, and gives up on a voice that never ends.
        t_ = std::min(t_ + step, end);
        if (clock_.elapsed() - speechStartedAt_ > 3 * end + 5000) {
            voice_->stop();
            voiceSpeaking_ = false;
        }
    } else if (voiceDone_ && t_ < end) {
        t_ += step * kCatchUpFactor;
    } else {
        t_ += step;
    }
    balloon_->reveal(speech_.revealed(t_));
    return !voiceSpeaking_ && t_ >= end + kSpeechHoldMs;
}

Pose CharacterStage::composePose() const
{
    Pose pose = model_->restPose();
    if (const Animation* idle = model_->animation(QStringLiteral("Idle")); idle && idle->duration > 0)
        idle->apply(std::fmod(idleTime_, idle->duration), 1, pose);

    switch (doing_) {
    case Doing::Show:
    case Doing::Hide:
    case Doing::Play:
        if (animation_)
            animation_->apply(std::min(t_, animation_->duration), 1, pose);
        break;
    case Doing::Glide:
        if (animation_ && animation_->duration > 0) {
            // The gliding pose fades in and out over the first and last fifth.
            const double u = glideLength_ > 0 ? std::min(1.0, t_ / glideLength_) : 1;
            const double weight = std::clamp(std::min(u, 1 - u) * 5, 0.0, 1.0);
            animation_->apply(std::fmod(t_, animation_->duration), weight, pose);
        }
        break;
    case Doing::Speak:
    case Doing::Nothing:
        break;
    }

    const auto swap = [&](int from, int to) {
        if (from > 0 && to > 0 && partShown(*model_, pose, from)) {
            pose[std::size_t(from)].show = 0;
            pose[std::size_t(to)].show = 1;
        }
    };
    if (blinkLeft_ > 0)
        swap(model_->eyesOpen, model_->eyesClosed);
    const bool talking = doing_ == Doing::Speak && (voiceSpeaking_ || speech_.talking(t_));
    if (talking && std::fmod(flapTime_, kMouthCycleMs) < kMouthOpenMs)
        swap(model_->mouthClosed, model_->mouthOpen);
    return pose;
}

void CharacterStage::refresh()
{
    if (!shown_)
        return;
    const Pose pose = composePose();
    // Drawn for the screen the window is on, at its device pixel ratio.
    const double ratio = window_->devicePixelRatioF();
    if (rendered_ && pose == lastPose_ && ratio == lastRatio_)
        return;
    lastPose_ = pose;
    lastRatio_ = ratio;
    rendered_ = true;
    const QImage solid = solidFrame(renderPose(*model_, pose, ratio));
    const QRegion shape = frameRegion(solid);
    if (!shape.isEmpty()) {
        const QRectF bounds = QRectF(shape.boundingRect());
        artBounds_ = QRectF(bounds.topLeft() / ratio, bounds.size() / ratio).toAlignedRect();
    }
    window_->setFrame(solid, shape);
}

void CharacterStage::scheduleTick()
{
    if (busy_)
        timer_.start(pace() > 0 ? kBusyFrameMs : 0);
    else if (shown_ && pace() > 0)
        timer_.start(kIdleFrameMs);
    else
        timer_.stop();
}

void CharacterStage::placeBalloon()
{
    const QPoint origin = position();
    const QRect art = (artBounds_.isValid() ? artBounds_ : QRect(QPoint(0, 0), model_->window)).translated(origin);
    const QPoint mouth = origin + model_->toWindow(model_->mouth).toPoint();
    balloon_->placeBeside(art, mouth, balloonKeepClear_ ? balloonKeepClear_() : QList<QRect>());
}

} // namespace patchwell::assistant
