// The round-4 boss's phase machine: one step per phase, from the hull's
// start through the wreck's loops to the sinking and the end of the fight.

#include "bosses/boss4_fight.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillon::bosses::boss4 {

namespace {

using game_types::GameSignal;
using game_types::PaletteOp;
namespace ph = phase;
namespace sc = scratch;

constexpr std::uint8_t PLAYER_EFFECT_HOLD = 6;

std::int32_t with_amplitude(std::int32_t bob, std::int32_t amp)
{
    return (bob & ~0xFF) | (amp & 0xFF);
}
std::int32_t bob_word(std::int32_t spd, std::int32_t amp)
{
    return ((spd << 8) & 0xFFFF) | (amp & 0xFF);
}

// Moves v toward target by at most n.
std::int32_t toward(std::int32_t v, std::int32_t target, std::int32_t n)
{
    if (v < target) return std::min(v + n, target);
    if (v > target) return std::max(v - n, target);
    return v;
}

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

void Fight::start()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    signal(GameSignal::plane_fill(64, 64, 0xC000, 0));
    signal(GameSignal::packed_word_map(HULL_PLANE_CODE));
    spawn_parts(p.parts.hull_pieces);
    if (auto* cannon = part_at(1)) cannon->flags |= FLAG_HIDDEN;
    set_hit_mode(0);
    set_own_health(static_cast<std::int32_t>(p.hull_health));
    home_x = p.hull_anchor.first;
    home_y = p.hull_anchor.second;
    set<sc::BOB_X>(bob_word(p.hull_bob.x_speed, p.hull_bob.x_amplitude));
    set<sc::BOB_X_ANGLE>(p.hull_bob.x_angle);
    set<sc::BOB_Y>(bob_word(p.hull_bob.y_speed, p.hull_bob.y_amplitude));
    set<sc::BOB_Y_ANGLE>(p.hull_bob.y_angle);
    set_timer(p.intro_ticks);
    set_aux(0);
    slot.phase = ph::INTRO;
    sound(p.start_sound);
}

void Fight::intro()
{
    auto& home_y = slot.home_y;
    auto const t = timer();
    set_timer(t - 1);
    if (t - 1 <= 0) {
        home_y = slot.y;
        set<sc::BOB_Y>(0x808);
        set<sc::BOB_Y_ANGLE>(0);
        slot.phase = ph::ADVANCE;
    } else if (aux() == 0 && get<sc::BOB_Y_ANGLE>() >= 1536) {
        home_y = slot.y + (home_y - slot.y) / 2;
        set<sc::BOB_Y>(0xC30);
        set_aux(1);
    }
}

void Fight::advance()
{
    auto& home_x = slot.home_x;
    if (home_x > 319) {
        slot.phase = ph::BOW_GUN;
        set_timer(0x400);
        set_aux(1);
    } else {
        home_x += 2;
    }
}

void Fight::bow_gun()
{
    auto& home_y = slot.home_y;
    auto const t = timer();
    // Three shots 16 ticks apart, a 32-pixel descent, three more shots.
    if (aux() != 0) {
        auto const v = t - 16;
        set_timer(v);
        if ((v & 0xFF) == 0 && v != 0) fire_bow_gun();
        if (v <= 0) {
            set_timer(32);
            if (aux() < 0) {
                slot.phase = ph::BACK_OFF;
            } else {
                set_timer(31);
                set_aux(0);
                home_y += 1;
            }
        }
    } else {
        set_timer(t - 1);
        if (t - 1 <= 0) {
            set_timer(0x400);
            set_aux(-1);
        }
        home_y += 1;
    }
}

void Fight::back_off()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    auto const t = timer();
    set_timer(t - 1);
    if (t - 1 <= 0) {
        set_timer(528);
        slot.phase = ph::DECK_SALVO;
    }
    home_x -= 2;
    home_y -= 1;
}

void Fight::deck_salvo()
{
    auto const t = timer();
    if (t > 0) {
        set_timer(t - 8);
        if (((t - 8) & 0xFF) == 0) fire_gun(0, static_cast<std::size_t>(std::clamp((t - 8) >> 8, 0, 2)));
        return;
    }
    if (!waited()) return;
    if (parity_odd()) {
        slot.phase = ph::ADVANCE;
    } else {
        set<sc::BOB_X>(32);
        set<sc::BOB_X_ANGLE>(0);
        sound(p.lunge_sound);
        slot.phase = ph::LUNGE;
    }
    set_timer(512);
}

