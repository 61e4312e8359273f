#pragma once

// Input scripts (tapes): which buttons are held on each tick, as text.
//
//   # comment            blank lines and comments add no ticks but count as lines
//   0x30 * 3             held for three ticks; pressed on the first only
//   16                   decimal works too
//
// A mask is a "0x" hexadecimal or a decimal number of at most 0x0FFF; a repeat
// count is a decimal number of 1 or more. The pressed mask is what the line
// holds that the previous line did not.

#include "core/result.h"
#include "input/input.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quillon::input_script {

// Ten hours at 60 ticks a second: a tape is read whole into memory, so a
// repeat count (which may be as large as 64 bits allow) cannot be trusted to
// size it.
inline constexpr std::uint64_t MAX_TAPE_TICKS = 10ull * 60 * 60 * 60;

// A tape is text, a line a tick at most; anything this large is not one.
inline constexpr std::uintmax_t MAX_SCRIPT_BYTES = std::uintmax_t { 64 } << 20;

// One Input a tick, or the first fault with its 1-based line number.
Result<std::vector<input::Input>> parse_input_script(std::string_view text);

// The file read whole and parsed; every failure is "{path}: {message}".
Result<std::vector<input::Input>> read_input_script(std::filesystem::path const& path);

} // namespace quillon::input_script
