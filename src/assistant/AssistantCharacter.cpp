#include "assistant/Assistant.h"

#include "assistant/CharacterModel.h"
#include "assistant/CharacterStage.h"
#include "assistant/RequestQueue.h"
#include "platform/KeepClear.h"

namespace patchwell {

using assistant::Request;

struct AssistantCharacter::Impl {
    explicit Impl(std::shared_ptr<const assistant::CharacterModel> model)
        : stage(std::move(model))
        , queue(stage)
    {}
    assistant::CharacterStage stage;
    assistant::RequestQueue queue;
    bool visible = false;
};

AssistantCharacter::AssistantCharacter(std::shared_ptr<const assistant::CharacterModel> model, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(std::move(model)))
{
    d->stage.setWaitingCheck([this] { return d->queue.hasWaiting(); });
    connect(&d->stage, &assistant::CharacterStage::done, &d->queue, &assistant::RequestQueue::finished);
    // A click on him or his balloon ends what he is saying or doing and skips
    // the rest of what he was asked to do before his next Hide: he hides, and
    // whoever waits for that goes on as when he has finished.
    connect(&d->stage, &assistant::CharacterStage::clicked, &d->queue, &assistant::RequestQueue::skipToHide);
    connect(&d->queue, &assistant::RequestQueue::changed, this, &AssistantCharacter::updateVisible);
    connect(&d->queue, &assistant::RequestQueue::started, this,
            [this](const Request& request) { emit requestStarted(request.describe()); });
    connect(&d->queue, &assistant::RequestQueue::ended, this,
            [this](const Request& request) { emit requestFinished(request.describe()); });
    // Message boxes keep clear of the character while it is shown, and of where it is going.
    AddKeepClearAreas(this,
                      [this] { return Visible() ? d->stage.screenAreas(d->queue.waitingTargets()) : QList<QRect>(); });
}

AssistantCharacter::~AssistantCharacter() = default;

int AssistantCharacter::Left() const
{
    return d->stage.position().x();
}

int AssistantCharacter::Top() const
{
    return d->stage.position().y();
}

void AssistantCharacter::SetLeft(int left)
{
    d->stage.setPosition(QPoint(left, Top()));
}

void AssistantCharacter::SetTop(int top)
{
    d->stage.setPosition(QPoint(Left(), top));
}

AssistantRequest AssistantCharacter::Show()
{
    return {d->queue.add(Request::Kind::Show)};
}

AssistantRequest AssistantCharacter::Hide()
{
    return {d->queue.add(Request::Kind::Hide)};
}

AssistantRequest AssistantCharacter::Play(const QString& animation)
{
    return {d->queue.add(Request::Kind::Play, animation)};
}

void AssistantCharacter::Get(const QString&, const QString&)
{}

AssistantRequest AssistantCharacter::Speak(const QString& text)
{
    return {d->queue.add(Request::Kind::Speak, text)};
}

AssistantRequest AssistantCharacter::MoveTo(int x, int y)
{
    return {d->queue.add(Request::Kind::MoveTo, {}, QPoint(x, y))};
}

void AssistantCharacter::Stop(const AssistantRequest& request)
{
    d->queue.stop(request.id);
}

void AssistantCharacter::StopAll()
{
    d->queue.stopAll();
}

void AssistantCharacter::SetBalloonKeepClear(std::function<QList<QRect>()> areas)
{
    d->stage.setBalloonKeepClear(std::move(areas));
}

bool AssistantCharacter::Visible() const
{
    return d->stage.shown() || d->queue.holds(Request::Kind::Show);
}

void AssistantCharacter::updateVisible()
{
    const bool visible = Visible();
    if (visible == d->visible)
        return;
    d->visible = visible;
    emit visibleChanged(visible);
}

} // namespace patchwell
