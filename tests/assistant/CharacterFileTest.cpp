/*
 * Tests the character file container and its loader: entries written by writeCharacterFile must
 * read back intact, and the built character must load with the animations the wizard plays. A
 * table of deliberately damaged files checks that loadCharacterFile and
 * AssistantControl::LoadCharacter refuse each one with the same reason, and that the reason names
 * the file. Seeded random damage must never crash the loader. Every animation is rendered at 25 ms
 * steps over the idle pose to prove the character's art never reaches the window's outermost
 * pixels.
 */
#include "assistant/CharacterFile.h"
#include "assistant/Assistant.h"
#include "assistant/CharacterLoader.h"
#include "assistant/CharacterModel.h"
#include "assistant/CharacterRenderer.h"

#include "common/TempFolder.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace patchwell;
using namespace patchwell::assistant;

namespace {

// Reads the character file produced by the build; a failed open is recorded as a test failure, and
// the empty result that follows makes later checks fail rather than crash.
QByteArray builtCharacter()
{
    QFile file(PATCHWELL_CHARACTER_FILE);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << PATCHWELL_CHARACTER_FILE;
    return file.readAll();
}

// Splits the built file into its entries so that cases can be derived from a well-formed
// container; on a read error it returns an empty list after recording the failure.
QList<CharacterFileEntry> builtEntries()
{
    const Result<QList<CharacterFileEntry>> entries = readCharacterFile(builtCharacter());
    EXPECT_TRUE(entries) << entries.reason();
    return entries ? *entries : QList<CharacterFileEntry>();
}

// Copies exactly size() bytes so that embedded NUL bytes in damaged data reach the temporary file.
std::string bytes(const QByteArray& data)
{
    return std::string(data.constData(), std::size_t(data.size()));
}

// Takes the list by value, so the caller's entries stay unchanged; a name that matches no entry
// leaves the output identical to the input.
QByteArray replaced(QList<CharacterFileEntry> entries, const QString& name, const QByteArray& data)
{
    for (CharacterFileEntry& e : entries)
        if (e.name == name)
            e.data = data;
    return writeCharacterFile(entries);
}

TEST(CharacterFile, WritesAndReadsBackEntriesWithTheStandardChecksum)
{
    // 0xCBF43926 is the standard CRC-32 check value for the ASCII digits 1 to 9, pinning the
    // checksum variant the container uses.
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    // The second entry has a multi-byte UTF-8 name and 70000 bytes of data, more than a 16-bit
    // length field can hold, so both the name encoding and large sizes must survive the round
    // trip.
    const QList<CharacterFileEntry> entries{{"character.json", "{}"},
                                            {"art/\xC3\xA9t\xC3\xA9.svg", QByteArray(70000, 'x')}};
    const Result<QList<CharacterFileEntry>> readBack = readCharacterFile(writeCharacterFile(entries));
    ASSERT_TRUE(readBack) << readBack.reason();
    const QList<CharacterFileEntry>& read = *readBack;
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1].name, QString::fromUtf8("art/\xC3\xA9t\xC3\xA9.svg"));
    EXPECT_EQ(read[1].data, entries[1].data);
}

TEST(CharacterFile, TheBuiltMerlinHasEveryAnimationTheWizardPlays)
{
    const auto loaded = loadCharacterFile(PATCHWELL_CHARACTER_FILE);
    ASSERT_TRUE(loaded) << loaded.reason();
    const auto& model = *loaded;
    EXPECT_EQ(model->name, "Merlin");
    for (const char* name : {"Greet", "RestPose", "GestureDown", "Read", "Congratulate", "DoMagic1", "Searching",
                             "Gesturing", "Show", "Hide", "Idle", "Glide"})
        EXPECT_TRUE(model->animation(name)) << name;
    // Lookup ignores case, so "greet" finds the "Greet" animation.
    EXPECT_TRUE(model->animation("greet")) << "names match in any letter case";
    EXPECT_GE(model->frame.width(), 128);
    EXPECT_LE(model->frame.width(), 200);
}

