#pragma once

#include <cctype>
#include <string>
#include <string_view>

/// A readable, stable name for the parameterised case number `index` made of
/// `text`: its letters and digits, every other character as "_" (GoogleTest
/// takes nothing else), after the case's number, which keeps names unique.
inline std::string CaseName(std::size_t index, std::string_view text)
{
    std::string name = (index < 10 ? "0" : "") + std::to_string(index);
    name += text.empty() ? "_Empty" : "_";
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
