// Text and paths on POSIX systems: the system keeps bytes, and the program's text is UTF-8.

#include "platform/text.h"

#include <cwctype>
#include <locale.h>

namespace quillon::platform {

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string utf8(std::filesystem::path const& path) { return path.string(); }

std::optional<std::string> reserved_path_problem(std::filesystem::path const&) { return std::nullopt; }

char32_t lower_case(char32_t code)
{
    // The C.UTF-8 locale's tables, whatever locale the program runs in.
    static locale_t const utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!utf8)
        return code >= 'A' && code <= 'Z' ? code + 32 : code;
    return char32_t(towlower_l(wint_t(code), utf8));
}

} // namespace quillon::platform
