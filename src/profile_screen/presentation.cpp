/*
 * Turns profile numbers and notices into the upper-case ASCII strings the profile screen draws.
 * Counts get a one-letter unit past a million, and tick counts become clock text or days, at 60
 * ticks a second. Any text is first mapped to the font's characters and then word-wrapped.
 */
#include "profile_screen/presentation.h"

#include "text/front_text.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace quillon::profile_screen {
using namespace quillon::profile;

namespace {

struct Explanation {
    std::string_view prefix;
    std::string_view text;
};
// The first matching prefix wins; each prefix begins one of the notices the profile store writes.
constexpr std::array<Explanation, 4> EXPLANATIONS { {
    { "PROFILE SAVE ERROR",
      "YOUR PROFILE COULD NOT BE SAVED. PROGRESS IS KEPT FOR THIS SESSION. CHECK THAT THE FOLDER IS WRITABLE." },
    { "NEWER PROFILE",
      "THIS PROFILE NEEDS A NEWER GAME VERSION. THE ORIGINAL FILE IS PRESERVED. NEW PROGRESS CANNOT BE SAVED." },
    { "PROFILE DAMAGED",
      "YOUR PROFILE COULD NOT BE READ. THE ORIGINAL FILE IS PRESERVED. NEW PROGRESS CANNOT BE SAVED." },
    { "PROFILE READ ERROR",
      "YOUR PROFILE COULD NOT BE OPENED. THE ORIGINAL FILE IS PRESERVED. NEW PROGRESS CANNOT BE SAVED." },
} };

// 60 ticks a second: 60 × 60 × 60 per hour, and 24 of those per day.
constexpr std::uint64_t TICKS_PER_HOUR = 216'000;
constexpr std::uint64_t TICKS_PER_DAY = 5'184'000;

} // namespace

std::string_view notice_explanation(std::string_view notice)
{
    for (auto const& [prefix, text] : EXPLANATIONS)
        if (notice.starts_with(prefix))
            return text;
    return notice;
}

std::string abbreviate_count(std::uint64_t n)
{
    constexpr std::array<std::pair<std::uint64_t, char>, 4> UNITS { {
        { 1'000'000'000'000'000ULL, 'Q' },
        { 1'000'000'000'000ULL, 'T' },
        { 1'000'000'000ULL, 'B' },
        { 1'000'000ULL, 'M' },
    } };
    for (auto const& [divisor, letter] : UNITS) {
        if (n >= divisor)
            return fmt::format("{}.{}{}", n / divisor, (n % divisor) / (divisor / 10), letter);
    }
    return fmt::format("{}", n);
}

std::string exact_play_time(std::uint64_t ticks)
{
    // Hours come from whole hours of ticks, minutes from ticks/3600 and seconds from ticks/60;
    // 234,420 ticks give "1:05:07".
    return fmt::format("{}:{:02}:{:02}", ticks / TICKS_PER_HOUR, ticks / 3600 % 60, ticks / 60 % 60);
}

std::string format_play_time(std::uint64_t ticks)
{
    // 100 hours is 21,600,000 ticks, which lands in the next branch as "4D 04H".
    if (ticks < 100 * TICKS_PER_HOUR)
        return exact_play_time(ticks);
    if (ticks < 1000 * TICKS_PER_DAY)
        return fmt::format("{}D {:02}H", ticks / TICKS_PER_DAY, ticks / TICKS_PER_HOUR % 24);
    return fmt::format("{}D", abbreviate_count(ticks / TICKS_PER_DAY));
}

std::string to_screen_chars(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto const byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : static_cast<char>(byte));
            ++i;
            continue;
        }
        // One "?" for each character, however many bytes it takes.
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        std::size_t taken = 1;
        while (taken < length && i + taken < text.size()
               && (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80)
            ++taken;
        out.push_back('?');
        i += taken;
    }
    return out;
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t width)
{
    // Mapping first means each character is one byte, so `width` counts screen cells.
    return text::wrap_words(to_screen_chars(text), width);
}

} // namespace quillon::profile_screen
