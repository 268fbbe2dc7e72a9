#include "assistant/CharacterLoader.h"

#include "assistant/CharacterFile.h"
#include "assistant/CharacterModel.h"

#include <QFile>
#include <QFileInfo>

namespace patchwell::assistant {

std::shared_ptr<const CharacterModel> loadCharacterFile(const QString& file, QString* reason)
{
    const auto fail = [&](const QString& why) -> std::shared_ptr<const CharacterModel> {
        if (reason)
            *reason = why;
        return nullptr;
    };
    const QString quoted = QStringLiteral("\"") + file + QStringLiteral("\"");
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists())
        return fail(QStringLiteral("The assistant's character file %1 was not found.").arg(quoted));
    if (!info.isFile())
        return fail(QStringLiteral("The assistant's character file %1 is not a file.").arg(quoted));
    if (info.size() > kCharacterFileMaxSize)
        return fail(
            QStringLiteral("The assistant's character file %1 is too large to be a character file.").arg(quoted));

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("The assistant's character file %1 cannot be read: %2.").arg(quoted, in.errorString()));
    const QByteArray bytes = in.read(kCharacterFileMaxSize + 1);

    QList<CharacterFileEntry> entries;
    QString problem;
    if (!readCharacterFile(bytes, &entries, &problem))
        return fail(QStringLiteral("The assistant's character file %1 is %2.").arg(quoted, problem));
    auto model = CharacterModel::fromEntries(entries, &problem);
    if (!model)
        return fail(QStringLiteral("The assistant's character file %1 is %2.").arg(quoted, problem));
    return model;
}

} // namespace patchwell::assistant
