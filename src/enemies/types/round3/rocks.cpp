// Type $A4, the rock, in three forms: a cluster that breaks open at up to
// three spots as the player comes near, a nest that releases critters while
// the player is near, and a rock the collapse drops, which falls, rolls down
// slopes and breaks on flat ground. Breaking leaves fragments, stage marks
// and critters.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"

namespace quillon::enemies::types::round3 {

namespace rock {
namespace {

using combat::AmbientKind;
using combat::AmbientObject;

// One bit per spot, bits 0 to 2; open_spots equal to 7 under this mask means all three spots have
// opened.
constexpr std::int32_t ALL_SPOTS = 7;

// Cell codes in the low three bits: a landing on 3 rolls with roll_dir +1, on 4 with -1; any other
// code breaks the rock.
constexpr std::uint8_t CODE_SLOPE_RIGHT = 3;
constexpr std::uint8_t CODE_SLOPE_LEFT = 4;

class Rock final : public EnemyHandler {
public:
    explicit Rock(EnemyA4Params params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "EnemyA4 $18B0C"; }

    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const& record) const override
    {
        slot.state = STATE_ACTIVE;
        slot.type_state.start(State { .form = (record.flags & 1) != 0 ? Form::Nest : Form::Cluster });
    }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        // A cluster is always immune; a nest can be damaged only in its Nest phase and a falling
        // rock only while falling or rolling.
        auto const phase = phase_of<Phase>(slot);
        switch (slot.type_state.read<State>().form) {
        case Form::Nest: return phase == Phase::Nest ? CLASS_DAMAGE : CLASS_IMMUNE;
        case Form::Falling: return phase == Phase::Falling || phase == Phase::Rolling ? CLASS_DAMAGE : CLASS_IMMUNE;
        default: return CLASS_IMMUNE;
        }
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        // stun is raised on every update here; its low bit alternates the falling rock's box, and
        // nest_mask tests it to pace critter releases.
        raise_stun(slot);
        auto& state = slot.type_state.as<State>();
        if (state.form == Form::Falling)
            fall(ctx, slot, state, terrain);
        else
            sit(ctx, slot, state);
    }

private:
    EnemyA4Params m_p;

    void fall(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        // A hit or the Broken phase breaks the rock before any movement or view check.
        if (take_pending_hit(ctx, slot) != HIT_NONE || phase_of<Phase>(slot) == Phase::Broken) {
            break_rock(ctx, slot);
            return;
        }
        std::int64_t const x = slot.x;
        // Horizontally within 96 past either view edge and vertically within 255 of camera_y +
        // 112; e.g. camera_x 1000, view_left 0 and view_right 320 allow x from 905 to 1415.
        // Outside, the rock is removed without breaking.
        bool const in_view = std::int64_t { ctx.view().camera_x } + ctx.view().view_left - 96 < x
            && x < std::int64_t { ctx.view().camera_x } + ctx.view().view_right + 96
            && std::llabs(std::int64_t { ctx.view().camera_y } + 112 - slot.y) <= 255;
        if (!in_view) {
            finish(slot);
            return;
        }
        slot.box_id = static_cast<std::uint16_t>(m_p.rock_box + (slot.stun & 1u));
        if (phase_of<Phase>(slot) == Phase::Rolling) {
            // Rolling moves one unit per update in roll_dir; once the point leaves solid ground,
            // roll_gravity is restored as ay and the rock falls again.
            slot.x = add32(slot.x, state.roll_dir);
            if (!terrain.is_solid(slot.x, slot.y)) {
                slot.ay = as_i32(m_p.roll_gravity);
                set_phase(slot, Phase::Falling);
            }
            return;
        }
        if (!terrain.is_solid(slot.x, slot.y))
            return;
        auto const code = terrain.cell_code(slot.x, slot.y) & 7;
        // Clears the low four bits of y to a multiple of 16, e.g. 4663 becomes 4656, and stops
        // vertical motion.
        slot.y &= ~15;
        slot.vy = slot.ay = 0;
        if (code == CODE_SLOPE_RIGHT || code == CODE_SLOPE_LEFT) {
            state.roll_dir = code == CODE_SLOPE_RIGHT ? 1 : -1;
            set_phase(slot, Phase::Rolling);
            return;
        }
        break_rock(ctx, slot);
    }

