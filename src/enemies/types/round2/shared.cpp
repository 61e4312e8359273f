/*
 * Shared helpers for round-2 enemy types: throwing a hostile object with a puff and a sound,
 * placing a spawn just outside a widened view, building an attribute word from a type's art base,
 * flying a kite carrier, and scattering break pieces. The carrier functions share one
 * CarrierState. start_carrier moves it out of Off, then carrier_step runs once per update, and its
 * reports tell the owner when the first circle ends and when the kite has left.
 */
#include "enemies/types/round2/shared.h"

#include "core/fixed.h"

#include <algorithm>

namespace quillon::enemies::types::round2 {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;

// The hostile object is spawned first, and a refusal at OBJECT_LIMIT returns false before any puff
// or sound is made; any nonzero variant picks b[1] of each offset pair, zero picks b[0].
bool throw_object(ThrowRecipe const& recipe, EnemyCtx& ctx, EnemySlot& slot, int variant)
{
    bool const f = slot.facing_left != 0;
    auto const v = variant != 0 ? 1 : 0;
    // Only the whole part of speed, above the low 16 bits, becomes x_step: 0x00028000 gives 2,
    // negated when facing left.
    auto const s = recipe.speed >> 16;
    auto object = hostile_object(add32(slot.x, recipe.throw_offsets.dx(f)),
                                 add32(slot.y, std::int64_t { recipe.throw_offsets.dy(f) } + recipe.throw_offsets.b[v]),
                                 recipe.mapping, recipe.power, false);
    object.x_step = f ? -s : s;
    if (!spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT))
        return false;

    // puff_kind 0 takes puff_a and any other value puff_b; the puff's vx keeps its table sign when
    // facing left and is negated facing right, the reverse of the throw's rule.
    auto const& puff = recipe.puff_kind == 0 ? ctx.tables().puff_a : ctx.tables().puff_b;
    auto effect
        = ambient(AmbientKind::BouncingPiece, add32(slot.x, recipe.puff_offsets.dx(f)),
                  add32(slot.y, std::int64_t { recipe.puff_offsets.dy(f) } + recipe.puff_offsets.b[v]), puff.mapping);
    effect.vx = f ? puff.vx : neg32(puff.vx);
    effect.vy = puff.vy;
    effect.ay = puff.ay;
    effect.timer = static_cast<std::int32_t>(puff.param);
    push_ambient_object(ctx, effect);
    queue_sound_near(ctx, slot.x, slot.y, recipe.sound);
    return true;
}

// A view exactly 320 wide places screen_x straight from the camera. Otherwise the extent of every
// piece of the known mappings is measured, starting from 0 so the origin is always inside, and
// mirrored when asked, with width in units of 8.
std::int32_t offscreen_spawn_x(EnemyCtx const& ctx, std::int32_t screen_x,
                               std::initializer_list<std::uint16_t> mappings, bool mirrored)
{
    std::int64_t const camera_x = ctx.view().camera_x;
    if (std::int64_t { ctx.view().view_right } - ctx.view().view_left == 320)
        return wrap32(camera_x + screen_x);
    std::int64_t e = 0;
    std::int64_t r = 0;
    for (auto id : mappings) {
        auto const found = ctx.mappings().find(id);
        if (found == ctx.mappings().end())
            continue;
        for (auto const& piece : found->second.pieces) {
            std::int64_t const o = piece.x_offset;
            std::int64_t const w = 8 * std::int64_t { piece.width };
            if (mirrored) {
                e = std::min(e, -o - w);
                r = std::max(r, -o);
            } else {
                e = std::min(e, o);
                r = std::max(r, o + w);
            }
        }
    }
    // With one piece at x_offset -16 and width 4, e=-16 and r=16: screen_x -40 gives view_left-40
    // (min of -40 and -24), and screen_x 330 gives view_right+24 (max of 10 and 24).
    if (screen_x < 0)
        return wrap32(camera_x + ctx.view().view_left + std::min<std::int64_t>(screen_x, -r - 8));
    return wrap32(camera_x + ctx.view().view_right + std::max<std::int64_t>(std::int64_t { screen_x } - 320, 8 - e));
}

std::uint16_t type_attr_word(EnemyCtx const& ctx, std::uint16_t type)
{
    auto const found = ctx.object_art_bases().find(type);
    // The art base is masked to 15 bits, or 0x2300 without an entry; doubling flags bit 14 puts it
    // in bit 15, while bit 15 is carried out of the 16-bit result.
    std::uint32_t const base = found != ctx.object_art_bases().end() ? (found->second & 0x7FFFu) : 0x2300u;
    return static_cast<std::uint16_t>((ctx.instances().current_flags() & 0xC000u) * 2u + base);
}

namespace {

// x follows the cosine and y its running sum: an ellipse over the screen.
void circle_step(EnemyCtx const& ctx, EnemySlot& slot, CarrierState& carrier)
{
    carrier.angle = static_cast<std::int32_t>((static_cast<std::uint32_t>(carrier.angle) + 2u) & 0xFFFFu);
    auto const c = sine_at(ctx.tables(), static_cast<std::uint32_t>(carrier.angle) + 256u);
    // f is 4.25 times c, the quarter rounded down by the shift: c=1024 gives f=4352, so y moves by
    // -544 in its fraction-carrying step.
    std::int32_t const f = 4 * c + (c >> 2);
    slot.x = wrap32(std::int64_t { ctx.view().camera_x } + carrier.dx + (f >> 19));
    advance_axis(slot.y, slot.y_frac, -(f >> 3));
}

} // namespace

