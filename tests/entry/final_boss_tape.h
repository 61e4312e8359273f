#pragma once

// The tape that defeats the final boss from the boss part of 7-3: 800 ticks.

namespace quillon::test {

// Walk up to the boss after its intro and keep striking: the fixture's boss has no hit points to spare in
// either form, so one blow brings on the transformation and the next one the final fall.
inline constexpr char const* FINAL_BOSS_TAPE = "0x0 * 400\n0x2 * 94\n0x0 * 2\n0x20 * 2\n0x0 * 5\n0x2 * 65\n"
                                               "0x20 * 1\n0x2 * 65\n0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n"
                                               "0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n"
                                               "0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n"
                                               "0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n"
                                               "0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n"
                                               "0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n"
                                               "0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n0x0 * 6\n0x20 * 2\n"
                                               "0x0 * 6\n";

} // namespace quillon::test