    void sit(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // The loop only runs again through the continue after a nest's hit, so the phase that hit
        // set is handled in the same update.
        for (;;) {
            switch (phase_of<Phase>(slot)) {
            case Phase::Start: {
                slot.stun = 0;
                stop(slot);
                auto const art = ctx.object_art_bases().find(m_p.art_type);
                // Takes the art base recorded for art_type as the slot's attribute override, or
                // clears the override if none is recorded.
                slot.attr_override = art != ctx.object_art_bases().end() ? std::optional(art->second) : std::nullopt;
                slot.box_id = 0;
                state.open_spots = 0;
                if (state.form == Form::Nest)
                    slot.phase = m_p.nest_phase;
                else
                    set_phase(slot, Phase::Cluster);
                return;
            }
            case Phase::Cluster:
            case Phase::ClusterAlso:
                if (state.form == Form::Nest) {
                    other_phase(ctx, slot, state);
                    return;
                }
                open_spots(ctx, slot, state);
                return;
            case Phase::NestStart:
                slot.hurt_phase = m_p.hurt_phase;
                slot.defeat_phase = m_p.defeat_phase;
                slot.box_id = m_p.nest_box;
                set_phase(slot, Phase::Nest);
                [[fallthrough]];
            case Phase::Nest:
                // A hit taken goes on with the phase it led to.
                if (take_pending_hit(ctx, slot) != HIT_NONE)
                    continue;
                // A release needs the stun bits under nest_mask all clear and the player strictly
                // closer than wake_x and wake_y on each axis; the release point is kept for the
                // marks the defeat pushes.
                if ((slot.stun & m_p.nest_mask) == 0 && within(slot.x, ctx.view().player_x, m_p.wake_x)
                    && within(slot.y, ctx.view().player_y, m_p.wake_y)) {
                    state.spot_x = slot.x;
                    state.spot_y = slot.y;
                    spawn_extra_enemy(ctx, TYPE_FC, slot.x, slot.y);
                }
                return;
            default: other_phase(ctx, slot, state); return;
            }
        }
    }

    // A hurt costs one tick; the defeat breaks the nest.
    void other_phase(EnemyCtx& ctx, EnemySlot& slot, State const& state) const
    {
        if (slot.phase != slot.defeat_phase) {
            slot.phase = slot.prev_phase;
            return;
        }
        // The marks go at the last release point, while the fragments start from the slot's own
        // position.
        push_marks(ctx, state.spot_x, state.spot_y);
        queue_table_sound(ctx, m_p.break_sound);
        queue_table_sound(ctx, m_p.break_sound);
        scatter_fragments(ctx, slot.x, slot.y);
        finish(slot);
    }

    // Spot 2 first: each spot in reach opens once, with a critter, fragments and marks.
    void open_spots(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Several spots can open in one update; a set bit keeps a spot from opening again.
        for (int spot = 2; spot >= 0; --spot) {
            auto const bit = 1 << spot;
            auto const& offset = m_p.spots[static_cast<std::size_t>(spot)];
            auto const sx = add32(slot.x, offset[0]);
            auto const sy = add32(slot.y, offset[1]);
            if ((state.open_spots & bit) != 0 || !within(sx, ctx.view().player_x, m_p.near_x)
                || !within(sy, ctx.view().player_y, m_p.near_y))
                continue;
            state.open_spots |= bit;
            state.spot_x = sx;
            state.spot_y = sy;
            spawn_extra_enemy(ctx, TYPE_FC, sx, sy);
            scatter_fragments(ctx, sx, sy);
            push_marks(ctx, sx, sy);
            queue_table_sound(ctx, m_p.break_sound);
        }
        // Also folds ClusterAlso into Cluster; e.g. open_spots 5, spots 0 and 2, keeps the
        // cluster, while 7 removes it.
        set_phase(slot, Phase::Cluster);
        if ((state.open_spots & ALL_SPOTS) == ALL_SPOTS)
            finish(slot);
    }