/// Damaged files, each with the words its reason must contain.
TEST(CharacterFile, BrokenFilesFailWithAClearReason)
{
    const QByteArray good = builtCharacter();
    const QList<CharacterFileEntry> entries = builtEntries();
    QByteArray flipped = good;
    // XOR with 0x20 flips one bit of the middle byte, which the checksum must catch.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x20);
    QByteArray newer = good;
    // The test treats byte 8, just after the bytes kept by the "cut after the magic" case, as the
    // format version; 2 must be refused with a reason naming that version.
    newer[8] = 2;
    QList<CharacterFileEntry> twice = entries;
    // Appending entries[1] again yields two entries with the same name.
    twice.append(entries[1]);

    struct Case {
        const char* what;
        QByteArray data;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "not an assistant character file"},
        {"some other file", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
         "not an assistant character file"},
        {"cut after the magic", good.left(9), "ends too early"},
        {"cut in the first entry", good.left(40), "ends too early"},
        {"cut half-way", good.left(good.size() / 2), "ends too early"},
        {"one byte short", good.left(good.size() - 1), "ends too early"},
        {"a byte changed", flipped, "does not match its checksum"},
        {"a later format", newer, "format version 2"},
        {"bytes after the end", good + "junk", "after its last entry"},
        {"an entry twice", writeCharacterFile(twice), "twice"},
        {"no description", writeCharacterFile(entries.mid(1)), "lacks \"character.json\""},
        {"a description that is not JSON", replaced(entries, "character.json", "{ not json"),
         "description cannot be read"},
        {"art that is not SVG", replaced(entries, "art/hat.svg", "<svg><path d='M0,0"),
         "\"art/hat.svg\" cannot be drawn"},
        {"an animation of an unknown part",
         replaced(entries, "character.json",
                  R"({"name":"M","size":[160,160],"pivot":[0,0],"mouth":[0,0],
                      "parts":[{"id":"hat","art":"art/hat.svg"}],
                      "animations":{"Greet":{"duration":100,"tracks":{"arm":{"r":[[0,1]]}}}}})"),
         "unknown part \"arm\""},
        {"keys out of order",
         replaced(entries, "character.json",
                  R"({"name":"M","size":[160,160],"pivot":[0,0],"mouth":[0,0],
                      "parts":[{"id":"hat","art":"art/hat.svg"}],
                      "animations":{"Greet":{"duration":100,"tracks":{"hat":{"r":[[50,1],[10,2]]}}}}})"),
         "out of order"},
        {"parts hanging on each other",
         replaced(entries, "character.json",
                  R"({"name":"M","size":[160,160],"pivot":[0,0],"mouth":[0,0],
                      "parts":[{"id":"a","art":"art/hat.svg","parent":"b"},{"id":"b","art":"art/hat.svg","parent":"a"}]})"),
         "hangs on itself"},
    };

    // Broken SVG art makes Qt's SVG module log warnings; they are muted here, and the empty rule
    // string at the end clears the filter again.
    QLoggingCategory::setFilterRules("qt.svg.warning=false");
    TempFolder folder;
    for (const Case& c : cases) {
        // Each case overwrites the same file, so the path in the reason is the same every time.
        folder.write("Merlin.acs", bytes(c.data));
        const auto loaded = loadCharacterFile(folder.file("Merlin.acs"));
        const QString& reason = loaded.reason();
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_TRUE(reason.contains(c.reason)) << c.what << ": " << reason;
        EXPECT_TRUE(reason.contains(folder.file("Merlin.acs"))) << "the reason names the file: " << reason;

        // A fresh control per case, so a character left over from an earlier case cannot mask a
        // failed load.
        AssistantControl control;
        const Result<void> shown = control.LoadCharacter("Merlin", folder.file("Merlin.acs"));
        EXPECT_FALSE(shown) << c.what;
        // LoadCharacter must pass the loader's reason through word for word.
        EXPECT_EQ(shown.reason(), reason);
        EXPECT_EQ(control.Character("Merlin"), nullptr);
    }
    QLoggingCategory::setFilterRules(QString());
}