void Fight::lunge()
{
    auto& home_x = slot.home_x;
    auto const t = timer();
    if (t > 511) {
        auto const angle = get<sc::BOB_X_ANGLE>() + 4;
        set<sc::BOB_X_ANGLE>(angle);
        if (angle > 511) {
            set<sc::BOB_X>(0x5F);
            set<sc::BOB_X_ANGLE>(512);
            home_x -= 126;
            set_timer(256);
        }
    } else {
        home_x += get<sc::BOB_X_ANGLE>() >= 1024 ? 2 : -2;
        auto const angle = get<sc::BOB_X_ANGLE>() + 16;
        set<sc::BOB_X_ANGLE>(angle);
        if (angle > 1919) {
            home_x = slot.x;
            set<sc::BOB_X>(0);
            set<sc::BOB_X_ANGLE>(0);
            slot.phase = ph::RETURN;
        }
    }
}

void Fight::return_home()
{
    auto& home_x = slot.home_x;
    if (home_x == 336) {
        palette(PaletteOp::set_entry(WHITE, 3, 1));
        for (std::uint8_t i = 0; i < 4; ++i)
            palette(PaletteOp::set_entry(p.effects.charge_colours[i], 3, static_cast<std::uint8_t>(12 + i)));
        set_timer(128);
        slot.phase = ph::CHARGE;
        sound(p.charge_sound);
    } else {
        home_x = toward(home_x, 336, 2);
    }
}

void Fight::charge()
{
    auto const t = timer();
    if (auto* cannon = part_at(1)) {
        cannon->flags &= static_cast<std::uint16_t>(~FLAG_HIDDEN);
        cannon->origin_x = toward(cannon->origin_x, p.parts.cannon_out_x, 1);
    }
    auto const v = t - 1;
    set_timer(v);
    if (v <= 0) {
        discharge();
        set_timer(40);
        slot.phase = ph::COOL_DOWN;
    } else if (v >= p.effects.steam_gate.min_timer && (v & p.effects.steam_gate.mask) == 0) {
        spawn_steam_puff();
    } else if (v == 4 || v == 8) {
        if (auto* plate = part_at(3)) {
            plate->mapping = static_cast<std::uint16_t>(v == 4 ? p.parts.part3_tiles >> 16 : p.parts.part3_tiles);
            if (v == 8) plate->origin_y = p.parts.part3_dy;
        }
    }
}

void Fight::cool_down()
{
    auto& home_x = slot.home_x;
    auto const t = timer();
    if (t != 0) {
        auto const v = t - 1;
        set_timer(v);
        auto const charge = [&](std::size_t first) {
            for (std::uint8_t i = 0; i < 4; ++i)
                palette(
                    PaletteOp::set_entry(p.effects.charge_colours[first + i], 3, static_cast<std::uint8_t>(12 + i)));
        };
        if (v == 0) {
            for (std::uint8_t i = 0; i < 4; ++i)
                palette(PaletteOp::set_entry(p.effects.charge_end_colours[i], 3, static_cast<std::uint8_t>(12 + i)));
        } else if (v % 2 == 0) {
            for (std::uint8_t line = 0; line < 4; ++line)
                palette(PaletteOp::fade_to_base(line));
            palette(PaletteOp::set_entry(WHITE, 3, 1));
            charge(4);
            if (v == 32 || v == 24 || v == 16 || v == 8) {
                auto const& [first, second] = p.effects.flash_records[static_cast<std::size_t>(v / 8 - 1)];
                push_plane_bands(p.effects.band_address, { first & 0xFFFF, second, p.effects.flash_mask ^ first });
            }
        } else {
            charge(0);
        }
        if (v != 0) {
            if (v % 2 == 0) home_x += 1;
            return;
        }
    }
    auto* cannon = part_at(1);
    if (cannon) cannon->origin_x = toward(cannon->origin_x, p.parts.cannon_in_x, 1);
    if (!cannon || cannon->origin_x == p.parts.cannon_in_x) {
        if (cannon) cannon->flags |= FLAG_HIDDEN;
        slot.phase = parity_odd() ? ph::RETURN : ph::ADVANCE;
    }
}

void Fight::hull_wreck()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    auto const t = timer();
    ctx.player_effect = PLAYER_EFFECT_HOLD;
    auto const v = t - 1;
    set_timer(v);
    if (v > 0) {
        if (v % 2 == 0 && static_cast<std::uint16_t>(slot.y) < 496) {
            spawn_smoke(slot.x, slot.y, 0);
            if (v % 16 == 0) sound(p.wreck_smoke_sound);
        }
        if (v % 8 == 0) spawn_steam(slot.x, slot.y);
        if ((v & 2) == 0) {
            home_y += 1;
            home_x ^= (ctx.random.word() >> 8) & 3;
        }
        plume_test();
    } else {
        wreck();
    }
}

