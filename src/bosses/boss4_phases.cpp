// The round-4 boss's phase machine: the table that turns a phase number into
// its step. The steps live in boss4_hull_phases.cpp and boss4_wreck_phases.cpp.

#include "bosses/boss4_fight.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillon::bosses::boss4 {

namespace {

namespace ph = phase;

// The phase table, one row a phase number (0, 4 ... 136): the phase a row
// turns into before its step (the aliases become the phase they stand for in
// the same tick) and the step. Any other phase number ends the fight.
struct PhaseRow {
    std::uint16_t becomes;
    void (Fight::*step)();
};
constexpr std::array<PhaseRow, 35> PHASE_TABLE { {
    { ph::START, &Fight::start },
    { ph::INTRO, &Fight::intro },
    { ph::ADVANCE, &Fight::advance },
    { ph::BOW_GUN, &Fight::bow_gun },
    { ph::BACK_OFF, &Fight::back_off },
    { ph::DECK_SALVO, &Fight::deck_salvo },
    { ph::LUNGE, &Fight::lunge },
    { ph::RETURN, &Fight::return_home }, // 28, an alias of 32
    { ph::RETURN, &Fight::return_home },
    { ph::CHARGE, &Fight::charge },
    { ph::COOL_DOWN, &Fight::cool_down },
    { ph::HULL_WRECK, &Fight::hull_wreck },
    { ph::WRECK_RISE, &Fight::wreck_rise },
    { ph::GUN_AIM, &Fight::gun_aim },
    { ph::GUN_FIRE, &Fight::gun_fire },
    { ph::SETTLE, &Fight::settle_or_withdraw },
    { ph::GUN_SALVO, &Fight::gun_salvo },
    { ph::SINK, &Fight::sink },
    { ph::SALVO2, &Fight::gun_salvo }, // 72 and 76, aliases of 80
    { ph::SALVO2, &Fight::gun_salvo },
    { ph::SALVO2, &Fight::gun_salvo },
    { ph::BOMBING, &Fight::bombing }, // 84, an alias of 88
    { ph::BOMBING, &Fight::bombing },
    { ph::WITHDRAW, &Fight::settle_or_withdraw },
    { ph::RAM_APPROACH, &Fight::ram_approach }, // 96, an alias of 100
    { ph::RAM_APPROACH, &Fight::ram_approach },
    { ph::CLAW_STRIKE, &Fight::claw_strike },
    { ph::RAM, &Fight::ram },
    { ph::BACK_WATER, &Fight::back_water },
    { ph::RAM_SHORT_A, &Fight::ram_short },
    { ph::RAM_SHORT_B, &Fight::ram_short },
    { ph::CORE_CHARGE, &Fight::core_charge },
    { ph::CORE_SURGE, &Fight::core_surge },
    { ph::SINKING, &Fight::sinking },
    { ph::END, &Fight::end_fight },
} };

} // namespace

bool Fight::waited() const
{
    return std::none_of(ctx.combat_objects.begin(), ctx.combat_objects.end(),
        [](combat::CombatObject const& o) { return o.hostile != 0 && (o.active & 1) != 0; });
}

void Fight::phase_step()
{
    std::size_t const row = slot.phase / 4u;
    if (slot.phase % 4 != 0 || row >= PHASE_TABLE.size()) return end_fight();
    auto const& [becomes, step] = PHASE_TABLE[row];
    slot.phase = becomes;
    (this->*step)();
}

} // namespace quillon::bosses::boss4
