// The round-4 boss's hits and touches: the hits the combat code leaves on
// its slot, the burn steps of the core, the player's contact with the hull
// and the parts, and the hit box and hit mode chosen each tick.

#include "bosses/round4/boss4_fight.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace quillon::bosses::boss4 {

namespace palette = game_types::palette;
namespace signal = game_types::signal;

// The slot's health is only a sensor: it is reset every hit so the engine's
// own defeat test fires only for the core, whose true health it mirrors.
void Fight::take_hits()
{
    // The value the slot's health is reset to. With the core targeted it is the core's own health
    // plus one, clamped to 1..0xFFFF, so a core with 0 health left still stands at 1 and the
    // engine's defeat test fires only once that health goes below 0. For every other target it is
    // the fixed sensor value.
    auto baseline = [&] {
        return hit_target() == Target::Core ? static_cast<std::uint16_t>(std::clamp(own_health() + 1, 1, 0xFFFF))
                                            : SENSOR_HEALTH;
    };
    // Taken before the pending hit is applied. The damage is this value minus the slot's health
    // afterwards: a core at 10 sits at 11, a hit leaves 8, and the damage is 3.
    auto const before = baseline();
    switch (enemies::take_pending_hit(ctx, slot)) {
    case enemies::HIT_HURT: {
        // The damage is clamped at 0, so a slot health above the baseline never adds health.
        auto const damage = std::max(0, std::int32_t { before } - std::int32_t { slot.health });
        auto const mode = hit_target();
        if (mode == Target::Gun || mode == Target::Claw) {
            palette(palette::FillLine { WHITE, 3 });
            if (auto* part = part_at(mode == Target::Gun ? 1 : 0)) {
                // Clears the palette bits and sets 0x4000 while the part flashes. Once the part's
                // health falls below 0, both palette bits are cleared.
                part->attr = static_cast<std::uint16_t>((part->attr & 0x9FFF) | 0x4000);
                auto& hit = part_of(*part);
                hit.flash = 4;
                hit.health -= damage;
                if (hit.health < 0)
                    part->attr &= 0x9FFF;
            }
        } else {
            set_flash(4);
            palette(palette::FillLine { WHITE, 1 });
            set_own_health(own_health() - damage);
            // Only the low byte of the core's health reaches burn.
            if (mode == Target::Core)
                burn(own_health() & 0xFF);
            // The hull has broken. The anchor is pinned to where the boat is now and both bobs are
            // zeroed, so it holds still through the 512 ticks of HullWreck.
            if (mode == Target::Hull && own_health() < 0) {
                restore_hull_palette();
                palette(palette::RestoreBase { 2 });
                palette(palette::RestoreBase { 3 });
                s.anchor_x = slot.x;
                s.anchor_y = slot.y;
                s.bob_x = s.bob_y = {};
                s.bob_x_angle = s.bob_y_angle = 0;
                go(Phase::HullWreck);
                set_timer(512);
            }
        }
        // Reset after every hurt and computed after the changes above, so a core hit measures the
        // next hit from the new health.
        slot.health = baseline();
        break;
    }
    // The engine's own defeat, reached only through the core, since the other targets sit at the
    // sensor value. The boss is pinned in place with drift 4 and its pattern shells are switched
    // off.
    case enemies::HIT_DEFEATED:
        s.drift = 4;
        set_timer(0);
        s.bob_x = {};
        s.bob_x_angle = 0;
        s.bob_y = {};
        s.bob_y_angle = 0;
        s.anchor_x = slot.x;
        s.anchor_y = slot.y;
        switch_off_pattern_shells();
        break;
    default: break;
    }
}

// The first threshold the core's health falls below burns one part, once.
void Fight::burn(std::int32_t health)
{
    // The steps are checked in order and the first threshold above the health decides. If that
    // step's flame (part k+4) is missing or already lit, nothing happens, even when later
    // thresholds are also above the health. One call lights at most one flame.
    for (std::size_t k = 0; k < 4; ++k) {
        auto const [threshold, address] = p.parts.burn_steps[k];
        if (health >= threshold)
            continue;
        auto* flame = part_at(k + 4);
        if (!flame)
            return;
        auto& part = *flame;
        if (burning(part))
            return;
        light(part);
        auto const x = slot.x + part.origin_x;
        auto const y = slot.y + part.origin_y;
        signal(signal::ByteMap { static_cast<std::uint32_t>(address) });
        auto params = ctx.tables().explosion_a;
        // A burn sound index past the sound list plays sound 0.
        params.sound
            = p.parts.burn_sound < ctx.tables().sound_list.size() ? ctx.tables().sound_list[p.parts.burn_sound] : 0;
        enemies::spawn_explosion_at(ctx, x, y, params);
        return;
    }
}

