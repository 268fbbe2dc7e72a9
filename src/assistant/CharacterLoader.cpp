/*
 * Turns a path into a checked CharacterModel: it checks the path on disk, reads the bytes, splits
 * them with readCharacterFile and builds the model with CharacterModel::fromEntries. Each failing
 * step returns one sentence for the user that quotes the path. The phrases from the two parsers
 * are slotted into "… is %2." so that they read as whole sentences.
 */
#include "assistant/CharacterLoader.h"

#include "assistant/CharacterFile.h"
#include "assistant/CharacterModel.h"

#include <QFile>
#include <QFileInfo>

namespace patchwell::assistant {

Result<std::shared_ptr<const CharacterModel>> loadCharacterFile(const QString& file)
{
    using Loaded = Result<std::shared_ptr<const CharacterModel>>;
    const auto fail = [](const QString& why) { return Loaded::Failed(why); };
    const QString quoted = QStringLiteral("\"") + file + QStringLiteral("\"");
    const QFileInfo info(file);
    // An empty path is reported as not found rather than passed to QFile.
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
    // Reads at most one byte past the limit, so a file that grew after the size check still
    // reaches readCharacterFile too large and is refused there.
    const QByteArray bytes = in.read(kCharacterFileMaxSize + 1);

    const Result<QList<CharacterFileEntry>> entries = readCharacterFile(bytes);
    if (!entries)
        return fail(QStringLiteral("The assistant's character file %1 is %2.").arg(quoted, entries.reason()));
    Loaded model = CharacterModel::fromEntries(*entries);
    if (!model)
        return fail(QStringLiteral("The assistant's character file %1 is %2.").arg(quoted, model.reason()));
    return model;
}

} // namespace patchwell::assistant
