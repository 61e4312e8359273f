// Types $60 and $70, the skimmers: they fly in above the surface line with a
// shadow on it and a trail of puffs and splashes; $60 hovers back and forth
// dropping projectiles, $70 makes passes firing shots that land on the line.
// Defeated, both leave a husk, fall to the line and burst.

#include "core/fixed.h"
#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round4 {

namespace {

using combat::AmbientObject;

using PhaseTimer = Word<0>;
using BobPhase = Word<1>;
using Passes = Word<2>;
using Shots = Word<3>;
using Shadow = Word<4>;
using Trail = Word<5>;
using ShadowY = Word<6>;
using TrailCounter = Word<7>;
using TrailX = Word<8>;
using TrailY = Word<9>;
using ArtAttr = Word<10>;

constexpr std::uint16_t NO_ART = 0x2300;
constexpr std::int32_t HUSK_TICKS = 240;
constexpr std::int32_t DEBRIS_TICKS = 120;
constexpr std::int32_t PUFF_TICKS = 40;
constexpr std::int32_t PUFF_AY = 0x1800;

AmbientObject piece_at(std::int32_t x, std::int32_t y, std::uint16_t mapping)
{
    AmbientObject object;
    object.x = x;
    object.y = y;
    object.mapping = mapping;
    object.kind = KIND_PIECE;
    return object;
}

bool no_hit_taken(std::uint8_t taken) { return taken == HIT_NONE || taken == HIT_DEFLECTED; }

class Skimmer final : public EnemyHandler {
public:
    explicit Skimmer(SkimmerParams params)
        : m_p(std::move(params))
        , m_dropper(m_p.variant != 0)
        , m_hurt_phase(m_dropper ? 24 : 28) { }

    std::string name() const override { return m_dropper ? "Enemy60 $17BB0" : "Enemy70 $17470"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        bool const open = slot.phase == 16 || slot.phase == 20 || (!m_dropper && slot.phase == 24);
        return open ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        settle_landed_projectiles(ctx, m_p.landing);
        float_husks(ctx);
        auto const t0 = Trail::get(slot);
        if (!(m_dropper ? drop_program(ctx, slot) : shot_program(ctx, slot))) defeat_sequence(ctx, slot);
        splash(ctx, slot, t0);
        if (slot.live()) draw_extras(ctx, slot);
    }

private:
    SkimmerParams m_p;
    bool m_dropper;
    std::uint16_t m_hurt_phase;

    std::uint16_t attribute_base(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        return slot.attr_override.value_or(object_art_base(ctx, m_dropper ? TYPE_DROPPER : TYPE_SHOOTER));
    }

    std::int32_t wait_draw(EnemyCtx& ctx, std::uint32_t mask, std::uint32_t base) const
    {
        return as_i32((ctx.random.step_slow() & mask) + base);
    }

    void bob(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        auto const angle = (static_cast<std::uint32_t>(BobPhase::get(slot)) + m_p.bob_step) & 0xFFFFu;
        BobPhase::set(slot, as_i32(angle));
        types::advance(slot.y, slot.y_frac, times_2_125(cosine(ctx, angle)));
    }

    void float_husks(EnemyCtx& ctx) const
    {
        for (auto& a : ctx.ambient) {
            if (a.kind != KIND_PIECE || a.mapping != m_p.husk_mapping || a.ay == 0) continue;
            if (std::int64_t { a.y } < std::int64_t { m_p.surface_y }) continue;
            a.vx = m_p.float_vx;
            a.vy = a.ax = a.ay = 0;
            a.x_frac = a.y_frac = 0;
        }
    }

    void start(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        Shadow::set(slot, 1);
        ShadowY::set(slot, add32(slot.y, 16));
        ArtAttr::set(slot, attribute_base(ctx, slot));
    }

