/*
 * Keeps the loaded assistant characters under their lower-cased names and hands each one the
 * balloon keep-clear function. LoadCharacter refuses a blank or already loaded name before it
 * reads the file, then creates the character as a child of the control, so the control owns it. A
 * keep-clear function reaches every character, whether it is set before or after the character is
 * loaded.
 */
#include "assistant/Assistant.h"

#include "assistant/AssistantPace.h"
#include "assistant/CharacterLoader.h"

#include <QHash>
#include <QPointer>

namespace patchwell {

struct AssistantControl::Impl {
    // QPointer turns null if a character is deleted elsewhere, so the loop in SetBalloonKeepClear
    // skips such entries and Character() then gives nullptr.
    QHash<QString, QPointer<AssistantCharacter>> characters; // keyed by lower-case name
    std::function<QList<QRect>()> balloonKeepClear;
};

AssistantControl::AssistantControl(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{}

AssistantControl::~AssistantControl() = default;

Result<void> AssistantControl::LoadCharacter(const QString& name, const QString& file)
{
    if (name.trimmed().isEmpty())
        return Result<void>::Failed(QStringLiteral("The assistant character to load has no name."));
    // Names are compared in lower case: with "Merlin" loaded, "MERLIN" is refused here.
    if (Character(name))
        return Result<void>::Failed(QStringLiteral("The assistant character \"%1\" is already loaded.").arg(name));
    Result<std::shared_ptr<const assistant::CharacterModel>> model = assistant::loadCharacterFile(file);
    if (!model)
        return Result<void>::Failed(model.reason());
    auto* character = new AssistantCharacter(model.take(), this);
    // An empty function means none was set yet, and the character keeps its own.
    if (d->balloonKeepClear)
        character->SetBalloonKeepClear(d->balloonKeepClear);
    d->characters.insert(name.toLower(), character);
    return Result<void>::Done();
}

void AssistantControl::SetBalloonKeepClear(std::function<QList<QRect>()> areas)
{
    d->balloonKeepClear = std::move(areas);
    for (const QPointer<AssistantCharacter>& character : std::as_const(d->characters))
        if (character)
            character->SetBalloonKeepClear(d->balloonKeepClear);
}

AssistantCharacter* AssistantControl::Character(const QString& name) const
{
    return d->characters.value(name.toLower());
}

void AssistantControl::SetPace(double factor)
{
    assistant::setPace(factor);
}

} // namespace patchwell
