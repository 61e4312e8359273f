/*
 * Turns the player's attack requests into swings, thrown stars or an eight-star burst, and applies
 * the screen-wide attack. spawn_player_attack maps a request through REQUESTS and adjusts for the
 * board and the weapon mode. It then chooses a swing or a star, using the distance from
 * nearest_target_distance when the mode leaves the choice open. Every spawn is held to the player
 * object limit that live_player_objects counts. Stars are spent from the run's supply unless stars
 * are infinite.
 */
#include "section_combat/weapons.h"

#include "core/fixed.h"
#include "section_combat/slot_targets.h"
#include "section_combat/step.h"
#include "section_combat/turns.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quillon::section_combat {

namespace {

// NO_ROW lies past STAR_HEIGHTS, and spawn_star clamps it to the last entry, -47.
inline constexpr std::uint8_t NO_ROW = 255;

// What a request type becomes: the swing kind plain and powered, and the height row of a star; or the burst,
// when the weapon mode allows it.
struct RequestShape {
    SwingKind kind = SwingKind::Slash;
    SwingKind powered_kind = SwingKind::Slash;
    // row indexes STAR_HEIGHTS; burst is set only for request 6.
    std::uint8_t row = NO_ROW;
    bool burst = false;
};

// On the board type 4 is the board kick, and the throw-only mode changes types 4 and 5: spawn_player_attack
// settles both.
constexpr std::array<RequestShape, 10> REQUESTS { {
    { SwingKind::Slash, SwingKind::PoweredSlash, NO_ROW },
    { SwingKind::CrouchSlash, SwingKind::PoweredCrouchSlash, 0 },
    { SwingKind::AirSlash, SwingKind::PoweredAirSlash, 1 },
    { SwingKind::AirSlash, SwingKind::PoweredAirSlash, 2 },
    { SwingKind::Kick, SwingKind::Kick, 3 },
    { SwingKind::RunningSlash, SwingKind::RunningSlash, NO_ROW },
    { SwingKind::AirSlash, SwingKind::PoweredAirSlash, 5, true },
    { SwingKind::HangSlash, SwingKind::PoweredHangSlash, 6 },
    { SwingKind::RideSlash, SwingKind::PoweredRideSlash, 7 },
    { SwingKind::BoardSlash, SwingKind::PoweredBoardSlash, 8 },
} };

// The y offset of a thrown star above the player, by height row; the last is for no row.
constexpr std::array<std::int32_t, 10> STAR_HEIGHTS { -26, -51, -51, -47, -47, -51, -33, -64, -41, -47 };

inline constexpr std::size_t EVENT_BURST = 3;
inline constexpr std::size_t EVENT_HEAVY_SWING = 33;
inline constexpr std::uint16_t BURST_LAST_MAPPING = 209;
inline constexpr std::uint16_t STAR_LIFETIME = 255;
// A target whose |dx| + |dy| is below 64 makes the attack a swing instead of a star.
inline constexpr std::int32_t NEAR_DISTANCE = 64;

// Mode bit 0 is throw-only and mode 0 is sword-only; other even modes are neither.
bool throw_only(CombatContext const& context) { return (context.weapons().weapon_mode & 1) != 0; }
bool sword_only(CombatContext const& context) { return context.weapons().weapon_mode == 0; }
bool out_of_stars(CombatContext const& context)
{
    return context.weapons().infinite_stars == 0 && context.run().shurikens == 0;
}
bool at_limit(CombatContext const& context) { return live_player_objects(context) >= MAX_PLAYER_OBJECTS; }

// powered 0 gives power 1, and powered 1 gives 3.
std::uint8_t star_power(Weapons const& context)
{
    return static_cast<std::uint8_t>(2 * context.player_block.powered + 1);
}

void spend_star(CombatContext& context)
{
    if (context.weapons().infinite_stars == 0)
        context.run().shurikens = static_cast<std::uint16_t>(context.run().shurikens - 1);
}

// The swing that replaces the current one; a hit the old one left pending is carried until the collision pass.
void start_swing(CombatContext& context, SwingKind kind)
{
    context.hand_overs().attack_serial += 1;
    // The replaced swing's pending hit serial is kept in carried_hit, which live_player_objects
    // counts while its flag is set.
    if (context.weapons().swing.state == SWING_PENDING)
        context.weapons().carried_hit = { 1, context.weapons().swing.hit_serial };
    context.weapons().swing = { .state = SWING_SWINGING,
                                .hit_serial = 0,
                                .swing_serial = context.hand_overs().attack_serial,
                                .timer = 0,
                                .kind = kind };
}

std::uint8_t spawn_swing(CombatContext& context, SwingKind kind)
{
    auto const heavy = event_sound(context.data(), EVENT_HEAVY_SWING);
    // The board kick sound plays even when the limit stops the swing, while the kick's sound plays
    // only once the swing has started.
    if (kind == SwingKind::BoardKick)
        context.weapons().weapon_sounds.push_back(heavy);
    if (at_limit(context))
        return ATTACK_NOTHING;
    start_swing(context, kind);
    if (kind == SwingKind::Kick)
        context.weapons().weapon_sounds.push_back(heavy);
    return ATTACK_SWING;
}

std::uint8_t spawn_star(CombatContext& context, std::uint8_t row, std::int32_t x, std::int32_t y, bool facing_left)
{
    auto const& block = context.weapons().player_block;
    // NO_ROW clamps to the last entry, -47. When airborne, a vertical_speed of 384 adds 384 >> 7 =
    // 3, evened to 2.
    std::int64_t dy = STAR_HEIGHTS[std::min<std::size_t>(row, STAR_HEIGHTS.size() - 1)];
    // The throw follows a jump: the vertical speed in 8.8 halved to whole pixels, even.
    if (block.airborne != 0)
        dy += (block.vertical_speed >> 7) & ~std::int32_t { 1 };
    spend_star(context);
    if (at_limit(context))
        return ATTACK_NOTHING;

    std::int32_t const s = facing_left ? -1 : 1;
    combat::CombatObject star;
    // The star starts 16 pixels ahead on the facing side, steps 8 a tick that way and takes
    // run_speed as a signed vx; tick_aux gives it a serial.
    star.x = wrap32(std::int64_t { x } + 16 * s);
    star.y = wrap32(y + dy);
    star.x_step = 8 * s;
    star.vx = wrap32(std::int64_t { s } * block.run_speed);
    star.mapping = STAR_MAPPING;
    star.lifetime = STAR_LIFETIME;
    star.power = star_power(context.weapons());
    star.layer = block.player_layer;
    star.hostile = 0;
    star.active = 1;
    context.tick().tick_aux += 1;
    star.serial = static_cast<std::int64_t>(context.tick().tick_aux);
    context.objects().combat_objects.push_back(std::move(star));
    context.hand_overs().attack_count += 1;
    context.weapons().weapon_sounds.push_back(context.tick().sound_event_2);
    return ATTACK_STAR;
}

// A target counts when it is not too far below and lies in front, or at most 16 pixels behind.
bool in_reach(std::int64_t dx, std::int64_t dy, bool facing_left, bool down_held)
{
    // dy is the player's y minus the target's and must be at least -16, or -80 with down held. dx
    // is the target's x minus the player's and may be up to 16 against the facing.
    if (dy < (down_held ? -80 : -16))
        return false;
    return facing_left ? dx <= 16 : dx >= -16;
}

} // namespace

