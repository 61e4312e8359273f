// The round-4 boss's phase machine: the table that turns a phase number into
// its step. The steps live in boss4_hull_phases.cpp and boss4_wreck_phases.cpp.

#include "bosses/round4/boss4_fight.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillon::bosses::boss4 {

namespace {

// The phase table, one row a phase number (0, 4 ... 136): the phase a row
// turns into before its step (the aliases become the phase they stand for in
// the same tick) and the step. Any other phase number ends the fight.
struct PhaseRow {
    Phase becomes;
    void (Fight::*step)();
};
constexpr std::array<PhaseRow, BOSS4_PHASES> PHASE_TABLE { {
    { Phase::Start, &Fight::start },
    { Phase::Intro, &Fight::intro },
    { Phase::Advance, &Fight::advance },
    { Phase::BowGun, &Fight::bow_gun },
    { Phase::BackOff, &Fight::back_off },
    { Phase::DeckSalvo, &Fight::deck_salvo },
    { Phase::Lunge, &Fight::lunge },
    { Phase::Return, &Fight::return_home }, // 28, an alias of 32
    { Phase::Return, &Fight::return_home },
    { Phase::Charge, &Fight::charge },
    { Phase::CoolDown, &Fight::cool_down },
    { Phase::HullWreck, &Fight::hull_wreck },
    { Phase::WreckRise, &Fight::wreck_rise },
    { Phase::GunAim, &Fight::gun_aim },
    { Phase::GunFire, &Fight::gun_fire },
    { Phase::Settle, &Fight::settle_or_withdraw },
    { Phase::GunSalvo, &Fight::gun_salvo },
    { Phase::Sink, &Fight::sink },
    { Phase::Salvo2, &Fight::gun_salvo }, // 72 and 76, aliases of 80
    { Phase::Salvo2, &Fight::gun_salvo },
    { Phase::Salvo2, &Fight::gun_salvo },
    { Phase::Bombing, &Fight::bombing }, // 84, an alias of 88
    { Phase::Bombing, &Fight::bombing },
    { Phase::Withdraw, &Fight::settle_or_withdraw },
    { Phase::RamApproach, &Fight::ram_approach }, // 96, an alias of 100
    { Phase::RamApproach, &Fight::ram_approach },
    { Phase::ClawStrike, &Fight::claw_strike },
    { Phase::Ram, &Fight::ram },
    { Phase::BackWater, &Fight::back_water },
    { Phase::RamShortA, &Fight::ram_short },
    { Phase::RamShortB, &Fight::ram_short },
    { Phase::CoreCharge, &Fight::core_charge },
    { Phase::CoreSurge, &Fight::core_surge },
    { Phase::Sinking, &Fight::sinking },
    { Phase::End, &Fight::end_fight },
} };

} // namespace

bool Fight::waited() const
{
    return std::none_of(ctx.combat_objects().begin(), ctx.combat_objects().end(),
                        [](combat::CombatObject const& o) { return o.hostile != 0 && (o.active & 1) != 0; });
}

void Fight::phase_step()
{
    std::size_t const row = slot.phase / 4u;
    if (slot.phase % 4 != 0 || row >= PHASE_TABLE.size())
        return end_fight();
    auto const& [becomes, step] = PHASE_TABLE[row];
    go(becomes);
    (this->*step)();
}

} // namespace quillon::bosses::boss4
