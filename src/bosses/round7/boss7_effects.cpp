// The final boss's effect and its guard objects, stepped once a tick after
// its phase: the strike's blade and burst, the counter, the summoned shot and
// its drag, the release sparkle, and the guards that shield its poses.

#include "bosses/round7/boss7_fight.h"

#include "bosses/round7/boss7_object_kit.h"
#include "core/fixed.h"

#include <algorithm>
#include <utility>

namespace quillon::bosses::boss7 {

namespace {

using namespace kit;

// Pairs a guard kind with the flag that asks for it, so step_guard can read and clear that flag
// through the member pointer.
struct Guard {
    GuardKind kind;
    bool Boss7Flags::*wanted;
};

} // namespace

void Fight::end_effect(bool done)
{
    // done raises effect_done, which the guard counter and summon routines wait on; done == false
    // ends the effect without telling them.
    clear_effect();
    if (done)
        s.flags.effect_done = true;
}

void Fight::advance_effect(std::uint64_t next)
{
    // Saturates at 0xFFFF, so a long effect holds at its last tick instead of wrapping to 0.
    s.effect_ticks = static_cast<std::uint16_t>(std::min<std::uint64_t>(next, 0xFFFF));
}

void Fight::face_effect_object(EffectTick const& e, std::uint16_t mapping, std::uint8_t power)
{
    // The last mapping is passed as the previous one and then replaced, so each call knows what
    // the call before it showed.
    spawn_effect_object(e.x, e.y, mapping, s.effect_mapping, ATTR, e.facing, power, true);
    s.effect_mapping = mapping;
}

void Fight::effect_step()
{
    auto const kind = effect_kind();
    if (kind == Boss7Effect::None)
        return;
    // odd_quarter is bit 1 of age, true for ages 2, 3, 6, 7 and so on. Effects that advance only
    // then move on two ticks out of every four.
    EffectTick const e { .t = s.effect_ticks,
                         .x = s.effect_x,
                         .y = s.effect_y,
                         .facing = s.effect_facing,
                         .odd_quarter = (slot.age & 2) != 0 };
    switch (kind) {
    case Boss7Effect::Strike: strike_effect(e); break;
    case Boss7Effect::GuardCounter: guard_counter_effect(e); break;
    case Boss7Effect::Summon: summon_effect(e); break;
    case Boss7Effect::Drag: drag_effect(e); break;
    case Boss7Effect::Release: release_effect(e); break;
    case Boss7Effect::None: break;
    }
}

// The blade, then the burst at the origin and at every burst point, each one tick after the one before it.
void Fight::strike_effect(EffectTick const& e)
{
    auto const t = e.t;
    auto const& a = animation(p.strike_animation);
    auto const& b = animation(p.burst_animation);
    auto const big_t = total_ticks(a);
    auto const big_u = total_ticks(b);
    // Blade stage, t below the blade's total ticks. Odd ticks clear the frame shown on the tick
    // before.
    if (t < big_t) {
        // The blade blinks: it shows on even ticks only.
        auto const shown = (t % 2 == 0) ? frame_at(a, t).value_or(0) : std::uint16_t { 0 };
        auto const previous = (t == 0 || t % 2 == 0) ? std::uint16_t { 0 } : frame_at(a, t - 1).value_or(0);
        spawn_effect_object(e.x, e.y, shown, previous, ATTR, false, p.strike_object_param, false);
        advance_effect(std::uint64_t { t } + 1);
        return;
    }
    // n counts ticks into the burst. At n == 0, previous is the blade frame from t - 1 when t is
    // odd. Example: a blade of 5 ticks shows at t = 4, and t = 5 clears it.
    auto const n = t - big_t;
    if (n == 0)
        queue_sound(p.burst_sound);
    if (auto const shown = frame_at(b, n)) {
        std::uint16_t previous = 0;
        if (t != 0) {
            if (t <= big_t)
                previous = (t % 2 == 1) ? frame_at(a, t - 1).value_or(0) : std::uint16_t { 0 };
            else
                previous = frame_at(b, n - 1).value_or(0);
        }
        spawn_effect_object(e.x, e.y, *shown, previous, ATTR, false, p.strike_object_param, false);
    }
    // Burst point j plays the burst j ticks behind the origin, and only once n reaches j. The
    // previous frame is cleared only after its first tick.
    for (std::uint32_t j = 0; j < p.burst_points.size() && j <= n; ++j) {
        auto const shown = frame_at(b, n - j);
        if (!shown)
            continue;
        auto const previous = j == n ? std::uint16_t { 0 } : frame_at(b, n - j - 1).value_or(0);
        spawn_effect_object(add(e.x, p.burst_points[j].x), add(e.y, p.burst_points[j].y), *shown, previous, ATTR, false,
                            p.burst_object_param, false);
    }
    // Ends after the last point finishes. Example: a 10-tick burst with 16 points ends at n = 26.
    if (std::uint64_t { n } >= std::uint64_t { big_u } + p.burst_points.size())
        end_effect(false);
    else
        advance_effect(std::uint64_t { t } + 1);
}

// The counter pose's effect fires a shot on the last tick of its shot frame.
void Fight::guard_counter_effect(EffectTick const& e)
{
    auto const t = e.t;
    auto const& a = animation(p.counter_effect_animation);
    std::uint16_t m = 0;
    // The counter advances only on odd quarters. On other ticks the mapping stays 0, so it is
    // hidden.
    if (e.odd_quarter) {
        auto const shown = frame_at(a, t);
        // When the frames run out, end_effect(true) lets the guard counter begin its hold.
        if (!shown) {
            end_effect(true);
            return;
        }
        m = *shown;
        std::uint64_t sum = 0;
        // Sums frame lengths up to the one holding t, so sum - t == 1 marks that frame's last
        // tick. Example: ticks 3 and 4 with t = 6 give a sum of 7, so the shot frame fires.
        for (auto const& frame : a) {
            sum += frame.ticks;
            if (sum > t)
                break;
        }
        if (sum - t == 1 && m == p.counter_shot_mapping) {
            fire_volley_shot(e.x, e.y, e.facing ? LAST_VOLLEY_ROW : 0, false);
            queue_sound(p.counter_shot_sound);
        }
        advance_effect(std::uint64_t { t } + 1);
    }
    face_effect_object(e, m, p.guard_object_param);
}

// The summoning plays out, then sends the shot that drags the player; a knockback sends it at once.
void Fight::summon_effect(EffectTick const& e)
{
    auto const& a = animation(p.summon_effect_animation);
    bool const knocked = slot.box_id == p.knockback_box;
    // On even quarters the summoning is hidden. A knockback skips the frames and sends the shot at
    // once.
    if (!e.odd_quarter && !knocked) {
        face_effect_object(e, 0, p.summon_shot_param);
        return;
    }
    if (!knocked) {
        if (auto const shown = frame_at(a, e.t)) {
            advance_effect(std::uint64_t { e.t } + 1);
            face_effect_object(e, *shown, p.summon_shot_param);
            return;
        }
    }
    // The shot starts ahead of the effect by the offset on the facing side, and accelerates that
    // way (d is +1 when facing).
    s.flags.effect_done = true;
    auto shot = owned(ctx.instances().current_index());
    std::int64_t const d = e.facing ? 1 : -1;
    shot.x = add(e.x, d * p.summon_shot_offset_x);
    shot.y = add(e.y, p.summon_shot_offset_y);
    shot.ax = wrap32(d * p.summon_shot_accel_x);
    auto const f = static_cast<std::uint8_t>(e.facing ? 1 : 0);
    shot.frame_cycle = cycle(p.summon_shot_mappings[0], p.summon_shot_mappings[1], f);
    shot.pose_override = combat::ObjectPose { s.effect_mapping, f, 0 };
    shot.mapping = p.summon_shot_mappings[0];
    shot.flip = f;
    shot.deflected = 1;
    shot.power = p.summon_shot_param;
    shot.kind_state.start(SummonShotMark {});
    // Once the shot is spawned, the effect becomes the drag. If the spawn fails, the effect ends
    // without effect_done.
    if (enemies::spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT))
        s.effect = Boss7Effect::Drag;
    else
        end_effect(false);
}