    void drop(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const x = add32(slot.x, m_p.drop_dx);
        auto const y = add32(slot.y, m_p.drop_dy);
        auto object = round4_object(x, y, m_p.drop_mapping, m_p.drop_power);
        object.x_step = m_p.drop_step;
        object.vy = whole(m_p.drop_speed);
        auto const fall = std::max<std::int64_t>(std::int64_t { m_p.surface_y } - y, 1);
        object.lifetime = static_cast<std::uint16_t>((fall + m_p.drop_speed - 1) / std::max(m_p.drop_speed, 1));
        object.deflected = 1;
        if (!spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT)) return;
        queue_table_sound(ctx, m_p.drop_sound_index);
        if ((Shots::get(slot) & 1) == 0) {
            auto puff = piece_at(x, y, m_p.puff_mapping);
            puff.vx = as_i32((ctx.random.step_slow() & 0x7FFFu) | 0x10000u);
            puff.vy = as_i32((ctx.random.step_slow() & 0x7FFFu) | 0xFFFD0000u);
            puff.ay = PUFF_AY;
            puff.timer = PUFF_TICKS;
            puff.flicker = 1;
            push_ambient_object(ctx, puff);
        }
        if (Shots::lower(slot) >= 0) return;
        PhaseTimer::set(slot, as_i32(m_p.drop_pause - 1u));
        if (PhaseTimer::get(slot) < 0) Shots::set(slot, as_i32(m_p.drop_count));
    }

    void hover_to(EnemySlot& slot) const
    {
        slot.vx = as_i32(m_p.hover_vx);
        slot.phase = 16;
    }

    // $60's phases; false for a phase it does not list.
    bool drop_program(EnemyCtx& ctx, EnemySlot& slot) const
    {
        switch (slot.phase) {
        case 0:
            slot.hurt_phase = 24;
            slot.defeat_phase = 28;
            start(ctx, slot);
            Trail::set(slot, m_p.trail_mapping);
            slot.ax = m_p.enter_ax;
            slot.vx = as_i32(m_p.enter_vx);
            queue_table_sound(ctx, m_p.appear_sound_index);
            slot.phase = 4;
            return true;
        case 4:
            if (signs_differ(slot.vx, slot.ax)) return true;
            Trail::set(slot, 0);
            slot.ax = 0;
            slot.vx = as_i32(m_p.cruise_vx);
            slot.phase = 8;
            [[fallthrough]];
        case 8:
            if (slot.off_screen == 0) return true;
            slot.stun = 0;
            stop(slot);
            PhaseTimer::set(slot, wait_draw(ctx, m_p.wait_mask_c, m_p.wait_base_c));
            Passes::set(slot, 1);
            slot.phase = 12;
            return true;
        case 12:
            slot.x = add32(ctx.camera_x, -48);
            if (PhaseTimer::lower(slot) >= 0) return true;
            slot.y = as_i32(m_p.y_base_c + (ctx.random.step_slow() & m_p.y_mask_c));
            Shots::set(slot, as_i32(m_p.drop_count));
            PhaseTimer::set(slot, -1);
            slot.attr_override = static_cast<std::uint16_t>((attribute_base(ctx, slot) & 0x1FFFu) | 0x8000u);
            slot.box_id = m_p.hover_mapping;
            hover_to(slot);
            [[fallthrough]];
        case 16:
            if (!no_hit_taken(take_pending_hit(ctx, slot))) return true;
            bob(ctx, slot);
            if (Shots::get(slot) < 0 || ctx.player_x < slot.x) {
                if (Shots::get(slot) < 0 && PhaseTimer::lower(slot) < 0) Shots::set(slot, as_i32(m_p.drop_count));
            } else if ((slot.stun & 7u) == 0) {
                drop(ctx, slot);
            }
            if (std::int64_t { slot.x } <= std::int64_t { ctx.camera_x } + m_p.hover_x) return true;
            slot.stun = 0;
            slot.ay = slot.vy = slot.ax = 0;
            slot.x = add32(ctx.camera_x, m_p.entry_x);
            slot.vx = as_i32(m_p.return_vx);
            slot.phase = 20;
            [[fallthrough]];
        case 20:
            // A hurt or a defeat has changed the phase: the pass goes on from there.
            if (!no_hit_taken(take_pending_hit(ctx, slot))) return true;
            bob(ctx, slot);
            if (std::int64_t { slot.x } > std::int64_t { ctx.camera_x } + m_p.return_x) return true;
            if (Passes::lower(slot) < 0)
                slot.phase = 40;
            else
                hover_to(slot);
            return true;
        case 40:
            Shadow::set(slot, 0);
            slot.phase = 44;
            return true;
        case 44: finish(slot); return true;
        default: return false;
        }
    }

