/*
 * Builds the round-4 boss's attacks and the effects that go with them: palette and plane-map
 * signals, ambient water, smoke, steam and spark objects, and hostile combat objects such as gun
 * shells, bow shells, bombs, mortar shots, surges and waves. Each attack starts from
 * attack_template and is placed relative to the boss's slot. It gets a Shot state saying what
 * happens at WATER_LINE and, for gun shells, which pattern drives it, and is then handed to
 * spawn_combat_object with the LIMIT cap. Each tick, step_own_objects walks the owned combat
 * objects. It retires those that reach the water and moves pattern shells through their curve,
 * hold and launch stages, re-aiming them with aim_at_player. Ambient effects are appended to
 * ctx.ambient() and are never tracked here afterwards, except embers, which release_surge
 * consumes.
 */
#include "bosses/round4/boss4_fight.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::bosses::boss4 {

namespace {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

// Passed as the cap to every enemies::spawn_combat_object call in this file.
constexpr std::size_t LIMIT = 8;
constexpr std::uint16_t WAVE_MAPPING = 213;
constexpr std::uint16_t SPARK_MAPPING = 872;

// What every attack starts from: enemy-owned, live, and never stopped by the terrain.
CombatObject attack_template()
{
    CombatObject o;
    o.hostile = 1;
    o.active = 1;
    o.deflected = 1;
    o.lifetime = combat::UNLIMITED_LIFETIME;
    return o;
}

void cleared_pose(CombatObject& o) { o.pose_override = combat::ObjectPose { 0, 0, 0 }; }
void blink(CombatObject& o)
{
    o.vflip_blink = 1;
    o.vflip_period = 1;
}
// Makes the object emit puffs every period ticks using the given mapping; the bow shell uses
// period 4, the mortar 1 and the surge 8.
void trail(CombatObject& o, std::uint16_t period, std::uint16_t mapping)
{
    o.puff_emitter = 1;
    o.puff_period = period;
    o.puff_mapping = mapping;
}

} // namespace

// Effects and signals.

void Fight::install_palette()
{
    auto const& c = p.cram_install;
    // The End phase only stops the flash; every other phase restarts it from the installed colour
    // set.
    if (phase() == Phase::End)
        palette(palette::StopFlash {});
    else
        palette(palette::StartFlash { c.colours, c.count, c.line });
}

void Fight::restore_hull_palette()
{
    for (std::uint8_t i = 0; i < 12; ++i)
        palette(palette::SetEntry { p.hull_colours[i], 0, i });
    palette(palette::SetLine { p.hull_line_1, 1 });
}

void Fight::push_wreck_planes()
{
    // Fills a 64 by 64 block at 0xC000 with tile 0 before the packed wreck map is sent over it.
    signal(signal::PlaneFill { 64, 64, 0xC000, 0 });
    signal(signal::PackedWordMap { WRECK_PLANE_CODE });
}

void Fight::push_plane_bands(std::uint16_t address, std::array<std::uint32_t, 3> tiles)
{
    // Bands sit 128 apart, and each gets a 5-wide strip at its address plus a 32-wide strip 64
    // further on; with address 0x1000, band 2 fills 0x1100 and 0x1140. Tiles are truncated to 16
    // bits.
    for (std::size_t band = 0; band < 3; ++band) {
        auto const tile = static_cast<std::uint16_t>(tiles[band]);
        auto const at = static_cast<std::uint16_t>(address + 128 * band);
        signal(signal::PlaneFill { 5, 1, at, tile });
        signal(signal::PlaneFill { 32, 1, static_cast<std::uint16_t>(at + 64), tile });
    }
}

// Water always appears on WATER_LINE; life becomes the countdown timer.
void Fight::spawn_water(combat::AmbientKind kind, std::int32_t x, std::int32_t life, std::int32_t vx)
{
    AmbientObject water;
    water.kind = kind;
    water.x = x;
    water.y = WATER_LINE;
    water.vx = vx;
    water.timer = life;
    ctx.ambient().push_back(water);
}

