/*
 * Serializes a list of named byte entries into the character file format and parses such bytes
 * back, checking every field on the way. writeCharacterFile appends the magic, version, count and
 * then each entry's name, data length, CRC and data. readCharacterFile walks the same order
 * through Reader, which moves a position over the input and fails rather than read past its end.
 * Both sides share crc32, whose lookup table is built once on first use. The reader stops at the
 * first problem and returns only a phrase naming it, never a partial list of entries.
 */
#include "assistant/CharacterFile.h"

#include <QSet>

#include <array>

namespace patchwell::assistant {

namespace {

// Eight bytes with no terminator, so sizeof kMagic is the length used both to write the magic and
// to match it.
constexpr char kMagic[8] = {'\x89', 'P', 'W', 'C', 'H', 'R', '\r', '\n'};
constexpr int kMaxEntries = 1024;
constexpr int kMaxNameLength = 255;

// For each byte value, the result of eight shift-and-xor steps, so that crc32 can handle a whole
// byte with one lookup.
std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// Low byte first, as the layout requires: 0x0102 appends 02 and then 01.
void putU16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void putU32(QByteArray& out, quint32 v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xFF));
}

/// Reads numbers and byte runs from the file, refusing to run past its end.
class Reader {
public:
    // Keeps only a reference, so the array must outlive the Reader; reading starts at position 0.
    explicit Reader(const QByteArray& bytes)
        : bytes_(bytes)
    {}

    bool u16(quint16* v)
    {
        if (remaining() < 2)
            return false;
        *v = quint16(byte(0) | (byte(1) << 8));
        pos_ += 2;
        return true;
    }
    bool u32(quint32* v)
    {
        if (remaining() < 4)
            return false;
        *v = quint32(byte(0)) | (quint32(byte(1)) << 8) | (quint32(byte(2)) << 16) | (quint32(byte(3)) << 24);
        pos_ += 4;
        return true;
    }
    // A negative or too-long n fails without moving the position; on success out gets those n
    // bytes and the position moves past them.
    bool take(qint64 n, QByteArray* out)
    {
        if (n < 0 || remaining() < n)
            return false;
        *out = bytes_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    qint64 remaining() const { return bytes_.size() - pos_; }

private:
    quint32 byte(int i) const { return quint8(bytes_[pos_ + i]); }
    const QByteArray& bytes_;
    qint64 pos_ = 0;
};

} // namespace

// The register starts at all ones, each byte xored into its low bits picks a table entry, and the
// result is inverted at the end; empty data gives 0.
quint32 crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = makeCrcTable();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray writeCharacterFile(const QList<CharacterFileEntry>& entries)
{
    QByteArray out(kMagic, sizeof kMagic);
    putU16(out, kCharacterFileVersion);
    putU16(out, quint16(entries.size()));
    for (const CharacterFileEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        putU16(out, quint16(name.size()));
        out.append(name);
        putU32(out, quint32(entry.data.size()));
        putU32(out, crc32(entry.data));
        out.append(entry.data);
    }
    return out;
}

Result<QList<CharacterFileEntry>> readCharacterFile(const QByteArray& bytes)
{
    const auto fail = [](const QString& why) { return Result<QList<CharacterFileEntry>>::Failed(why); };
    const QString truncated = QStringLiteral("damaged: it ends too early");

    // Checked first, so an oversized buffer is refused without any parsing.
    if (bytes.size() > kCharacterFileMaxSize)
        return fail(QStringLiteral("too large to be an assistant character file"));
    if (!bytes.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return fail(QStringLiteral("not an assistant character file"));

    Reader in(bytes);
    QByteArray skipped;
    // The magic has already matched, so this take cannot fail and only moves the position past it.
    in.take(sizeof kMagic, &skipped);
    quint16 version = 0;
    quint16 count = 0;
    if (!in.u16(&version))
        return fail(truncated);
    if (version != kCharacterFileVersion)
        return fail(QStringLiteral("in format version %1, and this program reads version %2")
                        .arg(version)
                        .arg(kCharacterFileVersion));
    if (!in.u16(&count))
        return fail(truncated);
    // A file must hold at least one entry; zero and anything over the limit both count as damage.
    if (count == 0 || count > kMaxEntries)
        return fail(QStringLiteral("damaged: it lists %1 entries").arg(count));

    QList<CharacterFileEntry> result;
    QSet<QString> names;
    for (int i = 0; i < count; ++i) {
        quint16 nameLength = 0;
        QByteArray name;
        quint32 dataLength = 0;
        quint32 checksum = 0;
        CharacterFileEntry entry;
        if (!in.u16(&nameLength))
            return fail(truncated);
        if (nameLength == 0 || nameLength > kMaxNameLength)
            return fail(QStringLiteral("damaged: entry %1 has a name of %2 bytes").arg(i + 1).arg(nameLength));
        // Fields are read in layout order, and a data length larger than what remains fails as
        // truncation before anything is copied.
        if (!in.take(nameLength, &name) || !in.u32(&dataLength) || !in.u32(&checksum)
            || !in.take(qint64(dataLength), &entry.data))
            return fail(truncated);
        entry.name = QString::fromUtf8(name);
        // Invalid UTF-8 is replaced while decoding, so it does not re-encode to the same bytes;
        // the round trip is what catches it.
        if (entry.name.toUtf8() != name)
            return fail(QStringLiteral("damaged: entry %1 has a name that is not UTF-8").arg(i + 1));
        // Entries are numbered from 1 in messages, and a repeated name is reported before its
        // checksum is checked.
        if (names.contains(entry.name))
            return fail(QStringLiteral("damaged: it holds \"%1\" twice").arg(entry.name));
        if (crc32(entry.data) != checksum)
            return fail(QStringLiteral("damaged: \"%1\" does not match its checksum").arg(entry.name));
        names.insert(entry.name);
        result.append(entry);
    }
    // Bytes left over after the counted entries make the file damaged too.
    if (in.remaining() != 0)
        return fail(QStringLiteral("damaged: it has %1 bytes after its last entry").arg(in.remaining()));

    return Result<QList<CharacterFileEntry>>::Done(result);
}

} // namespace patchwell::assistant
