/*
 * Builds a CharacterModel from the entries of a character file by parsing the JSON description
 * held in one of them. Parser fills the model in a fixed order: header fields, then the
 * whole-character part at index 0, then the listed parts with their SVG art, the blink and talk
 * pairs, and last the animations, which name parts and so need them already in place. Any problem
 * throws Invalid from a helper with a phrase starting "damaged: ". fromEntries catches it and
 * returns that phrase as a failure, dropping the half-built model.
 */
#include "assistant/CharacterModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSvgRenderer>

#include <cmath>

namespace patchwell::assistant {

namespace {

constexpr auto kDescription = "character.json";
constexpr auto kWholeCharacter = "character";
// Longest allowed animation, in milliseconds.
constexpr double kMaxDuration = 60000;
constexpr int kMaxFrameSide = 1024;

/// Thrown inside the parser with the reason; caught in fromEntries.
struct Invalid {
    QString problem;
};

// Marked noreturn, so callers such as entry() need no value after calling it.
[[noreturn]] void invalid(const QString& what)
{
    throw Invalid{QStringLiteral("damaged: ") + what};
}

// Only JSON numbers pass: a string such as "12", a missing value or a non-finite number fails.
double number(const QJsonValue& value, const QString& what)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        invalid(what + QStringLiteral(" is not a number"));
    return value.toDouble();
}

// Both elements go through number, so [1, "2"] fails just as a three-element array does.
QPointF point(const QJsonValue& value, const QString& what)
{
    const QJsonArray a = value.toArray();
    if (!value.isArray() || a.size() != 2)
        invalid(what + QStringLiteral(" is not a pair of numbers"));
    return {number(a[0], what), number(a[1], what)};
}

// Lookup is case-sensitive: "Linear" is refused.
Ease curveNamed(const QString& name, const QString& what)
{
    static const QHash<QString, Ease> curves{{"inout", Ease::InOut},
                                             {"linear", Ease::Linear},
                                             {"in", Ease::In},
                                             {"out", Ease::Out},
                                             {"step", Ease::Step}};
    const auto found = curves.find(name);
    if (found == curves.end())
        invalid(what + QStringLiteral(" names an unknown curve \"%1\"").arg(name));
    return *found;
}

int channelNamed(const QString& name, const QString& what)
{
    static const QHash<QString, Channel> channels{
        {"r", Channel::Rotate},  {"x", Channel::X},       {"y", Channel::Y},      {"s", Channel::Scale},
        {"sx", Channel::ScaleX}, {"sy", Channel::ScaleY}, {"show", Channel::Show}};
    const auto found = channels.find(name);
    if (found == channels.end())
        invalid(what + QStringLiteral(" has an unknown channel \"%1\"").arg(name));
    // Returned as an int because readTrack uses it as an index into a track's channels.
    return int(*found);
}

class Parser {
public:
    Parser(const QList<CharacterFileEntry>& entries, CharacterModel& model)
        : entries_(entries)
        , m_(model)
    {}

    void run()
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(entry(kDescription), &error);
        // A parse error, or a document that is an array rather than an object, is refused with
        // Qt's own error text.
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            invalid(QStringLiteral("its description cannot be read (%1)").arg(error.errorString()));
        const QJsonObject root = doc.object();

        m_.name = root.value("name").toString();
        if (m_.name.isEmpty())
            invalid(QStringLiteral("its description gives no name"));
        const QPointF size = point(root.value("size"), QStringLiteral("its size"));
        // Checked before truncation to int: [160.7, 160] passes and becomes 160 × 160.
        if (size.x() < 16 || size.y() < 16 || size.x() > kMaxFrameSide || size.y() > kMaxFrameSide)
            invalid(QStringLiteral("its size is out of range"));
        m_.size = QSize(int(size.x()), int(size.y()));
        // Without "frame", the window shows exactly the art's rectangle.
        m_.frame = QRect(QPoint(0, 0), m_.size);
        if (root.contains("frame")) {
            const QJsonArray f = root.value("frame").toArray();
            if (f.size() != 4)
                invalid(QStringLiteral("its frame is not four numbers"));
            m_.frame = QRect(int(number(f[0], "its frame")), int(number(f[1], "its frame")),
                             int(number(f[2], "its frame")), int(number(f[3], "its frame")));
            // Width and height must lie in 16 to 1024 and each corner coordinate within ±1024: [0,
            // -20, 160, 180] passes.
            if (m_.frame.width() < 16 || m_.frame.height() < 16 || m_.frame.width() > kMaxFrameSide
                || m_.frame.height() > kMaxFrameSide || std::abs(m_.frame.x()) > kMaxFrameSide
                || std::abs(m_.frame.y()) > kMaxFrameSide)
                invalid(QStringLiteral("its frame is out of range"));
        }
        // Without "window", the window is the frame's size, so scale() is 1.
        m_.window = m_.frame.size();
        if (root.contains("window")) {
            const QPointF window = point(root.value("window"), QStringLiteral("its window"));
            m_.window = QSize(int(window.x()), int(window.y()));
            // The frame fills the window, scaled alike in both directions.
            const double scaledHeight = m_.frame.height() * (window.x() / m_.frame.width());
            if (window.x() < 16 || window.y() < 16 || window.x() > kMaxFrameSide || window.y() > kMaxFrameSide
                || std::abs(scaledHeight - window.y()) > 1)
                invalid(QStringLiteral("its window is out of range or not shaped like its frame"));
        }
        // Required; rounded to whole art pixels.
        m_.mouth = point(root.value("mouth"), QStringLiteral("its mouth")).toPoint();

