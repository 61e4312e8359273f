#pragma once

// One tape through round 1 of the fixture: 1-1 from its start through the item
// boxes, the door, the samurai and the leader, then 1-2 to its end.

namespace quillon::test {

// Held buttons a tick: Left 1, Right 2, Down 8, C (jump) 0x10, B (attack) 0x20.
inline constexpr char const* ROUND_1_TAPE = R"(
# 1-1 part 0: jump the test blocks, strike and throw at the ninja, the komuso and the hopper, on to the door
0x12 * 96
0x2 * 4
0x12 * 32
0x2 * 8
0x12 * 6
0x32 * 1
0x12 * 25
0x28 * 1
0x8 * 7
0x10 * 16
0x12 * 64
0x28 * 1
0x8 * 7
0x12 * 16
0x28 * 1
0x8 * 7
0x12 * 6
0x32 * 1
0x12 * 9
0x22 * 1
0x2 * 7
0x12 * 22
0x32 * 1
0x12 * 25
0x28 * 1
0x8 * 7
0x10 * 16
0x2 * 8
0x12 * 48
0x28 * 1
0x8 * 7
0x11 * 16
0x12 * 72
# part 1: stand off from the samurai; it deflects until it has swung, so throw just after each swing
0x2 * 50
0x0 * 40
0x20 * 1
0x0 * 8
0x20 * 1
0x0 * 102
0x20 * 1
0x0 * 8
0x20 * 1
0x0 * 78
# then on through the door
0x12 * 48
0x28 * 1
0x8 * 7
0x12 * 106
# part 2: no buttons; the waiting leader's lock walks the ninja on until it enters. Throw after its swing,
# then the defeated leader's lock walks him to the clear line
0x0 * 166
0x20 * 1
0x0 * 8
0x20 * 1
0x0 * 277
# 1-2 to its end
0x2 * 270
)";

} // namespace quillon::test
