// The round-4 boss's hull phases: its start and entry, the bow gun, the deck
// salvo, the lunge and the charge, up to the hull breaking into the wreck.

#include "bosses/round4/boss4_fight.h"
#include "bosses/round4/boss4_phase_steps.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdint>

namespace quillon::bosses::boss4 {

namespace palette = game_types::palette;
namespace signal = game_types::signal;
using namespace steps;

// Hides part 1, the cannon, until the charge. Then sets the hull as the target with its own health
// and moors the boat with the hull's anchor and bob.
void Fight::start()
{
    signal(signal::PlaneFill { 64, 64, 0xC000, 0 });
    signal(signal::PackedWordMap { HULL_PLANE_CODE });
    spawn_parts(p.parts.hull_pieces);
    if (auto* cannon = part_at(1))
        cannon->flags |= FLAG_HIDDEN;
    set_hit_target(Target::Hull);
    set_own_health(static_cast<std::int32_t>(p.hull_health));
    moor(p.hull_anchor, p.hull_bob);
    set_timer(p.intro_ticks);
    s.intro_slowed = 0;
    go(Phase::Intro);
    sound(p.start_sound);
}

// Counts down the intro ticks; at zero the boat is anchored at its current y with a small bob and
// advances.
void Fight::intro()
{
    auto const t = timer();
    set_timer(t - 1);
    if (t - 1 <= 0) {
        s.anchor_y = slot.y;
        s.bob_y = steps::bob_axis(8, 8);
        s.bob_y_angle = 0;
        go(Phase::Advance);
    } else if (s.intro_slowed == 0 && s.bob_y_angle >= 1536) {
        s.anchor_y = slot.y + (s.anchor_y - slot.y) / 2;
        s.bob_y = steps::bob_axis(48, 12);
        s.intro_slowed = 1;
    }
}

void Fight::advance()
{
    // The anchor moves 2 pixels a tick until it passes 319, then the bow gun begins with timer
    // 0x400 and volley 1.
    if (s.anchor_x > 319) {
        go(Phase::BowGun);
        set_timer(0x400);
        s.volley = 1;
    } else {
        s.anchor_x += 2;
    }
}

void Fight::bow_gun()
{
    auto const t = timer();
    // Three shots 16 ticks apart, a 32-pixel descent, three more shots.
    if (s.volley != 0) {
        // 0x400 stepped by 16 reaches 0 in 64 ticks. Shots fire when the timer reaches 0x300,
        // 0x200 and 0x100. At 0, a volley below zero (the second volley) ends in BackOff;
        // otherwise the 31-tick descent starts.
        auto const v = t - 16;
        set_timer(v);
        if ((v & 0xFF) == 0 && v != 0)
            fire_bow_gun();
        if (v <= 0) {
            set_timer(32);
            if (s.volley < 0) {
                go(Phase::BackOff);
            } else {
                set_timer(31);
                s.volley = 0;
                s.anchor_y += 1;
            }
        }
    } else {
        set_timer(t - 1);
        if (t - 1 <= 0) {
            set_timer(0x400);
            s.volley = -1;
        }
        s.anchor_y += 1;
    }
}

void Fight::back_off()
{
    // Lasts the 32 ticks set by the bow gun, moving 64 pixels left and 32 up.
    auto const t = timer();
    set_timer(t - 1);
    if (t - 1 <= 0) {
        set_timer(528);
        go(Phase::DeckSalvo);
    }
    s.anchor_x -= 2;
    s.anchor_y -= 1;
}

void Fight::deck_salvo()
{
    auto const t = timer();
    // 528 stepped by 8 takes 66 ticks. At 512 pattern 2 fires, at 256 pattern 1 and at 0 pattern
    // 0. Then the boss waits for every object to be gone before choosing at random between Advance
    // and Lunge.
    if (t > 0) {
        set_timer(t - 8);
        if (((t - 8) & 0xFF) == 0)
            fire_gun(0, static_cast<std::size_t>(std::clamp((t - 8) >> 8, 0, 2)));
        return;
    }
    if (!waited())
        return;
    if (parity_odd()) {
        go(Phase::Advance);
    } else {
        s.bob_x = steps::bob_axis(32, 0);
        s.bob_x_angle = 0;
        sound(p.lunge_sound);
        go(Phase::Lunge);
    }
    set_timer(512);
}

void Fight::lunge()
{
    auto const t = timer();
    // Wind-up: the x bob angle climbs by 4 to past 511 (128 ticks). Then the bob widens to 95, the
    // angle jumps to 512 and the anchor jumps 126 left.
    if (t > 511) {
        auto const angle = s.bob_x_angle + 4;
        s.bob_x_angle = angle;
        if (angle > 511) {
            s.bob_x = steps::bob_axis(95, 0);
            s.bob_x_angle = 512;
            s.anchor_x -= 126;
            set_timer(256);
        }
    } else {
        // Swing: the angle climbs by 16 from 512 to past 1919 (88 ticks) while the anchor moves ±2
        // a tick. The anchor then pins to the boat and the x bob is cleared.
        s.anchor_x += s.bob_x_angle >= 1024 ? 2 : -2;
        auto const angle = s.bob_x_angle + 16;
        s.bob_x_angle = angle;
        if (angle > 1919) {
            s.anchor_x = slot.x;
            s.bob_x = {};
            s.bob_x_angle = 0;
            go(Phase::Return);
        }
    }
}

void Fight::return_home()
{
    // The anchor steps by 2 toward 336. Once there, the charge colours are set and Charge starts
    // with 128 ticks.
    if (s.anchor_x == 336) {
        palette(palette::SetEntry { WHITE, 3, 1 });
        for (std::uint8_t i = 0; i < 4; ++i)
            palette(palette::SetEntry { p.effects.charge_colours[i], 3, static_cast<std::uint8_t>(12 + i) });
        set_timer(128);
        go(Phase::Charge);
        sound(p.charge_sound);
    } else {
        s.anchor_x = toward(s.anchor_x, 336, 2);
    }
}

void Fight::charge()
{
    auto const t = timer();
    // Every tick the cannon is shown and slides 1 pixel toward its out position.
    if (auto* cannon = part_at(1)) {
        cannon->flags &= static_cast<std::uint16_t>(~FLAG_HIDDEN);
        cannon->origin_x = toward(cannon->origin_x, p.parts.cannon_out_x, 1);
    }
    auto const v = t - 1;
    set_timer(v);
    if (v <= 0) {
        discharge();
        set_timer(40);
        go(Phase::CoolDown);
    } else if (v >= p.effects.steam_gate.min_timer && (v & p.effects.steam_gate.mask) == 0) {
        spawn_steam_puff();
    } else if (v == 4 || v == 8) {
        if (auto* plate = part_at(3)) {
            plate->mapping = static_cast<std::uint16_t>(v == 4 ? p.parts.part3_tiles >> 16 : p.parts.part3_tiles);
            if (v == 8)
                plate->origin_y = p.parts.part3_dy;
        }
    }
}

void Fight::cool_down()
{
    // 40 ticks. Odd ticks show charge colours 0..3. Even ticks fade the lines, show colours 4..7
    // and nudge the anchor right.
    auto const t = timer();
    if (t != 0) {
        auto const v = t - 1;
        set_timer(v);
        auto const charge = [&](std::size_t first) {
            for (std::uint8_t i = 0; i < 4; ++i)
                palette(
                    palette::SetEntry { p.effects.charge_colours[first + i], 3, static_cast<std::uint8_t>(12 + i) });
        };
        if (v == 0) {
            for (std::uint8_t i = 0; i < 4; ++i)
                palette(palette::SetEntry { p.effects.charge_end_colours[i], 3, static_cast<std::uint8_t>(12 + i) });
        } else if (v % 2 == 0) {
            for (std::uint8_t line = 0; line < 4; ++line)
                palette(palette::FadeToBase { line });
            palette(palette::SetEntry { WHITE, 3, 1 });
            charge(4);
            if (v == 32 || v == 24 || v == 16 || v == 8) {
                // Timer 32 uses flash record 3, timer 24 record 2, and so on down to timer 8,
                // which uses record 0.
                auto const& [first, second] = p.effects.flash_records[static_cast<std::size_t>(v / 8 - 1)];
                push_plane_bands(p.effects.band_address, { first & 0xFFFF, second, p.effects.flash_mask ^ first });
            }
        } else {
            charge(0);
        }
        if (v != 0) {
            if (v % 2 == 0)
                s.anchor_x += 1;
            return;
        }
    }
    // Reached on the tick the timer hits 0 and on each tick after. The cannon slides back in, and
    // once it is in it is hidden and the boss returns or advances at random.
    auto* cannon = part_at(1);
    if (cannon)
        cannon->origin_x = toward(cannon->origin_x, p.parts.cannon_in_x, 1);
    if (!cannon || cannon->origin_x == p.parts.cannon_in_x) {
        if (cannon)
            cannon->flags |= FLAG_HIDDEN;
        go(parity_odd() ? Phase::Return : Phase::Advance);
    }
}

void Fight::hull_wreck()
{
    auto const t = timer();
    // The player is held on every tick of the 512.
    ctx.requests().set_player_effect(PLAYER_EFFECT_HOLD);
    auto const v = t - 1;
    set_timer(v);
    if (v > 0) {
        // Smoke rises every even tick while the 16-bit y is above 496, with a sound every 16
        // ticks.
        if (v % 2 == 0 && static_cast<std::uint16_t>(slot.y) < 496) {
            spawn_smoke(slot.x, slot.y, 0);
            if (v % 16 == 0)
                sound(p.wreck_smoke_sound);
        }
        if (v % 8 == 0)
            spawn_steam(slot.x, slot.y);
        // On two ticks of every four, the boat sinks a pixel and its anchor x is jittered by an
        // XOR of 0..3.
        if ((v & 2) == 0) {
            s.anchor_y += 1;
            s.anchor_x ^= (ctx.random().word() >> 8) & 3;
        }
        plume_test();
    } else {
        wreck();
    }
}

} // namespace quillon::bosses::boss4
