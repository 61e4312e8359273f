// Type $E4, the walker: it stands until the player comes near, walks toward
// the player, attacks with a short shot at one frame of its animation, walks
// back and snaps to its home. Defeated, it is knocked away and explodes on
// the ground.

#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::enemies::types::round4 {

namespace {

using PhaseTimer = Word<0>;
using Step = Word<1>;
using StepTimer = Word<2>;
using StepPeriod = Word<3>;
using BudgetLeft = Word<4>;
using StartX = Word<5>;
using Flags = Word<6>;

constexpr std::uint16_t FLAG_UPSIDE_DOWN = 1;
constexpr std::uint16_t SHOT_TICKS = 11;

class Walker final : public KeepsSpawnFlags<Flags> {
public:
    explicit Walker(EnemyE4Params params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "EnemyE4 $1AA48"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return immune_in_phase_0(slot);
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        switch (slot.phase) {
        case 0: {
            slot.stun = 0;
            stop(slot);
            auto const flip = static_cast<std::uint32_t>(Flags::get(slot) & FLAG_UPSIDE_DOWN) << 12;
            slot.attr_override = static_cast<std::uint16_t>(((object_art_base(ctx, TYPE_WALKER) & 0x7FFFu) | flip)
                                                            + (ctx.current_flags & 0xC000u) * 2u);
            slot.box_id = m_p.rest_mapping;
            slot.hurt_phase = 32;
            slot.defeat_phase = 24;
            StartX::set(slot, slot.x);
            slot.phase = 4;
            [[fallthrough]];
        }
        case 4:
            slot.facing_left = ctx.player_x >= slot.x ? 1 : 0;
            if (distance(ctx, slot) >= m_p.near_x) return;
            PhaseTimer::set(slot, as_i32(m_p.step_budget));
            Step::set(slot, 0);
            StepTimer::set(slot, as_i32(m_p.step_ticks));
            StepPeriod::set(slot, as_i32(m_p.step_ticks));
            slot.phase = 8;
            return;
        case 8:
            if (distance(ctx, slot) >= m_p.attack_x) {
                walk(slot, m_p.walk_out);
                if (PhaseTimer::get(slot) >= 0) return;
            }
            BudgetLeft::set(slot, PhaseTimer::get(slot));
            slot.box_id = m_p.rest_mapping;
            PhaseTimer::set(slot, as_i32(m_p.rest_ticks));
            Step::set(slot, 0);
            slot.phase = 12;
            return;
        case 12: attack(ctx, slot); return;
        case 16:
            if (PhaseTimer::lower(slot) < 0) walk_back(slot);
            return;
        case 20: walk_home(slot); return;
        case 24: {
            auto const& knock = ctx.tables.knockback;
            slot.box_id = m_p.fall_mapping;
            slot.vy = as_i32(knock[1]);
            slot.ay = as_i32(knock[2]);
            slot.vx = ctx.player_x < slot.x ? as_i32(knock[0]) : neg32(as_i32(knock[0]));
            slot.phase = 28;
            return;
        }
        case 28:
            if (slot.off_screen == 0 && (signs_differ(slot.vy, slot.ay) || !terrain.is_solid(slot.x, slot.y))) return;
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables.explosion_a);
            finish(slot);
            return;
        default:
            if (slot.phase > 28) slot.phase = slot.prev_phase;
            return;
        }
    }

private:
    EnemyE4Params m_p;

    static std::uint64_t distance(EnemyCtx const& ctx, EnemySlot const& slot)
    {
        return static_cast<std::uint64_t>(std::llabs(std::int64_t { ctx.player_x } - slot.x));
    }

    // One step of a walk when its timer runs out; the step budget counts down in the phase timer.
    static void walk(EnemySlot& slot, std::array<StepFrame, 4> const& steps)
    {
        if (StepTimer::lower(slot) >= 0) return;
        StepTimer::set(slot, StepPeriod::get(slot));
        auto const& step = steps[static_cast<std::uint32_t>(Step::get(slot)) & 3u];
        slot.box_id = step.mapping;
        slot.x = add32(slot.x, slot.facing_left != 0 ? -std::int64_t { step.value } : std::int64_t { step.value });
        PhaseTimer::lower(slot);
        Step::raise(slot);
    }

    void attack(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (slot.box_id == m_p.fire_mapping && PhaseTimer::get(slot) == as_i32(m_p.fire_tick)) fire(ctx, slot);
        if (PhaseTimer::lower(slot) >= 0) return;
        auto const k = static_cast<std::size_t>(Step::get(slot));
        Step::raise(slot);
        if (k < m_p.attack_frames.size()) {
            slot.box_id = m_p.attack_frames[k].mapping;
            PhaseTimer::set(slot, m_p.attack_frames[k].value);
            if (PhaseTimer::get(slot) >= 0) return;
        } else {
            slot.box_id = m_p.rest_mapping;
        }
        slot.phase = 16;
        PhaseTimer::set(slot, as_i32(m_p.rest_ticks - 1u));
        if (PhaseTimer::get(slot) < 0) walk_back(slot);
    }

    void walk_back(EnemySlot& slot) const
    {
        PhaseTimer::set(slot, as_i32(m_p.step_budget) - std::max(BudgetLeft::get(slot), 0));
        Step::set(slot, 0);
        StepPeriod::set(slot, as_i32(m_p.step_ticks));
        StepTimer::set(slot, as_i32(m_p.step_ticks));
        slot.phase = 20;
        walk_home(slot);
    }

    void walk_home(EnemySlot& slot) const
    {
        walk(slot, m_p.walk_back);
        if (PhaseTimer::get(slot) >= 0) return;
        slot.x = StartX::get(slot);
        slot.box_id = m_p.rest_mapping;
        slot.phase = 4;
    }

    void fire(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const upside_down = (Flags::get(slot) & FLAG_UPSIDE_DOWN) != 0;
        auto shot = round4_object(slot.x, add32(slot.y, upside_down ? 32 : -32), m_p.shot_mapping, m_p.shot_power);
        shot.x_step = slot.facing_left != 0 ? 8 : -8;
        shot.lifetime = SHOT_TICKS;
        shot.deflected = 1;
        spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_walker(EnemyE4Params params)
{
    return std::make_shared<Walker const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
