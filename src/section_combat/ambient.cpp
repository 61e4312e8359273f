/*
 * Advances every ambient object once per tick. update_ambient_objects skips kinds stepped by their
 * creators and counts down any start delay. It then raises the age and runs the kind's rule from
 * run_kind_rule. Depending on the Motion that rule returns, it moves the object or only refreshes
 * its out-of-range flag. Objects whose live is 0 are erased after the whole pass, and sparks made
 * by bursting launchers are appended after that. run_ambient_update first turns each slot's hit
 * mark into a hurt or defeat spark, then runs the update, forwards the context's signals and steps
 * the push-back effect.
 */
#include "section_combat/ambient.h"

#include "core/fixed.h"
#include "combat/karura_particles.h"
#include "section_combat/object_steps.h"
#include "section_combat/step.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>

namespace quillon::section_combat {

using combat::AmbientKind;
using combat::AmbientObject;

namespace {

// The kinds the update leaves to their creators: the round-4 guard, the game
// and the bosses.
bool stepped_by_creator(AmbientKind kind)
{
    using enum AmbientKind;
    switch (kind) {
    case BossOrb:
    case GuardEscort:
    case DroppedMount:
    case BoardPiece:
    case RidingTrail:
    case BossPart: return true;
    default: return false;
    }
}

// Negates in 64 bits and passes the result through wrap32, so a value of INT32_MIN is never
// negated in 32-bit arithmetic.
std::int32_t negate(std::int32_t v) { return wrap32(-std::int64_t(v)); }

std::int16_t sine_at(combat::CombatRomTables const& tables, std::int64_t angle)
{
    // An empty table gives 0 for every angle; otherwise floor_mod reduces the angle by the table
    // size to pick the index.
    if (tables.sine_table.empty())
        return 0;
    return tables.sine_table[std::size_t(floor_mod(angle, std::int64_t(tables.sine_table.size())))];
}

// ---- the update

struct UpdateScope {
    // The enemy context supplies the tables, random generator, camera view and signal list that
    // the kind rules read and write.
    enemies::EnemyCtx& ctx;
    assets::CollisionMap const& terrain;
    std::vector<AmbientObject>& created; // the launchers' sparks, appended after the update
};

// Move adds acceleration, advances the position and refreshes the range flag; FlagOnly only
// refreshes the flag; None touches neither.
enum class Motion { Move, FlagOnly, None };

// Ending only clears live. The object stays in the vector until the erase after the whole pass,
// and it may still be moved this tick if its rule returns Move.
void end(AmbientObject& object) { object.live = 0; }

// A frame list L by g: past its end the object ends.
void frame_by(AmbientObject& object, std::span<std::uint16_t const> frames, std::int64_t g)
{
    // g counts from 0, so an object of age 1 shows frames[0]. An age - 1 equal to the list's size
    // ends the object instead of showing a frame.
    if (g >= 0 && std::uint64_t(g) < frames.size())
        object.mapping = frames[std::size_t(g)];
    else
        end(object);
}

// The first pair whose first word's low byte is at least g.
void pair_by(AmbientObject& object, combat::WordPairs const& pairs, std::int64_t g)
{
    // With first words whose low bytes are 3 and 7, a g of 5 skips the first pair and takes the
    // second's mapping, and a g of 8 ends the object.
    for (auto const& [limit, mapping] : pairs) {
        if ((limit & 0xFF) >= g) {
            object.mapping = mapping;
            return;
        }
    }
    end(object);
}

// Counts down and ends the object once the timer is below 0.
bool count_down_below_zero(AmbientObject& object)
{
    // A timer of 2 survives two calls (to 1, then 0) and ends on the third, at -1. The return is
    // also true for an object ended earlier in the same tick.
    object.timer = add_wrapping(object.timer, -1);
    if (object.timer < 0)
        end(object);
    return object.live == 0;
}

void set_bit(std::uint16_t& word, std::uint16_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

void bouncing_debris(UpdateScope& scope, AmbientObject& object)
{
    auto const& tables = scope.ctx.tables();
    // Every eighth tick of age the next of four debris_flips values is taken, and only its bits
    // 0x1800 replace those bits of attr.
    std::uint16_t const flips = tables.debris_flips[(object.age >> 3) & 3] & 0x1800;
    object.attr = std::uint16_t((object.attr & ~0x1800) | flips);
    // Step 0 bounces: nothing happens until the object is inside a solid cell, and then each
    // landing spends one from the timer. Once the timer drops below 0 it stops bouncing, falls
    // through in step 1 and ends only when out of range.
    if (object.step == 0) {
        if (!scope.terrain.is_solid(object.x, object.y))
            return;
        object.timer = add_wrapping(object.timer, -1);
        if (object.timer < 0) {
            object.step = 1;
        } else {
            object.y = cell_top(object.y);
            // The bounce keeps three quarters of the speed, reversed: a vy of 0x10000 becomes
            // -0x8000 + -0x4000 = -0xC000.
            std::int32_t const up = negate(object.vy);
            object.vy = add_wrapping(up >> 1, up >> 2);
        }
    } else if (object.flags & AmbientObject::OUT_OF_RANGE) {
        end(object);
    }
}

// V(c): the sine scaled to a sway speed.
std::int32_t sway_speed(std::int16_t c) { return 8 * std::int32_t(c) + 2 * (std::int32_t(c) >> 2); }

void drifting_leaf(UpdateScope& scope, AmbientObject& object)
{
    auto const& tables = scope.ctx.tables();
    // Step 0 drifts sideways by one drift-table entry every eighth tick; for timer 0, 1, 2, 3 the
    // entry index is 3, 2, 1, 0, and then it repeats.
    if (object.step == 0) {
        if (object.age % 8 != 0)
            return;
        object.x = add_wrapping(object.x, tables.leaf_drift_steps[3 - (object.timer & 3)]);
        object.timer = add_wrapping(object.timer, 1);
        // From a timer of 0 the eighth drift switches to falling. There a timer of leaf_fall_time
        // + 1 lasts leaf_fall_time + 2 ticks before count_down_below_zero ends it.
        if (object.timer == 8) {
            object.step = 1;
            object.phase_word = 3;
            object.timer = std::int32_t(tables.leaf_fall_time) + 1;
            object.ay = std::int32_t(tables.leaf_gravity);
        }
        return;
    }
    // Falling, the phase advances 16 a tick and the sine at phase + 256 sets vx. A sine of 256
    // gives 8 * 256 + 2 * 64 = 2176, and a negative sine sets flip.
    object.phase_word = std::uint16_t(object.phase_word + 16);
    object.vx = sway_speed(sine_at(tables, std::int64_t(object.phase_word) + 256));
    object.flip = object.vx < 0;
    count_down_below_zero(object);
}

void bouncing_piece(UpdateScope& scope, AmbientObject& object)
{
    // step is the number of landings left, and a landing counts only while vy >= 0 in a solid
    // cell. A step of 3 bounces twice and ends on the third landing, and a step of 0 never
    // bounces.
    if (object.step > 0 && object.vy >= 0 && scope.terrain.is_solid(object.x, object.y)) {
        object.step = std::uint8_t(object.step - 1);
        if (object.step == 0) {
            end(object);
        } else {
            object.y = cell_top(object.y);
            // The speed is halved before it is reversed: a vy of 0x20000 becomes -0x10000.
            object.vy = negate(object.vy >> 1);
        }
    }
    // The timer bounds the life whether or not the piece ever lands.
    object.timer = add_wrapping(object.timer, -1);
    if (object.timer < 0)
        end(object);
}

Motion blown_particle(AmbientObject& object)
{
    // An out-of-range particle ends with Motion::None, so it is neither moved nor flagged again.
    if (object.flags & AmbientObject::OUT_OF_RANGE) {
        end(object);
        return Motion::None;
    }
    // flip toggles every 4 ticks of age and attr bit 0x1000 every 8, with bit 0x0800 always
    // cleared.
    object.flip = (object.age >> 2) & 1;
    object.attr &= ~0x0800;
    set_bit(object.attr, 0x1000, (object.age >> 3) & 1);
    return Motion::Move;
}

void rising_sway(UpdateScope& scope, AmbientObject& object)
{
    // The masked angle steps by 16 through 64 values while phase wraps at 128, so one phase cycle
    // sweeps them twice. A c of 4096 puts x at (1024 + 16384) * 40 >> 16 = 10 pixels past
    // origin_x.
    std::int32_t const c = sine_at(scope.ctx.tables(), ((16 * std::int64_t(object.phase_word)) + 256) & 0x3F0);
    std::int64_t const swing = ((std::int64_t(c >> 2) + 4 * std::int64_t(c)) * 40) >> 16;
    object.x = add_wrapping(object.origin_x, swing);
    object.phase_word = (object.phase_word + 1) & 127;
    // The object ends once its y is more than 200 past camera_y.
    if (std::int64_t(object.y) > std::int64_t(scope.ctx.view().camera_y) + 200)
        end(object);
}

// The low four bits of a terrain cell code pick its drip byte; zero lets a drip through and
// non-zero stops it.
std::uint8_t drip_byte(combat::DripTable const& drip, std::uint8_t code) { return drip.drip_bytes[code & 15]; }

Motion drip(UpdateScope& scope, AmbientObject& object)
{
    auto const& drip = scope.ctx.tables().drip;
    // Going out of range ends a drip only after it has left the ceiling, at step 1 or later.
    if (object.step >= 1 && (object.flags & AmbientObject::OUT_OF_RANGE)) {
        end(object);
        return Motion::None;
    }
    auto landed = [&] {
        // Landing puts the drip 4 pixels above the top of its cell, stops it, shows the splash
        // attributes and starts the splash pause.
        object.y = cell_top(object.y) - 4;
        object.attr = drip.drop_attrs[2];
        object.ay = object.vy = 0;
        object.step = 2;
        object.timer = drip.splash_pause;
    };
    switch (object.step) {
    case 0: {
        // Still inside its ceiling: it slides down until the cell below lets it go.
        std::int32_t const old_y = object.y;
        object.y = add_wrapping(object.y, 8);
        // The drip moves 8 down. While the cell one pixel below its new position has a non-zero
        // drip byte, it stays in step 0.
        if (drip_byte(drip, scope.terrain.cell_code(object.x, add_wrapping(old_y, 9))) != 0)
            return Motion::Move;
        object.attr = drip.drop_attrs[1];
        object.ay = drip.drop_gravity;
        object.step = 1;
        // If the cell at the new position already stops it, the drip lands in the same tick it
        // left the ceiling.
        if (drip_byte(drip, scope.terrain.cell_code(object.x, object.y)) == 0)
            return Motion::Move;
        landed();
        break;
    }
    case 1:
        if (drip_byte(drip, scope.terrain.cell_code(object.x, object.y)) == 0)
            return Motion::Move;
        landed();
        break;
    case 2: break;
    // At step 3 and above the spread frame counts down and ends through count_down_below_zero.
    default: count_down_below_zero(object); return Motion::Move;
    }
    // The splash: a short pause, then the spread frame for its own time.
    object.timer = add_wrapping(object.timer, -1);
    // The landing tick already spends one tick of the pause, so with a splash_pause of 0 the
    // spread starts on the landing tick itself. A spread_time of 0 ends the drip at once.
    if (object.timer < 0) {
        object.attr = drip.drop_attrs[3];
        object.step = 3;
        object.timer = add_wrapping(drip.spread_time, -1);
        if (object.timer < 0)
            end(object);
    }
    return Motion::Move;
}

Motion splash_spot(UpdateScope& scope, AmbientObject& object)
{
    // An ended spot still has its range flag refreshed; spots are never moved.
    if (count_down_below_zero(object))
        return Motion::FlagOnly;
    auto const& spots = scope.ctx.tables().drip.spots;
    // step picks a group with stride 3 and timer bits 3-4 pick the entry: step 1 with timer 20
    // gives 3 + 2 = 5. An index past the table ends the spot.
    std::size_t const index = 3 * std::size_t(object.step) + ((object.timer >> 3) & 3);
    if (index >= spots.size()) {
        end(object);
        return Motion::FlagOnly;
    }
    object.mapping = spots[index].mapping;
    // Bit 0x0800 of the table value is taken out of attr and becomes flip instead.
    object.attr = spots[index].value & ~0x0800;
    object.flip = (spots[index].value >> 11) & 1;
    return Motion::FlagOnly;
}

Motion falling_drop(UpdateScope& scope, AmbientObject& object)
{
    if (count_down_below_zero(object))
        return Motion::None;
    auto const& frame = scope.ctx.tables().drip.drop_frames[(object.timer >> 3) & 3];
    std::uint16_t const old_attr = object.attr;
    object.mapping = frame.mapping;
    // attr keeps the old bits 12-15 and the old low 11 bits, drops old bit 11 and ORs in the
    // frame's low 11 bits. Old bit 11 can only set flip, never clear it, and old bit 15 XOR the
    // frame's all_high gives the layer.
    object.attr = std::uint16_t((old_attr & 0xF7FF) | (frame.value & 0x07FF));
    object.flip |= (old_attr >> 11) & 1;
    object.layer = std::uint8_t(((old_attr >> 15) & 1) ^ frame.all_high);
    return Motion::Move;
}

Motion sided_particle(UpdateScope& scope, AmbientObject& object)
{
    if (count_down_below_zero(object))
        return Motion::None;
    // The frame changes every 4 ticks of the timer, and the layer is 1 exactly when the frame's
    // all_high differs from the particle's side.
    auto const& frame = scope.ctx.tables().drip.frame_list[(object.timer >> 2) & 7];
    object.mapping = frame.mapping;
    object.layer = frame.all_high != object.side;
    return Motion::Move;
}

void blinking(AmbientObject& object)
{
    // Bit 0x4000 of attr toggles every tick until the timer ends the object.
    object.attr ^= 0x4000;
    count_down_below_zero(object);
}

void launcher_spark_frame(combat::LeaderDecorations const& p, AmbientObject& object)
{
    // Odd timers show the first spark mapping and even ones the second, so the frame alternates
    // every tick.
    object.mapping = (object.timer & 1) ? p.spark_mappings[0] : p.spark_mappings[1];
}

void burst_launcher(UpdateScope& scope, AmbientObject const& launcher)
{
    auto const& p = scope.ctx.tables().leader_decorations;
    auto const gravity = std::int32_t(p.spark_gravity);
    // One random word is read per spark and the debris generator is stepped after each read. e's
    // low byte plus one becomes t's top byte: e = 3 gives t = 0x04000000, vx = 4096 and no x
    // offset. e = 0x7F wraps t to INT32_MIN, giving vx = -131072 and an x offset of -2.
    for (std::uint64_t n = 0; n < p.sparks_per_burst; ++n) {
        std::uint32_t const e = std::uint32_t(scope.ctx.random().word()) * 5u;
        scope.ctx.random().step_debris();
        std::int32_t const t = std::int32_t((e << 24) + 0x1000000u);
        // v always has bits 17 to 31 set, so it is negative: e = 3 gives 0xFFFE5400, which is
        // -109568 before gravity is added.
        std::int32_t const v = std::int32_t((((e * 5u) << 10) + 0x1800u) | 0xFFFE0000u);
        AmbientObject spark;
        // The spark is placed as if one tick of motion were done: x and y add vx >> 16 and vy >>
        // 16, the fractions keep the low words, and age starts at 1.
        spark.vx = t >> 14;
        spark.x = add_wrapping(launcher.x, t >> 30);
        spark.vy = add_saturating(v, gravity);
        spark.y = add_wrapping(launcher.y, spark.vy >> 16);
        spark.ay = gravity;
        spark.x_frac = std::uint16_t(spark.vx);
        spark.y_frac = std::uint16_t(spark.vy);
        spark.timer = std::int32_t(p.spark_life) - 1;
        launcher_spark_frame(p, spark);
        spark.attr = p.decoration_attr;
        spark.age = 1;
        spark.kind = AmbientKind::LauncherSpark;
        // Sparks go to created because pushing onto the ambient vector inside its range-for could
        // reallocate it.
        scope.created.push_back(spark);
    }
}

void launcher(UpdateScope& scope, AmbientObject& object)
{
    auto const& p = scope.ctx.tables().leader_decorations;
    // Step 0 waits, and the launch comes on the tick the timer drops to 0 or below. vx comes from
    // the launcher_spots entry at phase_word, or is 0 when phase_word is past the list.
    if (object.step == 0) {
        object.timer = add_wrapping(object.timer, -1);
        if (object.timer > 0)
            return;
        object.step = 1;
        object.timer = std::int32_t(p.launcher_flight_time);
        object.vx = object.phase_word < p.launcher_spots.size() ? p.launcher_spots[object.phase_word].vx : 0;
        object.vy = std::int32_t(p.launcher_vy);
        object.ay = std::int32_t(p.launcher_ay);
        return;
    }
    // Air drag of 1/64 a tick.
    object.vx = add_wrapping(object.vx, -(std::int64_t(object.vx) >> 6));
    // The drag shift rounds down, so 6400 becomes 6300 and -6401 becomes -6300. Hitting solid
    // ground ends the launcher and bursts it into sparks at its position, while running out of
    // flight time ends it with no sparks.
    if (scope.terrain.is_solid(object.x, object.y)) {
        end(object);
        burst_launcher(scope, object);
        return;
    }
    object.timer = add_wrapping(object.timer, -1);
    if (object.timer <= 0)
        end(object);
}

void launcher_spark(UpdateScope& scope, AmbientObject& object)
{
    object.timer = add_wrapping(object.timer, -1);
    launcher_spark_frame(scope.ctx.tables().leader_decorations, object);
    // Sparks are spawned with spark_life - 1 and end once the timer reaches 0.
    if (object.timer <= 0)
        end(object);
}

bool has_size(combat::HitBox const& box) { return box.half_w >= 1 && box.half_h > 0; }

Motion falling_block(UpdateScope& scope, AmbientObject& object)
{
    auto const& p = scope.ctx.tables().leader_decorations;
    // Step 0 counts down. On expiry the block sinks 1 pixel a tick for block_sink_time ticks (step
    // 1) and then rests (step 2). The tick it switches neither moves it nor checks the player.
    if (object.step == 0) {
        object.timer = add_wrapping(object.timer, -1);
        if (object.timer <= 0) {
            object.step = 1;
            object.timer = std::int32_t(p.block_sink_time);
            return Motion::None;
        }
    } else if (object.step == 1) {
        object.timer = add_wrapping(object.timer, -1);
        object.y = add_wrapping(object.y, 1);
        if (object.timer <= 0)
            object.step = 2;
    }
    auto const& ctx = scope.ctx;
    auto const block
        = combat::mapping_box_at(ctx.mappings(), object.mapping, object.x, object.y, combat::Facing::Right);
    auto const player
        = combat::mapping_box_at(ctx.mappings(), 1, ctx.view().player_x, ctx.view().player_y, combat::Facing::Right);
    // Mapping 1 placed at the player's position gives the player's box. An overlap with a sized
    // block pushes the player by block_push on each tick the overlap lasts.
    if (has_size(block) && player.half_w > 0 && player.half_h > 0 && combat::overlaps(block, player))
        scope.ctx.signals().push_back(game_types::signal::PushPlayer { std::int32_t(p.block_push) });
    return Motion::Move;
}

void orbit(UpdateScope& scope, AmbientObject& object)
{
    // At age 1 the object is only placed. After that the phase advances by step and the timer
    // counts down, and the mapping drops by one whenever the timer before the decrement was a
    // multiple of 8.
    if (object.age > 1) {
        std::int32_t const old_timer = object.timer;
        object.phase_word = std::uint16_t(object.phase_word + object.step);
        object.timer = add_wrapping(object.timer, -1);
        if ((old_timer & 7) == 0)
            object.mapping = std::uint16_t(object.mapping - 1);
    }
    auto const& tables = scope.ctx.tables();
    std::int64_t const s = sine_at(tables, object.phase_word);
    std::int64_t const c = sine_at(tables, std::int64_t(object.phase_word) + 256);
    // The radius shrinks with the timer (4 * timer + 32, in 1/256 of the sine's scale).
    std::int64_t const r = std::int64_t(wrap32((std::int64_t(object.timer) << 16) + 0x80000)) >> 14;
    // The cosine is stretched by 0x11000 / 0x10000 = 17/16, on x only. A c of 4096 becomes 4352,
    // and with timer 8 (radius 64) x sits 4352 * 64 >> 16 = 4 pixels from origin_x.
    std::int64_t const cx = std::int64_t(wrap32(c * 0x11000)) >> 16;
    object.x = add_wrapping(object.origin_x, std::int64_t(wrap32(cx * r)) >> 16);
    object.y = add_wrapping(object.origin_y, std::int64_t(wrap32(s * r)) >> 16);
    if (object.timer <= 0)
        end(object);
}

void spinning_piece(AmbientObject& object)
{
    // On even timers the phase cycles 0 to 3, giving four orientations from flip (bit 0) and attr
    // bit 0x1000 (bit 1).
    if ((object.timer & 1) == 0) {
        object.phase_word = (object.phase_word + 1) & 3;
        object.flip = object.phase_word & 1;
        set_bit(object.attr, 0x1000, (object.phase_word >> 1) & 1);
    }
    object.timer = add_wrapping(object.timer, -1);
    // When the timer runs out it is reset to frame_div (at least 1), one is taken from step and
    // the mapping advances. step counts the frames left; the piece ends when step reaches 0, or at
    // once if it was already 0.
    if (object.timer <= 0) {
        object.timer = std::max<std::int32_t>(object.frame_div, 1);
        if (object.step > 0)
            object.step = std::uint8_t(object.step - 1);
        object.mapping = std::uint16_t(object.mapping + 1);
    }
    if (object.step == 0)
        end(object);
}

void timed_frames(UpdateScope& scope, AmbientObject& object)
{
    auto const& tables = scope.ctx.tables();
    // g adds timer and age - 1 in 16 bits, so a timer of 4 at age 1 gives 4. A non-zero step uses
    // the scatter pairs instead of the spark list.
    std::uint16_t const g = std::uint16_t(std::uint16_t(object.timer) + object.age - 1);
    if (object.step != 0) {
        pair_by(object, tables.scatter_frames, g);
        return;
    }
    // The first entry whose limit is at least g wins, with attr bit 15 forced on. A g past every
    // limit ends the spark.
    for (auto const& [limit, mapping, attribute] : tables.timed_spark_frames) {
        if (g <= limit) {
            object.mapping = mapping;
            object.attr = attribute | 0x8000;
            return;
        }
    }
    end(object);
}

Motion run_kind_rule(UpdateScope& scope, AmbientObject& object)
{
    using enum AmbientKind;
    auto const& tables = scope.ctx.tables();
    std::int64_t const age = object.age;
    switch (object.kind) {
    case Sparkle:
    case ImpactSpark: frame_by(object, tables.sparkle_frames, age - 1); break;
    case Debris:
        // A frame_div of 0 falls back to 2. With a frame_div of 3, an age of 7 shows frame (7 - 1)
        // / 3 = 2.
        frame_by(object, tables.debris_frames, (age - 1) / (object.frame_div == 0 ? 2 : object.frame_div));
        break;
    case Shard: frame_by(object, tables.shard_frames, (age - 1) / 2); break;
    case SmallShard:
        // SmallShard mirrors itself every tick.
        object.flip ^= 1;
        frame_by(object, tables.small_shard_frames, (age - 1) / 3);
        break;
    case BouncingDebris: bouncing_debris(scope, object); break;
    case HurtSpark: frame_by(object, tables.hurt_spark_frames, age - 1); break;
    case DefeatSpark: frame_by(object, tables.defeat_spark_frames, age - 1); break;
    case ShieldSpark: frame_by(object, tables.shield_spark_frames, age - 1); break;
    case DriftingLeaf: drifting_leaf(scope, object); break;
    case BurstDebris: frame_by(object, tables.burst_debris_frames, (age - 1) / 8); break;
    // Scatter compares the age itself, not age - 1, against the pair limits.
    case Scatter: pair_by(object, tables.scatter_frames, age); break;
    case BouncingPiece: bouncing_piece(scope, object); break;
    case KaruraBurst:
    case KaruraFlutter:
    case KaruraSpark: {
        // The karura rule decides both whether the object lives and its mapping, and it is given
        // the terrain and the random generator.
        auto const answer
            = combat::karura_particle_update(tables.karura_particles, object, scope.terrain, scope.ctx.random());
        if (!answer.lives)
            end(object);
        else
            object.mapping = answer.mapping;
        break;
    }
    case MuzzleFlash: pair_by(object, tables.muzzle_flash_frames, age - 1); break;
    case BlownParticle: return blown_particle(object);
    case RisingSway: rising_sway(scope, object); break;
    case Drip: return drip(scope, object);
    case Bubble:
        if (object.flags & AmbientObject::OUT_OF_RANGE) {
            end(object);
            return Motion::None;
        }
        break;
    case SplashSpot: return splash_spot(scope, object);
    case FallingDrop: return falling_drop(scope, object);
    case SidedParticle: return sided_particle(scope, object);
    case Blinking: blinking(object); break;
    case Launcher: launcher(scope, object); break;
    case LauncherSpark: launcher_spark(scope, object); break;
    case FallingBlock: return falling_block(scope, object);
    case Orbit:
    case OrbitingSpark: orbit(scope, object); break;
    // Embers have no rule of their own and only move.
    case Ember: break;
    case SpinningPiece: spinning_piece(object); break;
    case TimedSpark: timed_frames(scope, object); break;
    default:
        // No rule for it: it ends where it is.
        end(object);
        return Motion::None;
    }
    return Motion::Move;
}

void update_range_flag(AmbientObject& object, std::int32_t camera_x, std::int32_t camera_y)
{
    // The screen centre is camera + (160, 112). An object 256 or more pixels from it on either
    // axis is out of range; for example, x 416 with camera_x 0.
    bool const out = std::llabs(std::int64_t(camera_x) + 160 - object.x) >= 256
        || std::llabs(std::int64_t(camera_y) + 112 - object.y) >= 256;
    set_bit(object.flags, AmbientObject::OUT_OF_RANGE, out);
}

void move(AmbientObject& object, std::int32_t camera_x, std::int32_t camera_y)
{
    // Acceleration is added to velocity before the move, so an ay set by a rule already acts in
    // the same tick.
    object.vx = add_saturating(object.vx, object.ax);
    object.vy = add_saturating(object.vy, object.ay);
    advance_axis(object.x, object.x_frac, object.vx);
    advance_axis(object.y, object.y_frac, object.vy);
    update_range_flag(object, camera_x, camera_y);
}

void push_hit_spark(std::vector<AmbientObject>& ambient, std::vector<std::uint16_t> const& frames, AmbientKind kind,
                    std::int32_t x, std::int32_t y)
{
    // A kind with no frames gives no spark. Otherwise the spark starts on the first frame, which
    // frame_by also picks at age 1.
    if (frames.empty())
        return;
    AmbientObject spark;
    spark.x = x;
    spark.y = y;
    spark.mapping = frames.front();
    spark.kind = kind;
    ambient.push_back(spark);
}

void make_hit_sparks(CombatContext& context)
{
    for (auto& slot : context.objects().slots) {
        // std::exchange clears the mark as it reads it, so each mark gives at most one spark;
        // marks other than hurt and defeat are dropped.
        std::uint8_t const kind = std::exchange(slot.hit_from_kind, enemies::HIT_FROM_NONE);
        if (kind == enemies::HIT_FROM_HURT)
            push_hit_spark(context.objects().ambient_objects, context.data().tables.hurt_spark_frames,
                           AmbientKind::HurtSpark, slot.hit_from_x, slot.hit_from_y);
        else if (kind == enemies::HIT_FROM_DEFEAT)
            push_hit_spark(context.objects().ambient_objects, context.data().tables.defeat_spark_frames,
                           AmbientKind::DefeatSpark, slot.hit_from_x, slot.hit_from_y);
    }
}

// The push a kind-30 signal started: 752 at once, then 16 less every tick.
void step_push_back(HandOvers& context, std::int32_t player_x, CombatOutcome& outcome)
{
    auto& effect = context.timed_effect;
    if (effect.tag == PUSH_BACK_NONE)
        return;
    // Tag 2 starts a push: tag becomes 1 (positive) when effect.x is below player_x, else 0
    // (negative), and value 47 gives 47 * 16 = 752. Each later tick lowers the value, giving 736
    // and so on down to 16. When the value reaches 0 the effect is cleared with no signal.
    if (effect.tag == 2) {
        effect.tag = effect.x < player_x ? 1 : 0;
        effect.value = 47;
    } else {
        effect.value -= 1;
        if (effect.value == 0) {
            effect.tag = PUSH_BACK_NONE;
            return;
        }
    }
    std::int32_t const magnitude = std::int32_t(effect.value) * 16;
    outcome.signals.push_back(game_types::signal::PushBack { effect.tag == 1 ? magnitude : -magnitude });
}

} // namespace

void update_ambient_objects(enemies::EnemyCtx& ctx, assets::CollisionMap const& terrain)
{
    std::vector<AmbientObject> created;
    UpdateScope scope { ctx, terrain, created };
    auto& objects = ctx.ambient();
    for (auto& object : objects) {
        if (stepped_by_creator(object.kind))
            continue;
        // The delay counts down first, so a delay of 3 skips two ticks and the object runs on the
        // third. Age stops rising at 0xFFFF.
        if (object.delay != 0 && --object.delay != 0)
            continue;
        if (object.age != 0xFFFF)
            ++object.age;
        switch (run_kind_rule(scope, object)) {
        case Motion::Move: move(object, ctx.view().camera_x, ctx.view().camera_y); break;
        case Motion::FlagOnly: update_range_flag(object, ctx.view().camera_x, ctx.view().camera_y); break;
        case Motion::None: break;
        }
    }
    // Ended objects are erased only after the pass, and the new sparks are appended after that, so
    // sparks are first stepped on the next tick.
    std::erase_if(objects, [](AmbientObject const& object) { return object.live == 0; });
    objects.insert(objects.end(), created.begin(), created.end());
}

void run_ambient_update(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                        std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                        CombatOutcome& outcome)
{
    std::vector<enemies::TargetBox> no_targets;
    auto ctx = enemy_ctx_over(context, outcome.sounds, no_targets, player_x, player_y, facing_left, camera_x, camera_y);
    // Hit sparks are made before the update, so they are stepped and shown on their first frame in
    // this same tick.
    make_hit_sparks(context);
    update_ambient_objects(ctx, terrain);
    // Signals pushed through the context during the update are copied into the outcome ahead of
    // the push-back signal.
    outcome.signals.insert(outcome.signals.end(), ctx.signals().begin(), ctx.signals().end());
    step_push_back(context.hand_overs(), player_x, outcome);
}

} // namespace quillon::section_combat
