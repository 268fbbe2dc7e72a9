// make-character: packs a character's description and art into one character
// file, after checking that it loads.
//
//   make-character SOURCE_FOLDER OUTPUT_FILE [--sheets FOLDER] [--extent]
//
// SOURCE_FOLDER holds character.json and the art it names. --sheets also writes
// a preview sheet per animation (FOLDER/<Animation>.png) for judging the art.
// --extent prints the rectangle, in art coordinates, that every pose of every
// animation reaches: what the description's "frame" must hold.
#include "assistant/CharacterFile.h"
#include "assistant/CharacterModel.h"
#include "assistant/CharacterRenderer.h"
#include "assistant/CharacterSheet.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace patchwell::assistant;

namespace {

// Prints the message under the tool's name on standard error and returns 1, so each failing step
// in main can end with `return fail(...)` as the exit status.
int fail(const QString& message)
{
    std::fprintf(stderr, "make-character: %s\n", qPrintable(message));
    return 1;
}

// Reads the whole file into *bytes; returns false only when the file cannot be opened, and then
// leaves *bytes untouched.
bool readFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing the preview sheets needs no screen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The application is made only after the platform variable is set, because it reads that
    // variable when it starts.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString sheets;
    // The folder is the word after "--sheets", and both words are removed so that only the two
    // positional words remain; a trailing "--sheets" with no folder stays in args and fails the
    // count check below.
    if (const qsizetype at = args.indexOf("--sheets"); at >= 0 && at + 1 < args.size()) {
        sheets = args[at + 1];
        args.remove(at, 2);
    }
    // removeAll drops every "--extent", so giving it twice is the same as giving it once.
    const bool extent = args.removeAll("--extent") > 0;
    if (args.size() != 2)
        return fail("usage: make-character SOURCE_FOLDER OUTPUT_FILE [--sheets FOLDER] [--extent]");
    const QDir source(args[0]);
    const QString output = args[1];

    // character.json is always the first entry, and the art follows in the order the parts first
    // name it.
    QList<CharacterFileEntry> entries{{"character.json", {}}};
    if (!readFile(source.filePath("character.json"), &entries[0].data))
        return fail(QString("cannot read %1").arg(source.filePath("character.json")));
    QStringList art;
    const QJsonArray parts = QJsonDocument::fromJson(entries[0].data).object().value("parts").toArray();
    for (const QJsonValue& part : parts) {
        const QString name = part.toObject().value("art").toString();
        // A part with no art, or with art already listed, adds nothing: two parts that both name
        // "body.png" store it once.
        if (!name.isEmpty() && !art.contains(name))
            art.append(name);
    }
    for (const QString& name : art) {
        CharacterFileEntry entry{name, {}};
        // A name containing ".." is reported as unreadable and is not read.
        if (name.contains("..") || !readFile(source.filePath(name), &entry.data))
            return fail(QString("cannot read the art %1").arg(source.filePath(name)));
        entries.append(entry);
    }

    // The model is built from the same entries that are written, so no character file is written
    // unless it loads.
    const auto built = CharacterModel::fromEntries(entries);
    if (!built)
        return fail(QString("%1 is %2").arg(source.path(), built.reason()));
    const std::shared_ptr<const CharacterModel>& model = *built;

    const QByteArray bytes = writeCharacterFile(entries);
    // Creates the output's folder, with any missing parents, before the file is replaced.
    QDir().mkpath(QFileInfo(output).absolutePath());
    const auto written = patchwell::replaceFileContents(output.toStdString(),
                                                        std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!written)
        return fail(QString("cannot write %1: %2").arg(output, QString::fromStdString(written.reason)));

    if (extent) {
        // The frame's right and bottom edges are printed as left plus width and top plus height,
        // for comparison with the animations' reach.
        const QRectF reach = artExtent(*model);
        std::printf("the animations reach x %.1f to %.1f, y %.1f to %.1f; the frame holds x %d to %d, y %d to %d\n",
                    reach.left(), reach.right(), reach.top(), reach.bottom(), model->frame.left(),
                    model->frame.left() + model->frame.width(), model->frame.top(),
                    model->frame.top() + model->frame.height());
    }

    if (!sheets.isEmpty()) {
        QDir().mkpath(sheets);
        for (const Animation& a : model->animations) {
            const QString file = QDir(sheets).filePath(a.name + ".png");
            // The first sheet that cannot be saved stops the tool with status 1, and the sheets
            // saved before it stay.
            if (!animationSheet(*model, a.name, 8).save(file))
                return fail(QString("cannot write %1").arg(file));
        }
    }
    return 0;
}