        CharacterPart whole;
        whole.id = kWholeCharacter;
        // A parent of -1 is what ends every walk up the parent chain.
        whole.parent = -1;
        whole.pivot = point(root.value("pivot"), QStringLiteral("its pivot"));
        // Pushed before readParts, so a part named "character" counts as repeated and parent
        // lookups find the whole at index 0.
        m_.parts.push_back(whole);

        readParts(root.value("parts").toArray());
        m_.eyesOpen = pairPart(root, "blink", 0);
        m_.eyesClosed = pairPart(root, "blink", 1);
        m_.mouthClosed = pairPart(root, "talk", 0);
        m_.mouthOpen = pairPart(root, "talk", 1);

        const QJsonObject animations = root.value("animations").toObject();
        for (auto it = animations.begin(); it != animations.end(); ++it)
            readAnimation(it.key(), it.value());
    }

private:
    // First entry with that exact name; a missing one is an error, so every name given in the
    // description must exist in the file.
    QByteArray entry(const QString& name) const
    {
        for (const CharacterFileEntry& e : entries_)
            if (e.name == name)
                return e.data;
        invalid(QStringLiteral("it lacks \"%1\"").arg(name));
    }

    void readParts(const QJsonArray& parts)
    {
        if (parts.isEmpty())
            invalid(QStringLiteral("its description lists no parts"));
        // Parent names are kept and resolved only after all parts exist, so a part may name a
        // parent listed after it.
        QList<QString> parents;
        for (const QJsonValue& value : parts) {
            const QJsonObject o = value.toObject();
            CharacterPart part;
            part.id = o.value("id").toString();
            if (part.id.isEmpty() || m_.partIndex(part.id) >= 0)
                invalid(QStringLiteral("a part has a missing or repeated name \"%1\"").arg(part.id));
            const QString what = QStringLiteral("the part \"%1\"").arg(part.id);
            // A part without a pivot turns about the art's origin (0, 0).
            part.pivot = o.contains("pivot") ? point(o.value("pivot"), what + QStringLiteral("'s pivot")) : QPointF();
            part.visible = o.value("visible").toBool(true);
            if (o.contains("art")) {
                const QString art = o.value("art").toString();
                // The art must name an entry of the file and be drawable SVG.
                part.art = std::make_shared<QSvgRenderer>(entry(art));
                if (!part.art->isValid())
                    invalid(QStringLiteral("its art \"%1\" cannot be drawn").arg(art));
            }
            // Parts that name no parent hang on the whole character.
            parents.append(o.value("parent").toString(kWholeCharacter));
            m_.parts.push_back(std::move(part));
        }
        for (std::size_t i = 1; i < m_.parts.size(); ++i) {
            // parents has no entry for the whole character, so part i's parent name sits at i - 1.
            const QString& parent = parents[qsizetype(i - 1)];
            m_.parts[i].parent = m_.partIndex(parent);
            if (m_.parts[i].parent < 0)
                invalid(QStringLiteral("the part \"%1\" hangs on an unknown part \"%2\"").arg(m_.parts[i].id, parent));
        }
        // Walks up from each part until it reaches index 0; if a hangs on b and b on a, the walk
        // never arrives, and after more steps than there are parts it is reported.
        for (std::size_t i = 1; i < m_.parts.size(); ++i) {
            int p = int(i);
            for (std::size_t steps = 0; p > 0; ++steps) {
                if (steps > m_.parts.size())
                    invalid(QStringLiteral("the part \"%1\" hangs on itself").arg(m_.parts[i].id));
                p = m_.parts[std::size_t(p)].parent;
            }
        }
    }