void Fight::wreck_rise()
{
    auto& home_y = slot.home_y;
    auto const t = timer();
    switch (t) {
    case 0:
        set_aux(aux() - 1);
        home_y -= 2;
        if (aux() <= 0) {
            throw_claw(0);
            set_timer(4);
        }
        break;
    case 4:
    case 8: {
        auto const* claw = part_at(t == 4 ? 0 : 1);
        if (claw && claw->phase_word == 8) {
            if (countdown() % 4 == 0) home_y -= 1;
        } else if (claw && claw->phase_word == 12) {
            if (countdown() % 2 == 0) home_y += 1;
        } else if (!claw || claw->phase_word == 0) {
            ctx.sounds.push_back(p.ready_sound);
            if (t == 4) throw_claw(1);
            set_timer(t + 4);
        }
        break;
    }
    case 12:
        if (!step_parts_toward(p.parts.pose_regroup, 2)) {
            if (auto* claw = part_at(0)) {
                claw->step = size::CLAW;
                claw->timer = p.claw_health;
            }
            if (auto* gun = part_at(1)) gun->step = size::GUN;
            set_timer(16);
            sound(p.regroup_sound);
        }
        break;
    case 16:
        if (step_parts_toward(p.parts.pose_regroup, 3)) break;
        if (step_parts_toward(p.parts.pose_regroup, p.parts.pose_regroup.size())) break;
        set_timer(20);
        break;
    case 20: {
        auto const bx = with_amplitude(get<sc::BOB_X>(), toward(amplitude(get<sc::BOB_X>()), 8, 1));
        auto const by = with_amplitude(get<sc::BOB_Y>(), toward(amplitude(get<sc::BOB_Y>()), 32, 1));
        set<sc::BOB_X>(bx);
        set<sc::BOB_Y>(by);
        home_y = toward(home_y, 320, 1);
        if (amplitude(bx) == 8 && amplitude(by) == 32 && home_y == 320) set_timer(24);
        break;
    }
    default: {
        auto const odd = parity_odd();
        switch (hit_mode()) {
        case 2:
            slot.phase = odd ? ph::RAM_APPROACH : ph::RAM_SHORT_A;
            break;
        case 3:
            slot.phase = ph::SINK;
            break;
        default:
            slot.phase = ph::GUN_AIM;
            break;
        }
        break;
    }
    }
}

void Fight::gun_aim()
{
    auto& home_y = slot.home_y;
    home_y = toward(home_y, 336, 2);
    if (!waited()) return;
    if (!step_parts_toward(p.parts.pose_gun_low, SIZE_MAX)) {
        ctx.sounds.push_back(p.ready_sound);
        set_timer(544);
        slot.phase = ph::GUN_FIRE;
    }
}

void Fight::gun_fire()
{
    auto const t = timer();
    auto v = t - 1;
    set_timer(v);
    if (v <= 0) {
        set_timer(64);
        slot.phase = ph::SETTLE;
        return;
    }
    auto const low = v & 0xFF;
    if (low == 28 || low == 16) {
        auto* gun = part_at(1);
        if (gun && gun->phase_word == 4) {
            gun->origin_x += p.parts.gun_recoil.first;
            gun->origin_y += p.parts.gun_recoil.second;
            fire_mortar();
        } else {
            set_timer(64);
            slot.phase = ph::SETTLE;
        }
        return;
    }
    if (low == 0) {
        v = (v | 0xA0) - 0x100;
        set_timer(v);
    }
    auto const raised = (v & 0xC0) == 0x40 || (v & 0xC0) == 0x80;
    step_parts_toward(raised ? p.parts.pose_gun_high : p.parts.pose_gun_low, SIZE_MAX);
}

