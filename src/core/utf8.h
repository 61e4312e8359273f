#pragma once

// Whether bytes from a file are well-formed UTF-8: no overlong forms,
// surrogates or values past U+10FFFF. Files the program reads as text
// (settings, the remembered ROM path, the profile) are checked with it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The byte length of the well-formed character that starts at text[i], or 0 when none does.
inline std::size_t utf8_length_at(std::string_view text, std::size_t i)
{
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80)
        return 1;
    std::size_t length = (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || text.size() - i < length)
        return 0;
    std::uint32_t code = byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        if ((next >> 6) != 0x2)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    static constexpr std::uint32_t SMALLEST[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (code < SMALLEST[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

// Text files saved by some editors begin with a byte-order mark; it is not part of the content.
inline std::string_view without_byte_order_mark(std::string_view text)
{
    constexpr std::string_view MARK = "\xEF\xBB\xBF";
    return text.starts_with(MARK) ? text.substr(MARK.size()) : text;
}

inline bool valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = utf8_length_at(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The text with each part that is not well-formed shown as U+FFFD: a byte, or the three bytes of an encoded
// surrogate, which is how a lone surrogate of a Windows name comes through as text.
inline std::string with_replacements(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t const length = utf8_length_at(text, i);
        if (length != 0) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        out += "\xEF\xBF\xBD";
        bool const surrogate = text.size() - i >= 3 && static_cast<unsigned char>(text[i]) == 0xED
            && (static_cast<unsigned char>(text[i + 1]) >> 5) == 0x5
            && (static_cast<unsigned char>(text[i + 2]) >> 6) == 0x2;
        i += surrogate ? 3 : 1;
    }
    return out;
}

// What a message quotes of text it got from a file: at most `limit` bytes, cut before a character that would
// not fit whole, and "..." with the whole length when cut. A file can hold megabytes in one value.
inline constexpr std::size_t EXCERPT_LIMIT = 40;
inline std::string excerpt(std::string_view text, std::size_t limit = EXCERPT_LIMIT)
{
    if (text.size() <= limit)
        return std::string(text);
    std::size_t end = 0;
    while (end < limit) {
        std::size_t const length = std::max<std::size_t>(utf8_length_at(text, end), 1);
        if (end + length > limit)
            break;
        end += length;
    }
    return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}

} // namespace quillon