void Fight::discharge()
{
    sound(p.charge_end_sound);
    palette(palette::FillFirst { 0, 0, p.effects.charge_flash_count });
    for (std::uint8_t line = 1; line < 4; ++line)
        palette(palette::FillLine { WHITE, line });
    push_plane_bands(p.effects.band_address, p.effects.band_tiles);
    // The bow wave spawned here is later held at the bow by carry_bow_wave.
    spawn_bow_wave();
    if (auto* plate = part_at(3))
        plate->origin_y = p.parts.part3_dy_end;
    // Sixteen drops spaced 16 apart to the boss's left, from slot.x - 16 for k = 1 to slot.x - 256
    // for k = 16.
    for (std::int32_t k = 1; k <= 16; ++k) {
        spawn_water(AmbientKind::FallingDrop, slot.x - 16 * k, 32, drift_vx());
        // back() is the drop just pushed by spawn_water.
        ctx.ambient().back().flip = 1;
    }
}

void Fight::spawn_steam_puff()
{
    auto const& e = p.effects;
    AmbientObject puff;
    puff.kind = AmbientKind::Orbit;
    puff.origin_x = slot.x + e.steam_offset.first;
    puff.origin_y = slot.y + e.steam_offset.second;
    puff.timer = e.steam_radius_life.life;
    // Longer-lived puffs start further into the mapping sequence: a life of 40 adds 5.
    puff.mapping = static_cast<std::uint16_t>(e.steam_mapping + (e.steam_radius_life.life >> 3));
    puff.phase_word
        = static_cast<std::uint16_t>(e.steam_angle.base + (ctx.random().word() & e.steam_angle.random_mask));
    ctx.ambient().push_back(puff);
}

void Fight::spawn_smoke(std::int32_t x, std::int32_t y, std::int32_t dy)
{
    auto const r = ctx.random().word();
    auto const& s = p.smoke;
    AmbientObject smoke;
    smoke.kind = AmbientKind::Shard;
    // Jitter from one random word: the signed word shifted by 9 gives -64..63 in x, and the signed
    // low byte shifted by 2 gives -32..31 in y. For r = 0x8040 that is -64 and +16.
    smoke.x = x + (static_cast<std::int16_t>(r) >> 9);
    smoke.y = y + dy + (static_cast<std::int8_t>(r & 0xFF) >> 2);
    smoke.vx = -8 * ONE;
    smoke.vy = s.smoke_move * ONE;
    smoke.ay = static_cast<std::int32_t>(s.smoke_gravity);
    smoke.mapping = s.smoke_mapping;
    // Bit 11 of the configured attribute is carried separately as flip and bit 15 as late, so only
    // the rest stays in attr.
    smoke.attr = s.smoke_attr & 0xF7FF;
    smoke.age = 1;
    smoke.flip = bit(s.smoke_attr, 11);
    // Whether the piece is counted is random, taken from bit 8 of the same word.
    smoke.counted = bit(r, 8);
    smoke.late = bit(s.smoke_attr, 15);
    ctx.ambient().push_back(smoke);
}

void Fight::spawn_steam(std::int32_t x, std::int32_t y)
{
    auto const r = ctx.random().word();
    auto const& s = p.smoke;
    AmbientObject steam;
    steam.kind = AmbientKind::BouncingPiece;
    steam.x = x + (static_cast<std::int16_t>(r) >> 9);
    steam.y = y + (static_cast<std::int8_t>(r & 0xFF) >> 2);
    steam.vx = -4 * ONE;
    steam.ay = static_cast<std::int32_t>(s.cloud_gravity);
    steam.timer = s.cloud_life - 1;
    steam.mapping = s.cloud_mapping;
    // Adds the low four random bits to the base, so the attribute varies by up to 15 before flip
    // and late are split off.
    auto const g = static_cast<std::uint16_t>((r & 15) + s.cloud_attr_base);
    steam.attr = g & 0xF7FF;
    steam.flip = bit(g, 11);
    steam.late = bit(g, 15);
    steam.counted = 1;
    ctx.ambient().push_back(steam);
}