void Fight::drag_effect(EffectTick const& e)
{
    // Finds this boss's own shot by its mark. A missing shot ends the drag with effect_done.
    auto const found
        = std::find_if(ctx.combat_objects().begin(), ctx.combat_objects().end(), [&](CombatObject const& o) {
              return mine(o, ctx.instances().current_index()) && o.kind_state.holds<SummonShotMark>();
          });
    if (found == ctx.combat_objects().end()) {
        end_effect(true);
        return;
    }
    if (found->touching_player != 1)
        return;
    auto const id = player_id_or_one();
    // Pushes the player towards a spot 32 to the facing side of the shot, clamped to camera_x + 40
    // through + 280. Example: camera 1000, shot 1300, facing: 1332 clamps to 1280, and the push is
    // 1280 - player_x.
    if (flagged(id, 0) && slot.box_id != p.knockback_box) {
        // The shot has caught the player and hauls him along beside it.
        auto const beside = std::int64_t { found->x } + (e.facing ? 32 : -32);
        auto const target = std::clamp<std::int64_t>(beside, std::int64_t { ctx.view().camera_x } + 40,
                                                     std::int64_t { ctx.view().camera_x } + 280);
        ctx.signals().push_back(game_types::signal::PushPlayer { wrap32(target - ctx.view().player_x) });
        return;
    }
    // Touching without a hold, or during a knockback, switches the shot off and ends the drag.
    found->active = 0;
    end_effect(true);
}

