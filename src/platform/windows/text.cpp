// Text and paths on Windows, which keeps them as UTF-16.

#include "platform/windows/system.h"

#include "platform/text.h"

namespace quillon::platform {

using windows::narrow;
using windows::wide;

std::wstring windows::wide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    // Each step decodes one sequence and appends one or two UTF-16 units, or one U+FFFD.
    for (std::size_t i = 0; i < text.size();) {
        auto const byte = static_cast<unsigned char>(text[i]);
        // Lead bytes C0, C1 and F5 to FF get length 0 and fail at once: the first two only start
        // overlong forms, the rest code points past U+10FFFF.
        std::size_t const length = byte < 0x80 ? 1
            : byte >= 0xC2 && byte < 0xE0      ? 2
            : (byte >> 4) == 0xE               ? 3
            : byte >= 0xF0 && byte < 0xF5      ? 4
                                               : 0;
        // The mask keeps the lead byte's payload bits: for length 3, 0x7F >> 3 is 0x0F, four bits.
        char32_t code = length <= 1 ? byte : byte & (0x7F >> length);
        bool whole = length != 0 && text.size() - i >= length;
        // Each following byte must have 10 as its top two bits and adds six bits.
        for (std::size_t k = 1; whole && k < length; ++k) {
            auto const next = static_cast<unsigned char>(text[i + k]);
            whole = (next >> 6) == 0x2;
            code = code << 6 | (next & 0x3F);
        }
        static constexpr char32_t SMALLEST[] = { 0, 0, 0x80, 0x800, 0x10000 };
        // Overlong forms fail here: E0 80 80 decodes to 0, below 0x800. A bad sequence yields one
        // U+FFFD and advances a single byte, so the next bytes are read afresh.
        if (!whole || code < SMALLEST[length] || code > 0x10FFFF) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        // Above U+FFFF a pair is written: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
        if (code >= 0x10000) {
            out += wchar_t(0xD800 + ((code - 0x10000) >> 10));
            out += wchar_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += wchar_t(code);
        }
        i += length;
    }
    return out;
}

// Not valid UTF-8, as the bytes of a POSIX name that is not Unicode are not, so that the same checks refuse it.
std::string windows::narrow(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = char32_t(text[i]);
        // Only a high surrogate followed by a low one is joined; a lone one falls through to the
        // three-byte branch.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | code >> 6);
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | code >> 12);
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | code >> 18);
            out += char(0x80 | (code >> 12 & 0x3F));
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(wide(text)); }

std::string utf8(std::filesystem::path const& path) { return narrow(path.native()); }

std::optional<std::string> reserved_path_problem(std::filesystem::path const& path)
{
    return windows_path_problem(utf8(path));
}

char32_t lower_case(char32_t code)
{
    // Letters outside the Basic Multilingual Plane have no case Windows maps one at a time.
    if (code >= 0x10000 || (code >= 0xD800 && code < 0xE000))
        return code;
    // CharLowerBuffW maps the single unit in place with the system's case tables.
    wchar_t letter = wchar_t(code);
    ::CharLowerBuffW(&letter, 1);
    return char32_t(letter);
}

} // namespace quillon::platform
