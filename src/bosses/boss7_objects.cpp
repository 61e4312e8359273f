/*
 * Spawns and steps the boss's short-lived objects: one-tick effect sprites, aimed shots, guard
 * hitboxes, rising orb columns, particles and afterimages. Combat objects start from owned() and
 * go through enemies::spawn_combat_object with OBJECT_LIMIT, while visual pieces go through
 * enemies::push_ambient_object. effect_step runs the effect word s->effect as a state machine: its
 * low 16 bits count ticks and its higher bits pick the effect kind. guard_step keeps at most one
 * tagged combat object per guard kind, and orb_step moves each orb through numbered steps. Most
 * drawing is gated on bit 1 of slot.age, so objects show two ticks out of every four.
 */
#include "bosses/boss7_fight.h"

#include "core/fixed.h"

#include <algorithm>

namespace quillon::bosses::boss7 {

namespace {

using combat::AmbientObject;
using combat::CombatObject;

constexpr std::uint16_t ATTR = 0x2000;
constexpr std::uint16_t DIVE_GUARD_ATTR = 0x3000;
constexpr std::uint8_t KIND_PIECE = 12;
constexpr std::uint8_t KIND_ORB = 13;
constexpr std::uint8_t KIND_AFTERIMAGE = 29;
constexpr std::uint16_t ORB_FIRST = 0x2;   // the column's foot: it does not rise
constexpr std::uint16_t ORB_RELEASE = 0x4; // rise on and vanish
// 1.0 in the 16.16 velocity format. direction() falls back to the vector (ONE, 0) when a byte
// indexes past the table.
constexpr std::int32_t ONE = 0x10000;
// The volley table is read at rows 0 to 8. The guard counter fires this row when facing and row 0
// otherwise.
constexpr std::uint64_t LAST_VOLLEY_ROW = 8;
constexpr std::size_t CHILD_KIND = 0; // the guard objects keep their kind in the first spare byte

// Truncates to 32 bits and shifts as unsigned, so negative values shift without a signed overflow.
// Only the low five bits of shift count: value -3 with shift 2 gives -12, and shift 33 acts as
// shift 1.
std::int32_t shifted(std::int64_t value, std::uint32_t shift)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << (shift & 31));
}
// Both helpers pass their result through wrap32, so a 32-bit coordinate plus a 64-bit offset comes
// back as a 32-bit value.
std::int32_t neg(std::int32_t v) { return wrap32(wrap_neg(v)); }
std::int32_t add(std::int32_t a, std::int64_t b) { return wrap32(std::int64_t { a } + b); }

// What every object the boss owns starts from.
CombatObject owned(std::uint64_t owner)
{
    CombatObject object;
    object.parent = owner;
    // Unlimited by default. spawn_effect_object overrides this with ONE_TICK, and the drag search
    // uses that value to tell its effect sprites from the summon shot.
    object.lifetime = combat::UNLIMITED_LIFETIME;
    object.hostile = 1;
    object.active = 1;
    object.attr = ATTR;
    return object;
}

// Four frames alternating a and b, all with the same flip. Passing one mapping twice, as the
// launch and spread shots do, gives a static cycle.
std::array<combat::CycleFrame, 4> cycle(std::uint16_t a, std::uint16_t b, std::uint8_t flip)
{
    return { combat::CycleFrame { a, flip }, { b, flip }, { a, flip }, { b, flip } };
}

// A direction byte's vector from the table: the low six bits pick it, bit 6 mirrors it.
Boss7Point direction(Boss7 const& p, std::uint8_t dir)
{
    // The masked index is 0 to 63, and entries past the table's size fall back to (ONE, 0).
    auto const index = static_cast<std::size_t>(dir & 63);
    Boss7Point v = index < p.direction_table.size()
                       ? Boss7Point { wrap32(std::int64_t { p.direction_table[index].x } * 16),
                                      wrap32(std::int64_t { p.direction_table[index].y } * 16) }
                       : Boss7Point { ONE, 0 };
    // The table entry is scaled by 16, then one axis is negated: y when bit 6 is clear, x when it
    // is set. Entry (4, 2) with byte 0x05 gives (64, -32); byte 0x45 gives (-64, 32).
    if ((dir & 0x40) == 0) return { v.x, neg(v.y) };
    return { neg(v.x), v.y };
}

