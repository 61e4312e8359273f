/*
 * Keeps the boss's parts as BossPart objects in the shared ambient list and steps them each tick.
 * spawn_parts replaces every BossPart from sprite pieces whose offsets become origins relative to
 * the boss slot. step_parts runs each live part's own step by its size code, then integrates the
 * velocity of any moving BossPart, erases those whose live bit 0 is clear, and pushes target
 * boxes. Parts are reached either by index into the ambient list or by ordinal among live non-link
 * parts, so appends and erases shift what those refer to. Chain links are appended by add_links,
 * placed by lay_chain and cleared by drop_links.
 */
#include "bosses/round4/boss4_fight.h"
#include "core/fixed.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace quillon::bosses::boss4 {

namespace {

using combat::AmbientKind;
using combat::AmbientObject;

// Links are excluded, so part ordinals and counts cover only real parts.
bool is_part(AmbientObject const& o)
{
    return o.kind == AmbientKind::BossPart && part_of(o).size != size::LINK && o.live != 0;
}
// Ignores live, so a link dropped by drop_links is still placed by lay_chain until step_parts
// erases it.
bool is_link(AmbientObject const& o) { return o.kind == AmbientKind::BossPart && part_of(o).size == size::LINK; }

} // namespace

// The indices refer to positions in the ambient list and no longer match after anything is erased
// from it.
std::vector<std::size_t> Fight::live_part_indices() const
{
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < ctx.ambient().size(); ++i)
        if (is_part(ctx.ambient()[i]))
            ids.push_back(i);
    return ids;
}

// n counts only objects passing is_part, in list order. The result is null when there are n or
// fewer of them.
AmbientObject* Fight::part_at(std::size_t n)
{
    std::size_t seen = 0;
    for (auto& o : ctx.ambient())
        if (is_part(o) && seen++ == n)
            return &o;
    return nullptr;
}

// A missing part reads as not destroyed.
bool Fight::part_destroyed(std::size_t n)
{
    auto const* part = part_at(n);
    return part && (part->flags & FLAG_DESTROYED) != 0;
}

// Erases every object of the listed kinds; the others keep their order.
void Fight::remove_kinds(std::initializer_list<AmbientKind> kinds)
{
    std::erase_if(ctx.ambient(),
                  [&](AmbientObject const& o) { return std::find(kinds.begin(), kinds.end(), o.kind) != kinds.end(); });
}

void Fight::spawn_parts(std::vector<SpritePiece> const& pieces)
{
    // Links are BossPart objects too, so respawning clears them and never duplicates parts.
    remove_kinds({ AmbientKind::BossPart });
    for (auto const& piece : pieces) {
        AmbientObject part;
        part.origin_x = piece.dx;
        part.origin_y = piece.dy;
        // The absolute position is set at once, so parts are in place before their first follow.
        part.x = part.origin_x + slot.x;
        part.y = part.origin_y + slot.y;
        part.mapping = piece.tile;
        // Bit 11 moves out of attr into flip. Bit 15 stays in attr and is also copied into late.
        part.attr = piece.flags & 0xF7FF;
        part.kind_state.start(Part { .size = piece.size });
        part.kind = AmbientKind::BossPart;
        part.draw_pass = PART_PASS;
        part.flip = bit(piece.flags, 11);
        part.late = bit(piece.flags, 15);
        ctx.ambient().push_back(part);
    }
}

// Pairs the i-th live part with pose[i] and moves each origin at most one unit per axis per call.
// It returns false only when none of the paired parts moved, so a caller can repeat until false.
// For example, origin (3,-2) toward (0,0) still moves on the third call and reports false on the
// fourth.
bool Fight::step_parts_toward(Pose const& pose, std::size_t count)
{
    auto const n = std::min(count, pose.size());
    std::size_t i = 0;
    bool moved = false;
    for (auto& part : ctx.ambient()) {
        if (i == n)
            break;
        if (!is_part(part))
            continue;
        auto const [x, y] = pose[i++];
        auto const nx = part.origin_x < x ? part.origin_x + 1 : part.origin_x > x ? part.origin_x - 1 : x;
        auto const ny = part.origin_y < y ? part.origin_y + 1 : part.origin_y > y ? part.origin_y - 1 : y;
        moved = moved || nx != part.origin_x || ny != part.origin_y;
        part.origin_x = nx;
        part.origin_y = ny;
    }
    return moved;
}

