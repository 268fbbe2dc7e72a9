#pragma once

#include <QString>

#include <string>
#include <string_view>

/// The program's one mapping between its single-byte files and text: each byte is
/// the character of the same code (ISO 8859-1), so every byte read comes back
/// unchanged when written. Characters above U+00FF have no byte and become "?".
namespace patchwell::latin1 {

inline QString toText(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string toBytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace patchwell::latin1
