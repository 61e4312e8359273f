// Type $C0, the collapse that closes round 3's section: an unseen director
// that drops rocks from the top of the view while its budget lasts, waits
// for the last critter, shakes the ground, sinks a strip of the floor with
// dust rising, breaks it away and clears the stage once the player has
// fallen through.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"

#include <utility>

namespace quillon::enemies::types::round3 {

namespace collapse {
namespace {

namespace signal = game_types::signal;

// Shake request sent to the player each tick from the quake onward.
constexpr std::uint8_t SHAKE_EFFECT = 6;

// Handler for the collapse director. It is immune to every hit and steps once per update, with no
// Again loop. The phases run Start, StartWait, Dropping, LastCritters, Quake, Sinking,
// FallingThrough and Clearing.
class Collapse final : public EnemyHandler {
public:
    explicit Collapse(CollapseParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "EnemyC0 $19656"; }
    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }
    bool engine_motion() const override { return false; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        // Stun is read before raise_stun, so sink's odd-tick and sink_mask tests see the value
        // from before this tick's raise.
        auto const s = slot.stun;
        raise_stun(slot);
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, s);
        // The shared rock budget and critter count are copied into State after every step.
        state.budget_copy = rock_budget(ctx);
        state.critters_copy = critter_count(ctx);
    }

private:
    CollapseParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t s) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            slot.stun = 0;
            slot.box_id = 0;
            stop(slot);
            // This budget is shared with the critters. Dropping rocks does not spend it, and only
            // a critter ending through leap lowers it.
            set_rock_budget(ctx, m_p.rock_budget);
            set_phase(slot, Phase::StartWait);
            // When start_delay is 0 the unsigned subtraction wraps to -1, so it goes straight to
            // Dropping. The same trick handles quake_ticks below.
            state.wait = as_i32(m_p.start_delay - 1u);
            if (state.wait < 0) {
                state.wait = 0;
                set_phase(slot, Phase::Dropping);
            }
            return;
        case Phase::StartWait:
            if (step_down(state.wait) < 0) {
                state.wait = 0;
                set_phase(slot, Phase::Dropping);
            }
            return;
        case Phase::Dropping:
            // The random stream is advanced at every drop interval, even once the budget has gone
            // negative.
            if (step_down(state.wait) < 0) {
                state.wait = as_i32(m_p.drop_interval);
                auto const r = ctx.random().step_slow();
                if (rock_budget(ctx) >= 0)
                    drop_rock(ctx, r);
            }
            // Tested every tick, so the phase changes as soon as a critter drives the budget below
            // zero, even between drops.
            if (rock_budget(ctx) < 0)
                set_phase(slot, Phase::LastCritters);
            return;
        case Phase::LastCritters:
            // The count falls as critters leave the view or end through leap.
            if (critter_count(ctx) > 0)
                return;
            set_phase(slot, Phase::Quake);
            ctx.requests().set_player_effect(SHAKE_EFFECT);
            state.wait = as_i32(m_p.quake_ticks - 1u);
            if (state.wait < 0)
                end_quake(ctx, slot, state);
            return;
        case Phase::Quake:
            ctx.requests().set_player_effect(SHAKE_EFFECT);
            if (step_down(state.wait) < 0)
                end_quake(ctx, slot, state);
            return;
        case Phase::Sinking: sink(ctx, slot, state, s); return;
        case Phase::FallingThrough:
            ctx.requests().set_player_effect(SHAKE_EFFECT);
            // Once the player reaches fall_y, the Clearing test also runs in the same tick. A
            // player already below clear_y clears the stage at once.
            if (ctx.view().player_y < m_p.fall_y)
                return;
            set_phase(slot, Phase::Clearing);
            [[fallthrough]];
        default:
            ctx.requests().set_player_effect(SHAKE_EFFECT);
            if (ctx.view().player_y < m_p.clear_y)
                return;
            // The clear signal is pushed before the slot is finished.
            push_stage_clear_signal(ctx);
            finish(slot);
            return;
        }
    }

    void drop_rock(EnemyCtx& ctx, std::uint16_t r) const
    {
        // For example, r 0x1234 with drop_mask 0x1E gives 0x14, shifted to 10, and with 8 offsets
        // the index is 2. The modulo keeps the index in range, so rock_offsets must not be empty.
        auto const index = static_cast<std::size_t>((r & m_p.drop_mask) >> 1) % m_p.rock_offsets.size();
        auto* spawned = spawn_extra_enemy(ctx, TYPE_A4, add32(ctx.view().camera_x, m_p.rock_offsets[index]),
                                          add32(ctx.view().camera_y, m_p.drop_y));
        // With no free slot this drop is simply skipped. The budget is unaffected either way.
        if (spawned == nullptr)
            return;
        auto& rock = spawned->slot;
        rock.type_state.start(rock::State { .form = rock::Form::Falling });
        rock.box_id = m_p.rock.rock_box;
        rock.attr_override = m_p.rock.rock_attr;
        rock.ay = as_i32(m_p.rock.rock_gravity);
        // A hit sends the rock back to Falling, and its defeat turns it into Broken.
        rock.hurt_phase = std::to_underlying(rock::Phase::Falling);
        rock.defeat_phase = std::to_underlying(rock::Phase::Broken);
        set_phase(rock, rock::Phase::Falling);
    }

    // The director moves to the stage position that the dust rises from. The floor level and all
    // its trailing copies start at the camera's y, and one override signal sets every column to
    // that y before sinking begins.
    void end_quake(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.stun = 0;
        slot.x = m_p.stage_x;
        slot.y = m_p.stage_y;
        state.floor_level = ctx.view().camera_y;
        state.angle = 0;
        state.history.fill(ctx.view().camera_y);
        signal::ColumnOverride::Values values;
        values.fill(ctx.view().camera_y);
        ctx.signals().push_back(signal::ColumnOverride { values });
        ctx.sounds().push_back(m_p.quake_sound);
        set_phase(slot, Phase::Sinking);
    }

    void sink(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t s) const
    {
        ctx.requests().set_player_effect(SHAKE_EFFECT);
        // Dust rises on every other tick.
        if ((s & 1u) != 0)
            push_dust(ctx, slot);

        // The floor's edge waves as it sinks; the last four levels trail behind.
        auto const angle = static_cast<std::uint32_t>(state.angle);
        // The angle goes up by 16 each tick and wraps at 16 bits.
        auto const c = sine_at(ctx.tables(), angle + 272u);
        state.angle = as_i32((angle + 16u) & 0xFFFFu);
        // The history is shifted so that index 0 holds the newest level and older levels trail
        // behind it.
        for (std::size_t i = HISTORY_LENGTH - 1; i > 0; --i)
            state.history[i] = state.history[i - 1];
        // The wave is about c*17/65536. For example, c 0x10000 gives (0x10000+0x100000)>>16 = 17.
        auto const wave = static_cast<std::int32_t>(std::int64_t { c & ~3 } + std::int64_t { c } * 16) >> 16;
        state.history[0] = add32(state.floor_level, wave);

        signal::ColumnOverride::Values values;
        values.fill(ctx.view().camera_y);
        // Only the columns starting at index 13 follow the history. All other columns stay at the
        // camera's y.
        for (std::size_t i = 0; i < HISTORY_LENGTH; ++i)
            values[13 + i] = state.history[i];
        ctx.signals().push_back(signal::ColumnOverride { values });

        // The floor moves by sink_step only when (s+1) & sink_mask is 0. With mask 7 that is once
        // every 8 ticks.
        if (((s + 1u) & m_p.sink_mask) != 0)
            return;
        state.floor_level = add32(state.floor_level, -std::int64_t { m_p.sink_step });
        // The floor breaks once the level has passed sink_end. Eight blocks, a 4-by-2 grid 16
        // pixels apart starting at block_x and block_y, are set to 0.
        if (state.floor_level >= m_p.sink_end)
            return;
        for (std::int32_t i = 0; i < 4; ++i)
            for (std::int32_t j = 0; j < 2; ++j)
                ctx.signals().push_back(
                    signal::BlockEdit { add32(m_p.block_x, 16 * i), add32(m_p.block_y, 16 * j), 0 });
        ctx.signals().push_back(signal::PartMarker::from_command(m_p.break_command));
        ctx.sounds().push_back(m_p.collapse_sound);
        set_phase(slot, Phase::FallingThrough);
    }

    // The word is read before the dust stream steps. The x spread is x_mask & slow(r) less
    // x_offset, and the gravity is gravity_mask & dust(r) plus the base value.
    void push_dust(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const& dust = m_p.dust;
        auto const r = ctx.random().word();
        ctx.random().step_dust();
        auto particle = ambient(combat::AmbientKind::BouncingPiece,
                                add32(slot.x, std::int64_t { dust.x_mask & combat::Random::slow(r) } - dust.x_offset),
                                slot.y, dust.mapping);
        particle.vy = dust.speed_y;
        particle.ay = as_i32((dust.gravity_mask & combat::Random::dust(r)) + dust.gravity);
        particle.timer = as_i32(dust.frame_count);
        particle.attr = dust.attr;
        push_ambient_object(ctx, particle);
    }
};

} // namespace
} // namespace collapse

std::shared_ptr<EnemyHandler const> make_collapse(CollapseParams params)
{
    return std::make_shared<collapse::Collapse const>(std::move(params));
}

} // namespace quillon::enemies::types::round3