void Fight::release_effect(EffectTick const& e)
{
    auto const next = std::uint64_t { e.t } + 1;
    if (e.odd_quarter) {
        AmbientObject sparkle;
        sparkle.x = e.x;
        sparkle.y = e.y;
        sparkle.timer = 1;
        // The sparkle alternates between two mappings by age parity and is made only on odd
        // quarters.
        sparkle.mapping = static_cast<std::uint16_t>(p.release_mapping + (slot.age & 1));
        sparkle.attr = ATTR;
        sparkle.kind = combat::AmbientKind::BouncingPiece;
        sparkle.draw_pass = 4;
        enemies::push_ambient_object(ctx, sparkle);
    }
    // Lasts release_ticks ticks; a value of 0, 1 or below ends on the first tick.
    if (next >= static_cast<std::uint64_t>(std::max(p.release_ticks, 0)))
        end_effect(true);
    else
        advance_effect(next);
}

void Fight::guard_step()
{
    bool const odd_quarter = (slot.age & 2) != 0;
    // A knockback, or a player animation above 64 other than 66, drops every guard this tick.
    bool const force = slot.box_id == p.knockback_box
        || (ctx.view().player_anim && *ctx.view().player_anim > 64 && *ctx.view().player_anim != 66);
    for (auto const guard :
         { Guard { GuardKind::Dive, &Boss7Flags::dive_guard }, Guard { GuardKind::Pounce, &Boss7Flags::pounce_guard },
           Guard { GuardKind::Summon, &Boss7Flags::summon_guard } })
        step_guard(guard.kind, guard.wanted, odd_quarter, force);
}

std::optional<std::size_t> Fight::find_guard(GuardKind kind) const
{
    for (std::size_t i = 0; i < ctx.combat_objects().size(); ++i) {
        auto const& o = ctx.combat_objects()[i];
        // Objects with an untracked hit note are not counted as guards.
        if (mine(o, ctx.instances().current_index()) && o.player_hit_note != combat::PLAYER_HIT_UNTRACKED
            && is_guard(o, kind))
            return i;
    }
    return std::nullopt;
}

// Each guard shields one pose; out of it, the guard goes.
bool Fight::guard_out_of_pose(GuardKind kind) const
{
    switch (kind) {
    // The dive guard lasts until the start box returns. The pounce guard lives only on the
    // wind-up's last box; the summon guard lives on the guard counter box and the one after it.
    case GuardKind::Dive: return slot.box_id == p.start_box;
    case GuardKind::Pounce: return slot.box_id != pounce_windup_last_box();
    default: // the summon guard
        return slot.box_id != p.guard_counter_box && slot.box_id != static_cast<std::uint16_t>(p.guard_counter_box + 1);
    }
}

void Fight::step_guard(GuardKind kind, bool Boss7Flags::*wanted, bool odd_quarter, bool force)
{
    auto index = find_guard(kind);
    // The pose check runs on odd quarters only. Clearing the flag removes any existing guard.
    if (force || (odd_quarter && guard_out_of_pose(kind)))
        s.flags.*wanted = false;
    if (!(s.flags.*wanted)) {
        if (index)
            remove_object(ctx, *index);
        return;
    }
    // A dive or pounce guard struck on an odd quarter plays its row sound. A pounce guard then
    // shatters; a dive guard stays.
    if (odd_quarter && index && ctx.combat_objects()[*index].player_hit_note == 1 && kind != GuardKind::Summon) {
        push_row_sound(kind == GuardKind::Dive ? p.dive_guard_row_sound : p.pounce_guard_row_sound);
        if (kind == GuardKind::Pounce) {
            shatter_pounce_guard(*index);
            return;
        }
    }
    auto const& o = p.child_offsets[std::to_underlying(kind)];
    auto const px = facing() ? add(slot.x, -std::int64_t { o.x }) : add(slot.x, o.x);
    auto const py = add(slot.y, o.y);
    if (!index) {
        auto object = owned(ctx.instances().current_index());
        object.x = px;
        object.y = py;
        object.attr = kind == GuardKind::Dive ? DIVE_GUARD_ATTR : ATTR;
        object.flip = slot.facing_left;
        object.deflected = 1;
        mark_guard(object, kind);
        object.player_hit_note = 0;
        object.power = p.guard_object_param;
        if (!enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT)) {
            s.flags.*wanted = false;
            return;
        }
        // The spawned object is looked up as the last entry of the list.
        index = ctx.combat_objects().size() - 1;
    }
    place_guard(ctx.combat_objects()[*index], kind, px, py, odd_quarter);
}