bool mine(CombatObject const& object, std::uint64_t owner) { return object.parent == owner; }

// If the object holds a free id, its spin value goes back to free_ids before the erase. Erasing
// shifts every later index down by one, so callers must not keep an index across this call.
void remove_object(EnemyCtx& ctx, std::size_t index)
{
    auto const& object = ctx.combat_objects[index];
    if (object.holds_free_id != 0) ctx.free_ids.push_back(object.spin);
    ctx.combat_objects.erase(ctx.combat_objects.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace

// Spawns a sprite that lives one tick, so its owner must respawn it every tick to keep it on
// screen. pose_override carries the previous mapping and the facing bit. facing_form and
// facing_bit together set vx to -1, and x_frac is always 1.
void Fight::spawn_effect_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint16_t previous,
                                std::uint16_t attr, bool facing_bit, std::uint8_t power, bool facing_form)
{
    auto object = owned(ctx.current_index);
    object.x = x;
    object.y = y;
    if (facing_form && facing_bit) object.vx = -1;
    object.x_frac = 1;
    object.pose_override = combat::ObjectPose { previous, static_cast<std::uint8_t>(facing_bit ? 1 : 0), 0 };
    object.mapping = mapping;
    object.attr = attr;
    object.lifetime = ONE_TICK;
    object.deflected = 1;
    object.power = power;
    enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
}

void Fight::launch_shots()
{
    if (p.launch_count < 0) return; // a negative count launches nothing
    // Spawns launch_count + 1 shots, counting down. Rows past 2 reuse row 2, so a count of 4 uses
    // rows 2, 2, 2, 1, 0.
    for (std::int32_t i = p.launch_count; i >= 0; --i) {
        auto const r = static_cast<std::size_t>(std::min(i, 2));
        auto const& row = p.launch_table[r];
        auto object = owned(ctx.current_index);
        object.x = facing() ? add(slot.x, -std::int64_t { row.x }) : add(slot.x, row.x);
        object.y = add(slot.y, row.y);
        object.vx = facing() ? row.speed_x : neg(row.speed_x);
        object.vy = row.speed_y;
        object.mapping = p.launch_mappings[r][facing() ? 1 : 0];
        object.frame_cycle = cycle(object.mapping, object.mapping, 0);
        object.flip = object.vx < 0 ? 1 : 0;
        // Launch shots use the same power parameter as the spread shots.
        object.power = p.spread_object_param;
        enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
    }
}

void Fight::spread_shots()
{
    if (p.spread_count < 0) return;
    // Fixed once per call. A player level with the boss counts as being to the right.
    bool const toward_right = slot.x <= ctx.player_x;
    for (std::int32_t i = p.spread_count; i >= 0; --i) {
        // The spread table is read at rows 0 to 7, and larger counts reuse row 7.
        auto const r = static_cast<std::size_t>(std::min(i, 7));
        auto const& row = p.spread_table[r];
        auto const v = direction(p, row.direction);
        auto object = owned(ctx.current_index);
        // The horizontal direction follows the player's side, while the spawn offset follows
        // facing(). The row's shift scales the table vector, so shift 1 doubles it.
        object.vx = shifted(toward_right ? v.x : neg(v.x), row.shift);
        object.vy = shifted(v.y, row.shift);
        object.x = facing() ? add(slot.x, -std::int64_t { row.x }) : add(slot.x, row.x);
        object.y = add(slot.y, row.y);
        object.mapping = p.spread_mappings[r][toward_right ? 1 : 0];
        object.frame_cycle = cycle(object.mapping, object.mapping, 0);
        object.flip = object.vx < 0 ? 1 : 0;
        object.power = p.spread_object_param;
        enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
    }
}

void Fight::fire_volley_shot(std::int32_t x, std::int32_t y, std::uint64_t row, bool drop)
{
    // Rows past 8 spawn nothing.
    if (row > LAST_VOLLEY_ROW) return;
    auto const& entry = p.volley_table[row];
    auto const v = direction(p, entry.direction);
    auto object = owned(ctx.current_index);
    // The direction vector already carries a factor of 16, so volley speed is the table entry
    // times 128.
    object.vx = wrap32(std::int64_t { v.x } * 8);
    object.vy = wrap32(std::int64_t { v.y } * 8);
    object.x = x;
    // drop subtracts volley_offset_y from the spawn y.
    object.y = drop ? add(y, -std::int64_t { p.volley_offset_y }) : y;
    auto const b = entry.mapping;
    std::uint8_t const f = entry.direction >= 0x61 ? 1 : 0;
    // The shot alternates between mapping b and mapping b + 5.
    object.frame_cycle = cycle(b, static_cast<std::uint16_t>(b + 5), f);
    object.pose_override = combat::ObjectPose { 0, 0, 0 };
    object.mapping = b;
    object.flip = static_cast<std::uint8_t>(f ^ (object.vx < 0 ? 1 : 0));
    object.deflected = 1;
    object.power = p.volley_object_param;
    enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
}

// The column's foot orb sits at the boss's position. ORB_FIRST makes orb_step give it no rise and
// send it from step 0 straight to step 8.
void Fight::push_first_orb()
{
    AmbientObject orb;
    orb.origin_x = orb.x = slot.x;
    orb.origin_y = orb.y = slot.y;
    orb.attr = ATTR;
    orb.flags = ORB_FIRST;
    orb.kind = KIND_ORB;
    enemies::push_ambient_object(ctx, orb);
}

void Fight::release_orbs()
{
    // Marks every live orb with phase_word 0 for release. orb_step picks the flag up at step 12,
    // or in arrive() if it is set earlier.
    for (auto& orb : ctx.ambient)
        if (orb.kind == KIND_ORB && orb.live != 0 && orb.phase_word == 0) orb.flags |= ORB_RELEASE;
}

// Pushes one piece per frame with nonzero ticks. Each piece's delay is the sum of earlier frames'
// ticks plus 1, so the pieces play in sequence: frames of 3, 0 and 4 ticks give pieces with delay
// 1, timer 3 and delay 4, timer 4.
void Fight::explosion_particles(std::int32_t x, std::int32_t y)
{
    std::uint32_t before = 0;
    for (auto const& frame : animation(p.defeat_particle_animation)) {
        if (frame.ticks == 0) continue;
        AmbientObject particle;
        particle.x = x;
        particle.y = y;
        particle.timer = frame.ticks;
        particle.mapping = frame.box;
        particle.attr = ATTR;
        particle.delay = static_cast<std::uint16_t>(before + 1);
        particle.kind = KIND_PIECE;
        enemies::push_ambient_object(ctx, particle);
        before += frame.ticks;
    }
}

// Called every tick with the effect word in s->effect. Its low 16 bits are the tick t. advance()
// stores t + 1, capped at 0xFFFF, and keeps the high bits. end_effect() zeroes the whole word and
// raises EFFECT_DONE only when asked.
void Fight::effect_step()
{
    auto const kind = effect_kind();
    if (kind == fx::NONE) return;
    std::uint32_t const t = effect() & 0xFFFF;
    auto const ox = origin_x();
    auto const oy = origin_y();
    bool const face = effect_facing();
    // True on ages with bit 1 set, which are ages 2, 3, 6, 7 and so on: two ticks out of every
    // four.
    bool const odd_quarter = (slot.age & 2) != 0;
    auto const end_effect = [&](bool done) {
        s->effect = 0;
        if (done) raise(fl::EFFECT_DONE);
    };
    auto const advance = [&](std::uint64_t next) {
        s->effect = (effect() & ~0xFFFFu) | static_cast<std::uint32_t>(std::min<std::uint64_t>(next, 0xFFFF));
    };
    // Spawns the facing-aware sprite with the last tick's mapping as its previous pose, then
    // records m for the next tick.
    auto const face_object = [&](std::uint16_t m, std::uint8_t power) {
        spawn_effect_object(ox, oy, m, s->effect_mapping, ATTR, face, power, true);
        s->effect_mapping = m;
    };

    switch (kind) {
    case fx::STRIKE: {
        auto const& a = animation(p.strike_animation);
        auto const& b = animation(p.burst_animation);
        auto const big_t = total_ticks(a);
        auto const big_u = total_ticks(b);
        // The strike plays first, for the total ticks of its animation. The burst follows, indexed
        // by e = t - big_t.
        if (t < big_t) {
            // The blade blinks: it shows on even ticks only.
            auto const shown = (t % 2 == 0) ? frame_at(a, t).value_or(0) : std::uint16_t { 0 };
            // Previous is the strike frame at t - 1 only on odd ticks, because only the even tick
            // before showed anything.
            auto const previous = (t == 0 || t % 2 == 0) ? std::uint16_t { 0 } : frame_at(a, t - 1).value_or(0);
            spawn_effect_object(ox, oy, shown, previous, ATTR, false, p.strike_object_param, false);
            advance(std::uint64_t { t } + 1);
            return;
        }
        auto const e = t - big_t;
        if (e == 0) queue_sound(p.burst_sound);
        if (auto const shown = frame_at(b, e)) {
            std::uint16_t previous = 0;
            if (t != 0) {
                // Here t >= big_t, so t <= big_t means e is 0. The previous pose is then the last
                // strike frame if that tick was odd.
                if (t <= big_t) previous = (t % 2 == 1) ? frame_at(a, t - 1).value_or(0) : std::uint16_t { 0 };
                else previous = frame_at(b, e - 1).value_or(0);
            }
            spawn_effect_object(ox, oy, *shown, previous, ATTR, false, p.strike_object_param, false);
        }
        // Every burst point plays the burst one tick after the one before it.
        for (std::uint32_t j = 0; j < p.burst_points.size() && j <= e; ++j) {
            auto const shown = frame_at(b, e - j);
            if (!shown) continue;
            // When j equals e, this point is on its first burst frame, so it has no previous pose.
            auto const previous = j == e ? std::uint16_t { 0 } : frame_at(b, e - j - 1).value_or(0);
            spawn_effect_object(add(ox, p.burst_points[j].x), add(oy, p.burst_points[j].y), *shown, previous, ATTR,
                                false, p.burst_object_param, false);
        }
        // Ends once the last point has played the whole burst, at e = burst length + point count.
        // A 10-tick burst with 3 points ends at e = 13. This end raises no EFFECT_DONE.
        if (std::uint64_t { e } >= std::uint64_t { big_u } + p.burst_points.size()) end_effect(false);
        else advance(std::uint64_t { t } + 1);
        return;
    }
    case fx::GUARD_COUNTER: {
        auto const& a = animation(p.counter_effect_animation);
        std::uint16_t m = 0;
        // The animation only advances on odd quarters. Other ticks spawn the sprite with mapping
        // 0.
        if (odd_quarter) {
            auto const shown = frame_at(a, t);
            if (!shown) {
                // frame_at has no frame past the animation's end, so the counter finishes and
                // raises EFFECT_DONE.
                end_effect(true);
                return;
            }
            m = *shown;
            // Sums frame ticks up to the frame containing t, so sum - t == 1 marks that frame's
            // last tick. With frames of 4 and 6 ticks, t = 9 gives sum 10 and fires if the second
            // frame's mapping is counter_shot_mapping.
            std::uint64_t sum = 0;
            for (auto const& frame : a) {
                sum += frame.ticks;
                if (sum > t) break;
            }
            if (sum - t == 1 && m == p.counter_shot_mapping) {
                fire_volley_shot(ox, oy, face ? LAST_VOLLEY_ROW : 0, false);
                queue_sound(p.counter_shot_sound);
            }
            advance(std::uint64_t { t } + 1);
        }
        face_object(m, p.guard_object_param);
        return;
    }
    case fx::SUMMON: {
        auto const& a = animation(p.summon_effect_animation);
        bool const knocked = slot.box_id == p.knockback_box;
        // Even quarters spawn a blank sprite without advancing. When the boss is in its knockback
        // box, it skips the animation and fires at once.
        if (!odd_quarter && !knocked) {
            face_object(0, p.summon_shot_param);
            return;
        }
        if (!knocked) {
            if (auto const shown = frame_at(a, t)) {
                advance(std::uint64_t { t } + 1);
                face_object(*shown, p.summon_shot_param);
                return;
            }
        }
        // Reached when the animation runs out or the boss is knocked back. EFFECT_DONE is raised
        // before the shot is spawned.
        raise(fl::EFFECT_DONE);
        auto shot = owned(ctx.current_index);
        // d mirrors both the x offset and the horizontal acceleration by facing.
        std::int64_t const d = face ? 1 : -1;
        shot.x = add(ox, d * p.summon_shot_offset_x);
        shot.y = add(oy, p.summon_shot_offset_y);
        shot.ax = wrap32(d * p.summon_shot_accel_x);
        auto const f = static_cast<std::uint8_t>(face ? 1 : 0);
        shot.frame_cycle = cycle(p.summon_shot_mappings[0], p.summon_shot_mappings[1], f);
        shot.pose_override = combat::ObjectPose { s->effect_mapping, f, 0 };
        shot.mapping = p.summon_shot_mappings[0];
        shot.flip = f;
        shot.deflected = 1;
        shot.power = p.summon_shot_param;
        // On success, bits 16 to 19 switch the kind to DRAG and the tick bits are kept. A failed
        // spawn clears the effect.
        if (enemies::spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT))
            s->effect = (effect() & ~0xF0000u) | fx::DRAG << 16;
        else
            end_effect(false);
        return;
    }
    case fx::DRAG: {
        // Finds the first of the boss's objects that shows a summon shot mapping and is not a
        // one-tick effect sprite.
        auto const found = std::find_if(ctx.combat_objects.begin(), ctx.combat_objects.end(), [&](CombatObject const& o) {
            return mine(o, ctx.current_index) && o.lifetime != ONE_TICK
                   && (o.mapping == p.summon_shot_mappings[0] || o.mapping == p.summon_shot_mappings[1]);
        });
        if (found == ctx.combat_objects.end()) {
            end_effect(true);
            return;
        }
        // Waits until the shot reports touching_player as exactly 1.
        if (found->touching_player != 1) return;
        auto const id = player_id_or_one();
        // Hauls the player only while flag 0 holds for the player id and the boss is out of its
        // knockback box. Otherwise the shot is deactivated and the effect ends.
        if (flagged(id, 0) && slot.box_id != p.knockback_box) {
            // The shot has caught the player and hauls him along beside it.
            auto const beside = std::int64_t { found->x } + (face ? 32 : -32);
            // The target is 32 pixels beside the shot, clamped to camera_x + 40 through camera_x +
            // 280. With camera_x 100 and the shot at 500 facing, 532 clamps to 380, and the push
            // is 380 - player_x.
            auto const target = std::clamp<std::int64_t>(beside, std::int64_t { ctx.camera_x } + 40,
                                                         std::int64_t { ctx.camera_x } + 280);
            ctx.signals.push_back(game_types::GameSignal::push_player(wrap32(target - ctx.player_x)));
            return;
        }
        found->active = 0;
        end_effect(true);
        return;
    }
    // Any other kind is the release: a one-tick sparkle shows on odd quarters, its mapping
    // alternating between release_mapping and the next mapping with the parity of age.
    default: {
        auto const next = std::uint64_t { t } + 1;
        if (odd_quarter) {
            AmbientObject sparkle;
            sparkle.x = ox;
            sparkle.y = oy;
            sparkle.timer = 1;
            sparkle.mapping = static_cast<std::uint16_t>(p.release_mapping + (slot.age & 1));
            sparkle.attr = ATTR;
            sparkle.kind = KIND_PIECE;
            sparkle.draw_pass = 4;
            enemies::push_ambient_object(ctx, sparkle);
        }
        // A negative release_ticks counts as 0, so the effect ends on its first tick.
        if (next >= static_cast<std::uint64_t>(std::max(p.release_ticks, 0))) end_effect(true);
        else advance(next);
        return;
    }
    }
}