// n is a part ordinal; n 0 uses the first drop and any other n the second. The claw target is the
// boss's current position lowered by the drop depth. A missing claw does nothing.
void Fight::throw_claw(std::size_t n)
{
    auto* claw = part_at(n);
    if (!claw)
        return;
    set_part_phase(*claw, WreckClawPhase::Thrown);
    auto const& drop = n == 0 ? p.parts.claw_drop_0 : p.parts.claw_drop_1;
    s.claw_target_x = slot.x;
    s.claw_target_y = slot.y + drop.depth;
    s.claw_count = std::int32_t { drop.tile };
}

// index is a position in the ambient list, not a part ordinal. The debris starts at the boss slot
// rather than at the part. The part itself gets a velocity and gravity that step_parts then
// integrates.
void Fight::destroy_part(std::size_t index, bool with_overlay)
{
    auto const& d = p.parts.debris;
    signal(game_types::signal::SpawnPickup { d.pickup_x, d.pickup_y, d.pickup_value, d.pickup_kind, 0 });
    auto params = ctx.tables().explosion_a;
    // Uses the second sound, or 0 when the list has fewer than two.
    params.sound = ctx.tables().sound_list.size() > 1 ? ctx.tables().sound_list[1] : 0;
    enemies::spawn_explosion_at(ctx, ctx.ambient()[index].x, ctx.ambient()[index].y, params);
    // The pieces are only appended, so index still names the same part, which is looked up again
    // after the loop rather than held across it.
    for (int i = 0; i < 8; ++i) {
        auto const v = step_random();
        AmbientObject piece;
        piece.kind = AmbientKind::BouncingPiece;
        piece.x = static_cast<std::int16_t>(slot.x);
        piece.y = static_cast<std::int16_t>(slot.y);
        // The low byte taken as signed and shifted by 5 gives -4 to 3. For example, 0xA0 gives -3,
        // so with vx_base 2 the result is (2-3)*ONE - 4*ONE = -5*ONE. Bits 14 and 15 add 0 to 3 to
        // vy_base before it is negated.
        piece.vx = (d.vx_base + (static_cast<std::int8_t>(v & 0xFF) >> 5)) * ONE - 4 * ONE;
        piece.vy = -(d.vy_base + ((v >> 14) & 3)) * ONE;
        piece.ay = d.ay;
        // Like from_boss, the fractions are the anchor's low words.
        piece.x_frac = static_cast<std::uint16_t>(s.anchor_x);
        piece.y_frac = static_cast<std::uint16_t>(s.anchor_y);
        piece.timer = d.life - 1;
        piece.mapping = p.parts.debris_tile;
        piece.attr = with_overlay ? 0 : 0x8000;
        piece.counted = with_overlay ? 1 : 0;
        piece.late = with_overlay ? 0 : 1;
        ctx.ambient().push_back(piece);
    }
    // It flies off and falls.
    auto& part = ctx.ambient()[index];
    part.vx = p.parts.debris_vx;
    part.ay = p.parts.debris_gravity;
}

// Counts the flash down and clears the palette bits only on the step from 1 to 0; a zero flash is
// left alone.
void Fight::part_hit_flash(AmbientObject& part)
{
    auto& flash = part_of(part).flash;
    if (flash == 0)
        return;
    if (--flash == 0)
        part.attr &= static_cast<std::uint16_t>(~PALETTE_BITS);
}