std::size_t live_player_objects(CombatContext const& context)
{
    // The count covers live non-hostile combat objects, thrown and fallen stars, a carried hit and
    // the current swing.
    auto const objects
        = std::ranges::count_if(context.objects().combat_objects, [](combat::CombatObject const& object) {
              return object.hostile == 0 && object.active == 1;
          });
    return static_cast<std::size_t>(objects) + context.weapons().thrown_stars.size()
        + context.weapons().fallen_stars.size() + (context.weapons().carried_hit.flag != 0 ? 1 : 0)
        + (context.weapons().swing.state != SWING_NONE ? 1 : 0);
}

std::uint8_t spawn_player_attack(CombatContext& context, std::uint8_t request, std::int32_t x, std::int32_t y,
                                 bool facing_left)
{
    // Paused combat and unknown requests do nothing, and so does throw-only mode when melee is
    // forced or no stars are left.
    if (context.tick().combat_paused != 0 || request >= REQUESTS.size())
        return ATTACK_NOTHING;
    if (throw_only(context) && (context.weapons().melee_only != 0 || out_of_stars(context)))
        return ATTACK_NOTHING;

    auto const powered = context.weapons().player_block.powered != 0;
    auto const on_board = context.tick().riding == RIDING_BOARD;
    auto shape = REQUESTS[request];
    auto kind = powered ? shape.powered_kind : shape.kind;
    // Request 4 on the board is a board kick. In throw-only mode request 4 becomes an air slash
    // (row 1) or a board slash (row 8), and request 5 becomes a plain slash with no star row.
    if (request == 4 && on_board)
        kind = SwingKind::BoardKick;
    if (throw_only(context) && request == 4) {
        kind = on_board ? (powered ? SwingKind::PoweredBoardSlash : SwingKind::BoardSlash)
                        : (powered ? SwingKind::PoweredAirSlash : SwingKind::AirSlash);
        shape.row = on_board ? 8 : 1;
    }
    if (throw_only(context) && request == 5) {
        kind = powered ? SwingKind::PoweredSlash : SwingKind::Slash;
        shape.row = NO_ROW;
    }
    if (shape.burst) {
        // Only request 6 can burst: in throw-only mode when melee_only is 0, otherwise when the
        // mode is not sword-only and melee_only is not 1. A burst returns ATTACK_NOTHING even when
        // stars were thrown.
        bool const burst = throw_only(context) ? context.weapons().melee_only == 0
                                               : !sword_only(context) && context.weapons().melee_only != 1;
        if (burst) {
            throw_star_burst(context, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), facing_left);
            return ATTACK_NOTHING;
        }
    }

    // Kicks, the running slash, forced melee and an empty star supply always swing. Otherwise
    // sword-only mode swings and throw-only mode throws. Mixed modes swing when the queued hit
    // distance, or failing that the nearest target's, is below 64.
    bool swing = is_kick(kind) || kind == SwingKind::RunningSlash || context.weapons().melee_only != 0
        || out_of_stars(context);
    if (!swing) {
        if (sword_only(context)) {
            swing = true;
        } else if (!throw_only(context)) {
            auto const distance = context.weapons().queued_hit
                ? static_cast<std::int32_t>(*context.weapons().queued_hit)
                : nearest_target_distance(context, x, y, facing_left);
            swing = distance < NEAR_DISTANCE;
        }
    }
    return swing ? spawn_swing(context, kind) : spawn_star(context, shape.row, x, y, facing_left);
}