    void shot_countdown(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (Shots::lower(slot) >= 0) return;
        Shots::set(slot, as_i32(m_p.shot_period));
        auto shot = landing_shot(ctx, add32(slot.x, m_p.shot_dx), add32(slot.y, m_p.shot_dy), m_p.landing);
        shot.vx = m_p.shot_velocity[0];
        shot.vy = m_p.shot_velocity[1];
        shot.ay = as_i32(m_p.shot_ay);
        if (spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT)) queue_table_sound(ctx, m_p.shot_sound_index);
    }

    void start_pass(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.ax = as_i32(m_p.pass_ax);
        Trail::set(slot, m_p.trail_mapping);
        queue_table_sound(ctx, m_p.appear_sound_index);
        slot.phase = 8;
    }

    // $70's phases; false for a phase it does not list.
    bool shot_program(EnemyCtx& ctx, EnemySlot& slot) const
    {
        switch (slot.phase) {
        case 0:
            slot.hurt_phase = 28;
            slot.defeat_phase = 32;
            start(ctx, slot);
            PhaseTimer::set(slot, as_i32(m_p.start_ticks - 1u));
            slot.phase = 4;
            if (PhaseTimer::get(slot) < 0) start_pass(ctx, slot);
            return true;
        case 4:
            if (PhaseTimer::lower(slot) < 0) start_pass(ctx, slot);
            return true;
        case 8:
            if (std::int64_t { slot.x } <= std::int64_t { ctx.camera_x } + m_p.entry_x) return true;
            slot.stun = 0;
            stop(slot);
            PhaseTimer::set(slot, wait_draw(ctx, m_p.wait_mask_a, m_p.wait_base_a));
            Passes::set(slot, 0);
            slot.phase = 12;
            return true;
        case 12:
            slot.x = add32(ctx.camera_x, m_p.entry_x);
            if (PhaseTimer::lower(slot) >= 0) return true;
            slot.y = as_i32(m_p.y_base_a + (m_p.y_mask_a & ctx.random.step_slow()));
            slot.attr_override = static_cast<std::uint16_t>(attribute_base(ctx, slot) | 0x8000u);
            slot.box_id = m_p.fly_mapping;
            slot.vx = as_i32(m_p.fly_vx);
            Shots::set(slot, as_i32(m_p.first_shot_delay));
            slot.phase = 16;
            [[fallthrough]];
        case 16:
            if (!no_hit_taken(take_pending_hit(ctx, slot))) return true;
            bob(ctx, slot);
            shot_countdown(ctx, slot);
            if (std::int64_t { slot.x } > std::int64_t { ctx.player_x } + m_p.turn_x) return true;
            if (Passes::get(slot) >= 0) {
                PhaseTimer::set(slot, as_i32(m_p.turn_ticks));
                slot.stun = 0;
                stop(slot);
                slot.phase = 20;
            } else if (slot.off_screen != 0) {
                slot.phase = 44;
            }
            return true;
        case 20:
            // A hurt or a defeat has changed the phase: the turn goes on from there.
            if (!no_hit_taken(take_pending_hit(ctx, slot))) return true;
            bob(ctx, slot);
            if (PhaseTimer::lower(slot) >= 0) return true;
            Trail::set(slot, m_p.trail_mapping_2);
            slot.ax = as_i32(m_p.return_ax);
            queue_table_sound(ctx, m_p.appear_sound_index);
            slot.phase = 24;
            return true;
        case 24:
            if (!no_hit_taken(take_pending_hit(ctx, slot))) return true;
            bob(ctx, slot);
            shot_countdown(ctx, slot);
            if (std::int64_t { slot.x } <= std::int64_t { ctx.camera_x } + m_p.back_x) return true;
            slot.stun = 0;
            stop(slot);
            PhaseTimer::set(slot, wait_draw(ctx, m_p.wait_mask_b, m_p.wait_base_b));
            Passes::lower(slot);
            slot.phase = 12;
            return true;
        case 44:
            Shadow::set(slot, 0);
            slot.phase = 48;
            return true;
        case 48: finish(slot); return true;
        default: return false;
        }
    }

    void defeat_sequence(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const d = static_cast<std::uint16_t>(slot.phase - m_hurt_phase);
        auto const a = slot.attr_override.value_or(NO_ART);
        if (d == 0) {
            slot.phase = slot.prev_phase;
        } else if (d == 4) {
            auto husk = piece_at(slot.x, slot.y, m_p.husk_mapping);
            husk.vx = m_p.husk_velocity[0];
            husk.vy = m_p.husk_velocity[1];
            husk.ay = as_i32(m_p.husk_ay);
            husk.timer = HUSK_TICKS;
            husk.attr = static_cast<std::uint16_t>((a & 0x7FFu) | 0x2000u);
            husk.flip = slot.facing_left;
            push_ambient_object(ctx, husk);
            if (m_dropper) slot.attr_override = static_cast<std::uint16_t>(a | 0x6000u);
            slot.stun = 0;
            slot.ax = 0;
            slot.vx = m_p.fall_velocity[0];
            slot.vy = m_p.fall_velocity[1];
            slot.ay = as_i32(m_p.fall_ay);
            slot.box_id = m_p.fall_mapping;
            slot.phase = static_cast<std::uint16_t>(slot.phase + 4);
        } else if (d == 8) {
            if ((slot.stun & 1u) == 0) {
                auto const r1 = ctx.random.step_slow();
                auto const r2 = ctx.random.step_slow();
                AmbientObject smoke;
                smoke.x = add32(slot.x, std::int64_t { r1 & 63 } - 31);
                smoke.y = add32(slot.y, std::int64_t { r2 & 7 } - 3);
                smoke.kind = KIND_DEBRIS;
                push_ambient_object(ctx, smoke);
            }
            if (std::int64_t { slot.y } < std::int64_t { m_p.surface_y }) return;
            Shadow::set(slot, 0);
            slot.phase = static_cast<std::uint16_t>(slot.phase + 4);
        } else {
            burst(ctx, slot, a);
        }
    }

    void burst(EnemyCtx& ctx, EnemySlot& slot, std::uint16_t attr) const
    {
        for (std::uint16_t i = 0; i < m_p.debris_angles.size(); ++i) {
            auto const angle = m_p.debris_angles[i];
            auto const c = cosine(ctx, angle);
            auto piece = piece_at(slot.x, slot.y, static_cast<std::uint16_t>(m_p.debris_mapping + i));
            piece.vx = 64 * c + 4 * (c & ~3);
            piece.vy = 16 * sine(ctx, angle);
            piece.ay = as_i32(m_p.debris_ay);
            piece.timer = DEBRIS_TICKS;
            piece.attr = attr;
            piece.flip = slot.facing_left;
            piece.flicker = 1;
            push_ambient_object(ctx, piece);
        }
        spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables.explosion_b);
        finish(slot);
    }

    void splash(EnemyCtx& ctx, EnemySlot& slot, std::int32_t t0) const
    {
        auto const trail = Trail::get(slot);
        if (trail != 0 && trail != t0) {
            TrailCounter::set(slot, -1);
            TrailX::set(slot, slot.x);
            TrailY::set(slot, slot.y);
        }
        if (trail == 0 && t0 == 0) return;
        auto const counter = (static_cast<std::uint32_t>(TrailCounter::get(slot)) + 1u) & 0xFFFFu;
        TrailCounter::set(slot, as_i32(counter));
        auto const current = trail != 0 ? trail : t0;
        if (current == m_p.splash_trail_mapping && (counter & m_p.splash_mask & 0xFFFFu) == 0)
            push_spray(ctx, TrailX::get(slot), add32(TrailY::get(slot), m_p.splash_dy), m_p.splash_value);
    }

    void draw_extras(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (Shadow::get(slot) != 0) {
            bool const early = slot.phase < 12;
            auto shadow = piece_at(slot.x, early ? ShadowY::get(slot) : as_i32(m_p.surface_y),
                                   static_cast<std::uint16_t>(early ? m_p.shadow_mapping : m_p.shadow_mapping - 1u));
            shadow.attr = static_cast<std::uint16_t>(ArtAttr::get(slot));
            shadow.timer = 1;
            shadow.flip = slot.facing_left;
            shadow.counted = 1;
            push_ambient_object(ctx, shadow);
        }
        auto const trail = static_cast<std::uint16_t>(Trail::get(slot));
        if (trail == 0) return;
        if (slot.phase > 31 || std::int64_t { slot.x } > std::int64_t { ctx.camera_x } + m_p.entry_x) {
            Trail::set(slot, 0);
            return;
        }
        TrailX::set(slot, slot.x);
        TrailY::set(slot, slot.y);
        if ((TrailCounter::get(slot) & 1) == 0) return;
        auto puff = piece_at(slot.x, slot.y, trail);
        puff.timer = 1;
        push_ambient_object(ctx, puff);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_skimmer(SkimmerParams params)
{
    return std::make_shared<Skimmer const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
