#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

/// The assistant's character file: one self-contained file that holds a
/// character's description and all of its art.
///
/// Layout (all numbers little-endian):
///
///     magic    8 bytes  89 50 57 43 48 52 0D 0A  ("\x89PWCHR\r\n")
///     version  u16      1
///     count    u16      number of entries, 1 to 1024
///     entries  count times:
///         name length  u16, 1 to 255
///         name         UTF-8, a relative path such as "character.json" or "art/hat.svg"
///         data length  u32
///         CRC-32       u32, of the data (the zlib/PNG polynomial)
///         data         bytes
///
/// The file ends right after the last entry. "character.json" describes the
/// character (see CharacterModel.h); every other entry is art that it names.
namespace patchwell::assistant {

struct CharacterFileEntry {
    QString name;
    QByteArray data;
};

inline constexpr quint16 kCharacterFileVersion = 1;
/// Larger files are refused unread: a character is a few dozen kilobytes.
inline constexpr qint64 kCharacterFileMaxSize = 16 * 1024 * 1024;

/// The file's bytes for these entries.
QByteArray writeCharacterFile(const QList<CharacterFileEntry>& entries);

/// Splits a character file into its entries and checks its structure and
/// checksums. A failure carries a phrase that completes "The file ... is ..."
/// (e.g. "not an assistant character file").
Result<QList<CharacterFileEntry>> readCharacterFile(const QByteArray& bytes);

/// CRC-32 as used by zlib and PNG.
quint32 crc32(const QByteArray& data);

} // namespace patchwell::assistant