void start_carrier(CarrierParams const& p, EnemyCtx const& ctx, EnemySlot& slot, CarrierState& carrier,
                   std::int32_t count)
{
    carrier.phase = CarrierPhase::Entering;
    carrier.count = count;
    carrier.ticks = 0;
    slot.x = offscreen_spawn_x(ctx, as_i32(p.entry_screen_x),
                               { p.frame_base, static_cast<std::uint16_t>(p.frame_base + 1u) }, false);
    slot.y = add32(ctx.view().camera_y, p.entry_dy);
    slot.vx = p.fly_vx;
    slot.vy = p.fly_vy;
    slot.ay = p.fly_gravity;
    slot.box_id = p.frame_base;
    slot.drawn_in_front = 1;
}

// Off returns None without touching the slot. Each other call bumps ticks: (t+1)>>3 shows
// frame_base for t 0..6 and frame_base+1 for t 7..14, and odd ticks add the odd puff offsets.
CarrierReport carrier_step(CarrierParams const& p, EnemyCtx& ctx, EnemySlot& slot, CarrierState& carrier, bool held)
{
    if (carrier.phase == CarrierPhase::Off)
        return CarrierReport::None;
    auto const t = carrier.ticks++;
    slot.box_id = static_cast<std::uint16_t>(p.frame_base + (((t + 1u) >> 3) & 1u));
    bool const odd = (t & 1u) != 0;
    std::int64_t const ox = odd ? std::int64_t { p.puff_dx_odd } : 0;
    std::int64_t const oy = odd ? std::int64_t { p.puff_dy_odd } : 0;
    auto const puff_at = [&](std::int32_t x, std::int32_t y) {
        auto puff = ambient(AmbientKind::BouncingPiece, wrap32(x + ox + p.puff_dx), wrap32(y + oy + p.puff_dy),
                            p.puff_mapping);
        puff.vx = whole(as_i32(p.puff_vx));
        puff.vy = whole(as_i32(p.puff_vy));
        puff.timer = 2;
        puff.counted = 1;
        push_ambient_object(ctx, puff);
    };
    // Entering and FirstCircle puff at the place from before this call's circle step, Circling at
    // the place after it.
    auto const x0 = slot.x;
    auto const y0 = slot.y;

    switch (carrier.phase) {
    case CarrierPhase::Entering:
        puff_at(x0, y0);
        // A count of N switches on the (N+1)th call, the first on which lowering it gives a
        // negative value.
        if (lowered(carrier.count) >= 0)
            return CarrierReport::None;
        stop(slot);
        carrier.count = as_i32(p.circle_time);
        carrier.angle = 256;
        carrier.dx = wrap32(std::int64_t { slot.x } - ctx.view().camera_x);
        carrier.phase = CarrierPhase::FirstCircle;
        // The first circle step runs in the switching update itself, which then pushes a second
        // puff at the same point.
        [[fallthrough]];
    case CarrierPhase::FirstCircle:
        puff_at(x0, y0);
        circle_step(ctx, slot, carrier);
        if (lowered(carrier.count) >= 0)
            return CarrierReport::None;
        carrier.phase = CarrierPhase::Circling;
        // CircleEnded comes only from this transition, so at most once per flight.
        return CarrierReport::CircleEnded;
    case CarrierPhase::Circling:
        circle_step(ctx, slot, carrier);
        puff_at(slot.x, slot.y);
        // Circling lasts as long as held stays true; the first update without it restores the
        // start's flight velocities and gravity and still reports None.
        if (held)
            return CarrierReport::None;
        slot.vx = p.fly_vx;
        slot.vy = p.fly_vy;
        slot.ay = p.fly_gravity;
        carrier.phase = CarrierPhase::Released;
        return CarrierReport::None;
    // Released waits for off_screen, then goes Off with box_id 0 and reports Left once; later
    // calls return None at the top.
    default:
        if (slot.off_screen == 0)
            return CarrierReport::None;
        carrier.phase = CarrierPhase::Off;
        slot.box_id = 0;
        return CarrierReport::Left;
    }
}

// An empty list returns before the art base is looked up. Pieces take their direction from the
// sign of slot.vx but their flip from the facing.
void burst_pieces(BreakPieces const& pieces, EnemyCtx& ctx, EnemySlot const& slot, std::uint16_t type)
{
    if (pieces.pieces.empty())
        return;
    auto const attr = object_art_base(ctx, type);
    for (auto const& piece : pieces.pieces) {
        auto object = ambient(AmbientKind::BouncingPiece, add32(slot.x, piece.dx), add32(slot.y, piece.dy),
                              static_cast<std::uint16_t>(piece.mapping));
        object.vx = slot.vx < 0 ? neg32(piece.vx) : piece.vx;
        object.vy = as_i32(pieces.vy);
        object.ay = as_i32(pieces.gravity);
        object.timer = 600;
        object.attr = attr;
        object.step = static_cast<std::uint8_t>(pieces.bounces + 1u);
        object.flip = slot.facing_left;
        push_ambient_object(ctx, object);
    }
}

} // namespace quillon::enemies::types::round2
