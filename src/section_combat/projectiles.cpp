/*
 * Steps the combat objects of one side each tick, and separately the fallen stars left when thrown
 * stars hit walls. update_combat_objects runs step_object on each object of the side whose active
 * flag is 1: it ages the object, lays trails, blinks and puffs, advances turns, frame cycles and
 * sway, then moves it. After moving, hostile objects test the player and the terrain, while the
 * player's objects strike slot instances and probe the terrain. A hostile object that found
 * terrain, or was marked offscreen, is dealt with at the start of its next tick. Splash and
 * fallen-star requests gathered during the pass are applied after it, and update_fallen_stars
 * moves and expires the stars in their own list.
 */
#include "section_combat/projectiles.h"

#include "enemies/spawners.h"
#include "render/frame.h"
#include "section_combat/object_steps.h"
#include "section_combat/step.h"
#include "section_combat/turns.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::section_combat {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;

namespace {

// Mappings 859 to 862 form a four-frame spin that hostile objects in this range cycle through on
// the spin counter.
constexpr std::uint16_t SPINNING_STAR_FIRST = 859;
constexpr std::uint16_t SPINNING_STAR_LAST = 862;
// A cell code that never counts as a terrain hit for hostile objects, even where the layer's solid
// set lists it.
constexpr std::uint8_t PASS_THROUGH_CODE = 7;

// Event sounds of the combat tables.
constexpr std::size_t SOUND_STAR_BOUNCE = 40;
constexpr std::size_t SOUND_SPLASH = 41;

// Hostile objects live this far around the view before they count as gone.
constexpr std::int32_t HOSTILE_MARGIN_X = 96;
// Hostile objects must stay within 256 pixels of the point 112 below the camera's y, and within 96
// pixels beyond either view edge.
constexpr std::int32_t HOSTILE_CENTRE_DY = 112;
constexpr std::int32_t HOSTILE_RANGE_Y = 256;
// Player objects end 64 pixels beyond either view edge, or more than 64 above or 288 below the
// camera's y.
constexpr std::int32_t PLAYER_MARGIN_X = 64;
constexpr std::int32_t PLAYER_ABOVE = 64;
constexpr std::int32_t PLAYER_BELOW = 288;
// A returning object ends once it comes within 8 pixels of its return x while its speed and
// acceleration share a sign.
constexpr std::int32_t RETURN_REACH = 8;

// Only kind and position are set; every other field keeps its default.
AmbientObject blank_ambient(combat::AmbientKind kind, std::int32_t x, std::int32_t y)
{
    AmbientObject piece;
    piece.kind = kind;
    piece.x = x;
    piece.y = y;
    return piece;
}

// An after-image: each piece waits for the ones before it to run out.
void lay_trail(PartObjects& context, CombatObject const& object)
{
    // The first piece waits 1 tick and each later one adds the previous frame's duration; e.g.
    // durations 3 then 5 give delays 1 and 4.
    std::uint16_t delay = 1;
    // The trail is dereferenced without a check; step_object calls this only when the trail holds
    // a value.
    for (auto const& frame : *object.trail) {
        auto piece = blank_ambient(AmbientKind::BouncingPiece, object.x, object.y);
        piece.mapping = frame.mapping;
        piece.timer = frame.duration;
        piece.attr = ATTR_PRIORITY;
        piece.delay = delay;
        piece.counted = 1;
        piece.layer = 1;
        context.ambient_objects.push_back(piece);
        delay = static_cast<std::uint16_t>(delay + frame.duration);
    }
}

void emit_puff(PartObjects& context, CombatObject const& object)
{
    // A puff with a mapping is a flickering bouncing piece; mapping 0 gives plain debris without
    // flicker.
    auto const framed = object.puff_mapping != 0;
    auto piece = blank_ambient(framed ? AmbientKind::BouncingPiece : AmbientKind::Debris, object.x, object.y);
    piece.mapping = object.puff_mapping;
    piece.attr = object.attr;
    piece.timer = 8;
    piece.flip = object.drawn_mirrored();
    piece.flicker = framed;
    piece.counted = 1;
    context.ambient_objects.push_back(piece);
}

void step_turn(CombatContext const& context, CombatObject& object)
{
    // The object restarts its motion from the next direction of its turn, and the whole-pixel step
    // is dropped.
    auto const direction = next_turn_direction(context, object.turn);
    object.mapping = direction.mapping;
    object.x_step = 0;
    object.vx = direction.vx;
    object.vy = direction.vy;
    // Only the vertical flip bit comes from the direction word; the other attribute bits stay. The
    // horizontal flip is the word's flip bit, toggled when the new speed points left.
    object.attr = static_cast<std::uint16_t>((object.attr & ~ATTR_VFLIP) | (direction.word & ATTR_VFLIP));
    object.flip = ((direction.word & ATTR_HFLIP) != 0) != (object.vx < 0);
}

// The sway wobbles the object about its base; false when its frames have run out.
bool step_sway(CombatObject& object)
{
    auto& sway = *object.sway;
    // The spread grows by vx every tick in 16.16, and its whole part is the offset from the base.
    sway.sway_spread = wrap32(std::int64_t { sway.sway_spread } + object.vx);
    auto const spread = sway.sway_spread >> 16;
    bool const odd = object.age & 1;
    // Odd ages place the object at base minus the spread and even ages at base plus it; e.g. base
    // 100 and spread 3 give 97 and 103 on alternate ticks.
    object.x = wrap32(std::int64_t { sway.sway_base_x } + (odd ? -spread : spread));
    object.flip = object.moving_left() != odd;
    // Frames change only on ages that are multiples of 4: age 4 shows frame 0, age 8 frame 1, and
    // so on.
    if (object.age % 4 != 0)
        return true;
    auto const frame = std::size_t { object.age / 4u } - 1;
    // Past the last frame the sway reports done and step_object ends the object; at age 0 the
    // index wraps to the largest size_t and fails this test too.
    if (frame >= sway.frames.size())
        return false;
    object.mapping = sway.frames[frame];
    return true;
}

void motion_step(CombatObject& object, bool motionless)
{
    // The whole-pixel step moves the object even when motionless; only the speed and fraction
    // steps are skipped.
    object.x = wrap32(std::int64_t { object.x } + object.x_step);
    if (motionless)
        return;
    // Acceleration is added before the axes advance, so the updated speed already moves the object
    // this tick.
    object.vx = add_saturating(object.vx, object.ax);
    object.vy = add_saturating(object.vy, object.ay);
    advance_axis(object.x, object.x_frac, object.vx);
    advance_axis(object.y, object.y_frac, object.vy);
}

void push_impact_spark(CombatContext& context, CombatObject const& object)
{
    // With no sparkle frames in the tables, no spark is made.
    if (context.data().tables.sparkle_frames.empty())
        return;
    auto spark = blank_ambient(AmbientKind::ImpactSpark, object.x, object.y);
    spark.mapping = context.data().tables.sparkle_frames.front();
    // Layer 0 gives attribute 0 and layer 1 the priority bit.
    spark.attr = static_cast<std::uint16_t>(ATTR_PRIORITY * object.layer);
    spark.flicker = 1;
    spark.layer = object.layer;
    context.objects().ambient_objects.push_back(spark);
}

// A hostile object that found the terrain last tick rebounds once or is spent.
void settle_terrain_contact(CombatContext& context, CombatObject& object, CombatOutcome& outcome)
{
    // An object holding one rebound and some power turns back instead of ending, and takes this
    // tick's motion here, with the rebound gravity added straight to vy.
    if (object.rebounds == 1 && object.power != 0) {
        start_rebound(object);
        object.vx = add_saturating(object.vx, object.ax);
        object.vy = add_saturating(object.vy, REBOUND_GRAVITY);
        advance_axis(object.x, object.x_frac, object.vx);
        advance_axis(object.y, object.y_frac, object.vy);
        return;
    }
    // Clearing the flag lets the impact sound play only once.
    if (object.impact_sound_pending != 0) {
        object.impact_sound_pending = 0;
        outcome.sounds.push_back(object.impact_sound);
    }
    // Otherwise the object ends in an explosion or a single spark, and is deactivated either way.
    if (object.impact_kind == combat::ImpactKind::Explosion)
        enemies::spawn_explosion(context.data().tables, context.tick().random, context.objects().ambient_objects,
                                 outcome.sounds, object.x, object.y, object.impact_explosion, object.layer);
    else
        push_impact_spark(context, object);
    object.active = 0;
}

void test_hostile_contacts(CombatContext const& context, CombatObject& object, combat::ObjectPose const& previous,
                           combat::HitBox const& player_box, assets::CollisionMap const& terrain)
{
    // PreviousPose tests the pose from before this tick's turn and frame changes. The current pose
    // is saved as the override that step_object reads back next tick.
    auto const pose = object.box_mode == combat::BoxMode::PreviousPose ? previous : current_pose(object);
    object.pose = pose;
    object.pose_override = current_pose(object);

    // Contact is tested only on the player's layer while the object can still hurt; otherwise
    // touching_player keeps the 0 set by update_combat_objects.
    if (object.layer == context.weapons().player_block.player_layer && object.harmless == 0) {
        // An explicit box is offset from the object's position. Other modes use the pose's mapping
        // box, which is absent for an unknown mapping, and that means no contact.
        auto const box = object.box_mode == combat::BoxMode::Explicit
            ? std::optional<combat::HitBox> { combat::HitBox { wrap32(std::int64_t { object.x } + object.box_dx),
                                                               wrap32(std::int64_t { object.y } + object.box_dy),
                                                               object.box_half_w, object.box_half_h } }
            : placed_mapping_box(context.data().mappings, pose.mapping, object.x, object.y, pose.flip != 0,
                                 pose.vflip != 0);
        object.touching_player = box && combat::overlaps(*box, player_box);
    }

    auto const code = terrain.cell_code(object.x, object.y);
    auto const solid = object.layer != 0 ? assets::LAYER1_SOLID_CODES : assets::LAYER0_SOLID_CODES;
    // Deflected objects never register terrain; a hit found here is settled at the start of the
    // object's next tick.
    object.hit_terrain = solid.contains(code) && code != PASS_THROUGH_CODE && object.deflected == 0;
}

// The first instance the object overlaps takes its hit, now or as a pending attack.
void strike_instances(CombatContext& context, CombatObject& object, CombatOutcome& outcome)
{
    // An object whose mapping has no box strikes nothing.
    auto const box = placed_mapping_box(context.data().mappings, object.mapping, object.x, object.y,
                                        object.drawn_mirrored(), (object.attr & ATTR_VFLIP) != 0);
    if (!box)
        return;
    // Slots and spawn records pair by index, and only the length of the shorter list is walked.
    auto const count = std::min(context.objects().slots.size(), context.objects().spawn_records.size());
    for (std::size_t i = 0; i < count; ++i) {
        auto& slot = context.objects().slots[i];
        auto const& record = context.objects().spawn_records[i];
        if (slot.pending_attack || !slot.fighting())
            continue;
        auto const hit_class = context.data().registry.hit_class(record.type, slot, object.power);
        // Classes 0 and 5 ignore the object, as do slots on another layer.
        if (hit_class == 0 || hit_class == 5 || slot.layer != object.layer)
            continue;
        if (!combat::overlaps(slot_hit_box(context.data().mappings, slot), *box))
            continue;
        // A parrying slot turns the object instead of taking the hit, starting at turn index 14
        // when it moves left, else 0, and the search goes on to later slots.
        if (context.data().registry.hit_class(record.type, slot, object.power) == CLASS_PARRY) {
            start_parry_turn(context.tick(), object.turn, object.moving_left() ? 14 : 0, record.type, object.y, slot.y);
            continue;
        }
        enemies::Attack attack;
        attack.from_x = object.x;
        attack.from_y = object.y;
        attack.thrown = 1;
        attack.power = object.power;
        attack.sound = context.data().tables.event_sounds[EVENT_STAR_HIT];
        // With deferred hits the object stays active, with hit_pending set and the serial from the
        // deferral; otherwise the hit lands now and the object ends.
        if (context.tick().defer_hits != 0) {
            object.hit_pending = 1;
            object.hit_serial = defer_hit_to_slot(context.hand_overs().attack_id_counter, slot, attack);
        } else {
            object.hit_pending = 0;
            object.hit_serial
                = apply_hit_to_slot(context.data().registry, record.type, record.score_bcd, slot, attack, outcome);
            object.active = 0;
        }
        return;
    }
}

// Both bounds are exclusive: a value equal to either edge is out of range.
bool in_range(std::int64_t value, std::int64_t low, std::int64_t high) { return low < value && value < high; }

void run_end_checks(CombatObject& object, bool motionless, ViewWindow const& view, std::int32_t camera_y)
{
    bool out = false;
    // Objects kept offscreen end only past the view's left edge.
    if (object.keep_offscreen != 0) {
        out = object.x < view.left;
    } else if (object.hostile != 0) {
        bool const near = in_range(object.x, std::int64_t { view.left } - HOSTILE_MARGIN_X,
                                   std::int64_t { view.right } + HOSTILE_MARGIN_X)
            && std::llabs(std::int64_t { object.y } - (std::int64_t { camera_y } + HOSTILE_CENTRE_DY))
                < HOSTILE_RANGE_Y;
        // Hostile objects are only marked here; step_object ends them at the start of their next
        // tick, before they move.
        object.offscreen = !near;
    } else {
        // An object exactly at the 64-pixel margin survives.
        out = std::int64_t { object.x } < std::int64_t { view.left } - PLAYER_MARGIN_X
            || std::int64_t { object.x } > std::int64_t { view.right } + PLAYER_MARGIN_X;
    }
    // Any object ends once its age reaches its lifetime, unless the lifetime is unlimited.
    if (out || (object.lifetime != combat::UNLIMITED_LIFETIME && object.age >= object.lifetime))
        object.active = 0;
    // The return check applies only while speed and acceleration share a sign.
    if (object.return_x && (object.ax < 0) == (object.vx < 0)
        && std::llabs(std::int64_t { object.x } - *object.return_x) < RETURN_REACH)
        object.active = 0;
    // The vertical bounds apply only to player objects that moved, measured against the camera
    // rather than the view.
    if (object.hostile == 0 && !motionless
        && (std::int64_t { object.y } < std::int64_t { camera_y } - PLAYER_ABOVE
            || std::int64_t { object.y } > std::int64_t { camera_y } + PLAYER_BELOW))
        object.active = 0;
}

struct ProbeRequests {
    std::vector<FallenStarRequest> fallen_stars;
    std::vector<SplashRequest> splashes;
};

struct StepResult {
    bool check_ends = false; // false: the object is done for this tick
    // Whether the object had no fractions, speed or acceleration before moving; such player
    // objects skip the vertical bounds.
    bool motionless = false;
};

// One object's tick up to the end checks.
StepResult step_object(CombatContext& context, CombatObject& object, combat::HitBox const& player_box,
                       assets::CollisionMap const& terrain, ProbeRequests& requests, CombatOutcome& outcome)
{
    bool const hostile = object.hostile != 0;
    // Age stops at 0xFFFF instead of wrapping.
    if (object.age != 0xFFFF)
        object.age += 1;
    if (object.trail && object.age % 2 == 0)
        lay_trail(context.objects(), object);
    // A zero period turns the blink or the puff off and avoids a modulo by zero.
    if (object.vflip_blink != 0 && object.vflip_period != 0 && object.age % object.vflip_period == 0)
        object.attr ^= ATTR_VFLIP;
    // Only bit 0 of puff_emitter enables the puff.
    if ((object.puff_emitter & 1) && object.puff_period != 0 && object.age % object.puff_period == 0)
        emit_puff(context.objects(), object);
    object.spin = static_cast<std::uint16_t>(object.spin + 1);

    combat::ObjectPose previous;
    if (hostile) {
        // A hostile object found outside the window last tick ends before it moves.
        if (object.keep_offscreen == 0 && object.offscreen == 1) {
            object.active = 0;
            return {};
        }
        // An override whose flip is 2 counts as absent and stays in place; the pose is then taken
        // fresh.
        if (object.pose_override && object.pose_override->flip != 2) {
            previous = *object.pose_override;
            object.pose_override.reset();
        } else {
            previous = current_pose(object);
        }
    }

    auto& turn = object.turn;
    // Turns advance every second tick, while the turn is active and has steps left.
    if (turn.turn_active != 0 && turn.turn_remaining != 0 && object.age % 2 == 0)
        step_turn(context, object);
    // The frame is (spin / 2) mod 4 past 859, so each shows for two ticks; e.g. spin 5 gives 859 +
    // 2 = 861.
    if (hostile && object.mapping >= SPINNING_STAR_FIRST && object.mapping <= SPINNING_STAR_LAST)
        object.mapping = static_cast<std::uint16_t>(SPINNING_STAR_FIRST + ((object.spin >> 1) & 3));
    if (object.frame_cycle) {
        // Four frames, each held for four ticks: age 9 gives index (9 >> 2) & 3 = 2. The frame's
        // flip is toggled when the object moves left.
        auto const& frame = (*object.frame_cycle)[(object.age >> 2) & 3];
        object.mapping = frame.mapping;
        object.flip = (frame.flip != 0) != object.moving_left();
    }
    if (object.sway && !step_sway(object)) {
        object.active = 0;
        return {};
    }
    // A one-shot probe on a player object runs before it moves; a star wall ends the object at
    // once.
    if (!hostile && object.probe_terrain != 0) {
        object.probe_terrain = 0;
        probe_object_terrain(terrain, object, requests.fallen_stars, requests.splashes);
        if (object.active == 0)
            return {};
    }

    bool const motionless = object.x_frac == 0 && object.y_frac == 0 && object.vx == 0 && object.vy == 0
        && object.ax == 0 && object.ay == 0;
    if (hostile) {
        // Terrain found last tick is settled in place of the normal step, and the end checks are
        // skipped.
        if (object.hit_terrain != 0) {
            object.hit_terrain = 0;
            settle_terrain_contact(context, object, outcome);
            return {};
        }
        motion_step(object, motionless);
        // Contacts are tested after the move, so pose and boxes match the new position.
        test_hostile_contacts(context, object, previous, player_box, terrain);
    } else {
        motion_step(object, motionless);
        // Player objects strike first; terrain is probed only if the strike neither ended nor
        // deferred them.
        strike_instances(context, object, outcome);
        if (object.active != 0 && object.hit_pending == 0)
            probe_object_terrain(terrain, object, requests.fallen_stars, requests.splashes);
    }
    return { true, motionless };
}

} // namespace