void Fight::settle_or_withdraw()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    auto const t = timer();
    auto const& pose = part_destroyed(1) ? p.parts.pose_gun_high_broken : p.parts.pose_gun_high;
    if (slot.phase == ph::SETTLE) {
        if (amplitude(get<sc::BOB_X>()) != 0) {
            set<sc::BOB_X>(with_amplitude(get<sc::BOB_X>(), amplitude(get<sc::BOB_X>()) - 1));
            set<sc::BOB_Y>(with_amplitude(get<sc::BOB_Y>(), amplitude(get<sc::BOB_Y>()) - 1));
        }
        home_y = toward(home_y, 352, 2);
        if (step_parts_toward(pose, SIZE_MAX)) return;
        set_timer(t - 1);
        if (t - 1 <= 0) {
            set_timer(1808);
            slot.phase = ph::GUN_SALVO;
        }
        return;
    }
    if (step_parts_toward(pose, SIZE_MAX)) return;
    if (home_y >= 321) {
        home_y -= 2;
    } else if (home_x < 256) {
        home_x += 2;
        throw_bomb();
    } else {
        set_timer(32);
        slot.phase = ph::CORE_CHARGE;
    }
}

void Fight::gun_salvo()
{
    auto const t = timer();
    auto const gun = slot.phase == ph::GUN_SALVO ? 1u : 2u;
    if (t > 0) {
        auto const v = t - 8;
        set_timer(v);
        auto const h = v >> 8;
        if ((v & 0xFF) == 0 && h != 3 && h != 4)
            fire_gun(gun, static_cast<std::size_t>(std::clamp(h < 5 ? h : h - 5, 0, 2)));
        return;
    }
    if (waited()) slot.phase = gun == 1 ? ph::SINK : ph::WITHDRAW;
}

void Fight::sink()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    if (!waited()) return;
    if (home_y < 448) {
        home_y += 1;
        return;
    }
    if (step_parts_toward(part_destroyed(1) ? p.parts.pose_sink_broken : p.parts.pose_sink, SIZE_MAX)) return;
    if (home_x >= 65) {
        home_x -= 3;
        return;
    }
    auto const by = with_amplitude(get<sc::BOB_Y>(), toward(amplitude(get<sc::BOB_Y>()), 32, 1));
    set<sc::BOB_Y>(by);
    if (amplitude(by) == 32) {
        set<sc::BOB_Y>(0x820);
        set_timer(1808);
        slot.phase = ph::SALVO2_ALIAS_A;
    }
}

void Fight::bombing()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    home_x = toward(home_x, 256, 1);
    home_y = toward(home_y, 304, 1);
    if (home_x == 256 && home_y == 304)
        slot.phase = ph::SINK;
    else
        throw_bomb();
}

void Fight::ram_approach()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    auto const ax = amplitude(get<sc::BOB_X>());
    auto const ay = amplitude(get<sc::BOB_Y>());
    if (ax != 0 || ay > 15) {
        if (ax != 0) set<sc::BOB_X>(with_amplitude(get<sc::BOB_X>(), toward(ax, 0, 1)));
        if (ay > 15) set<sc::BOB_Y>(with_amplitude(get<sc::BOB_Y>(), ay - 1));
        if (home_x != 304) home_x += 1;
        if (home_y != 320) home_y -= 1;
        return;
    }
    if (home_x != 304) {
        home_x = toward(home_x, 304, 1);
        return;
    }
    if (home_y != 320) {
        home_y = toward(home_y, 320, 1);
        return;
    }
    if (!part_destroyed(0) && step_parts_toward(p.parts.pose_ram_ready, SIZE_MAX)) return;
    set_timer(320);
    slot.phase = ph::CLAW_STRIKE;
}

void Fight::claw_strike()
{
    auto const t = timer();
    auto const v = t - 1;
    set_timer(v);
    if (v <= 0 || part_destroyed(0)) {
        set_timer(128);
        slot.phase = ph::RAM;
        return;
    }
    auto const low = v & 0xFF;
    if (low == 0) {
        auto* claw = part_at(0);
        if (claw && claw->phase_word == 0 && !p.parts.pose_claw.empty()) {
            claw->origin_x = p.parts.pose_claw.front().first;
            claw->origin_y = p.parts.pose_claw.front().second;
            claw->phase_word = 4;
            sound(p.parts.claw_sound);
        }
    }
    if (low <= 31) step_parts_toward(p.parts.pose_claw, SIZE_MAX);
}

void Fight::ram()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    auto const t = timer();
    if (home_y > 319) {
        home_y -= 1;
        return;
    }
    if (step_parts_toward(p.parts.pose_ram, SIZE_MAX)) return;
    set_timer(t - 1);
    if (t - 1 <= 0 || part_destroyed(0)) {
        set_timer(192);
        slot.phase = ph::BACK_WATER;
    } else {
        home_x += 3;
    }
}