// Three guards, each with a wanted flag and at most one combat object tagged by
// reserved[CHILD_KIND]. Each guard is removed when its flag drops, created when missing, and
// repositioned and re-skinned on odd quarters.
void Fight::guard_step()
{
    struct Guard {
        std::uint8_t kind;
        std::uint32_t wanted;
    };
    bool const odd_quarter = (slot.age & 2) != 0;
    // Forced off in the knockback box, or while the player's animation is above 64 and not 66.
    bool const force = slot.box_id == p.knockback_box
                       || (ctx.player_anim && *ctx.player_anim > 64 && *ctx.player_anim != 66);
    for (auto const guard : { Guard { 1, fl::DIVE_GUARD }, Guard { 2, fl::POUNCE_GUARD }, Guard { 3, fl::SUMMON_GUARD } }) {
        // Searched again for each guard, because the previous guard may have erased an object and
        // shifted the indices.
        auto const find = [&]() -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < ctx.combat_objects.size(); ++i) {
                auto const& o = ctx.combat_objects[i];
                if (mine(o, ctx.current_index) && o.player_hit_note != combat::PLAYER_HIT_UNTRACKED
                    && o.reserved[CHILD_KIND] == guard.kind)
                    return i;
            }
            return std::nullopt;
        };
        auto index = find();
        bool out_of_pose = false;
        // Pose checks run on odd quarters only. Dive drops back at the start box, pounce anywhere
        // but the last windup box, and summon outside the counter box and the box after it.
        if (odd_quarter) {
            switch (guard.kind) {
            case 1: out_of_pose = slot.box_id == p.start_box; break;
            case 2: out_of_pose = slot.box_id != pounce_windup_last_box(); break;
            default:
                out_of_pose = slot.box_id != p.guard_counter_box
                              && slot.box_id != static_cast<std::uint16_t>(p.guard_counter_box + 1);
                break;
            }
        }
        if (force || out_of_pose) clear(guard.wanted);
        if (!has(guard.wanted)) {
            if (index) remove_object(ctx, *index);
            continue;
        }
        // A hit note of 1 on the dive or pounce guard queues its row sound. The pounce guard then
        // breaks into circle pieces instead of being redrawn.
        if (odd_quarter && index && ctx.combat_objects[*index].player_hit_note == 1 && guard.kind != 3) {
            push_row_sound(guard.kind == 1 ? p.dive_guard_row_sound : p.pounce_guard_row_sound);
            if (guard.kind == 2) {
                auto const from_x = ctx.combat_objects[*index].x;
                auto const from_y = ctx.combat_objects[*index].y;
                remove_object(ctx, *index);
                // For each row, c reads the table a quarter turn (256 of 1024) ahead of s, so c is
                // the cosine and s the sine.
                for (auto const& row : p.circle_table) {
                    auto const c = std::int64_t { ctx.tables.sine_table.empty() ? std::int16_t { 0 }
                                                                               : ctx.tables.sine_table[(row.angle + 256u) % 1024u % ctx.tables.sine_table.size()] };
                    auto const s = std::int64_t { ctx.tables.sine_table.empty() ? std::int16_t { 0 }
                                                                               : ctx.tables.sine_table[row.angle % 1024u % ctx.tables.sine_table.size()] };
                    // vx is about 4.25c: c = 0x4000 gives 0x10000 + 0x1000 = 0x11000 before the
                    // shift. vx is mirrored when the player faces.
                    auto vx = shifted(floor_div(c, 4) + 4 * c, row.shift);
                    if (ctx.player_facing != 0) vx = neg(vx);
                    auto const vy = shifted(4 * s, row.shift);
                    // The start point is the row offset plus the integer part of one step. The low
                    // 16 bits of each velocity seed the fractional parts.
                    auto x = add(from_x, std::int64_t { row.x } + (vx >> 16));
                    auto y = add(from_y, std::int64_t { row.y } + (vy >> 16));
                    auto fx_ = static_cast<std::uint16_t>(vx);
                    auto fy = static_cast<std::uint16_t>(vy);
                    std::uint32_t delay = 2;
                    // Each nonzero frame becomes a piece whose delay starts at 2 and grows by the
                    // frame's ticks. The position is stepped through those ticks, so each piece
                    // starts where the previous one ends.
                    for (auto const& frame : p.circle_frames) {
                        if (frame.ticks == 0) continue;
                        AmbientObject piece;
                        piece.x = x;
                        piece.y = y;
                        piece.vx = vx;
                        piece.vy = vy;
                        piece.x_frac = fx_;
                        piece.y_frac = fy;
                        piece.timer = frame.ticks;
                        piece.mapping = frame.box;
                        piece.delay = static_cast<std::uint16_t>(delay);
                        piece.kind = KIND_PIECE;
                        enemies::push_ambient_object(ctx, piece);
                        for (std::uint32_t n = 0; n < frame.ticks; ++n) {
                            advance_axis(x, fx_, vx);
                            advance_axis(y, fy, vy);
                        }
                        delay += frame.ticks;
                    }
                }
                // The pounce guard is consumed and the effect reported done. continue skips
                // recreating the guard object.
                clear(fl::POUNCE_GUARD);
                raise(fl::EFFECT_DONE);
                continue;
            }
        }
        // Indexed by guard kind, 1 to 3.
        auto const& o = p.child_offsets[guard.kind];
        auto const px = facing() ? add(slot.x, -std::int64_t { o.x }) : add(slot.x, o.x);
        auto const py = add(slot.y, o.y);
        // A failed spawn clears the wanted flag, so the guard is not retried until the flag is set
        // again.
        if (!index) {
            auto object = owned(ctx.current_index);
            object.x = px;
            object.y = py;
            object.attr = guard.kind == 1 ? DIVE_GUARD_ATTR : ATTR;
            object.flip = slot.facing_left;
            object.deflected = 1;
            object.reserved[CHILD_KIND] = guard.kind;
            object.player_hit_note = 0;
            object.power = p.guard_object_param;
            if (!enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT)) {
                clear(guard.wanted);
                continue;
            }
            // Takes the new object to be the last entry.
            index = ctx.combat_objects.size() - 1;
        }
        auto& object = ctx.combat_objects[*index];
        auto const found = ctx.mappings.find(object.mapping);
        // A mapping absent from ctx.mappings yields a default box.
        auto const box = found != ctx.mappings.end() ? combat::mapping_box(found->second) : combat::BoxOffset {};
        object.box_mode = combat::BoxMode::Explicit;
        // dx is mirrored when the direction of motion disagrees with the flip. The dive guard's
        // half sizes grow by 16 and 32.
        object.box_dx = object.moving_left() != (object.flip != 0) ? neg(box.dx) : box.dx;
        object.box_dy = (object.attr & combat::ATTR_VERTICAL_FLIP) != 0 ? neg(box.dy) : box.dy;
        object.box_half_w = guard.kind == 1 ? add(box.half_w, 16) : box.half_w;
        object.box_half_h = guard.kind == 1 ? add(box.half_h, 32) : box.half_h;
        if (!odd_quarter) {
            object.mapping = 0; // hidden this tick
            continue;
        }
        // The summon guard stays where it was spawned.
        if (guard.kind != 3) {
            object.x = px;
            object.y = py;
        }
        // Cleared on every shown tick, so a note of 1 on a later odd quarter reflects a new hit.
        object.player_hit_note = 0;
        // Within an odd quarter, ages alternate parity, such as 2 then 3, so the two guard
        // mappings alternate.
        bool const even = slot.age % 2 == 0;
        switch (guard.kind) {
        case 1: object.mapping = p.dive_guard_mappings[even ? 1 : 0]; break;
        case 2: object.mapping = p.pounce_guard_mappings[even ? 1 : 0]; break;
        default: object.mapping = p.summon_guard_mapping; break;
        }
    }
}