void Fight::plume_test()
{
    auto const t = timer();
    auto const& pl = p.plume;
    // A plume rises only while the boss is at or below min_y, the timer has reached min_timer, and
    // the timer has none of period_mask's bits set; the comparisons are done as unsigned 16-bit
    // values.
    if (static_cast<std::uint16_t>(slot.y) < pl.min_y || static_cast<std::uint16_t>(t) < pl.min_timer
        || (t & pl.period_mask) != 0)
        return;
    sound(pl.sound);
    AmbientObject column;
    column.kind = AmbientKind::SidedParticle;
    // The high byte of a random word, masked by x_spread_mask, spreads the column to the right of
    // the boss.
    column.x = ((ctx.random().word() >> 8) & pl.x_spread_mask) + slot.x;
    column.y = pl.column_y;
    column.vx = -4 * ONE;
    column.timer = splash_life();
    ctx.ambient().push_back(column);
    spawn_smoke(slot.x, slot.y, -p.smoke.plume_smoke_height);
}

void Fight::spawn_orbit_spark()
{
    auto const r = ctx.random().word();
    AmbientObject spark;
    spark.kind = AmbientKind::OrbitingSpark;
    spark.origin_x = slot.x - 64;
    spark.origin_y = slot.y + 16;
    spark.timer = 31;
    spark.mapping = SPARK_MAPPING;
    spark.phase_word = static_cast<std::uint16_t>(r >> 4);
    spark.step = static_cast<std::uint8_t>(r & 15);
    spark.counted = 1;
    ctx.ambient().push_back(spark);
}

// Embers start where release_surge's default position is, so a surge replaces a live ember in
// place.
void Fight::spawn_ember(std::uint16_t mapping)
{
    AmbientObject ember;
    ember.kind = AmbientKind::Ember;
    ember.x = slot.x - 64;
    ember.y = slot.y + 16;
    ember.timer = 112;
    ember.mapping = mapping;
    ctx.ambient().push_back(ember);
}

// Attacks.

void Fight::aim_at_player(CombatObject& shell) const
{
    // Directions use 256 steps per turn: 0 is right, 64 is down (positive dy), 128 is left and 192
    // is up.
    auto const dx = static_cast<std::int64_t>(ctx.view().player_x) - shell.x;
    auto const dy = static_cast<std::int64_t>(ctx.view().player_y) - shell.y;
    std::int32_t d = 0;
    if (dy == 0) {
        d = dx >= 0 ? 0 : 128;
    } else if (dx == 0) {
        d = dy >= 0 ? 64 : 192;
    } else {
        // The slope |dy|/|dx| in 8.8 fixed point is looked up in the tangent table by binary
        // search. The result lo lies in 0..62, the last index whose entry does not exceed r, given
        // that entry 0 does.
        auto q = std::abs(dy) * 256 / std::abs(dx);
        if (q >= 65536)
            q = std::abs(dy) * 256;
        auto const r = static_cast<std::uint16_t>(q);
        auto const& table = ctx.tables().tangent_table;
        std::size_t lo = 0, hi = 63;
        while (hi - lo > 1) {
            auto const mid = (lo + hi) >> 1;
            if (table[mid] <= r)
                lo = mid;
            else
                hi = mid;
        }
        d = static_cast<std::int32_t>(lo);
        // Folds the first-quadrant index into the right quadrant. For dx < 0 and dy > 0 with index
        // L, -L & 0xFF is 256 - L, and adding 128 gives 128 - L after masking.
        if ((dx < 0) != (dy < 0))
            d = -d & 0xFF;
        if (dx < 0)
            d += 128;
        d &= 0xFF;
    }
    auto& aim = shell.kind_state.as<Shot>();
    // Stored angles use 2048 steps per turn (d * 8) with the low four bits cleared. The shell
    // turns 32 steps per call the shorter way round: from a = 0 toward d = 64, diff is 0x200, so a
    // becomes 32; toward d = 192, diff is 0x600, so a becomes 0x7E0.
    auto a = aim.aimed ? aim.angle & 0x7F0 : Shot::UNAIMED;
    auto const diff = (d * 8 - a) & 0x7F0;
    if (diff != 0)
        a += diff < 0x400 ? 32 : -32;
    a &= 0x7F0;
    aim.angle = static_cast<std::uint16_t>(a);
    aim.aimed = true;
    // The angle picks one of 16 sprite mappings and, by quarter turn, one of four attribute words.
    // Horizontal flip is that word's bit 11 flipped again when the shell moves left, and its
    // vertical-flip bit replaces the shell's own.
    shell.mapping = p.shell_mappings[static_cast<std::size_t>((a >> 6) & 15)];
    auto const m = p.shell_attributes[static_cast<std::size_t>((a >> 9) & 3)];
    shell.flip = static_cast<std::uint8_t>(bit(m, 11) ^ (shell.moving_left() ? 1 : 0));
    shell.attr
        = static_cast<std::uint16_t>((shell.attr & ~combat::ATTR_VERTICAL_FLIP) | (m & combat::ATTR_VERTICAL_FLIP));
}