void Fight::back_water()
{
    auto& home_x = slot.home_x;
    auto const t = timer();
    auto const v = t - 1;
    set_timer(v);
    auto* claw = part_at(0);
    if (v > 0 && (!claw || claw->phase_word == 0)) {
        if (v % 4 == 0) send_wave();
        claw = part_at(0);
        if (v % 2 == 0 && claw) {
            claw->origin_x ^= 2;
            claw->origin_y ^= 1;
        }
        home_x -= 3;
    } else {
        set_timer(128);
        slot.phase = ph::BOMBING_ALIAS;
    }
}

void Fight::ram_short()
{
    set_timer(128);
    slot.phase = ph::RAM;
}

void Fight::core_charge()
{
    auto& home_y = slot.home_y;
    auto const t = timer();
    if (!waited()) return;
    if (home_y < 416) {
        home_y += 1;
        return;
    }
    auto const ay = amplitude(get<sc::BOB_Y>());
    if (ay > 15) set<sc::BOB_Y>(with_amplitude(get<sc::BOB_Y>(), ay - 1));
    set_timer(t - 1);
    if (t - 1 <= 0) {
        set_timer(256);
        slot.phase = ph::CORE_SURGE;
        sound(p.surge_sound);
        spawn_ember(p.ember_mappings.back());
    }
}

void Fight::core_surge()
{
    auto& home_x = slot.home_x;
    auto const t = timer();
    auto const v = t - 1;
    set_timer(v);
    if (v == 145) {
        release_surge();
        fire_surge_shots();
    }
    if (t >= 80 && t <= 143) home_x += (288 - home_x) >> 4;
    if (v >= 144 && v % 4 == 0) spawn_orbit_spark();
    if (v <= 0) {
        set_timer(24);
        slot.phase = ph::WRECK_RISE;
    }
}

void Fight::sinking()
{
    auto& home_x = slot.home_x;
    auto& home_y = slot.home_y;
    auto const t = timer();
    ctx.player_effect = PLAYER_EFFECT_HOLD;
    auto const v = t - 1;
    set_timer(v);
    if (home_x < -72) {
        palette(PaletteOp::fill_line(WHITE, 2));
        set_timer(128);
        slot.phase = ph::END;
        return;
    }
    home_x += get<sc::DRIFT>();
    if ((v & 7) == 0) {
        auto const r = step_random();
        auto params = ctx.tables.explosion_a;
        params.sound = p.sinking_sound < ctx.tables.sound_list.size() ? ctx.tables.sound_list[p.sinking_sound] : 0;
        enemies::spawn_explosion_at(ctx, slot.x + (static_cast<std::int8_t>(r & 0xFF) >> 1), slot.y, params);
    }
    if ((v & 15) == 0) {
        set<sc::DRIFT>(get<sc::DRIFT>() - 1);
        home_y += 1;
    }
    if ((v & 3) == 0) spawn_smoke(slot.x, slot.y, 0);
}

void Fight::end_fight()
{
    auto const t = timer();
    ctx.player_effect = PLAYER_EFFECT_HOLD;
    auto const v = t - 1;
    set_timer(v);
    if ((v & 7) == 0) palette(PaletteOp::fade_to_base(2));
    if (v <= 0) finish();
}

void Fight::finish()
{
    switch_off_pattern_shells();
    if (get<sc::CLEARED, std::uint8_t>() == 0) {
        enemies::push_stage_clear_signal(ctx);
        set<sc::CLEARED, std::uint8_t>(1);
    }
    slot.state = enemies::STATE_DEFEATED;
    slot.defeat_running = 0;
    slot.vx = slot.vy = slot.ax = slot.ay = 0;
}

void Fight::wreck()
{
    push_wreck_planes();
    spawn_parts(p.parts.wreck_pieces);
    if (auto* part = part_at(8)) part->phase_word = 4;
    switch_off_pattern_shells();
    set_hit_mode(1);
    set_own_health(p.parts.gun_health);
    slot.home_x = p.wreck_anchor.first;
    slot.home_y = p.wreck_anchor.second;
    set<sc::BOB_X>(bob_word(p.wreck_bob.x_speed, p.wreck_bob.x_amplitude));
    set<sc::BOB_X_ANGLE>(p.wreck_bob.x_angle);
    set<sc::BOB_Y>(bob_word(p.wreck_bob.y_speed, p.wreck_bob.y_amplitude));
    set<sc::BOB_Y_ANGLE>(p.wreck_bob.y_angle);
    set_timer(0);
    set_aux(80);
    slot.phase = ph::WRECK_RISE;
    sound(p.start_sound);
    palette(PaletteOp::fill_line(WHITE, 3));
}

} // namespace quillon::bosses::boss4