TEST(CharacterFile, MissingFilesAndFoldersFailWithAClearReason)
{
    TempFolder folder;
    AssistantControl control;
    const Result<void> missing = control.LoadCharacter("Merlin", folder.file("msagent/chars/Merlin.acs"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.reason(),
              "The assistant's character file \"" + folder.file("msagent/chars/Merlin.acs") + "\" was not found.");
    // An empty path is reported as not found rather than as a folder.
    const Result<void> unnamed = control.LoadCharacter("Merlin", "");
    EXPECT_FALSE(unnamed);
    EXPECT_TRUE(unnamed.reason().contains("was not found"));
    const Result<void> folderInstead = control.LoadCharacter("Merlin", folder.path());
    EXPECT_FALSE(folderInstead);
    EXPECT_TRUE(folderInstead.reason().contains("is not a file"));
    EXPECT_EQ(control.Character("Merlin"), nullptr);
}

/// Random damage never crashes the loader: raw bytes changed or cut (caught by the
/// container), and the description or art changed inside a well-formed container
/// (caught, or harmlessly accepted, by the parser).
TEST(CharacterFile, RandomDamageNeverCrashes)
{
    QLoggingCategory::setFilterRules("qt.svg.warning=false");
    const QByteArray good = builtCharacter();
    const QList<CharacterFileEntry> entries = builtEntries();
    QRandomGenerator random(20241203);
    // sizeof includes the terminating NUL, so bounded(sizeof damage) can also pick a NUL byte, 17
    // choices in all.
    const char damage[] = "{}[]<>\"',:0-9 x\n"; // and the closing NUL
    TempFolder folder;
    int refused = 0;
    // Even rounds damage the raw container; odd rounds damage one entry and rewrite a valid
    // container around it, so only the parser can catch it.
    for (int round = 0; round < 120; ++round) {
        QByteArray data;
        if (round % 2 == 0) {
            // The length is 1 to size, so sometimes nothing is cut; with zero byte changes such a
            // round stays intact and loads.
            data = good.left(random.bounded(int(good.size())) + 1);
            for (int n = random.bounded(4); n > 0; --n)
                data[random.bounded(int(data.size()))] = char(random.bounded(256));
        } else {
            QList<CharacterFileEntry> damaged = entries;
            CharacterFileEntry& victim = damaged[random.bounded(int(damaged.size()))];
            // One to five bytes are changed; the loop stops early if the data is already empty.
            for (int n = random.bounded(1, 6); n > 0 && !victim.data.isEmpty(); --n)
                victim.data[random.bounded(int(victim.data.size()))] = damage[random.bounded(int(sizeof damage))];
            if (random.bounded(3) == 0)
                victim.data.truncate(random.bounded(int(victim.data.size()) + 1));
            data = writeCharacterFile(damaged);
        }
        folder.write("Merlin.acs", bytes(data));
        if (const auto loaded = loadCharacterFile(folder.file("Merlin.acs")); !loaded) {
            ++refused;
            EXPECT_FALSE(loaded.reason().isEmpty());
        }
    }
    // More than half of the 120 rounds must be refused.
    EXPECT_GT(refused, 60) << "most damage is found";
    QLoggingCategory::setFilterRules(QString());
}

} // namespace

namespace {

/// Whether anything is drawn on the outermost pixels of the frame: then part
/// of the character is cut off by its window.
bool touchesTheEdge(const QImage& solid)
{
    // Checks the top and bottom rows, then the left and right columns; any pixel with nonzero
    // alpha counts, and an empty image returns false.
    for (int x = 0; x < solid.width(); ++x)
        if (qAlpha(solid.pixel(x, 0)) || qAlpha(solid.pixel(x, solid.height() - 1)))
            return true;
    for (int y = 0; y < solid.height(); ++y)
        if (qAlpha(solid.pixel(0, y)) || qAlpha(solid.pixel(solid.width() - 1, y)))
            return true;
    return false;
}

TEST(CharacterFile, NoAnimationOfMerlinIsCutOffByHisWindow)
{
    const auto loaded = loadCharacterFile(PATCHWELL_CHARACTER_FILE);
    ASSERT_TRUE(loaded) << loaded.reason();
    const auto& model = *loaded;
    const Animation* idle = model->animation("Idle");
    ASSERT_TRUE(idle);
    for (const Animation& a : model->animations) {
        // Samples every 25 ms from 0 up to and including the duration when it falls on a step.
        for (double t = 0; t <= a.duration; t += 25) {
            // As on screen: the idle motion under the animation, at its widest.
            Pose pose = model->restPose();
            idle->apply(idle->duration / 2, 1, pose);
            a.apply(t, 1, pose);
            const QImage frame = solidFrame(renderPose(*model, pose));
            EXPECT_FALSE(touchesTheEdge(frame)) << a.name.toStdString() << " at " << t << " ms";
        }
    }
}

} // namespace