    void break_rock(EnemyCtx& ctx, EnemySlot& slot) const
    {
        queue_table_sound(ctx, m_p.break_sound);
        scatter_fragments(ctx, slot.x, slot.y);
        // Without a director holding collapse state, count stays 0 and the spawn is allowed, so a
        // critter appears whenever max_critters is positive.
        std::int64_t count = 0;
        bool allowed = true;
        auto const* director = parent_of(ctx, slot);
        if (auto const* counters = director ? director->type_state.find<collapse::State>() : nullptr) {
            count = counters->critters_copy;
            // Critters already queued as extra spawns count too: with critters_copy 2, one queued
            // and max_critters 3, count is 3 and no critter spawns; a negative budget copy forbids
            // it whatever the count.
            for (auto const& queued : ctx.instances().extra_spawns())
                count += queued.type == TYPE_FC ? 1 : 0;
            allowed = counters->budget_copy >= 0;
        }
        if (allowed && count < std::int64_t { m_p.max_critters })
            spawn_extra_enemy(ctx, TYPE_FC, slot.x, slot.y);
        finish(slot);
    }

    // Four pairs of fragments, each pair with its own random fall; they fly away from the player.
    void scatter_fragments(EnemyCtx& ctx, std::int32_t x0, std::int32_t y0) const
    {
        for (std::size_t pair = 0; pair < 4; ++pair) {
            // One random word per pair, then a slow step; both pieces of the pair share the
            // gravity base plus the masked slow value of that word.
            auto const r = ctx.random().word();
            ctx.random().step_slow();
            auto const ay = as_i32(m_p.fragment_gravity + (combat::Random::slow(r) & m_p.fragment_gravity_mask));
            for (std::size_t k = 2 * pair; k < 2 * pair + 2; ++k) {
                auto const& fragment = m_p.fragments[k];
                auto const s = sine_at(ctx.tables(), fragment.angle);
                auto const c = sine_at(ctx.tables(), fragment.angle + 256u);
                auto const shift = (fragment.shift + 1u) & 31u;
                auto piece = ambient(AmbientKind::BouncingPiece, add32(x0, fragment.dx), add32(y0, fragment.dy),
                                     k % 2 == 0 ? m_p.fragment_mapping_a : m_p.fragment_mapping_b);
                // vx is (c >> 2) + 4c shifted left; e.g. c 100 and shift 1 give (25 + 400) << 1 =
                // 850. It is negated when the break point is left of the player.
                auto const vx = as_i32(static_cast<std::uint32_t>((c >> 2) + c * 4) << shift);
                piece.vx = x0 < ctx.view().player_x ? neg32(vx) : vx;
                piece.vy = as_i32(static_cast<std::uint32_t>(s * 4) << shift);
                piece.ay = ay;
                piece.timer = 255;
                piece.attr = m_p.fragment_attr;
                piece.flicker = 1;
                push_ambient_object(ctx, piece);
            }
        }
    }

    void push_marks(EnemyCtx& ctx, std::int32_t x0, std::int32_t y0) const
    {
        // Each mark becomes a block edit at the point plus the mark's offset, with mark_dy added
        // to the vertical offset, carrying the mark's code.
        for (auto const& mark : m_p.marks)
            ctx.signals().push_back(game_types::signal::BlockEdit {
                add32(x0, mark.first), add32(y0, std::int64_t { m_p.mark_dy } + mark.second), mark.code });
    }
};

} // namespace
} // namespace rock

std::shared_ptr<EnemyHandler const> make_rock(EnemyA4Params params)
{
    return std::make_shared<rock::Rock const>(std::move(params));
}

} // namespace quillon::enemies::types::round3