void Fight::step_parts()
{
    // Parts are only appended during the step (links, splashes, debris), so the
    // parts of the tick are those below the starting size.
    auto const count = ctx.ambient().size();
    for (std::size_t i = 0; i < count; ++i)
        if (is_part(ctx.ambient()[i]))
            step_part(i);

    // This pass also covers links appended this tick and parts not yet erased. Objects with no
    // fraction, velocity or acceleration are skipped. Velocity takes the acceleration before
    // position moves, so an object starting with vy 0 and ay ONE already moves ONE on its first
    // tick.
    for (auto& o : ctx.ambient()) {
        if (o.kind != AmbientKind::BossPart)
            continue;
        if (o.x_frac == 0 && o.y_frac == 0 && o.vx == 0 && o.vy == 0 && o.ax == 0 && o.ay == 0)
            continue;
        o.vx = saturate<std::int32_t>(std::int64_t { o.vx } + o.ax);
        o.vy = saturate<std::int32_t>(std::int64_t { o.vy } + o.ay);
        set_fixed(o.x, o.x_frac, fixed(o.x, o.x_frac) + o.vx);
        set_fixed(o.y, o.y_frac, fixed(o.y, o.y_frac) + o.vy);
    }
    // Runs after integration and before the boxes are pushed, so links dropped by drop_links, and
    // any part whose live bit 0 is clear, get no box this tick.
    std::erase_if(ctx.ambient(),
                  [](AmbientObject const& o) { return o.kind == AmbientKind::BossPart && (o.live & 1) == 0; });
    push_extra_boxes();
}

// Contact comes before the size-specific step. The gun check compares phases by enum order, so
// falling or sunk guns never touch. Codes with no case, links among them, do nothing here.
void Fight::step_part(std::size_t i)
{
    auto const code = part_of(std::as_const(ctx.ambient()[i])).size;
    if (code == size::PLATE || code == size::BOW_GUN || code == size::PLATE_B
        || (code == size::GUN && part_phase<GunPhase>(ctx.ambient()[i]) <= GunPhase::Armed))
        part_contact(ctx.ambient()[i]);
    switch (code) {
    case size::PLATE:
    case size::PLATE_B: follow(ctx.ambient()[i]); break;
    case size::BOW_GUN: step_bow_gun(ctx.ambient()[i]); break;
    // The gun takes an index because armed_gun's destroy_part appends debris before the gun is
    // looked up again.
    case size::GUN: step_gun(i); break;
    case size::CLAW: step_claw(i); break;
    case size::WRECK_CLAW: step_wreck_claw(i); break;
    case size::FLAME: step_flame(ctx.ambient()[i]); break;
    default: break;
    }
}

// Recomputed from the origin every call, so the origin is the state that persists between ticks.
void Fight::follow(AmbientObject& o) const
{
    o.x = slot.x + o.origin_x;
    o.y = slot.y + o.origin_y;
}

// The part's box from the mapping table, placed as the part is drawn; none without an entry.
std::optional<combat::HitBox> Fight::placed_box(AmbientObject const& o) const
{
    auto const found = ctx.mappings().find(o.mapping);
    if (found == ctx.mappings().end())
        return std::nullopt;
    auto const box = combat::mapping_box(found->second);
    return combat::HitBox { o.x + (o.flip ? -box.dx : box.dx),
                            o.y + ((o.attr & combat::ATTR_VERTICAL_FLIP) ? -box.dy : box.dy), box.half_w, box.half_h };
}

void Fight::part_contact(AmbientObject const& o)
{
    if (quiet(phase()))
        return;
    // Wrecked phases use the second contact damage, all others the first. Without a mapping entry
    // there is no contact.
    auto const damage = p.contact_damages[wrecked(phase()) ? 1 : 0];
    if (auto const box = placed_box(o))
        contact(*box, damage, true, o.y);
}