void Fight::fire_gun(std::size_t gun, std::size_t pattern)
{
    // Gun and pattern are clamped to 2 so they index the 3 by 3 table; the same clamped pair is
    // stored in the Shot for step_own_objects.
    auto const& r = p.gun_patterns[std::min<std::size_t>(gun, 2)][std::min<std::size_t>(pattern, 2)];
    sound(p.gun_sound);
    auto shell = attack_template();
    shell.parent = ctx.instances().current_index();
    // The spawn point lies on the pattern's ellipse at start_angle: each radius times cosine or
    // sine, shifted down by 14 bits.
    auto const curve_x = static_cast<std::int16_t>((std::int64_t { r.radius_x } * cosine(r.start_angle)) >> 14);
    auto const curve_y = static_cast<std::int16_t>((std::int64_t { r.radius_y } * sine(r.start_angle)) >> 14);
    shell.x = slot.x + r.spawn_dx + curve_x;
    shell.y = slot.y + r.spawn_dy + curve_y;
    shell.kind_state.start(
        Shot { .at_water = AtWater::Pass,
               .aimed = true,
               .angle = Shot::UNAIMED,
               .pattern = GunPattern { static_cast<std::uint8_t>(std::min<std::size_t>(gun, 2)),
                                       static_cast<std::uint8_t>(std::min<std::size_t>(pattern, 2)) } });
    shell.lifetime = combat::UNLIMITED_LIFETIME;
    // The player's weapons can shoot a shell down; it leaves smoke.
    auto& smoke = shell.break_effect;
    smoke.effect_kind = combat::BreakKind::Debris;
    smoke.drop_speed = p.smoke.smoke_move;
    smoke.effect_attr = p.smoke.smoke_attr;
    smoke.effect_gravity = static_cast<std::int32_t>(p.smoke.smoke_gravity);
    smoke.effect_mapping = p.smoke.smoke_mapping;
    shell.power = p.shell_power;
    cleared_pose(shell);
    aim_at_player(shell);
    // Drift is added after aiming, as it is on every pattern tick.
    shell.x += r.drift_x;
    shell.y += r.drift_y;
    enemies::spawn_combat_object(ctx, std::move(shell), LIMIT);
}

