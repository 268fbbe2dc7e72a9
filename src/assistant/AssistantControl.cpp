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
    d->characters.insert(name.toLower(), new AssistantCharacter(std::move(model), this));
    return true;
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