// A claw touches over its contact size, centred where its mapping box is, and never as deck.
void Fight::claw_contact(AmbientObject const& o)
{
    if (quiet(phase()))
        return;
    auto box = placed_box(o);
    if (!box)
        return;
    box->half_w = p.parts.claw_contact_size.half_width;
    box->half_h = p.parts.claw_contact_size.half_height;
    contact(*box, p.parts.contact_damage, false, o.y);
}

void Fight::add_links(std::size_t claw)
{
    // The count is clamped to 0 to 128. Links never pass is_part, so part ordinals are unchanged.
    auto const count = std::clamp<std::int64_t>(p.parts.chain_links, 0, 128);
    auto const attr = ctx.ambient()[claw].attr;
    // Links are flipped if the claw is flipped or its attr has bit 11 set.
    auto const flip = static_cast<std::uint8_t>(ctx.ambient()[claw].flip | bit(attr, 11));
    for (std::int64_t i = 0; i < count; ++i) {
        AmbientObject link;
        link.kind = AmbientKind::BossPart;
        link.kind_state.start(Part { .size = size::LINK });
        link.mapping = p.parts.chain_tile;
        link.attr = attr & 0xF7FF;
        link.draw_pass = PART_PASS;
        link.flip = flip;
        link.counted = 1;
        link.late = bit(attr, 15);
        ctx.ambient().push_back(link);
    }
}

void Fight::drop_links()
{
    // The links are only marked here; the erase at the end of the next step_parts removes them.
    for (auto& o : ctx.ambient())
        if (is_link(o))
            o.live = 0;
}

// A point beside the boss, in 16.16 with the anchor's low words as its fractions.
std::pair<std::int64_t, std::int64_t> Fight::from_boss(std::int32_t dx, std::int32_t dy) const
{
    return { fixed(slot.x + dx, static_cast<std::uint16_t>(s.anchor_x)),
             fixed(slot.y + dy, static_cast<std::uint16_t>(s.anchor_y)) };
}

// The links lie evenly from the claw toward the point it hangs from.
void Fight::lay_chain(AmbientObject const& claw, std::pair<std::int64_t, std::int64_t> target)
{
    auto dx = fixed(claw.x, claw.x_frac);
    auto dy = fixed(claw.y, claw.y_frac);
    // Each step is one sixteenth of the distance, and the first link already sits one step from
    // the claw. For example, a claw at 0 and a target at 32.0 give steps of 2.0, so links fall at
    // 2, 4 and so on, and a sixteenth link lands on the target.
    auto const ex = (target.first - dx) >> 4;
    auto const ey = (target.second - dy) >> 4;
    for (auto& o : ctx.ambient()) {
        if (!is_link(o))
            continue;
        dx += ex;
        dy += ey;
        set_fixed(o.x, o.x_frac, dx);
        set_fixed(o.y, o.y_frac, dy);
    }
}

void Fight::home_again(AmbientObject& o)
{
    // The origin is taken from where the part now is, so the following follow keeps it there.
    o.origin_x = o.x - slot.x;
    o.origin_y = o.y - slot.y;
    drop_links();
}

// A falling part loses its flash; true once it is below the sink line, flagged sunk.
bool Fight::sink_part(AmbientObject& o)
{
    // The palette is cleared on every call, even while the part is still above the line.
    o.attr &= static_cast<std::uint16_t>(~PALETTE_BITS);
    if (o.y < p.parts.sink_line)
        return false;
    o.flags |= FLAG_DESTROYED | FLAG_HIDDEN;
    return true;
}

void Fight::step_bow_gun(AmbientObject& o)
{
    // Following first means a recoil step shows on the next tick.
    follow(o);
    switch (part_phase<BowGunPhase>(o)) {
    case BowGunPhase::Fresh:
        part_of(o).rest_x = o.origin_x;
        set_part_phase(o, BowGunPhase::Resting);
        break;
    case BowGunPhase::Recoiling:
        // The origin steps one unit a tick toward smaller x until it equals rest_x.
        o.origin_x -= 1;
        if (o.origin_x == part_of(o).rest_x)
            set_part_phase(o, BowGunPhase::Resting);
        break;
    default: break;
    }
}

