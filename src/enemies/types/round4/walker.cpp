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

namespace walker {
namespace {

// start turns this flag bit into art bit 0x1000, and fire places the shot 32 below the walker
// instead of 32 above.
constexpr std::uint16_t FLAG_UPSIDE_DOWN = 1;
constexpr std::uint16_t SHOT_TICKS = 11;

class Walker final : public KeepsSpawnFlags<State, &State::spawn_flags> {
public:
    explicit Walker(WalkerParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "EnemyE4 $1AA48"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return immune_until_started(slot);
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        run_phase(ctx, slot, state, terrain);
    }

private:
    WalkerParams m_p;

    void run_phase(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: return start(ctx, slot, state);
        case Phase::Stand: return stand(ctx, slot, state);
        case Phase::WalkOut: return walk_out(ctx, slot, state);
        case Phase::Attack: return attack(ctx, slot, state);
        case Phase::Rest:
            if (lower(state.timer) < 0)
                walk_back(slot, state);
            return;
        case Phase::WalkBack: return walk_home(slot, state);
        case Phase::Knocked: return knocked(ctx, slot);
        case Phase::Fall:
            // It keeps falling while on screen and either vy and ay differ in sign or its position
            // is not solid. Once off screen, or moving with gravity onto solid ground, it explodes
            // and ends.
            if (slot.off_screen == 0 && (signs_differ(slot.vy, slot.ay) || !terrain.is_solid(slot.x, slot.y)))
                return;
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_a);
            finish(slot);
            return;
        default:
            // Hurt, the only phase past Fall, returns to the phase before it, so a hit interrupts
            // nothing.
            if (phase_of<Phase>(slot) > Phase::Fall)
                slot.phase = slot.prev_phase;
            return;
        }
    }

    void start(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.stun = 0;
        stop(slot);
        auto const flip = static_cast<std::uint32_t>(state.spawn_flags & FLAG_UPSIDE_DOWN) << 12;
        // Bit 14 of the instance flags becomes attribute bit 15. Bit 15 is doubled past 16 bits
        // and dropped by the cast, so flags 0xC000 add 0x18000 and leave 0x8000.
        slot.attr_override = static_cast<std::uint16_t>(((object_art_base(ctx, TYPE_WALKER) & 0x7FFFu) | flip)
                                                        + (ctx.instances().current_flags() & 0xC000u) * 2u);
        slot.box_id = m_p.rest_mapping;
        on_hits(slot, Phase::Hurt, Phase::Knocked);
        state.start_x = slot.x;
        set_phase(slot, Phase::Stand);
        // Standing runs at once, so the walker turns and can set off on its first update.
        stand(ctx, slot, state);
    }

    // Turned toward the player until the player comes near.
    void stand(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        // facing_left is 1 when the player is at or right of the walker. walk and fire take their
        // direction from it.
        slot.facing_left = ctx.view().player_x >= slot.x ? 1 : 0;
        if (distance(ctx, slot) >= m_p.near_x)
            return;
        state.timer = as_i32(m_p.step_budget);
        state.step = 0;
        state.step_timer = as_i32(m_p.step_ticks);
        state.step_period = as_i32(m_p.step_ticks);
        set_phase(slot, Phase::WalkOut);
    }

    // Toward the player until it is close enough to attack or its steps run out.
    void walk_out(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        // It steps only while at least attack_x away. A walker already in range, or one whose
        // budget fell below 0, goes straight to Attack.
        if (distance(ctx, slot) >= m_p.attack_x) {
            walk(slot, state, m_p.walk_out);
            if (state.timer >= 0)
                return;
        }
        // budget_left keeps what the walk out left over for walk_back. The attack first holds
        // rest_mapping for rest_ticks.
        state.budget_left = state.timer;
        slot.box_id = m_p.rest_mapping;
        state.timer = as_i32(m_p.rest_ticks);
        state.step = 0;
        set_phase(slot, Phase::Attack);
    }