// Nothing happens when a contact was already forced this tick or there is no player box.
void Fight::contact(combat::HitBox const& box, std::uint8_t damage, bool deck_case, std::int32_t y)
{
    if (ctx.requests().forced_contact() || !ctx.view().player_box)
        return;
    auto const& player = *ctx.view().player_box;
    // Strict comparison: touching edges do not count. With half widths 16 and 8, an x distance of
    // 24 misses.
    if (std::abs(player.x - box.x) >= box.half_w + player.half_w
        || std::abs(player.y - box.y) >= box.half_h + player.half_h)
        return;
    auto const anim = ctx.view().player_anim;
    bool const attacking_anim = anim
        && (*anim == 30 || *anim == 41 || *anim == 42 || *anim == 43 || *anim == 46 || *anim == 54 || *anim == 62
            || *anim >= 64);
    // The player is hurt when the box is not a deck, when the player is in one of the listed
    // attack animations, or when the 16-bit unsigned y is above the player's.
    if (!deck_case || attacking_anim
        || static_cast<std::uint16_t>(y) < static_cast<std::uint16_t>(ctx.view().player_y)) {
        ctx.requests().force_contact(damage);
        return;
    }
    // Standing on the deck: the game gets a small random sway instead of a hurt.
    ctx.requests().set_deck_contact(
        static_cast<std::int8_t>(static_cast<std::int8_t>(ctx.random().word() & 0xFF) >> 6));
}

// No contact in quiet phases. The wreck phases use the wreck box and the second damage, and the
// boat's y is what decides the deck case.
void Fight::hull_contact()
{
    if (quiet(phase()))
        return;
    auto const wreck = wrecked(phase());
    auto const& b = wreck ? p.wreck_box : p.hull_box;
    contact({ slot.x + b.dx, slot.y + b.dy, b.half_width, b.half_height }, p.contact_damages[wreck ? 1 : 0], true,
            slot.y);
}

// Starts from the wreck box, so each early return leaves the wreck box in place. The part's health
// is mirrored into own_health even when the part cannot be hit.
void Fight::target_part(std::size_t n)
{
    s.box_is_part = 0;
    slot.explicit_box
        = combat::BoxOffset { p.wreck_box.dx, p.wreck_box.dy, p.wreck_box.half_width, p.wreck_box.half_height };
    auto* part = part_at(n);
    if (!part)
        return;
    auto const& own = part_of(*part);
    set_own_health(own.health);
    // A claw can be hit only once part 1 is destroyed and only until it falls. A gun can be hit
    // only while Armed.
    bool const open = (own.size == size::CLAW && part_phase<ClawPhase>(*part) < ClawPhase::Falling && part_destroyed(1))
        || (own.size == size::GUN && part_phase<GunPhase>(*part) == GunPhase::Armed);
    auto const found = ctx.mappings().find(part->mapping);
    if (!open || own.health < 0 || found == ctx.mappings().end())
        return;
    auto const box = combat::mapping_box(found->second);
    combat::BoxOffset placed;
    // The mapping's box offset is mirrored by each flip. A claw uses the fixed contact size
    // instead of the mapping's size.
    placed.dx = part->x - slot.x + (part->flip ? -box.dx : box.dx);
    placed.dy = part->y - slot.y + ((part->attr & combat::ATTR_VERTICAL_FLIP) ? -box.dy : box.dy);
    placed.half_w = own.size == size::CLAW ? p.parts.claw_contact_size.half_width : box.half_w;
    placed.half_h = own.size == size::CLAW ? p.parts.claw_contact_size.half_height : box.half_h;
    slot.explicit_box = placed;
    s.box_is_part = 1;
    set_flash(own.flash);
}

// The target advances Gun, then Claw, then Core within a single tick once each part is destroyed.
// A missing part 1 or part 0 keeps the target as it is. On reaching the core, the slot's health is
// set to core health plus one, matching the core's baseline in take_hits.
void Fight::hit_box()
{
    if (hit_target() == Target::Gun) {
        if (part_at(1) && part_destroyed(1))
            set_hit_target(Target::Claw);
        else
            return target_part(1);
    }
    if (hit_target() == Target::Claw) {
        if (part_at(0) && part_destroyed(0)) {
            set_hit_target(Target::Core);
            set_own_health(static_cast<std::int32_t>(p.core_health));
            slot.health = static_cast<std::uint16_t>(p.core_health + 1);
            set_flash(0);
        } else {
            return target_part(0);
        }
    }
    s.box_is_part = 0;
    auto const& b = hit_target() == Target::Hull ? p.hull_box : p.wreck_box;
    slot.explicit_box = combat::BoxOffset { b.dx, b.dy, b.half_width, b.half_height };
}

} // namespace quillon::bosses::boss4
