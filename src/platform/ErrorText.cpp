/*
 * Lower-cases the first character of strerror's text: it is decoded as a multibyte character of
 * the current locale, lowered as a wide character and encoded again.
 */
#include "platform/ErrorText.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace patchwell {

std::string errorText(int error)
{
    std::string text = std::strerror(error);
    std::mbstate_t in{};
    wchar_t first = 0;
    const std::size_t length = std::mbrtowc(&first, text.data(), text.size(), &in);
    if (length == 0 || length > text.size()) // empty, or not a character of the current locale
        return text;
    const auto lower = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(first)));
    char bytes[MB_LEN_MAX];
    std::mbstate_t out{};
    const std::size_t written = std::wcrtomb(bytes, lower, &out);
    // A failed wcrtomb returns (size_t)-1, which is larger than the buffer, so the text then stays
    // unchanged.
    if (lower != first && written <= sizeof bytes)
        text.replace(0, length, bytes, written);
    return text;
}

} // namespace patchwell