ViewWindow view_window(TickState const& context, std::int32_t camera_x)
{
    // The drawing's window, measured from the range's start and moved back by the camera.
    std::int64_t const low = context.view_min_x;
    // A negative view width counts as zero, and both offsets are saturated to 32 bits before the
    // window is taken.
    auto const range
        = render::world_view(static_cast<std::uint32_t>(std::max(context.view_width, 0)),
                             saturate<std::int32_t>(camera_x - low), saturate<std::int32_t>(context.view_max_x - low));
    return { wrap32(std::int64_t { camera_x } + range.left), wrap32(std::int64_t { camera_x } + range.right) };
}

std::optional<combat::HitBox> placed_mapping_box(combat::MappingTable const& mappings, std::uint16_t mapping,
                                                 std::int32_t x, std::int32_t y, bool mirrored, bool vflip)
{
    auto const found = mappings.find(mapping);
    // An unknown mapping yields no box.
    if (found == mappings.end())
        return std::nullopt;
    auto const box = combat::mapping_box(found->second);
    // Mirroring negates the box's x offset and vflip its y offset; the half sizes are unchanged.
    return combat::HitBox { wrap32(std::int64_t { x } + (mirrored ? -box.dx : box.dx)),
                            wrap32(std::int64_t { y } + (vflip ? -box.dy : box.dy)), box.half_w, box.half_h };
}