void Fight::fire_bow_gun()
{
    // Recoil applies only if part 0 still exists.
    if (auto* gun = part_at(0)) {
        gun->origin_x += p.parts.bow_recoil;
        set_part_phase(*gun, BowGunPhase::Recoiling);
    }
    sound(p.bow_sound);
    auto shell = attack_template();
    shell.x = slot.x - 160;
    shell.y = slot.y - 16;
    shell.x_step = p.bow_shell.x_step;
    blink(shell);
    trail(shell, 4, 0);
    shell.mapping = p.bow_shell.mapping;
    shell.kind_state.start(Shot { .at_water = AtWater::Pass });
    shell.power = static_cast<std::uint8_t>(p.bow_shell.power);
    shell.flip = 1;
    cleared_pose(shell);
    // The muzzle flash appears only if the shell was actually spawned.
    if (!enemies::spawn_combat_object(ctx, std::move(shell), LIMIT))
        return;
    AmbientObject flash;
    flash.kind = AmbientKind::BouncingPiece;
    flash.x = slot.x + p.muzzle_flash.x;
    flash.y = slot.y + p.muzzle_flash.y;
    flash.timer = 1;
    flash.mapping = p.muzzle_flash.mapping;
    ctx.ambient().push_back(flash);
}

void Fight::throw_bomb()
{
    // Called every tick, this takes 32 off a 16-bit timer, so the low byte returns to zero every 8
    // calls and a bomb is thrown then. Bits 8 and 9 are zero on every fourth throw, which is when
    // the sound plays.
    auto const t = (timer() - 32) & 0xFFFF;
    set_timer(t);
    if ((t & 0xFF) != 0)
        return;
    if ((t & 0x300) == 0)
        sound(p.bomb_sound);
    auto const v = static_cast<std::int16_t>(step_random());
    auto bomb = attack_template();
    bomb.parent = ctx.instances().current_index();
    bomb.x = slot.x;
    bomb.y = slot.y - 40;
    // A negative random value gives a fast, high throw (4 across, 3 up); otherwise the throw is
    // slow and low (2 and 1). The bomb always goes toward the player's side.
    auto const vx = (v < 0 ? 4 : 2) * ONE;
    bomb.vx = slot.x < ctx.view().player_x ? vx : -vx;
    bomb.vy = (v < 0 ? -3 : -1) * ONE;
    bomb.ay = p.bomb.gravity;
    blink(bomb);
    bomb.mapping = p.bomb.mapping;
    // Splash bombs vanish at the water line and leave a falling drop.
    bomb.kind_state.start(Shot { .at_water = AtWater::Splash });
    bomb.power = static_cast<std::uint8_t>(p.bomb.power);
    cleared_pose(bomb);
    enemies::spawn_combat_object(ctx, std::move(bomb), LIMIT);
}

void Fight::fire_mortar()
{
    sound(p.mortar_sound);
    auto shot = attack_template();
    shot.parent = ctx.instances().current_index();
    shot.x = slot.x + p.mortar.dx;
    shot.y = slot.y + p.mortar.dy;
    shot.x_step = p.mortar.x_step;
    shot.vy = p.mortar.vy * ONE;
    trail(shot, 1, 0);
    shot.mapping = p.mortar.mapping;
    // Vanish shots are switched off at the water line with no effect.
    shot.kind_state.start(Shot { .at_water = AtWater::Vanish });
    shot.power = p.mortar.power;
    shot.flip = 1;
    cleared_pose(shot);
    enemies::spawn_combat_object(ctx, std::move(shot), LIMIT);
}

void Fight::release_surge()
{
    auto surge = attack_template();
    surge.parent = ctx.instances().current_index();
    surge.x = slot.x - 64;
    surge.y = slot.y + 16;
    // The ember becomes the surge.
    for (auto& o : ctx.ambient()) {
        if (o.kind == AmbientKind::Ember && o.live != 0) {
            o.live = 0;
            surge.x = o.x;
            surge.y = o.y;
            break;
        }
    }
    // A constant leftward acceleration.
    surge.ax = -0x5000;
    trail(surge, 8, p.surge_mapping);
    surge.mapping = p.surge_mapping;
    surge.kind_state.start(Shot { .at_water = AtWater::Pass });
    surge.power = 3;
    cleared_pose(surge);
    enemies::spawn_combat_object(ctx, std::move(surge), LIMIT);
}

