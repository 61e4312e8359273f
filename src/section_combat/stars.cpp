/*
 * Steps the player's thrown stars each tick: each is aged, turned along the turn table every other
 * tick, moved by its velocity, tried against the fighting instances on its layer, then checked
 * against the terrain and the view range. A star ends by taking the age STAR_GONE, and ended stars
 * are erased only after the loop, so the vector never shrinks while it is walked. A hit is either
 * applied at once, ending the star, or, under defer_hits, recorded on the slot with the star
 * marked hit_pending for the collision pass to settle. Walls and water produce requests for the
 * caller instead of acting here.
 */
#include "section_combat/weapons.h"

#include "core/fixed.h"
#include "section_combat/slot_targets.h"
#include "section_combat/step.h"
#include "section_combat/turns.h"

#include <optional>

namespace quillon::section_combat {

namespace {

// The age is raised before this check, so a star whose age reaches 255 ends on that step.
inline constexpr std::uint16_t STAR_MAX_AGE = 254;

bool ended(ThrownStar const& star) { return star.age == STAR_GONE; }

// Every other tick a turning star takes the next direction of the table.
void turn_star(CombatContext const& context, ThrownStar& star)
{
    auto& turn = star.turn;
    // Age was just raised, so only even ages turn: a star at age 2, 4 or 6 turns and at age 3 or 5
    // keeps its course.
    if (turn.turn_active == 0 || turn.turn_remaining == 0 || (star.age & 1) != 0)
        return;
    auto const direction = next_turn_direction(context, turn);
    star.mapping = direction.mapping;
    // With has_flip_bits set, star_box takes both flips from these bits instead of facing_left
    // from then on.
    star.has_flip_bits = 1;
    star.flip_bits = direction.word & TURN_FLIP_BITS;
    star.vx = direction.vx;
    star.vy = direction.vy;
}

// None when its mapping is missing: such a star hits nothing.
std::optional<combat::HitBox> star_box(combat::MappingTable const& mappings, ThrownStar const& star, std::int32_t px,
                                       std::int32_t py)
{
    // Before any turn the star mirrors by its facing and is never flipped vertically.
    bool const mirrored = star.has_flip_bits != 0 ? (star.flip_bits & TURN_H_FLIP) != 0 : star.facing_left != 0;
    bool const flipped = star.has_flip_bits != 0 && (star.flip_bits & TURN_V_FLIP) != 0;
    return placed_mapping_box(mappings, star.mapping, px, py, mirrored, flipped);
}

// The first instance the star meets takes its hit; a parry lets it fly on to the next.
void strike_instances(CombatContext& context, ThrownStar& star, std::int32_t px, std::int32_t py,
                      CombatOutcome& outcome)
{
    auto const box = star_box(context.data().mappings, star, px, py);
    if (!box)
        return;
    // Slots are scanned by index, so the lowest-indexed slot that qualifies takes the hit.
    for (std::size_t i = 0; i < context.objects().slots.size(); ++i) {
        auto const type = slot_type(context.objects(), i);
        auto& slot = context.objects().slots[i];
        // A slot already holding a pending attack takes no second one this tick.
        if (!type || slot.pending_attack || !slot.fighting() || slot.layer != star.layer)
            continue;
        if (*type == 0x8C || *type == 0x90)
            continue;
        // The class can depend on the star's power, so the same instance may react differently to
        // stronger stars.
        auto const hit_class = context.data().registry.hit_class(*type, slot, star.power);
        if (!takes_attacks(hit_class) || !combat::overlaps(slot_hit_box(context.data().mappings, slot), *box))
            continue;
        if (hit_class == CLASS_PARRY) {
            // The star is not ended and the box made before the turn is kept, so a later slot can
            // still take a hit at this position in the same tick.
            start_parry_turn(context.tick(), star.turn, star.direction, *type, py, slot.y); // from its own direction
            continue;
        }
        enemies::Attack attack { .from_x = px,
                                 .from_y = py,
                                 .source_id = 0,
                                 .thrown = 1,
                                 .special = 0,
                                 .weapon = 0,
                                 .power = star.power,
                                 .sound = event_sound(context.data(), EVENT_STAR_HIT) };
        // Deferred: the star stays alive with hit_pending until collision_pass ends it if the hit
        // applied, or sets it to probe the terrain again if not.
        if (context.tick().defer_hits != 0) {
            star.hit_pending = 1;
            star.hit_serial = defer_hit_to_slot(context.hand_overs().attack_id_counter, slot, attack);
        } else {
            apply_hit_to_slot(context.data().registry, *type, context.objects().spawn_records[i].score_bcd, slot,
                              attack, outcome);
            star.hit_pending = 0;
            star.age = STAR_GONE;
        }
        return;
    }
}

} // namespace

// Reads the terrain at the star's current pixel without moving it.
void probe_star_terrain(assets::CollisionMap const& terrain, ThrownStar& star, std::vector<FallenStarRequest>& fallen,
                        std::vector<SplashRequest>& splashes)
{
    // The pixel of a 16.16 position always fits a signed 16-bit value; negative ones read as cell 0.
    auto const px = star.x >> 16;
    auto const py = star.y >> 16;
    auto const code = px < 0 || py < 0 ? std::uint8_t { 0 } : terrain.cell_code(px, py);
    // in_water is refreshed on every probe, so a star staying in water over three probes asks for
    // one splash, on the probe where it enters.
    bool const was_in_water = star.in_water != 0;
    star.in_water = code == assets::WATER_CODE ? 1 : 0;
    if (assets::STAR_WALL_CODES.contains(code)) {
        // The request keeps position, velocity, serial, mapping and layer so make_fallen_star can
        // build the fallen star later; the star itself ends here.
        fallen.push_back({ px, py, star.vx, star.vy, star.serial, star.mapping, star.layer });
        star.age = STAR_GONE;
    } else if (code == assets::WATER_CODE && !was_in_water) {
        splashes.push_back({ px, py, star.vx < 0 });
    }
}

void step_thrown_stars(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y,
                       assets::CollisionMap const& terrain, CombatOutcome& outcome,
                       std::vector<FallenStarRequest>& fallen, std::vector<SplashRequest>& splashes)
{
    // Worked out once for all stars of this tick.
    auto const view = view_window(context.tick(), camera_x);
    for (auto& star : context.weapons().thrown_stars) {
        if (ended(star))
            continue;
        star.age += 1;
        turn_star(context, star);
        // Set by collision_pass after a deferred hit that did not apply; that tick skipped the
        // terrain check, so the star makes it up here, before moving.
        if (star.probe_terrain != 0) {
            star.probe_terrain = 0;
            probe_star_terrain(terrain, star, fallen, splashes);
            if (ended(star))
                continue;
        }
        // Summed in 64 bits and wrapped, so the 16.16 add wraps like 32-bit arithmetic instead of
        // overflowing.
        star.x = wrap32(std::int64_t { star.x } + star.vx);
        star.y = wrap32(std::int64_t { star.y } + star.vy);
        auto const px = star.x >> 16;
        auto const py = star.y >> 16;
        strike_instances(context, star, px, py, outcome);
        // A star waiting on a deferred hit skips the terrain and range checks until collision_pass
        // settles it.
        if (ended(star) || star.hit_pending != 0)
            continue;
        probe_star_terrain(terrain, star, fallen, splashes);
        if (ended(star))
            continue;
        // The star lives within 64 pixels outside the view horizontally, and vertically from 64
        // above to 288 below camera_y: with camera_y 100 it survives for py 36 to 388. The 64-bit
        // compares keep the edges from overflowing.
        bool const out = px < std::int64_t { view.left } - 64 || px > std::int64_t { view.right } + 64
            || py < std::int64_t { camera_y } - 64 || py > std::int64_t { camera_y } + 288;
        if (star.age > STAR_MAX_AGE || out)
            star.age = STAR_GONE;
    }
    // Removal happens here, after every star has been stepped.
    std::erase_if(context.weapons().thrown_stars, ended);
}

} // namespace quillon::section_combat