void probe_object_terrain(assets::CollisionMap const& terrain, CombatObject& object,
                          std::vector<FallenStarRequest>& fallen_stars, std::vector<SplashRequest>& splashes)
{
    auto const code = terrain.cell_code(object.x, object.y);
    bool const was_in_water = object.in_water != 0;
    // Tracking water per tick makes a splash fire only on entering water, not on every tick spent
    // in it.
    object.in_water = code == assets::WATER_CODE;
    // A star-wall cell turns the object into a fallen-star request carrying its full speed, and
    // ends it.
    if (assets::STAR_WALL_CODES.contains(code)) {
        fallen_stars.push_back(
            { object.x, object.y, full_speed_x(object), object.vy, object.serial, object.mapping, object.layer });
        object.active = 0;
    } else if (code == assets::WATER_CODE && !was_in_water) {
        splashes.push_back({ object.x, object.y, object.moving_left() });
    }
}

void update_combat_objects(CombatContext& context, std::uint8_t side, combat::HitBox const& player_box,
                           std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                           CombatOutcome& outcome)
{
    auto const view = view_window(context.tick(), camera_x);
    ProbeRequests requests;
    for (std::size_t i = 0; i < context.objects().combat_objects.size(); ++i) {
        auto& object = context.objects().combat_objects[i];
        // Each call steps only the objects whose hostile flag equals side.
        if (object.hostile != side)
            continue;
        // touching_player is cleared before the active test, so an inactive object reports no
        // contact.
        object.touching_player = 0;
        // Only active value 1 is stepped.
        if (object.active != 1)
            continue;
        auto const step = step_object(context, object, player_box, terrain, requests, outcome);
        // A deferred hit keeps its object until the instances have run.
        if (step.check_ends && object.hit_pending == 0)
            run_end_checks(object, step.motionless, view, camera_y);
    }
    // Requests gathered during the pass are applied after it, splashes before fallen stars.
    for (auto const& splash : requests.splashes)
        make_splash(context, splash, outcome);
    for (auto const& star : requests.fallen_stars)
        make_fallen_star(context, star, outcome);
}