void throw_star_burst(CombatContext& context, std::uint16_t x, std::uint16_t y, bool facing_left)
{
    if (context.weapons().melee_only != 0)
        return;
    auto const& block = context.weapons().player_block;
    std::uint8_t thrown = 0;
    // Up to eight stars are thrown, one per turn vector, stopping when stars or object room run
    // out; facing left mirrors vx.
    for (std::uint8_t i = 0; i < 8; ++i) {
        if (out_of_stars(context) || at_limit(context))
            break;
        spend_star(context);
        auto [vx, vy] = context.weapons().turn_vectors[i];
        if (facing_left)
            vx = wrap32(-std::int64_t { vx });
        ThrownStar star;
        context.tick().tick_aux += 1;
        star.serial = static_cast<std::int64_t>(context.tick().tick_aux);
        // It starts two ticks ahead, 24 pixels above the player's feet.
        star.x = wrap32(std::int64_t { x } * 65536 + 2 * std::int64_t { vx });
        star.y = wrap32((std::int64_t { y } - 24) * 65536 + 2 * std::int64_t { vy });
        star.vx = vx;
        star.vy = vy;
        // Mappings run from 209 down to 202. Directions run 7 down to 0 facing right, or 7 up to
        // 14 facing left.
        star.mapping = static_cast<std::uint16_t>(BURST_LAST_MAPPING - i);
        star.layer = block.player_layer;
        star.facing_left = facing_left ? 1 : 0;
        star.power = star_power(context.weapons());
        star.direction = static_cast<std::uint8_t>(facing_left ? 7 + i : 7 - i);
        context.weapons().thrown_stars.push_back(star);
        context.hand_overs().attack_count += 1;
        ++thrown;
    }
    // With no star thrown there is no burst_done mark and no sound.
    if (thrown == 0)
        return;
    context.weapons().player_block.burst_done = 1;
    context.weapons().weapon_sounds.push_back(event_sound(context.data(), EVENT_BURST));
}

void request_player_throw(CombatContext& context)
{
    // A plain slash swing starts only when under the object limit.
    if (!at_limit(context))
        start_swing(context, SwingKind::Slash);
}