    void knocked(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        auto const& knock = ctx.tables().knockback;
        slot.box_id = m_p.fall_mapping;
        slot.vy = as_i32(knock[1]);
        slot.ay = as_i32(knock[2]);
        // Knocked is the defeat phase: knock[0] is used as given when the player is left of the
        // walker and negated otherwise.
        slot.vx = ctx.view().player_x < slot.x ? as_i32(knock[0]) : neg32(as_i32(knock[0]));
        set_phase(slot, Phase::Fall);
    }

    static std::uint64_t distance(EnemyCtx const& ctx, EnemySlot const& slot)
    {
        return static_cast<std::uint64_t>(std::llabs(std::int64_t { ctx.view().player_x } - slot.x));
    }

    // One step of a walk when its timer runs out; the step budget counts down in the phase timer.
    static void walk(EnemySlot& slot, State& state, std::array<StepFrame, 4> const& steps)
    {
        if (lower(state.step_timer) >= 0)
            return;
        state.step_timer = state.step_period;
        // The four step frames cycle with step's low two bits. Each moves x by its value, negated
        // when facing_left is set.
        auto const& step = steps[static_cast<std::uint32_t>(state.step) & 3u];
        slot.box_id = step.mapping;
        slot.x = add32(slot.x, slot.facing_left != 0 ? -std::int64_t { step.value } : std::int64_t { step.value });
        lower(state.timer);
        raise(state.step);
    }

    void attack(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // This is checked before the timer moves, so the shot leaves on the update the fire pose's
        // timer equals fire_tick.
        if (slot.box_id == m_p.fire_mapping && state.timer == as_i32(m_p.fire_tick))
            fire(ctx, slot, state);
        if (lower(state.timer) >= 0)
            return;
        // step indexes attack_frames, each giving a pose and its own duration. A negative duration
        // ends the attack at once, and running past the last frame returns to rest_mapping.
        auto const k = static_cast<std::size_t>(state.step);
        raise(state.step);
        if (k < m_p.attack_frames.size()) {
            slot.box_id = m_p.attack_frames[k].mapping;
            state.timer = m_p.attack_frames[k].value;
            if (state.timer >= 0)
                return;
        } else {
            slot.box_id = m_p.rest_mapping;
        }
        set_phase(slot, Phase::Rest);
        // When this comes out below 0, the walk back starts on this same update.
        state.timer = as_i32(m_p.rest_ticks - 1u);
        if (state.timer < 0)
            walk_back(slot, state);
    }

    // Back as many steps as it took out.
    void walk_back(EnemySlot& slot, State& state) const
    {
        // The timer becomes the steps spent: a budget of 10 with 4 left gives 6, and a budget that
        // ran out (budget_left -1) counts as 0 left and gives 10.
        state.timer = as_i32(m_p.step_budget) - std::max(state.budget_left, 0);
        state.step = 0;
        state.step_period = as_i32(m_p.step_ticks);
        state.step_timer = as_i32(m_p.step_ticks);
        set_phase(slot, Phase::WalkBack);
        walk_home(slot, state);
    }

    void walk_home(EnemySlot& slot, State& state) const
    {
        walk(slot, state, m_p.walk_back);
        if (state.timer >= 0)
            return;
        // However the steps added up, the walker ends exactly at start_x.
        slot.x = state.start_x;
        slot.box_id = m_p.rest_mapping;
        set_phase(slot, Phase::Stand);
    }

    void fire(EnemyCtx& ctx, EnemySlot const& slot, State const& state) const
    {
        auto const upside_down = (state.spawn_flags & FLAG_UPSIDE_DOWN) != 0;
        auto shot = round4_object(slot.x, add32(slot.y, upside_down ? 32 : -32), m_p.shot_mapping, m_p.shot_power);
        // x_step is 8 with facing_left set and -8 otherwise; the shot lives SHOT_TICKS ticks.
        shot.x_step = slot.facing_left != 0 ? 8 : -8;
        shot.lifetime = SHOT_TICKS;
        shot.deflected = 1;
        spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT);
    }
};

} // namespace
} // namespace walker

std::shared_ptr<EnemyHandler const> make_walker(WalkerParams params)
{
    return std::make_shared<walker::Walker const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
