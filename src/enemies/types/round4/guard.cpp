// Type $18, round 4's mid-boss: it enters with its own palette and two escort
// flyers, flies a loop, drops to its line, cruises firing shots, leaves and
// dives back throwing a bomb that bursts toward where the player stood. Its
// health shows in its colours; its defeat ends in explosions and a stage clear.

#include "core/fixed.h"
#include "enemies/types/round4/escort.h"
#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::enemies::types::round4 {

namespace {

using game_types::PaletteOp;

using PhaseTimer = Word<0>;
using FlashTimer = Word<1>;
using BobPhase = Word<2>;
using SwayPhase = Word<3>;
using Waves = Word<4>;
using ShotTimer = Word<5>;
using HoldTicks = Word<6>;
using HoverHeight = Word<7>;
using SprayTimer = Word<8>;
using GuardHit = Word<9>;

constexpr std::uint8_t CLASS_GUARDING = 7;
constexpr std::uint8_t CLASS_GUARD_HIT = 1;
constexpr std::uint8_t PALETTE_LINE = 1;
constexpr std::uint8_t FIRST_COLOUR = 2;
constexpr std::uint8_t PLAYER_EFFECT_DEFEAT = 6;
constexpr std::uint16_t MID_BOSS_ART_TYPE = 0x10;

constexpr std::uint8_t BOMB_NONE = 0;
constexpr std::uint8_t BOMB_FLYING = 1;
constexpr std::uint8_t BOMB_HOLDING = 2;
constexpr std::int32_t BOMB_HOLD_TICKS = 30;
constexpr std::int32_t FRAGMENT_SPREAD = 56;

constexpr std::uint16_t HURT_PHASE = 80;
constexpr std::uint16_t DEFEAT_PHASE = 84;

void push_colours(EnemyCtx& ctx, std::span<std::uint16_t const> colours)
{
    for (std::size_t i = 0; i < colours.size(); ++i)
        push_palette_signal(ctx, PaletteOp::set_entry(colours[i], PALETTE_LINE,
                                                      static_cast<std::uint8_t>(FIRST_COLOUR + i)));
}

} // namespace

// The direction from one point to another as an 8-bit angle (0 right, 64 down),
// its slope found by halving the tangent table.
std::uint8_t bomb_direction(combat::CombatRomTables const& tables, std::int32_t dx, std::int32_t dy)
{
    if (dy == 0) return dx >= 0 ? 0 : 128;
    if (dx == 0) return dy > 0 ? 64 : 192;
    auto const ax = static_cast<std::uint64_t>(std::llabs(std::int64_t { dx }));
    auto const ay = static_cast<std::uint64_t>(std::llabs(std::int64_t { dy }));
    auto const quotient = ay * 256 / ax;
    auto const r = static_cast<std::uint16_t>(quotient < 0x10000 ? quotient : ay * 256);
    std::size_t lo = 0;
    std::size_t hi = 63;
    while (hi - lo > 1) {
        auto const mid = (lo + hi) / 2;
        if (tables.tangent_table[mid] <= r)
            lo = mid;
        else
            hi = mid;
    }
    auto const m = static_cast<std::uint32_t>(lo);
    std::uint32_t t = 0;
    if (dx > 0) t = dy > 0 ? m : 256 - m;
    else t = dy > 0 ? 128 - m : 128 + m;
    return static_cast<std::uint8_t>(t);
}

namespace {

class Guard final : public EnemyHandler {
public:
    explicit Guard(GuardParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy18 $13F3A"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        if (slot.phase < 16 || FlashTimer::get(slot) >= 0) return CLASS_IMMUNE;
        if (slot.box_id == m_p.guard_mapping) return CLASS_GUARDING;
        if (GuardHit::get(slot) != 0) return CLASS_GUARD_HIT;
        return CLASS_DAMAGE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        GuardHit::set(slot, slot.box_id == m_p.guard_mapping && slot.pending_attack ? 1 : 0);
        settle_landed_projectiles(ctx, m_p.landing);
        take_pending_hit(ctx, slot);
        if (slot.phase >= DEFEAT_PHASE && slot.phase <= 100) ctx.player_effect = PLAYER_EFFECT_DEFEAT;
        flash(ctx, slot);
        if (slot.phase >= m_p.wake_phase_first && slot.phase < m_p.wake_phase_end) wake(ctx, slot);
        if (slot.handler_flag_c != BOMB_NONE) bomb_step(ctx, slot);
        while (run_phase(ctx, slot)) { }
        update_escorts(ctx, slot, m_p.escort);
    }

private:
    GuardParams m_p;