void Fight::fire_surge_shots()
{
    sound(p.surge_shot_sound);
    // One shot per record, each offset from the same point as the ember.
    for (auto const& record : p.surge_shots) {
        auto shot = attack_template();
        shot.x = slot.x - 64 + record.dx;
        shot.y = slot.y + 16 + record.dy;
        shot.vx = record.vx * ONE;
        shot.vy = record.vy * ONE;
        shot.ax = record.ax;
        shot.ay = record.ay;
        shot.mapping = p.surge_mapping;
        shot.kind_state.start(Shot { .at_water = AtWater::Pass });
        shot.power = 3;
        cleared_pose(shot);
        enemies::spawn_combat_object(ctx, std::move(shot), LIMIT);
    }
}

void Fight::send_wave()
{
    sound(p.wave_sound);
    AmbientObject flash;
    flash.kind = AmbientKind::BouncingPiece;
    // The flash and the wave are placed from s.anchor_x, not from the slot.
    flash.x = s.anchor_x - 88;
    flash.y = slot.y + 36;
    flash.vx = -11 * ONE;
    flash.vy = 3 * ONE;
    flash.timer = 6;
    flash.mapping = p.wave_flash_mapping;
    flash.attr = 0x8000;
    flash.counted = 1;
    flash.late = 1;
    ctx.ambient().push_back(flash);
    auto wave = attack_template();
    wave.x = s.anchor_x - 320;
    wave.y = WATER_LINE;
    wave.mapping = WAVE_MAPPING;
    wave.lifetime = 16;
    // An explicit 32 by 32 hit box centred 16 above the water line, alive for 16 ticks.
    wave.box_mode = combat::BoxMode::Explicit;
    wave.box_dy = -16;
    wave.box_half_w = 16;
    wave.box_half_h = 16;
    wave.kind_state.start(Shot { .at_water = AtWater::Pass });
    wave.power = 1;
    wave.rebounded = 1;
    enemies::spawn_combat_object(ctx, std::move(wave), LIMIT);
}

// No position is set here; carry_bow_wave places the wave each tick.
void Fight::spawn_bow_wave()
{
    auto wave = attack_template();
    wave.parent = ctx.instances().current_index();
    wave.lifetime = p.effects.bow_wave_lifetime;
    auto const& b = p.effects.bow_wave_box;
    wave.box_mode = combat::BoxMode::Explicit;
    wave.box_dx = b.dx;
    wave.box_dy = b.dy;
    wave.box_half_w = b.half_width;
    wave.box_half_h = b.half_height;
    wave.kind_state.start(Shot { .at_water = AtWater::Pass });
    wave.power = p.effects.bow_wave_power;
    wave.rebounded = 1;
    enemies::spawn_combat_object(ctx, std::move(wave), LIMIT);
}

void Fight::carry_bow_wave()
{
    auto const& b = p.effects.bow_wave_box;
    for (auto& o : ctx.combat_objects()) {
        // The wave keeps no handle, so any owned object whose explicit box matches bow_wave_box
        // exactly is treated as the bow wave.
        if (!owned(o) || o.box_mode != combat::BoxMode::Explicit || o.box_dx != b.dx || o.box_dy != b.dy
            || o.box_half_w != b.half_width || o.box_half_h != b.half_height)
            continue;
        // Held at the bow; adding the offset every tick would carry it off the screen.
        o.x = slot.x - p.effects.surge_carry_x;
        o.y = slot.y;
    }
}

void Fight::switch_off_pattern_shells()
{
    // Only shells still on a pattern are switched off; launched ones keep flying.
    for (auto& o : ctx.combat_objects())
        if (owned(o) && o.kind_state.read<Shot>().pattern)
            o.active = 0;
}

