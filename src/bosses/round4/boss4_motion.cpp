// The round-4 boss's motion: its position follows the anchor with a bob on
// each axis.

#include "bosses/round4/boss4_fight.h"
#include "bosses/round4/boss4_phase_steps.h"

#include <algorithm>
#include <cstdint>

namespace quillon::bosses::boss4 {

namespace {

// Upper limit for the boss's x position: motion caps slot.x here however far the bob swings.
constexpr std::int32_t NO_X_BEYOND = 432;

} // namespace

std::int32_t Fight::sine(std::int32_t angle) const
{
    auto const& table = ctx.tables().sine_table;
    if (table.empty())
        return 0;
    // The angle is halved and cut to ten bits, so index 0 to 1023, and then taken modulo the table
    // size so a shorter table stays in range. For example, angle 0x0802 gives 0x401 & 0x3FF = 1.
    return table[static_cast<std::size_t>((static_cast<std::uint32_t>(angle) >> 1) & 0x3FF) % table.size()];
}

void Fight::moor(Offset anchor, Bob const& bob)
{
    s.anchor_x = anchor.first;
    s.anchor_y = anchor.second;
    s.bob_x = steps::bob_axis(bob.x_amplitude, bob.x_speed);
    s.bob_x_angle = bob.x_angle;
    s.bob_y = steps::bob_axis(bob.y_amplitude, bob.y_speed);
    s.bob_y_angle = bob.y_angle;
}

void Fight::motion()
{
    // The angles advance by their signed byte speeds and wrap at 16 bits. For example, 0xFFF0 +
    // 0x20 gives 0x0010.
    auto const ax = (s.bob_x_angle + s.bob_x.speed) & 0xFFFF;
    auto const ay = (s.bob_y_angle + s.bob_y.speed) & 0xFFFF;
    s.bob_x_angle = ax;
    s.bob_y_angle = ay;
    // The x term is doubled, so equal amplitudes bob twice as wide in x. With amplitude 64 and
    // sine 4096, x moves 64*4096*2 >> 14 = 32, while y would move 16.
    slot.x = std::min(s.anchor_x + ((s.bob_x.amplitude * sine(ax) * 2) >> 14), NO_X_BEYOND);
    slot.y = s.anchor_y + ((s.bob_y.amplitude * sine(ay)) >> 14);
}

} // namespace quillon::bosses::boss4