// The guard's box is its mapping's, the dive guard's grown; it shows on odd quarters only.
void Fight::place_guard(CombatObject& object, GuardKind kind, std::int32_t px, std::int32_t py, bool odd_quarter)
{
    auto const found = ctx.mappings().find(object.mapping);
    // An unknown mapping gives a zero box. dx is mirrored when the motion and flip disagree, and
    // dy under vertical flip.
    auto const box = found != ctx.mappings().end() ? combat::mapping_box(found->second) : combat::BoxOffset {};
    object.box_mode = combat::BoxMode::Explicit;
    object.box_dx = object.moving_left() != (object.flip != 0) ? neg(box.dx) : box.dx;
    object.box_dy = (object.attr & combat::ATTR_VERTICAL_FLIP) != 0 ? neg(box.dy) : box.dy;
    bool const dive = kind == GuardKind::Dive;
    // The dive guard's box is widened by 16 and heightened by 32.
    object.box_half_w = dive ? add(box.half_w, 16) : box.half_w;
    object.box_half_h = dive ? add(box.half_h, 32) : box.half_h;
    // Hidden ticks keep the box but show no mapping.
    if (!odd_quarter) {
        object.mapping = 0; // hidden this tick
        return;
    }
    // The summon guard keeps the spot it was spawned at.
    if (kind != GuardKind::Summon) {
        object.x = px;
        object.y = py;
    }
    object.player_hit_note = 0;
    bool const even = slot.age % 2 == 0;
    switch (kind) {
    // Odd quarters cover ages such as 2 and 3, so mapping 1 and mapping 0 alternate each tick.
    case GuardKind::Dive: object.mapping = p.dive_guard_mappings[even ? 1 : 0]; break;
    case GuardKind::Pounce: object.mapping = p.pounce_guard_mappings[even ? 1 : 0]; break;
    case GuardKind::Summon: object.mapping = p.summon_guard_mapping; break;
    }
}

// A struck pounce guard breaks into a circle of pieces, each playing the circle's frames as it flies.
void Fight::shatter_pounce_guard(std::size_t index)
{
    auto const from_x = ctx.combat_objects()[index].x;
    auto const from_y = ctx.combat_objects()[index].y;
    remove_object(ctx, index);
    auto const& sines = ctx.tables().sine_table;
    for (auto const& row : p.circle_table) {
        auto const cos
            = std::int64_t { sines.empty() ? std::int16_t { 0 } : sines[(row.angle + 256u) % 1024u % sines.size()] };
        auto const sin = std::int64_t { sines.empty() ? std::int16_t { 0 } : sines[row.angle % 1024u % sines.size()] };
        // The horizontal speed is about 4.25 times the cosine (a quarter plus four times), against
        // 4 times the sine vertically. It is mirrored when the player faces.
        auto vx = shifted(floor_div(cos, 4) + 4 * cos, row.shift);
        if (ctx.view().player_facing != 0)
            vx = neg(vx);
        auto const vy = shifted(4 * sin, row.shift);
        auto x = add(from_x, std::int64_t { row.x } + (vx >> 16));
        auto y = add(from_y, std::int64_t { row.y } + (vy >> 16));
        auto fx_ = static_cast<std::uint16_t>(vx);
        auto fy = static_cast<std::uint16_t>(vy);
        std::uint32_t delay = 2;
        // Each frame adds a piece that starts where the earlier frames' ticks have carried it,
        // with its delay growing from 2 by those ticks. Example: three one-tick frames get delays
        // 2, 3 and 4. Zero-tick frames are skipped.
        for (auto const& frame : p.circle_frames) {
            if (frame.ticks == 0)
                continue;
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
            piece.kind = combat::AmbientKind::BouncingPiece;
            enemies::push_ambient_object(ctx, piece);
            for (std::uint32_t n = 0; n < frame.ticks; ++n) {
                advance_axis(x, fx_, vx);
                advance_axis(y, fy, vy);
            }
            delay += frame.ticks;
        }
    }
    s.flags.pounce_guard = false;
    // effect_done tells the pounce's air step that its guard was struck, so it rebounds.
    s.flags.effect_done = true;
}

} // namespace quillon::bosses::boss7