void Fight::step_gun(std::size_t i)
{
    auto& o = ctx.ambient()[i];
    // A fresh gun is armed and stepped as armed in the same tick.
    if (part_phase<GunPhase>(o) == GunPhase::Fresh) {
        part_of(o).health = p.parts.gun_health;
        set_part_phase(o, GunPhase::Armed);
        part_of(o).flash = 0;
    }
    switch (part_phase<GunPhase>(o)) {
    case GunPhase::Armed: armed_gun(i); break;
    // A falling gun does not follow; it moves only by the velocity destroy_part gave it.
    case GunPhase::Falling:
        if (sink_part(o))
            set_part_phase(o, GunPhase::Sunk);
        break;
    // Sunk guns and any other phase keep following the boss.
    default: follow(o); break;
    }
}

// Hit until its health is gone, then destroyed and falling from the same tick.
void Fight::armed_gun(std::size_t i)
{
    auto& o = ctx.ambient()[i];
    // Health 0 still counts as armed; the gun dies only once its health goes below 0.
    if (part_of(o).health >= 0) {
        part_hit_flash(o);
        follow(o);
        return;
    }
    destroy_part(i, true);
    auto& part = ctx.ambient()[i];
    set_part_phase(part, GunPhase::Falling);
    if (sink_part(part))
        set_part_phase(part, GunPhase::Sunk);
}

void Fight::step_flame(AmbientObject& o)
{
    if (burning(o)) {
        auto const v = step_random();
        // Keeps random bits 11 and 12 and adds one of eight table attributes chosen by bits 1 to
        // 3.
        auto attr = static_cast<std::uint16_t>((v & 0x1800) | p.parts.flame_attributes[(v >> 1) & 7]);
        o.flip = bit(attr, 11);
        // Bit 11 goes to flip, and the mask clears bits 11, 13 and 15 before bits 13 and 15 are
        // set.
        o.attr = static_cast<std::uint16_t>((attr & 0x57FF) | 0xA000);
        o.late = 1;
        o.mapping = p.parts.flame_tile;
    }
    follow(o);
}

void Fight::push_extra_boxes()
{
    if (quiet(phase()))
        return;
    auto const mode = hit_target();
    for (auto const& o : ctx.ambient()) {
        // Only live exactly 1 qualifies here, which is stricter than is_part's non-zero test.
        if (o.kind != AmbientKind::BossPart || o.live != 1 || (o.flags & (FLAG_DESTROYED | FLAG_HIDDEN)) != 0)
            continue;
        auto const code = part_of(o).size;
        bool const plate = code == size::PLATE || code == size::BOW_GUN || code == size::PLATE_B;
        if (!plate && code != size::LINK && code != size::WRECK_CLAW)
            continue;
        auto const found = ctx.mappings().find(o.mapping);
        if (found == ctx.mappings().end())
            continue;
        auto const box = combat::mapping_box(found->second);
        enemies::TargetBox target;
        // The plates are the boss's own boxes while the hull or the core is the target.
        target.kind = plate && (mode == Target::Hull || mode == Target::Core) ? enemies::TargetKind::WeakPoint
                                                                              : enemies::TargetKind::Guard;
        target.slot = ctx.instances().current_index();
        // The box is placed as placed_box places it, mirrored by flip and by the vertical-flip
        // bit.
        target.box = { o.x + (o.flip ? -box.dx : box.dx),
                       o.y + ((o.attr & combat::ATTR_VERTICAL_FLIP) ? -box.dy : box.dy), box.half_w, box.half_h };
        target.layer = slot.layer;
        ctx.aux_list().push_back(target);
    }
}

} // namespace quillon::bosses::boss4
