#include "assistant/Assistant.h"

#include "assistant/AssistantPace.h"
#include "assistant/CharacterLoader.h"

#include <QHash>
#include <QPointer>

namespace patchwell {

struct AssistantControl::Impl {
    QHash<QString, QPointer<AssistantCharacter>> characters; // keyed by lower-case name
    std::function<QList<QRect>()> balloonKeepClear;
};

AssistantControl::AssistantControl(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{}

AssistantControl::~AssistantControl() = default;

bool AssistantControl::LoadCharacter(const QString& name, const QString& file, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (name.trimmed().isEmpty())
        return fail(QStringLiteral("The assistant character to load has no name."));
    if (Character(name))
        return fail(QStringLiteral("The assistant character \"%1\" is already loaded.").arg(name));
    auto model = assistant::loadCharacterFile(file, reason);
    if (!model)
        return false;
    auto* character = new AssistantCharacter(std::move(model), this);
    if (d->balloonKeepClear)
        character->SetBalloonKeepClear(d->balloonKeepClear);
    d->characters.insert(name.toLower(), character);
    return true;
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

double AssistantControl::Pace()
{
    return assistant::pace();
}

} // namespace patchwell
