#pragma once

// Numbers and texts as the profile screen shows them: short counts for the
// narrow columns, play time from ticks, and word wrapping for the lower panel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::profile_screen {

// Plain decimal below a million, else one truncated decimal and M, B, T or Q.
std::string abbreviate_count(std::uint64_t n);

// H:MM:SS under 100 hours, "{}D {:02}H" under 1,000 days, else the days abbreviated.
std::string format_play_time(std::uint64_t ticks);

// H:MM:SS at any length, hours unpadded: the lower panel's exact time.
std::string exact_play_time(std::uint64_t ticks);

// The font's set: a..z upper-cased, other ASCII kept, anything else "?".
std::string to_screen_chars(std::string_view text);

// Words packed greedily into lines of at most `width` characters; a longer
// word is cut into pieces of `width`.
std::vector<std::string> wrap_text(std::string_view text, std::size_t width);

// The long text for the lower panel of a notice that starts with a known prefix; any other notice as it is.
std::string_view notice_explanation(std::string_view notice);

} // namespace quillon::profile_screen