    void flash(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const timer = FlashTimer::get(slot);
        if (slot.phase == 44 || timer < 0) return;
        if (timer > 0) {
            std::array<std::uint16_t, 7> colours {};
            colours.fill(m_p.flash_colour);
            push_colours(ctx, colours);
        } else {
            auto const h = slot.health == 0 ? 0u : slot.health - 1u;
            auto const p = m_p.palette_by_health[std::min(h, 31u)];
            // A number past the seven palettes changes nothing.
            if (p < m_p.health_palettes.size()) push_colours(ctx, m_p.health_palettes[p]);
        }
        FlashTimer::lower(slot);
    }

    void wake(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        if ((slot.stun & m_p.wake_mask) == 0) push_spray(ctx, add32(slot.x, m_p.wake.dx), as_i32(m_p.wake.y), m_p.wake.value);
    }

    void trail_step(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (SprayTimer::lower(slot) < 0) {
            SprayTimer::set(slot, as_i32(m_p.spray_period));
            push_spray(ctx, add32(slot.x, m_p.spray.dx), as_i32(m_p.spray.y), m_p.spray.value);
        }
        auto const bob = (static_cast<std::uint32_t>(BobPhase::get(slot)) + 19u) & 0xFFFFu;
        BobPhase::set(slot, as_i32(bob));
        auto const s = cosine(ctx, bob);
        types::advance(slot.y, slot.y_frac, (s >> 3) + 2 * s);
    }

    // The horizontal sway: 4.25 or 2.125 times the cosine, added to the 16.16 x.
    void sway(EnemyCtx const& ctx, EnemySlot& slot, bool wide) const
    {
        auto const angle = (static_cast<std::uint32_t>(SwayPhase::get(slot)) + 4u) & 0xFFFFu;
        SwayPhase::set(slot, as_i32(angle));
        auto const c = cosine(ctx, angle);
        types::advance(slot.x, slot.x_frac, wide ? times_4_25(c) : times_2_125(c));
    }

    std::int32_t shot_wait(EnemyCtx& ctx) const
    {
        return as_i32((ctx.random.step_slow() & m_p.shot_mask) + m_p.shot_base);
    }

    void fire_shot(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto shot = landing_shot(ctx, slot.x, add32(slot.y, m_p.shot_dy), m_p.landing);
        std::int32_t const r = ctx.random.step_slow();
        shot.vx = m_p.shot_velocity[0] | r;
        shot.vy = m_p.shot_velocity[1] | r;
        shot.ay = m_p.shot_ay;
        if (spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT)) queue_table_sound(ctx, m_p.shot_sound_index);
    }

    void leave(EnemySlot& slot, std::uint16_t next) const
    {
        slot.box_id = m_p.guard_mapping;
        slot.ax = m_p.leave_ax;
        slot.phase = next;
    }

    void throw_bomb(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto bomb = child_object(ctx, add32(slot.x, m_p.throw_dx), add32(slot.y, m_p.throw_dy), m_p.throw_mapping,
                                 m_p.throw_power);
        bomb.vx = bomb.vy = m_p.throw_speed;
        bomb.deflected = 1;
        if (!spawn_combat_object(ctx, std::move(bomb), OBJECT_LIMIT)) return;
        queue_table_sound(ctx, m_p.throw_sound_index);
        slot.handler_flag_c = BOMB_FLYING;
        HoverHeight::set(slot, as_i32((ctx.random.step_slow() & 0x3Fu) + 32u));
    }

    std::optional<std::size_t> find_bomb(EnemyCtx const& ctx) const
    {
        for (std::size_t i = 0; i < ctx.combat_objects.size(); ++i) {
            auto const& o = ctx.combat_objects[i];
            if (o.parent == ctx.current_index && o.active != 0 && o.mapping == m_p.throw_mapping) return i;
        }
        return std::nullopt;
    }

    void bomb_step(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const found = find_bomb(ctx);
        if (!found) {
            slot.handler_flag_c = BOMB_NONE;
            return;
        }
        auto& bomb = ctx.combat_objects[*found];
        if (slot.handler_flag_c == BOMB_FLYING) {
            auto const g = add32(ctx.camera_y, HoverHeight::get(slot));
            if (bomb.y > g) return;
            bomb.y = g;
            bomb.vx = bomb.vy = bomb.ax = bomb.ay = 0;
            bomb.x_frac = bomb.y_frac = 0;
            slot.spare_word = static_cast<std::uint32_t>(ctx.player_x);
            slot.home_y = ctx.player_y;
            HoldTicks::set(slot, BOMB_HOLD_TICKS);
            slot.handler_flag_c = BOMB_HOLDING;
            return;
        }
        if (HoldTicks::lower(slot) >= 0) return;
        bomb.active = 0;
        auto const bx = bomb.x;
        auto const by = bomb.y;
        auto const t = bomb_direction(ctx.tables, add32(as_i32(slot.spare_word), -std::int64_t { bx }),
                                      add32(slot.home_y, -std::int64_t { by }));
        for (int k = -1; k <= 1; ++k) {
            auto const a = static_cast<std::uint32_t>(4 * t + k * FRAGMENT_SPREAD) & 1023u;
            auto const c = cosine(ctx, a);
            auto fragment = child_object(ctx, bx, by, m_p.burst_mapping, m_p.throw_power);
            fragment.vx = 16 * c + (c & ~3);
            fragment.vy = 16 * sine(ctx, a);
            spawn_combat_object(ctx, std::move(fragment), OBJECT_LIMIT);
        }
        spawn_explosion_at(ctx, bx, by, ctx.tables.explosion_a);
        slot.handler_flag_c = BOMB_NONE;
    }

