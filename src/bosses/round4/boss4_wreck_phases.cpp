// The round-4 boss's wreck phases: the wreck rising, its gun, bombs and rams,
// the core, the sinking and the end of the fight.

#include "bosses/round4/boss4_fight.h"
#include "bosses/round4/boss4_phase_steps.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdint>

namespace quillon::bosses::boss4 {

namespace palette = game_types::palette;
using namespace steps;

void Fight::wreck_rise()
{
    // Here the timer serves as a step marker (0, 4, 8, 12, 16, 20) rather than a countdown; any
    // other value, such as the 24 that core_surge leaves, falls into the default branch and picks
    // the next phase.
    auto const t = timer();
    switch (t) {
    case 0:
        // wreck() sets rise_ticks to 80, so the wreck climbs 2 per tick for 80 ticks, 160 in all,
        // before the first claw is thrown.
        s.rise_ticks -= 1;
        s.anchor_y -= 2;
        if (s.rise_ticks <= 0) {
            throw_claw(0);
            set_timer(4);
        }
        break;
    case 4:
    case 8: {
        auto const* claw = part_at(t == 4 ? 0 : 1);
        // A missing claw counts as attached, so its step still advances.
        auto const claw_phase = claw ? part_phase<WreckClawPhase>(*claw) : WreckClawPhase::Attached;
        if (claw_phase == WreckClawPhase::Reaching) {
            if (ticks() % 4 == 0)
                s.anchor_y -= 1;
        } else if (claw_phase == WreckClawPhase::Reeling) {
            if (ticks() % 2 == 0)
                s.anchor_y += 1;
        } else if (claw_phase == WreckClawPhase::Attached) {
            ctx.sounds().push_back(p.ready_sound);
            if (t == 4)
                throw_claw(1);
            set_timer(t + 4);
        }
        break;
    }
    case 12:
        // Each regroup stage moves on only once step_parts_toward returns false; while parts are
        // still moving the step repeats.
        if (!step_parts_toward(p.parts.pose_regroup, 2)) {
            if (auto* claw = part_at(0)) {
                part_of(*claw).size = size::CLAW;
                part_of(*claw).health = p.claw_health;
            }
            if (auto* gun = part_at(1))
                part_of(*gun).size = size::GUN;
            set_timer(16);
            sound(p.regroup_sound);
        }
        break;
    case 16:
        // The regroup runs in two stages: first with 3 parts, then with the whole pose.
        if (step_parts_toward(p.parts.pose_regroup, 3))
            break;
        if (step_parts_toward(p.parts.pose_regroup, p.parts.pose_regroup.size()))
            break;
        set_timer(20);
        break;
    case 20: {
        set_amplitude(s.bob_x, toward(s.bob_x.amplitude, 8, 1));
        set_amplitude(s.bob_y, toward(s.bob_y.amplitude, 32, 1));
        s.anchor_y = toward(s.anchor_y, 320, 1);
        if (s.bob_x.amplitude == 8 && s.bob_y.amplitude == 32 && s.anchor_y == 320)
            set_timer(24);
        break;
    }
    // The parity decides between the long ram approach and the short ram when the claw is the
    // target.
    default: {
        auto const odd = parity_odd();
        switch (hit_target()) {
        case Target::Claw: go(odd ? Phase::RamApproach : Phase::RamShortA); break;
        case Target::Core: go(Phase::Sink); break;
        default: go(Phase::GunAim); break;
        }
        break;
    }
    }
}

void Fight::gun_aim()
{
    // The anchor eases toward 336 even while waited() holds the phase back.
    s.anchor_y = toward(s.anchor_y, 336, 2);
    if (!waited())
        return;
    if (!step_parts_toward(p.parts.pose_gun_low, SIZE_MAX)) {
        ctx.sounds().push_back(p.ready_sound);
        set_timer(544);
        go(Phase::GunFire);
    }
}

void Fight::gun_fire()
{
    auto const t = timer();
    auto v = t - 1;
    set_timer(v);
    if (v <= 0) {
        set_timer(64);
        go(Phase::Settle);
        return;
    }
    // Trace from 544 (0x220): at 0x200 the low byte is 0, so v becomes (0x2A0) - 0x100 = 0x1A0,
    // then 0x100 becomes 0xA0, and the phase ends at 0. Shots fire at low bytes 0x1C and 0x10 in
    // each block, six in all, unless the gun is no longer armed.
    auto const low = v & 0xFF;
    if (low == 28 || low == 16) {
        auto* gun = part_at(1);
        if (gun && part_phase<GunPhase>(*gun) == GunPhase::Armed) {
            gun->origin_x += p.parts.gun_recoil.first;
            gun->origin_y += p.parts.gun_recoil.second;
            fire_mortar();
        } else {
            set_timer(64);
            go(Phase::Settle);
        }
        return;
    }
    if (low == 0) {
        v = (v | 0xA0) - 0x100;
        set_timer(v);
    }
    // The gun is raised while the low byte lies in 0x40..0xBF and lowered otherwise.
    auto const raised = (v & 0xC0) == 0x40 || (v & 0xC0) == 0x80;
    step_parts_toward(raised ? p.parts.pose_gun_high : p.parts.pose_gun_low, SIZE_MAX);
}

void Fight::settle_or_withdraw()
{
    auto const t = timer();
    auto const& pose = part_destroyed(1) ? p.parts.pose_gun_high_broken : p.parts.pose_gun_high;
    if (phase() == Phase::Settle) {
        // Both amplitudes shrink only while the x amplitude is non-zero, so the y amplitude stops
        // shrinking once x reaches 0.
        if (s.bob_x.amplitude != 0) {
            set_amplitude(s.bob_x, s.bob_x.amplitude - 1);
            set_amplitude(s.bob_y, s.bob_y.amplitude - 1);
        }
        s.anchor_y = toward(s.anchor_y, 352, 2);
        if (step_parts_toward(pose, SIZE_MAX))
            return;
        set_timer(t - 1);
        if (t - 1 <= 0) {
            set_timer(1808);
            go(Phase::GunSalvo);
        }
        return;
    }
    // In any phase other than Settle, the wreck first climbs below 321, then moves right 2 per
    // tick to 256, throwing a bomb on every step, and then charges the core.
    if (step_parts_toward(pose, SIZE_MAX))
        return;
    if (s.anchor_y >= 321) {
        s.anchor_y -= 2;
    } else if (s.anchor_x < 256) {
        s.anchor_x += 2;
        throw_bomb();
    } else {
        set_timer(32);
        go(Phase::CoreCharge);
    }
}

void Fight::gun_salvo()
{
    auto const t = timer();
    auto const gun = phase() == Phase::GunSalvo ? 1u : 2u;
    if (t > 0) {
        // Trace from 1808 (0x710): shots fire at 0x700, 0x600, 0x500, 0x200, 0x100 and 0x000 with
        // indexes 2, 1, 0, 2, 1, 0; 0x400 and 0x300 are skipped, and the phase moves on after t
        // reaches 0 and waited() passes.
        auto const v = t - 8;
        set_timer(v);
        auto const h = v >> 8;
        if ((v & 0xFF) == 0 && h != 3 && h != 4)
            fire_gun(gun, static_cast<std::size_t>(std::clamp(h < 5 ? h : h - 5, 0, 2)));
        return;
    }
    if (waited())
        go(gun == 1 ? Phase::Sink : Phase::Withdraw);
}

void Fight::sink()
{
    if (!waited())
        return;
    // The steps run strictly in order, one per tick: sink to 448, take the sink pose, slide left 3
    // per tick until below 65, then grow the bob to 32.
    if (s.anchor_y < 448) {
        s.anchor_y += 1;
        return;
    }
    if (step_parts_toward(part_destroyed(1) ? p.parts.pose_sink_broken : p.parts.pose_sink, SIZE_MAX))
        return;
    if (s.anchor_x >= 65) {
        s.anchor_x -= 3;
        return;
    }
    set_amplitude(s.bob_y, toward(s.bob_y.amplitude, 32, 1));
    if (s.bob_y.amplitude == 32) {
        s.bob_y = bob_axis(32, 8);
        set_timer(1808);
        go(Phase::Salvo2AliasA);
    }
}

void Fight::bombing()
{
    s.anchor_x = toward(s.anchor_x, 256, 1);
    s.anchor_y = toward(s.anchor_y, 304, 1);
    if (s.anchor_x == 256 && s.anchor_y == 304)
        go(Phase::Sink);
    else
        throw_bomb();
}

void Fight::ram_approach()
{
    auto const ax = s.bob_x.amplitude;
    auto const ay = s.bob_y.amplitude;
    // While the bob is shrinking, the anchor also moves one step right and up each tick; the exact
    // approach to (304, 320) follows once the bob is calm.
    if (ax != 0 || ay > 15) {
        if (ax != 0)
            set_amplitude(s.bob_x, toward(ax, 0, 1));
        if (ay > 15)
            set_amplitude(s.bob_y, ay - 1);
        if (s.anchor_x != 304)
            s.anchor_x += 1;
        if (s.anchor_y != 320)
            s.anchor_y -= 1;
        return;
    }
    if (s.anchor_x != 304) {
        s.anchor_x = toward(s.anchor_x, 304, 1);
        return;
    }
    if (s.anchor_y != 320) {
        s.anchor_y = toward(s.anchor_y, 320, 1);
        return;
    }
    if (!part_destroyed(0) && step_parts_toward(p.parts.pose_ram_ready, SIZE_MAX))
        return;
    set_timer(320);
    go(Phase::ClawStrike);
}

void Fight::claw_strike()
{
    auto const t = timer();
    auto const v = t - 1;
    set_timer(v);
    if (v <= 0 || part_destroyed(0)) {
        set_timer(128);
        go(Phase::Ram);
        return;
    }
    auto const low = v & 0xFF;
    // From 320 the low byte is 0 only at 256, so the claw is thrown once; the pose is stepped for
    // 256..287 and 1..31.
    if (low == 0) {
        auto* claw = part_at(0);
        if (claw && part_phase<ClawPhase>(*claw) == ClawPhase::Attached && !p.parts.pose_claw.empty()) {
            claw->origin_x = p.parts.pose_claw.front().first;
            claw->origin_y = p.parts.pose_claw.front().second;
            set_part_phase(*claw, ClawPhase::Thrown);
            sound(p.parts.claw_sound);
        }
    }
    if (low <= 31)
        step_parts_toward(p.parts.pose_claw, SIZE_MAX);
}

void Fight::ram()
{
    auto const t = timer();
    // The wreck first rises to 319, then takes the ram pose, and only then counts down while
    // pushing right 3 per tick.
    if (s.anchor_y > 319) {
        s.anchor_y -= 1;
        return;
    }
    if (step_parts_toward(p.parts.pose_ram, SIZE_MAX))
        return;
    set_timer(t - 1);
    if (t - 1 <= 0 || part_destroyed(0)) {
        set_timer(192);
        go(Phase::BackWater);
    } else {
        s.anchor_x += 3;
    }
}

void Fight::back_water()
{
    auto const t = timer();
    auto const v = t - 1;
    set_timer(v);
    auto* claw = part_at(0);
    // The backing-off runs only while the claw is attached or gone; a thrown claw ends it early.
    if (v > 0 && (!claw || part_phase<ClawPhase>(*claw) == ClawPhase::Attached)) {
        if (v % 4 == 0)
            send_wave();
        claw = part_at(0);
        if (v % 2 == 0 && claw) {
            // Toggling the low bits every second tick makes the claw shake between two positions
            // without drifting.
            claw->origin_x ^= 2;
            claw->origin_y ^= 1;
        }
        s.anchor_x -= 3;
    } else {
        set_timer(128);
        go(Phase::BombingAlias);
    }
}

void Fight::ram_short()
{
    set_timer(128);
    go(Phase::Ram);
}

void Fight::core_charge()
{
    auto const t = timer();
    if (!waited())
        return;
    if (s.anchor_y < 416) {
        s.anchor_y += 1;
        return;
    }
    if (s.bob_y.amplitude > 15)
        set_amplitude(s.bob_y, s.bob_y.amplitude - 1);
    set_timer(t - 1);
    if (t - 1 <= 0) {
        set_timer(256);
        go(Phase::CoreSurge);
        sound(p.surge_sound);
        spawn_ember(p.ember_mappings.back());
    }
}

void Fight::core_surge()
{
    auto const t = timer();
    auto const v = t - 1;
    set_timer(v);
    if (v == 145) {
        release_surge();
        fire_surge_shots();
    }
    // This closes a sixteenth of the gap to 288 per tick: an anchor at 32 moves by 256 >> 4 = 16
    // to 48.
    if (t >= 80 && t <= 143)
        s.anchor_x += (288 - s.anchor_x) >> 4;
    if (v >= 144 && v % 4 == 0)
        spawn_orbit_spark();
    if (v <= 0) {
        set_timer(24);
        // Timer 24 is not a WreckRise step, so the next WreckRise tick dispatches straight to a
        // new phase.
        go(Phase::WreckRise);
    }
}

void Fight::sinking()
{
    auto const t = timer();
    ctx.requests().set_player_effect(PLAYER_EFFECT_HOLD);
    auto const v = t - 1;
    set_timer(v);
    if (s.anchor_x < -72) {
        palette(palette::FillLine { WHITE, 2 });
        set_timer(128);
        go(Phase::End);
        return;
    }
    // Every 16 ticks drift falls by 1, so the wreck slides left faster and faster while sinking 1
    // pixel at a time.
    s.anchor_x += s.drift;
    if ((v & 7) == 0) {
        auto const r = step_random();
        auto params = ctx.tables().explosion_a;
        // A sinking sound index beyond the sound list plays sound 0.
        params.sound = p.sinking_sound < ctx.tables().sound_list.size() ? ctx.tables().sound_list[p.sinking_sound] : 0;
        // The explosion's x offset is the random low byte taken as signed and halved, so it lies
        // in -64..63.
        enemies::spawn_explosion_at(ctx, slot.x + (static_cast<std::int8_t>(r & 0xFF) >> 1), slot.y, params);
    }
    if ((v & 15) == 0) {
        s.drift = s.drift - 1;
        s.anchor_y += 1;
    }
    if ((v & 3) == 0)
        spawn_smoke(slot.x, slot.y, 0);
}

void Fight::end_fight()
{
    auto const t = timer();
    ctx.requests().set_player_effect(PLAYER_EFFECT_HOLD);
    auto const v = t - 1;
    set_timer(v);
    // From 128 a fade is sent at 120, 112, ... 0, sixteen fades, with finish on the last of them.
    if ((v & 7) == 0)
        palette(palette::FadeToBase { 2 });
    if (v <= 0)
        finish();
}

void Fight::finish()
{
    switch_off_pattern_shells();
    // The cleared flag makes sure the stage-clear signal is pushed only once, even if finish runs
    // again.
    if (s.cleared == 0) {
        enemies::push_stage_clear_signal(ctx);
        s.cleared = 1;
    }
    slot.state = enemies::STATE_DEFEATED;
    slot.defeat_running = 0;
    slot.vx = slot.vy = slot.ax = slot.ay = 0;
}

void Fight::wreck()
{
    push_wreck_planes();
    spawn_parts(p.parts.wreck_pieces);
    // The core's flame burns from the start.
    if (auto* part = part_at(8))
        set_part_phase(*part, FlamePhase::Burning);
    switch_off_pattern_shells();
    set_hit_target(Target::Gun);
    set_own_health(p.parts.gun_health);
    moor(p.wreck_anchor, p.wreck_bob);
    // Timer 0 together with rise_ticks 80 puts WreckRise at its climbing step.
    set_timer(0);
    s.rise_ticks = 80;
    go(Phase::WreckRise);
    sound(p.start_sound);
    palette(palette::FillLine { WHITE, 3 });
}

} // namespace quillon::bosses::boss4