std::int32_t nearest_target_distance(CombatContext const& context, std::int32_t x, std::int32_t y, bool facing_left)
{
    auto const& block = context.weapons().player_block;
    std::int64_t best = NO_TARGET;
    auto consider = [&](std::int32_t tx, std::int32_t ty) {
        auto const dx = std::int64_t { tx } - x;
        auto const dy = std::int64_t { y } - ty;
        // The distance is |dx| + |dy|, so dx 30 with dy -10 gives 40; only the smallest value in
        // reach is kept.
        if (in_reach(dx, dy, facing_left, block.down_held != 0))
            best = std::min<std::int64_t>(best, std::llabs(dx) + std::llabs(dy));
    };
    for (auto const& target : context.hand_overs().aux_pairs)
        if ((target.layer & 1) == block.player_layer)
            consider(target.x, target.y);
    for (std::size_t i = 0; i < context.objects().slots.size(); ++i) {
        auto const& slot = context.objects().slots[i];
        auto const type = slot_type(context.objects(), i);
        if (!type || !slot.fighting() || slot.off_screen != 0)
            continue;
        if (*type == combat::BOSS_TYPE) {
            // A boss's layer is bit 15 of its attribute override, or 0 when there is none; types
            // 0x8C to 0x94 are never considered.
            auto const layer = slot.attr_override ? (*slot.attr_override >> 15) : 0;
            if (layer == block.player_layer)
                consider(slot.x, slot.y);
        } else if ((*type < 0x8C || *type > 0x94) && slot.layer == block.player_layer) {
            consider(slot.x, slot.y);
        }
    }
    return static_cast<std::int32_t>(best);
}

std::uint64_t apply_screen_attack(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y,
                                  std::uint8_t damage)
{
    // The screen is 320 by 224: its centre and half sizes.
    combat::HitBox const screen { wrap32(std::int64_t { camera_x } + 160), wrap32(std::int64_t { camera_y } + 112), 160,
                                  112 };
    std::uint64_t reached = 0;
    for (std::size_t i = 0; i < context.objects().slots.size(); ++i) {
        auto const type = slot_type(context.objects(), i);
        if (!type)
            continue;
        auto& slot = context.objects().slots[i];
        auto const* handler = context.data().registry.find(*type);
        // A handler may change the damage per type. The class check, the layer match and the
        // overlap of the slot's box with the screen all use that damage, and all must pass for the
        // slot to be reached.
        auto const d = handler ? static_cast<std::uint8_t>(handler->screen_attack_damage(*type, damage)) : damage;
        if (!slot.fighting() || !takes_attacks(context.data().registry.hit_class(*type, slot, d)))
            continue;
        if (slot.layer != context.weapons().player_block.player_layer)
            continue;
        auto const box = slot_hit_box(context.data().mappings, slot);
        if (box.half_w < 1 || box.half_h < 1 || !combat::overlaps(box, screen))
            continue;

        // reached counts every slot that passed, even one whose class deals no damage.
        ++reached;
        slot.hit_from_set = 0;
        auto const hit_class = context.data().registry.hit_class(*type, slot, d);
        switch (hit_class) {
        case 0:
        case 1:
        case 5:
        case 7:
        case 8: break;
        case 3:
        case 4:
        case 6: {
            auto const h = slot.health;
            auto const taken = std::min<std::uint16_t>(d, h);
            slot.health = static_cast<std::uint16_t>(h - taken);
            slot.damage_taken = static_cast<std::uint16_t>(std::min<std::uint32_t>(slot.damage_taken + taken, 0xFFFF));
            // Defeat comes when damage is at least health, the same rule as apply_hit_to_slot.
            // Damaging hits are recorded with code 4.
            if (d < h) {
                slot.state = enemies::STATE_HURT;
                slot.pending_hit = enemies::HIT_HURT;
            } else {
                // The screen attack scores but leaves no defeat effect.
                slot.state = enemies::STATE_DEFEATED;
                slot.defeat_running = 1;
                slot.defeat_effect = 0;
                slot.pending_score = bcd_score(context.objects().spawn_records[i].score_bcd);
                slot.pending_hit = enemies::HIT_DEFEATED;
            }
            if (taken > 0)
                context.hand_overs().screen_attack_hits.push_back(
                    { *type, 4, static_cast<std::uint8_t>(slot.health == 0) });
            break;
        }
        // Any other class is stored as pending_hit directly.
        default: slot.pending_hit = hit_class; break;
        }
    }
    return reached;
}

} // namespace quillon::section_combat