    void defeat_children(EnemyCtx& ctx, EnemySlot& slot) const
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (auto& o : ctx.combat_objects) {
            if (o.parent != ctx.current_index || o.active == 0) continue;
            if (o.mapping == m_p.throw_mapping || o.mapping == m_p.burst_mapping) {
                o.active = 0;
                points.emplace_back(o.x, o.y);
            } else if (o.mapping == m_p.landing.projectile_mapping) {
                o.active = 0;
            }
        }
        for (auto const& [x, y] : points)
            spawn_explosion_at(ctx, x, y, ctx.tables.explosion_a);
        slot.handler_flag_c = BOMB_NONE;
    }

    // One phase; true when the next phase runs in the same tick.
    bool run_phase(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const timer_expired = [&] { return PhaseTimer::lower(slot) < 0; };
        switch (slot.phase) {
        case 0:
            slot.stun = 0;
            stop(slot);
            ctx.signals.push_back(game_types::GameSignal::fight_start());
            slot.hurt_phase = HURT_PHASE;
            slot.defeat_phase = DEFEAT_PHASE;
            FlashTimer::set(slot, -1);
            slot.x = add32(ctx.camera_x, m_p.appear_dx);
            slot.y = add32(ctx.camera_y, m_p.appear_dy);
            slot.box_id = m_p.appear_mapping;
            slot.attr_override = 0;
            slot.vx = as_i32(m_p.appear_vx);
            PhaseTimer::set(slot, as_i32(m_p.intro_ticks));
            push_palette_signal(ctx, PaletteOp::set_line(m_p.palette, PALETTE_LINE));
            launch_escorts(ctx, slot, m_p.escort);
            ctx.sounds.push_back(m_p.appear_sound);
            slot.phase = 4;
            return false;
        case 4:
            if (!timer_expired()) return false;
            PhaseTimer::set(slot, as_i32(m_p.drift_ticks));
            slot.vx = fraction_only(slot.vx);
            slot.phase = 8;
            return true;
        case 8:
            if (!timer_expired()) return false;
            slot.ax = m_p.intro_accel[0];
            slot.ay = m_p.intro_accel[1];
            slot.phase = 12;
            return true;
        case 12:
            slot.box_id = m_p.flap_mappings[(slot.stun & 1u) != 0 ? 0 : 1];
            if (slot.off_screen == 0) return false;
            slot.stun = 0;
            stop(slot);
            // The attribute's priority bit is also the instance's layer: forcing it high would lift the guard
            // off the player's layer, out of reach of his weapons while its shots and body pass him by.
            slot.attr_override = static_cast<std::uint16_t>((object_art_base(ctx, MID_BOSS_ART_TYPE) & 0x7FFFu)
                                                            | (slot.layer != 0 ? 0x8000u : 0u));
            slot.x = add32(ctx.camera_x, m_p.enter_dx);
            slot.y = ctx.camera_y;
            slot.vx = m_p.enter_velocity[0];
            slot.vy = m_p.enter_velocity[1];
            slot.ay = m_p.enter_ay;
            slot.box_id = m_p.enter_box;
            push_colours(ctx, m_p.entry_palette);
            slot.phase = 16;
            return false;
        case 16:
            if (slot.y <= m_p.drop_y) return false;
            add_hover_escort(ctx, slot, m_p.escort);
            slot.ax = m_p.drop_accel[0];
            slot.ay = m_p.drop_accel[1];
            PhaseTimer::set(slot, as_i32(m_p.drop_ticks));
            slot.phase = 20;
            return true;
        case 20:
            wake(ctx, slot);
            if (!timer_expired()) return false;
            for (auto& a : ctx.ambient)
                if (a.kind == KIND_ESCORT && a.step == ESCORT_HOVERING) a.timer = 1;
            slot.ay = m_p.drop_ay;
            slot.phase = 24;
            return true;
        case 24:
            if (std::int64_t { slot.y } < std::int64_t { m_p.floor_y }) return false;
            slot.stun = 0;
            SprayTimer::set(slot, 0);
            stop(slot);
            slot.y = as_i32(m_p.floor_y);
            queue_table_sound(ctx, m_p.floor_sound_index);
            slot.phase = 28;
            return false;
        case 28: slot.phase = 32; return true;
        case 32:
            slot.box_id = m_p.cruise_mapping;
            Waves::set(slot, as_i32(m_p.shot_count));
            ShotTimer::set(slot, shot_wait(ctx));
            slot.phase = 36;
            return true;
        case 36:
            trail_step(ctx, slot);
            sway(ctx, slot, true);
            if (ShotTimer::lower(slot) >= 0) return false;
            ShotTimer::set(slot, shot_wait(ctx));
            fire_shot(ctx, slot);
            if (Waves::lower(slot) < 0) leave(slot, 40);
            return false;
        case 40:
        case 68:
            trail_step(ctx, slot);
            if (slot.off_screen == 0) return false;
            slot.vx = slot.ax = 0;
            PhaseTimer::set(slot, as_i32(m_p.offscreen_ticks));
            slot.phase = static_cast<std::uint16_t>(slot.phase + 4);
            return true;
        case 44:
            if (!timer_expired()) return false;
            slot.vx = minus_one_plus_fraction(slot.vx);
            slot.phase = 48;
            return false;
        case 48:
            trail_step(ctx, slot);
            if (std::int64_t { slot.x } > std::int64_t { ctx.camera_x } + m_p.dive_x) return false;
            slot.vx = fraction_only(slot.vx);
            PhaseTimer::set(slot, as_i32(m_p.dip_ticks));
            Waves::set(slot, 1);
            slot.box_id = m_p.dive_mapping;
            ctx.sounds.push_back(m_p.dive_sound);
            slot.phase = 52;
            return false;
        case 52:
            trail_step(ctx, slot);
            sway(ctx, slot, false);
            if (!timer_expired()) return false;
            PhaseTimer::set(slot, as_i32(m_p.wave_ticks));
            slot.box_id = m_p.wave_mapping;
            slot.phase = 56;
            return true;
        case 56:
            trail_step(ctx, slot);
            sway(ctx, slot, false);
            if (!timer_expired()) return false;
            throw_bomb(ctx, slot);
            PhaseTimer::set(slot, 32);
            slot.phase = 60;
            return true;
        case 60:
            trail_step(ctx, slot);
            sway(ctx, slot, false);
            if (!timer_expired()) return false;
            slot.box_id = m_p.dive_mapping;
            PhaseTimer::set(slot, as_i32(m_p.climb_ticks));
            slot.phase = 64;
            return true;
        case 64:
            trail_step(ctx, slot);
            if (!timer_expired()) return false;
            PhaseTimer::set(slot, as_i32(m_p.wave_ticks));
            if (Waves::lower(slot) >= 0) {
                slot.phase = 52;
                return true;
            }
            leave(slot, 68);
            return false;
        case 72:
            if (!timer_expired()) return false;
            PhaseTimer::set(slot, as_i32((ctx.random.step_slow() & m_p.turn_mask) + m_p.turn_base));
            slot.vx = minus_one_plus_fraction(slot.vx);
            slot.phase = 76;
            return true;
        case 76:
            trail_step(ctx, slot);
            if (!timer_expired()) return false;
            slot.vx = fraction_only(slot.vx);
            slot.phase = 32;
            return false;
        case HURT_PHASE:
            FlashTimer::set(slot, as_i32(m_p.flash_ticks));
            slot.phase = slot.prev_phase;
            return false;
        case DEFEAT_PHASE:
            defeat_children(ctx, slot);
            slot.phase = 88;
            return true;
        case 88:
            slot.ax = 0;
            slot.vx = as_i32(m_p.defeat_vx);
            PhaseTimer::set(slot, as_i32(m_p.defeat_ticks));
            slot.phase = 92;
            return true;
        case 92: {
            if ((slot.stun & 7u) != 0) return false;
            auto blast = ctx.tables.explosion_b;
            if (ctx.tables.sound_list.size() >= 2) blast.sound = ctx.tables.sound_list[1];
            spawn_explosion_at(ctx, slot.x, slot.y, blast);
            if (!timer_expired()) return false;
            slot.stun = 0;
            slot.box_id = 0;
            stop(slot);
            slot.attr_override = 0;
            slot.y = 0;
            PhaseTimer::set(slot, as_i32(m_p.explode_ticks));
            queue_table_sound(ctx, m_p.defeat_sound_index);
            slot.phase = 96;
            return false;
        }
        case 96:
            if (!timer_expired()) return false;
            PhaseTimer::set(slot, as_i32(m_p.clear_ticks));
            ctx.sounds.push_back(m_p.clear_sound);
            slot.phase = 100;
            return false;
        default:
            if (slot.phase < 100 || !timer_expired()) return false;
            push_stage_clear_signal(ctx);
            slot.defeat_running = 0;
            stop(slot);
            return false;
        }
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_guard(GuardParams params)
{
    return std::make_shared<Guard const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