void Fight::spawn_trail_puff(CombatObject const& shell)
{
    // One puff every fourth tick of age.
    if ((shell.age & 3) != 3)
        return;
    auto const a = shell.kind_state.read<Shot>().heading();
    AmbientObject puff;
    puff.kind = AmbientKind::Sparkle;
    // Places the puff 64 units behind the heading, with cosine and sine scaled down by 16 bits.
    puff.x = shell.x + static_cast<std::int32_t>((std::int64_t { cosine(a) } * -64) >> 16);
    puff.y = shell.y + static_cast<std::int32_t>((std::int64_t { sine(a) } * -64) >> 16);
    // Uses the first sparkle frame, or 0 if the table is empty.
    puff.mapping = ctx.tables().sparkle_frames.empty() ? 0 : ctx.tables().sparkle_frames.front();
    puff.flicker = 1;
    puff.counted = 1;
    puff.late = shell.layer;
    ctx.ambient().push_back(puff);
}

void Fight::step_own_objects()
{
    for (std::size_t i = 0; i < ctx.combat_objects().size(); ++i) {
        auto& o = ctx.combat_objects()[i];
        if (!owned(o))
            continue;
        // Bombs and mortar shots end at the water line whatever else they carry.
        auto const at_water = o.kind_state.read<Shot>().at_water;
        if (at_water != AtWater::Pass && o.y >= WATER_LINE) {
            o.active = 0;
            if (at_water == AtWater::Splash)
                spawn_water(AmbientKind::FallingDrop, o.x, 32, drift_vx());
            continue;
        }
        // Objects without a break effect need nothing more here.
        if (!o.break_effect.present())
            continue;
        // A shell reaching the water is switched off and leaves a sided splash.
        if (o.y >= WATER_LINE) {
            o.active = 0;
            spawn_water(AmbientKind::SidedParticle, o.x, splash_life(), -4 * ONE);
            continue;
        }
        auto const on_pattern = o.kind_state.read<Shot>().pattern;
        // A launched shell only trails puffs.
        if (!on_pattern) {
            spawn_trail_puff(o);
            continue;
        }
        auto const& r = p.gun_patterns[on_pattern->gun][on_pattern->pattern];
        std::int64_t const n = o.age;
        // Pattern steps wait while age is 0, and stop once the shell has velocity from launch.
        if (n == 0 || o.vx != 0 || o.vy != 0)
            continue;
        // Curve stage: the shell moves by the difference between consecutive points on the
        // ellipse, and s * 4 * radius >> 16 matches fire_gun's >> 14 spawn formula. At n = 1 it
        // moves from start_angle to start_angle + angle_step.
        if (n < r.curve_ticks) {
            auto const a0 = static_cast<std::int32_t>(r.start_angle + r.angle_step * (n - 1));
            auto const a1 = static_cast<std::int32_t>(r.start_angle + r.angle_step * n);
            auto const along = [](std::int64_t s, std::int64_t radius) { return (s * 4 * radius) >> 16; };
            o.x += static_cast<std::int32_t>(along(cosine(a1), r.radius_x) - along(cosine(a0), r.radius_x));
            o.y += static_cast<std::int32_t>(along(sine(a1), r.radius_y) - along(sine(a0), r.radius_y));
            spawn_trail_puff(ctx.combat_objects()[i]);
            // The shell is fetched again by index before it is re-aimed.
            auto& shell = ctx.combat_objects()[i];
            aim_at_player(shell);
            shell.x += r.drift_x;
            shell.y += r.drift_y;
        } else if (n < std::int64_t { r.curve_ticks } + r.hold_ticks - 1) {
            aim_at_player(o);
            o.x += r.drift_x;
            o.y += r.drift_y;
        } else {
            auto const a = o.kind_state.read<Shot>().heading();
            o.vx = cosine(a) * 16;
            o.vy = sine(a) * 16;
            o.flip = static_cast<std::uint8_t>((cosine(a) < 0 ? 1 : 0)
                                               ^ bit(p.shell_attributes[static_cast<std::size_t>((a >> 9) & 3)], 11));
            o.kind_state.as<Shot>().pattern.reset();
            spawn_trail_puff(o);
        }
    }
}

} // namespace quillon::bosses::boss4
