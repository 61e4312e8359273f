/*
 * Builds the enemy objects, projectiles and drifting effects that round 4's enemy types share, and
 * settles shots once they reach the surface line. round4_object is the base template: child_object
 * adds the launching instance, and landing_shot builds on child_object. When a landing projectile
 * reaches the line, settle_landed_projectiles stops it and then calls push_landing_effect, which
 * spawns a spray through push_spray. The sine and attribute helpers pass straight to the shared
 * and round-2 code.
 */
#include "enemies/types/round4/shared.h"

#include "core/fixed.h"

#include <vector>

namespace quillon::enemies::types::round4 {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;

CombatObject round4_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint8_t power)
{
    return types::hostile_object(x, y, mapping, power, false);
}

CombatObject child_object(EnemyCtx const& ctx, std::int32_t x, std::int32_t y, std::uint16_t mapping,
                          std::uint8_t power)
{
    auto object = round4_object(x, y, mapping, power);
    // Records the instance currently being dispatched as the owner, so the child can be linked
    // back to whoever fired it.
    object.parent = ctx.instances().current_index();
    return object;
}

CombatObject landing_shot(EnemyCtx const& ctx, std::int32_t x, std::int32_t y, LandingParams const& landing)
{
    auto object = child_object(ctx, x, y, landing.projectile_mapping, landing.power);
    object.deflected = 1;
    object.keep_offscreen = 1;
    object.impact_kind = combat::ImpactKind::Explosion;
    // Impact uses the context's explosion_c table entry.
    object.impact_explosion = ctx.tables().explosion_c;
    return object;
}

void push_spray(EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint32_t timer)
{
    AmbientObject effect;
    effect.x = x;
    effect.y = y;
    // The unsigned subtraction wraps to the negative of drift_speed + 0x40000. For example, a
    // drift_speed of 0x8000 gives vx = -0x48000, a steady leftward drift.
    effect.vx = static_cast<std::int32_t>(0u - ctx.tables().drip.drift_speed - 0x40000u);
    effect.timer = as_i32(timer);
    effect.kind = AmbientKind::FallingDrop;
    push_ambient_object(ctx, effect);
}

void push_landing_effect(EnemyCtx& ctx, LandingParams const& landing, std::int32_t x, std::int32_t y)
{
    push_spray(ctx, add32(x, landing.effect_dx), add32(y, landing.effect_dy), landing.effect_value);
}

void settle_landed_projectiles(EnemyCtx& ctx, LandingParams const& landing)
{
    // Positions are collected during the scan, and one landing effect per settled projectile is
    // pushed afterwards, in scan order.
    std::vector<std::pair<std::int32_t, std::int32_t>> landed;
    for (auto& object : ctx.combat_objects()) {
        if (object.hostile == 0 || object.active == 0 || object.mapping != landing.projectile_mapping)
            continue;
        // Only projectiles at or below the surface line settle; ones still above it keep flying.
        if (std::int64_t { object.y } < static_cast<std::int32_t>(landing.surface_y))
            continue;
        // Moving to the next mapping means the object no longer matches projectile_mapping, so it
        // settles only once and never spawns a second landing effect.
        object.mapping = static_cast<std::uint16_t>(object.mapping + 1u);
        object.vx = object.vy = object.ax = object.ay = 0;
        object.x_frac = object.y_frac = 0;
        // Landed shots stop all motion and are stepped 8 to the left instead.
        object.x_step = -8;
        landed.emplace_back(object.x, object.y);
    }
    for (auto const& [x, y] : landed)
        push_landing_effect(ctx, landing, x, y);
}

// Reads the shared sine table; the header's cosine is this table a quarter turn (256) further on.
std::int32_t sine(EnemyCtx const& ctx, std::uint32_t angle) { return types::sine_at(ctx.tables(), angle); }

// Delegates to round 2's attribute word for the type.
std::uint16_t art_with_layer(EnemyCtx const& ctx, std::uint16_t type) { return round2::type_attr_word(ctx, type); }

} // namespace quillon::enemies::types::round4