void make_splash(CombatContext& context, SplashRequest const& request, CombatOutcome& outcome)
{
    outcome.sounds.push_back(context.data().tables.event_sounds[SOUND_SPLASH]);
    // The splash spot sits at the top of the request's terrain cell.
    auto splash = blank_ambient(AmbientKind::SplashSpot, request.x, request.y & ~15);
    // Step 2 for a rightward splash, 3 for a leftward one.
    splash.step = static_cast<std::uint8_t>(2 + request.moving_left);
    splash.timer = context.data().tables.drip.splash_life;
    context.objects().ambient_objects.push_back(splash);
}

void make_fallen_star(CombatContext& context, FallenStarRequest const& request, CombatOutcome& outcome)
{
    // A powered star simply vanishes.
    if (context.weapons().player_block.powered != 0)
        return;
    bool const moving_left = request.vx < 0;
    FallenStar star;
    star.serial = request.serial;
    star.x = request.x;
    star.y = request.y;
    star.mapping = request.mapping;
    star.layer = request.layer;
    star.attr = moving_left ? ATTR_HFLIP : 0;
    // A sticking star lasts 31 ticks.
    star.timer = 31;
    // On odd ticks the star bounces off the wall and tumbles away; on even ones it sticks.
    if (context.tick().tick_count % 2 == 1) {
        outcome.sounds.push_back(context.data().tables.event_sounds[SOUND_STAR_BOUNCE]);
        star.tumbling = 1;
        // A star rising when it hit lasts 23 ticks and starts with no vertical speed; otherwise it
        // is thrown up at 4 pixels per tick in 16.16.
        if (request.vy < 0)
            star.timer = 23;
        star.turn_step = moving_left ? -1 : 1;
        star.vy = request.vy < 0 ? 0 : -0x40000;
        star.ay = REBOUND_GRAVITY;
        auto const frame = std::int64_t { request.mapping } - STAR_MAPPING;
        // The turn index is the mapping's offset from STAR_MAPPING, mirrored as 14 minus it for a
        // leftward star; e.g. offset 3 gives 3 rightward and 11 leftward.
        star.turn_index = static_cast<std::uint64_t>(moving_left ? 14 - frame : frame);
        // The star turns back at a quarter of its horizontal speed.
        star.vx = static_cast<std::int32_t>(wrap32(-std::int64_t { request.vx }) >> 2);
    }
    context.weapons().fallen_stars.push_back(star);
}

void update_fallen_stars(CombatContext& context)
{
    for (auto& star : context.weapons().fallen_stars) {
        // A tumbling star turns one step whenever its timer is a multiple of 4, taking mapping and
        // flip bits from the direction.
        if (star.tumbling != 0 && star.timer % 4 == 0) {
            star.turn_index = wrap_turn_index(static_cast<std::int64_t>(star.turn_index) + star.turn_step);
            auto const direction = turn_direction(context.weapons(), static_cast<std::uint8_t>(star.turn_index));
            star.mapping = direction.mapping;
            star.attr = direction.word & TURN_FLIP_BITS;
        }
        star.vx = add_saturating(star.vx, star.ax);
        star.vy = add_saturating(star.vy, star.ay);
        advance_axis(star.x, star.x_frac, star.vx);
        advance_axis(star.y, star.y_frac, star.vy);
        // The timer drops every tick after the move, and a star is removed once it reaches zero or
        // below.
        star.timer = static_cast<std::int16_t>(star.timer - 1);
    }
    std::erase_if(context.weapons().fallen_stars, [](FallenStar const& star) { return star.timer <= 0; });
}

} // namespace quillon::section_combat