    // Returns -1 when the key is absent; an array not of two names, an unknown name or the whole
    // character (index 0) is refused.
    int pairPart(const QJsonObject& root, const char* key, int which)
    {
        if (!root.contains(key))
            return -1;
        const QJsonArray pair = root.value(key).toArray();
        const int index = pair.size() == 2 ? m_.partIndex(pair[which].toString()) : -1;
        if (index <= 0)
            invalid(QStringLiteral("its \"%1\" parts are not known parts").arg(key));
        return index;
    }

    void readAnimation(const QString& name, const QJsonValue& value)
    {
        const QString what = QStringLiteral("the animation \"%1\"").arg(name);
        const QJsonObject o = value.toObject();
        Animation a;
        a.name = name;
        a.duration = number(o.value("duration"), what + QStringLiteral("'s duration"));
        if (name.isEmpty() || a.duration < 0 || a.duration > kMaxDuration)
            invalid(what + QStringLiteral(" has no name or a duration out of range"));
        // Without "poster", the middle of the animation: 1000 for a duration of 2000.
        a.poster = o.contains("poster") ? number(o.value("poster"), what) : a.duration / 2;
        if (o.contains("loop")) {
            const QPointF loop = point(o.value("loop"), what + QStringLiteral("'s loop"));
            a.loopStart = loop.x();
            a.loopEnd = loop.y();
            // Needs 0 ≤ start < end ≤ duration: [400, 1600] in 2000 passes, [1600, 1600] does not.
            if (!(0 <= a.loopStart && a.loopStart < a.loopEnd && a.loopEnd <= a.duration))
                invalid(what + QStringLiteral(" loops outside its time"));
        }
        const QJsonObject tracks = o.value("tracks").toObject();
        for (auto it = tracks.begin(); it != tracks.end(); ++it) {
            const int part = m_.partIndex(it.key());
            if (part < 0)
                invalid(what + QStringLiteral(" moves an unknown part \"%1\"").arg(it.key()));
            a.tracks.emplace_back(
                part, readTrack(it.value().toObject(), a, what + QStringLiteral(" on \"") + it.key() + '"'));
        }
        // JSON keys only clash when exactly equal, so this catches names like "Greet" and "greet"
        // that would share one lower-case key.
        if (m_.animations.contains(name.toLower()))
            invalid(what + QStringLiteral(" is given twice"));
        m_.animations.insert(name.toLower(), a);
    }

    Track readTrack(const QJsonObject& channels, const Animation& a, const QString& what)
    {
        Track track;
        for (auto it = channels.begin(); it != channels.end(); ++it) {
            // Every key of one channel is appended to the same vector, in the order given.
            std::vector<Key>& keys = track.channels[std::size_t(channelNamed(it.key(), what))];
            for (const QJsonValue& k : it.value().toArray()) {
                const QJsonArray key = k.toArray();
                if (key.size() < 2 || key.size() > 3)
                    invalid(what + QStringLiteral(" has a key that is not [time, value]"));
                Key parsed;
                parsed.t = number(key[0], what);
                parsed.value = number(key[1], what);
                if (key.size() == 3)
                    parsed.ease = curveNamed(key[2].toString(), what);
                // Times must stay within the animation and never go backwards; equal times are
                // allowed.
                if (parsed.t < 0 || parsed.t > a.duration || (!keys.empty() && parsed.t < keys.back().t))
                    invalid(what + QStringLiteral(" has keys out of order or outside its time"));
                keys.push_back(parsed);
            }
        }
        return track;
    }

    const QList<CharacterFileEntry>& entries_;
    CharacterModel& m_;
};

} // namespace

// Lower-cases the name to match the keys; null when there is no such animation.
const Animation* CharacterModel::animation(const QString& animationName) const
{
    const auto found = animations.find(animationName.toLower());
    return found == animations.end() ? nullptr : &*found;
}

// Linear search over parts, including the whole character at index 0; -1 when no part has that id.
int CharacterModel::partIndex(const QString& id) const
{
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].id == id)
            return int(i);
    return -1;
}

Result<std::shared_ptr<const CharacterModel>> CharacterModel::fromEntries(const QList<CharacterFileEntry>& entries)
{
    using Built = Result<std::shared_ptr<const CharacterModel>>;
    // Filled in place; returned only if run finishes without throwing.
    auto model = std::make_shared<CharacterModel>();
    try {
        Parser(entries, *model).run();
    } catch (const Invalid& e) {
        return Built::Failed(e.problem);
    }
    return Built::Done(std::move(model));
}

} // namespace patchwell::assistant
