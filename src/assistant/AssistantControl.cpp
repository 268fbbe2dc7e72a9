#include "assistant/Assistant.h"

#include "assistant/AssistantPace.h"
#include "assistant/CharacterLoader.h"

#include <QHash>
#include <QPointer>

namespace patchwell {

struct AssistantControl::Impl {
    QHash<QString, QPointer<AssistantCharacter>> characters; // keyed by lower-case name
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
    if (Character(name))
        return Result<void>::Failed(QStringLiteral("The assistant character \"%1\" is already loaded.").arg(name));
    Result<std::shared_ptr<const assistant::CharacterModel>> model = assistant::loadCharacterFile(file);
    if (!model)
        return Result<void>::Failed(model.reason());
    d->characters.insert(name.toLower(), new AssistantCharacter(model.take(), this));
    return Result<void>::Done();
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