// Step 0 checks the view and starts moving; step 4 rises to the target; step 8 arrives at once;
// step 12 waits for release; any other step, 16 when set here, rises one more orb_rise and then
// dies.
void Fight::orb_step()
{
    // Orbs pushed during the pass are stepped in it too, so the list is walked by index.
    for (std::size_t i = 0; i < ctx.ambient.size(); ++i) {
        if (ctx.ambient[i].kind != KIND_ORB || ctx.ambient[i].live == 0) continue;
        // Blinks the mapping on odd ages, adds the saturating acceleration to the velocity, then
        // advances the 16.16 position.
        auto const move = [&](std::size_t at_index) {
            auto& orb = ctx.ambient[at_index];
            orb.mapping = slot.age % 2 == 0 ? p.orb_mapping : std::uint16_t { 0 };
            orb.vx = add_saturating(orb.vx, orb.ax);
            orb.vy = add_saturating(orb.vy, orb.ay);
            advance_axis(orb.x, orb.x_frac, orb.vx);
            advance_axis(orb.y, orb.y_frac, orb.vy);
        };
        // Parks this orb at step 12 and pushes the next orb of the column at its position with
        // phase_word + 1. If release was already flagged, it goes straight to step 16. The orb is
        // re-read after the push.
        auto const arrive = [&] {
            auto& orb = ctx.ambient[i];
            orb.step = 12;
            AmbientObject next;
            next.origin_x = next.x = orb.x;
            next.origin_y = next.y = orb.y;
            next.attr = ATTR;
            next.phase_word = static_cast<std::uint16_t>(orb.phase_word + 1);
            next.kind = KIND_ORB;
            auto& self = ctx.ambient[i];
            if ((self.flags & ORB_RELEASE) != 0) {
                self.flags &= static_cast<std::uint16_t>(~ORB_RELEASE);
                self.step = 16;
                self.vy = p.orb_speed_y;
            }
            enemies::push_ambient_object(ctx, next);
            move(i);
        };
        auto& orb = ctx.ambient[i];
        // The foot's target is its origin. Other orbs rise orb_rise above it.
        auto const rise = (orb.flags & ORB_FIRST) != 0 ? 0 : p.orb_rise;
        auto const target = std::int64_t { orb.origin_y } - rise;
        switch (orb.step) {
        case 0: {
            // The view window is camera_x - 15 to camera_x + 336 and camera_y - 15 to camera_y +
            // 240. An orb outside it on its first step dies.
            bool const in_view = orb.x >= std::int64_t { ctx.camera_x } - 15 && orb.x <= std::int64_t { ctx.camera_x } + 336
                                 && orb.y >= std::int64_t { ctx.camera_y } - 15 && orb.y <= std::int64_t { ctx.camera_y } + 240;
            if (!in_view) {
                orb.live = 0;
                break;
            }
            if ((orb.flags & ORB_FIRST) != 0) {
                orb.step = 8;
            } else {
                orb.step = 4;
                orb.vy = p.orb_speed_y;
            }
            move(i);
            break;
        }
        case 4:
            if (orb.y > target) {
                move(i);
            } else {
                // Snaps to the target exactly before arriving, so overshoot never carries into the
                // next orb's origin.
                orb.y = static_cast<std::int32_t>(target);
                orb.vy = 0;
                arrive();
            }
            break;
        case 8: arrive(); break;
        case 12:
            if ((orb.flags & ORB_RELEASE) != 0) {
                orb.flags &= static_cast<std::uint16_t>(~ORB_RELEASE);
                orb.step = 16;
                orb.vy = p.orb_speed_y;
            }
            move(i);
            break;
        default:
            // Keeps moving until the orb passes a second orb_rise beyond its target.
            if (orb.y > target - p.orb_rise) {
                move(i);
                break;
            }
            orb.live = 0;
            orb.mapping = slot.age % 2 == 0 ? p.orb_mapping : std::uint16_t { 0 };
            // The next orb up the column rises in its turn.
            for (auto& next : ctx.ambient)
                if (next.kind == KIND_ORB && next.origin_x == orb.origin_x && next.phase_word == orb.phase_word + 1)
                    next.flags |= ORB_RELEASE;
            break;
        }
    }
}

void Fight::afterimage_step()
{
    // Afterimages appear only in the Attack phase, with a box showing, on every third age, and
    // only when the speed is at least SPEED_CAP in either direction.
    if (phase() != Phase::Attack || slot.box_id == 0 || slot.age % 3 != 0) return;
    if (slot.vx > -SPEED_CAP && slot.vx < SPEED_CAP) return;
    AmbientObject image;
    image.x = slot.x;
    image.y = slot.y;
    image.timer = 6;
    image.mapping = slot.box_id;
    image.attr = ATTR;
    image.kind = KIND_AFTERIMAGE;
    image.flip = slot.facing_left;
    image.counted = 1;
    enemies::push_ambient_object(ctx, image);
}

} // namespace quillon::bosses::boss7
