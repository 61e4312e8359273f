// The round-4 boss's motion: its position follows the anchor with a bob on
// each axis.

#include "bosses/boss4_fight.h"
#include "bosses/boss4_phase_steps.h"

#include <algorithm>
#include <cstdint>

namespace quillon::bosses::boss4 {

namespace {


// Motion clamps the boss's x to this, so no bob carries it further right.
constexpr std::int32_t NO_X_BEYOND = 432;

// Byte 1 of a bob word, signed: what the angle gains each tick.
std::int32_t speed(std::int32_t bob)
{
    return static_cast<std::int8_t>((bob >> 8) & 0xFF);
}

} // namespace

std::int32_t Fight::sine(std::int32_t angle) const
{
    auto const& table = ctx.tables().sine_table;
    if (table.empty()) return 0;
    // Halving the angle and keeping ten bits gives an index 0..1023; the modulo keeps a shorter
    // table in range, e.g. angle 512 reads entry 256.
    return table[static_cast<std::size_t>((static_cast<std::uint32_t>(angle) >> 1) & 0x3FF) % table.size()];
}

void Fight::moor(Offset anchor, Bob const& bob)
{
    s.anchor_x = anchor.first;
    s.anchor_y = anchor.second;
    s.bob_x = steps::bob_word(bob.x_speed, bob.x_amplitude);
    s.bob_x_angle = bob.x_angle;
    s.bob_y = steps::bob_word(bob.y_speed, bob.y_amplitude);
    s.bob_y_angle = bob.y_angle;
}

void Fight::motion()
{
    auto const bx = s.bob_x;
    auto const by = s.bob_y;
    auto const ax = (s.bob_x_angle + speed(bx)) & 0xFFFF;
    auto const ay = (s.bob_y_angle + speed(by)) & 0xFFFF;
    s.bob_x_angle = ax;
    s.bob_y_angle = ay;
    // With sine at $4000 and amplitude 10, a peak moves x by 20 but y (next line) by 10: x swings
    // twice as wide.
    slot.x = std::min(s.anchor_x + ((amplitude(bx) * sine(ax) * 2) >> 14), NO_X_BEYOND);
    slot.y = s.anchor_y + ((amplitude(by) * sine(ay)) >> 14);
}

} // namespace quillon::bosses::boss4
