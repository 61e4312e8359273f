/*
 * Exercises the combat section's player-hit routines against a fresh hit_context: striking weak
 * points and guards from the aux target list, ending a swing, breaking hostile objects into
 * ambient pieces, listing the player's attack boxes, deactivating attacks, and spawning sparks and
 * puffs. Each test fills the context's object and weapon lists, calls one routine with a
 * CombatOutcome that gathers hits, sounds and weapon flags, then checks both the changed context
 * and that outcome. Table-driven tests tag each expectation with the case name or kind so a
 * failing row can be told apart.
 */
#include "hit_doubles.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon::section_combat {
namespace {

using namespace hits_test;

// Builds a thrown star from whole-pixel coordinates, scaling them by PIXEL, so star_at(130, 84, 2)
// stores x = 130 * PIXEL. Power is the damage a star brings to a weak point: in the first case
// below, the slot's untouched health of 5 minus power 2 leaves the expected 3.
ThrownStar star_at(std::int32_t x, std::int32_t y, std::uint8_t power)
{
    ThrownStar star;
    star.x = x * PIXEL;
    star.y = y * PIXEL;
    star.mapping = projectile_test::SMALL;
    star.power = power;
    return star;
}

TEST(PlayerHits, StrikeTargetBoxes)
{
    using enemies::TargetKind;
    // The instance's own box is (100, 84, 8, 16).
    struct Case {
        char const* name;
        enemies::TargetBox target;
        std::function<void(CombatContext&)> setup;
        // Expected health of slot 0 after the strike; any case that deals no damage expects the
        // starting 5.
        std::uint16_t health;
        // 0 means the strike used up the star; 1 means the star flew on untouched.
        std::size_t stars_left;
        // The second field of an entry is 1 only in the swing case, and the third is 1 only in the
        // case where the hit defeats the instance.
        std::vector<HitEntry> hits;
        Sounds sounds;
    } const cases[] = {
        { "a weak point clear of the instance's box takes the star's power",
          { TargetKind::WeakPoint, 0, { 130, 84, 6, 6 } },
          [](CombatContext& c) { c.weapons().thrown_stars = { star_at(130, 84, 2) }; },
          3,
          0,
          { { projectile_test::DAMAGED_TYPE, 0, 0 } },
          { projectile_test::event_sound(39) } },
        { "an attack that also meets the instance's own box leaves the weak point alone",
          { TargetKind::WeakPoint, 0, { 106, 84, 6, 6 } },
          [](CombatContext& c) { c.weapons().thrown_stars = { star_at(106, 84, 2) }; },
          5,
          1,
          {},
          {} },
        { "a weak point on another layer",
          { TargetKind::WeakPoint, 0, { 130, 84, 6, 6 }, 1 },
          [](CombatContext& c) { c.weapons().thrown_stars = { star_at(130, 84, 2) }; },
          5,
          1,
          {},
          {} },
        { "a weak point of a slot that does not exist",
          { TargetKind::WeakPoint, 4, { 130, 84, 6, 6 } },
          [](CombatContext& c) { c.weapons().thrown_stars = { star_at(130, 84, 2) }; },
          5,
          1,
          {},
          {} },
        { "the last health taken through a weak point defeats",
          { TargetKind::WeakPoint, 0, { 130, 84, 6, 6 } },
          [](CombatContext& c) {
              // Power 5 against health 5 takes the slot to exactly 0, which this case expects to
              // count as a defeat.
              c.weapons().thrown_stars = { star_at(130, 84, 5) };
              c.objects().slots[0].health = 5;
          },
          0,
          0,
          { { projectile_test::DAMAGED_TYPE, 0, 1 } },
          { projectile_test::event_sound(39) } },
        { "a guard stops the star with a strong spark",
          { TargetKind::Guard, 0, { 130, 84, 6, 6 } },
          [](CombatContext& c) { c.weapons().thrown_stars = { star_at(130, 84, 2) }; },
          5,
          0,
          {},
          { projectile_test::event_sound(39), projectile_test::SHIELD_SPARK_SOUND } },
        { "a heavy swing on a weak point",
          { TargetKind::WeakPoint, 0, { 130, 84, 6, 6 } },
          [](CombatContext& c) {
              // A swinging PoweredSlash whose valid box (130, 84, 4, 4) lies inside the weak
              // point. Health goes from 5 to 2, so this swing deals 3, and it plays event 34 where
              // a star plays 39.
              c.weapons().swing = { SWING_SWINGING, 0, 1, 9, SwingKind::PoweredSlash };
              c.weapons().swing_box_valid = 1;
              c.weapons().swing_box = { 130, 84, 4, 4 };
          },
          2,
          0,
          { { projectile_test::DAMAGED_TYPE, 1, 0 } },
          { projectile_test::event_sound(34) } },
    };
    // Each row starts from a fresh context holding one DAMAGED_TYPE instance in slot 0. setup runs
    // after aux_list is set, so a row can still change slot health or the weapons before the
    // strike.
    for (auto const& c : cases) {
        auto context = hit_context();
        projectile_test::add_instance(context, projectile_test::DAMAGED_TYPE, 100, 100);
        context.hand_overs().aux_list = { c.target };
        c.setup(context);
        CombatOutcome outcome;
        strike_target_boxes(context, 0, 0, outcome);
        EXPECT_EQ(context.objects().slots[0].health, c.health) << c.name;
        EXPECT_EQ(context.weapons().thrown_stars.size(), c.stars_left) << c.name;
        EXPECT_EQ(outcome.hits, c.hits) << c.name;
        EXPECT_EQ(outcome.sounds, c.sounds) << c.name;
    }

    // Repeats the defeating star outside the table to check the slot's defeat bookkeeping:
    // defeated state, both defeat flags, a pending defeat hit and a pending score of 150.
    auto context = hit_context();
    projectile_test::add_instance(context, projectile_test::DAMAGED_TYPE, 100, 100);
    context.weapons().thrown_stars = { star_at(130, 84, 5) };
    context.hand_overs().aux_list = { { TargetKind::WeakPoint, 0, { 130, 84, 6, 6 } } };
    CombatOutcome outcome;
    strike_target_boxes(context, 0, 0, outcome);
    auto const& slot = context.objects().slots[0];
    EXPECT_EQ(std::tuple(slot.state, slot.defeat_running, slot.defeat_effect, slot.pending_hit, slot.pending_score),
              std::tuple(enemies::STATE_DEFEATED, 1, 1, enemies::HIT_DEFEATED, 150u));
    EXPECT_EQ(slot.hit_this_tick, 0) << "a weak point is not the instance's own hit";
}

// For each swing kind, checks the sound event that ending it plays and the weapon flags it
// reports. Only the two kicks set flag 1, and only RunningSlash leaves the swing PENDING instead
// of NONE. Every kind clears swing_box_valid.
TEST(PlayerHits, EndPlayerAttackOfTheSwing)
{
    struct Case {
        SwingKind kind;
        std::uint8_t sound_event;
        std::uint8_t weapon_flags;
        std::uint32_t state_after;
    } const cases[] = {
        { SwingKind::Slash, 34, 0, SWING_NONE },
        { SwingKind::CrouchSlash, 35, 0, SWING_NONE },
        { SwingKind::Kick, 36, 1, SWING_NONE },
        { SwingKind::BoardKick, 36, 1, SWING_NONE },
        { SwingKind::RunningSlash, 38, 0, SWING_PENDING },
        { SwingKind::PoweredBoardSlash, 34, 0, SWING_NONE },
    };
    for (auto const& c : cases) {
        auto context = hit_context();
        // Each swing starts PENDING with a valid box, so end_player_attack always has a live swing
        // to end.
        context.weapons().swing = { SWING_PENDING, 0, 1, 9, c.kind };
        context.weapons().swing_box_valid = 1;
        CombatOutcome outcome;
        end_player_attack(context, AttackSource::Swing, 0, outcome);
        EXPECT_EQ(outcome.sounds, Sounds { projectile_test::event_sound(c.sound_event) }) << int(c.kind);
        EXPECT_EQ(outcome.weapon_flags, c.weapon_flags) << int(c.kind);
        EXPECT_EQ(context.weapons().swing.state, c.state_after) << int(c.kind);
        EXPECT_EQ(context.weapons().swing_box_valid, 0);
    }
    // A default context has no swing set up, so ending the swing source must play no sound.
    auto context = hit_context();
    CombatOutcome outcome;
    end_player_attack(context, AttackSource::Swing, 0, outcome);
    EXPECT_TRUE(outcome.sounds.empty()) << "no swing, nothing to end";
}

TEST(PlayerHits, StrikeHostileObjects)
{
    // Makes a touching, breakable target at (150, 100) with a debris break effect that plays sound
    // 55. change runs last, so each case changes only what it names and keeps the rest of these
    // defaults.
    auto breakable = [](std::function<void(CombatObject&)> change) {
        auto object = touching_object(150, 100);
        object.touching_player = 1;
        object.break_effect.effect_kind = combat::BreakKind::Debris;
        object.break_effect.style = 1;
        object.break_effect.effect_mapping = 600;
        object.break_effect.effect_attr = 0x8800;
        object.break_effect.drop_speed = 2;
        object.break_effect.effect_gravity = 0x2000;
        object.break_effect.effect_sound_flag = 1;
        object.break_effect.effect_sound = 55;
        change(object);
        return object;
    };
    struct Case {
        char const* name;
        CombatObject object;
        // Expected active and harmless flags of the target after the strike.
        std::uint8_t active;
        std::uint8_t harmless;
        // struck means the target loses touching_player and the attack object is switched off;
        // pieces is the number of ambient objects spawned.
        bool struck;
        std::size_t pieces;
        Sounds sounds;
    } const cases[] = {
        { "a breakable object breaks",
          breakable([](CombatObject&) {}),
          0,
          0,
          true,
          1,
          { projectile_test::event_sound(39), 55 } },
        { "a guard-coded object is only touched",
          breakable([](CombatObject& o) { o.guard_code = 1; }),
          1,
          1,
          true,
          1,
          { projectile_test::event_sound(39), 55 } },
        { "a touched guard-coded object without a break effect takes no part",
          breakable([](CombatObject& o) {
              // A guard-coded target that is already touched and has no break effect is skipped:
              // it stays active, keeps touching the player, spawns nothing and plays nothing.
              o.guard_code = 1;
              o.touched_code = 1;
              o.break_effect.effect_kind = combat::BreakKind::None;
          }),
          1,
          0,
          false,
          0,
          {} },
        { "an untouched one does",
          breakable([](CombatObject& o) {
              // Without touched_code, the same guard-coded target is struck and marked harmless,
              // but with no break effect it drops no piece and plays only the hit sound.
              o.guard_code = 1;
              o.break_effect.effect_kind = combat::BreakKind::None;
          }),
          1,
          1,
          true,
          0,
          { projectile_test::event_sound(39) } },
        { "an object without a break effect takes no part",
          breakable([](CombatObject& o) { o.break_effect.effect_kind = combat::BreakKind::None; }),
          1,
          0,
          false,
          0,
          {} },
        { "an object on another layer", breakable([](CombatObject& o) { o.layer = 1; }), 1, 0, false, 0, {} },
        { "a scatter break that has not landed leaves no piece",
          breakable([](CombatObject& o) { o.break_effect.style = 0; }),
          0,
          0,
          true,
          0,
          { projectile_test::event_sound(39), 55 } },
        { "an explosion",
          breakable([](CombatObject& o) {
              // An explosion spawns explosion_count pieces, which the loop sets to 3, and plays
              // the explosion's own sound 66 instead of the debris sound 55.
              o.break_effect.effect_kind = combat::BreakKind::Explosion;
              o.break_effect.effect_explosion.sound = 66;
          }),
          0,
          0,
          true,
          3,
          { projectile_test::event_sound(39), 66 } },
    };
    // Each case fixes the random word at 0x0100 so the pieces come out the same every run. The
    // non-hostile attack sits at (152, 100), two pixels from the target, and comes second in
    // combat_objects, which puts the target at index 0.
    for (auto const& c : cases) {
        auto context = hit_context();
        context.data().tables.explosion_count = 3;
        context.tick().random.set_word(0x0100);
        auto attack = touching_object(152, 100);
        attack.hostile = 0;
        attack.touching_player = 0;
        context.objects().combat_objects = { c.object, attack };
        CombatOutcome outcome;
        strike_hostile_objects(context, outcome);
        auto const& object = context.objects().combat_objects[0];
        EXPECT_EQ(object.active, c.active) << c.name;
        EXPECT_EQ(object.harmless, c.harmless) << c.name;
        // A struck target loses touching_player; an unstruck one keeps the 1 that breakable set.
        EXPECT_EQ(object.touching_player, c.struck ? 0 : 1) << c.name;
        EXPECT_EQ(context.objects().combat_objects[1].active, c.struck ? 0 : 1) << c.name << ": the attack ends";
        EXPECT_EQ(context.objects().ambient_objects.size(), c.pieces) << c.name;
        EXPECT_EQ(outcome.sounds, c.sounds) << c.name;
    }
}

// Checks every field of the single piece for both break styles, with the random word fixed so the
// values are exact.
TEST(PlayerHits, BreakPieces)
{
    auto context = hit_context();
    auto object = touching_object(150, 100);
    auto& effect = object.break_effect;
    effect.effect_kind = combat::BreakKind::Debris;
    effect.style = 1;
    effect.effect_mapping = 600;
    effect.effect_attr = 0x8800;
    effect.drop_speed = 2;
    effect.effect_gravity = 0x2000;
    auto attack = touching_object(150, 100);
    attack.hostile = 0;
    context.tick().random.set_word(0x0100);
    context.objects().combat_objects = { object, attack };
    CombatOutcome outcome;
    strike_hostile_objects(context, outcome);
    ASSERT_EQ(context.objects().ambient_objects.size(), 1u);
    combat::AmbientObject piece;
    piece.kind = AmbientKind::Shard;
    piece.x = 150;
    piece.y = 100;
    // The horizontal speed comes out as -8 pixels with the random word at 0x0100. The vertical
    // speed equals drop_speed 2 in pixels, and the vertical acceleration copies effect_gravity
    // 0x2000.
    piece.vx = -8 * PIXEL;
    piece.vy = 2 * PIXEL;
    piece.ay = 0x2000;
    piece.mapping = 600;
    // The effect attribute 0x8800 reaches the piece as 0x8000.
    piece.attr = 0x8000;
    piece.flip = 1;
    piece.layer = 1;
    piece.age = 1;
    piece.counted = 1;
    EXPECT_EQ(context.objects().ambient_objects[0], piece) << "one piece dropping away";
    EXPECT_EQ(context.tick().random.word(), 0x0100) << "read, not stepped";

    // A second strike switches to the scatter style: landed 3 and timer 6 come out as the piece's
    // step 3 and as both its timer and frame_div of 6. outcome is reused, so its sounds build up,
    // but this test never checks them.
    effect.style = 0;
    effect.effect_landed = 3;
    effect.effect_timer = 6;
    context.objects().ambient_objects.clear();
    context.tick().random.set_word(0x1234);
    context.objects().combat_objects = { object, attack };
    strike_hostile_objects(context, outcome);
    ASSERT_EQ(context.objects().ambient_objects.size(), 1u);
    combat::AmbientObject scatter;
    scatter.kind = AmbientKind::SpinningPiece;
    scatter.x = 150;
    scatter.y = 100;
    scatter.vx = -76 * 1024;  // $34 with the top bit: $B4
    scatter.vy = -110 * 1024; // $12 with the top bit: $92
    scatter.mapping = 600;
    scatter.timer = 6;
    scatter.frame_div = 6;
    scatter.step = 3;
    EXPECT_EQ(context.objects().ambient_objects[0], scatter) << "a scatter up and to the left";
}

// Checks the order of player attack boxes: objects, then stars, then the swing. Hostile and
// inactive objects are left out, and an object whose mapping is MISSING is still listed, with an
// empty box. An object entry's index is its position in combat_objects, which is why the entries
// are 1 and 3.
TEST(PlayerHits, PlayerAttackBoxesInOrder)
{
    auto context = hit_context();
    auto object = touching_object(50, 60);
    object.hostile = 0;
    object.mapping = projectile_test::OFFSET;
    // A negative vx flips the offset box, so the object at (50, 60) gets a box at (44, 70).
    object.vx = -PIXEL; // drawn mirrored
    object.attr = 0x1000;
    object.layer = 1;
    auto ended = object;
    ended.active = 0;
    auto hostile = object;
    hostile.hostile = 1;
    auto missing = object;
    missing.mapping = projectile_test::MISSING;
    context.objects().combat_objects = { hostile, object, ended, missing };
    auto star = star_at(80, 90, 1);
    star.mapping = projectile_test::OFFSET;
    star.facing_left = 1;
    auto turned = star;
    turned.has_flip_bits = 1;
    turned.flip_bits = 0x1000;
    context.weapons().thrown_stars = { star, turned };
    context.weapons().swing_box_valid = 1;
    context.weapons().swing_box = { 1, 2, 3, 4 };
    context.weapons().player_block.player_layer = 1;
    // Under the same OFFSET mapping, the left-facing star at (80, 90) gets a box at (74, 80),
    // while the one with flip bits 0x1000 gets (86, 100). The last field is 1 for the objects on
    // layer 1 and for the swing with player_layer 1, and 0 for both stars.
    std::vector<PlayerAttackBox> const expected {
        { AttackSource::Object, 1, { 44, 70, 4, 4 }, 1 }, { AttackSource::Object, 3, {}, 1 },
        { AttackSource::Star, 0, { 74, 80, 4, 4 }, 0 },   { AttackSource::Star, 1, { 86, 100, 4, 4 }, 0 },
        { AttackSource::Swing, 0, { 1, 2, 3, 4 }, 1 },
    };
    EXPECT_EQ(player_attack_boxes(context), expected);
}

// Only an object or star at an existing index is deactivated, and only then is sound 39 returned.
// An object is ended by clearing active, a star by setting its age to STAR_GONE, and the swing
// always stays SWINGING.
TEST(PlayerHits, DeactivateCombatTarget)
{
    struct Case {
        char const* name;
        AttackSource kind;
        std::uint64_t index;
        bool done;
    } const cases[] = {
        { "an object of the player's", AttackSource::Object, 0, true },
        { "an object past the list", AttackSource::Object, 1, false },
        { "a thrown star", AttackSource::Star, 0, true },
        { "a star past the list", AttackSource::Star, 1, false },
        { "the swing is not the stage objects' to end", AttackSource::Swing, 0, false },
    };
    for (auto const& c : cases) {
        auto context = hit_context();
        context.objects().combat_objects = { touching_object() };
        context.weapons().thrown_stars = { star_at(1, 1, 1) };
        context.weapons().swing = { SWING_SWINGING, 0, 1, 2, SwingKind::Slash };
        // done and sound come back as a pair; sound is empty whenever nothing was deactivated.
        auto const [done, sound] = deactivate_combat_target(context, c.kind, c.index);
        EXPECT_EQ(done, c.done) << c.name;
        EXPECT_EQ(sound, c.done ? std::optional<std::uint8_t> { projectile_test::event_sound(39) } : std::nullopt)
            << c.name;
        EXPECT_EQ(context.objects().combat_objects[0].active, c.done && c.kind == AttackSource::Object ? 0 : 1)
            << c.name;
        EXPECT_EQ(context.weapons().thrown_stars[0].age, c.done && c.kind == AttackSource::Star ? STAR_GONE : 0)
            << c.name;
        EXPECT_EQ(context.weapons().swing.state, SWING_SWINGING) << c.name;
    }
}

// A spark is the shield's kind when it is strong or when shield charges remain, and only the
// shield spark makes a sound. Even that sound plays only when x is near the camera: 100 is heard,
// while 352 and -1 are not. Every spark gets attr 0x8000 and the player's layer.
TEST(PlayerHits, SparksAndPuffs)
{
    using enum AmbientKind;
    struct Case {
        char const* name;
        bool strong;
        std::uint8_t shield_hits;
        std::int32_t x;
        AmbientKind kind;
        Sounds sounds;
    } const cases[] = {
        { "an ordinary hit spark", false, 0, 100, DefeatSpark, {} },
        { "a strong spark is the shield's, heard near the camera",
          true,
          0,
          100,
          ShieldSpark,
          { projectile_test::SHIELD_SPARK_SOUND } },
        { "with shield charges left every spark is the shield's",
          false,
          1,
          100,
          ShieldSpark,
          { projectile_test::SHIELD_SPARK_SOUND } },
        { "not heard far from the camera", true, 0, 352, ShieldSpark, {} },
        { "nor behind it", true, 0, -1, ShieldSpark, {} },
    };
    for (auto const& c : cases) {
        auto context = hit_context();
        context.weapons().shield_hits = c.shield_hits;
        context.weapons().player_block.player_layer = 1;
        CombatOutcome outcome;
        spawn_player_hit_spark(context, c.x, 50, c.strong, 0, 0, outcome);
        EXPECT_EQ(outcome.sounds, c.sounds) << c.name;
        ASSERT_EQ(context.objects().ambient_objects.size(), 1u) << c.name;
        auto const& spark = context.objects().ambient_objects[0];
        EXPECT_EQ(std::tuple(spark.kind, spark.mapping, spark.attr, spark.layer),
                  std::tuple(c.kind,
                             c.kind == ShieldSpark ? projectile_test::SHIELD_SPARK_MAPPING
                                                   : projectile_test::HIT_SPARK_MAPPING,
                             0x8000, 1))
            << c.name;
    }

    // A puff at (30, 40) becomes a flickering Sparkle with a vertical speed of -PIXEL and the puff
    // mapping.
    auto context = hit_context();
    spawn_ambient_puff(context, 30, 40);
    ASSERT_EQ(context.objects().ambient_objects.size(), 1u);
    auto const& puff = context.objects().ambient_objects[0];
    EXPECT_EQ(std::tuple(puff.kind, puff.x, puff.y, puff.vy, puff.mapping, puff.flicker),
              std::tuple(AmbientKind::Sparkle, 30, 40, -PIXEL, projectile_test::PUFF_MAPPING, 1));

    // With the sparkle frames cleared, nothing is added, so the count stays at the 1 left by the
    // first puff.
    context.data().tables.sparkle_frames.clear();
    spawn_ambient_puff(context, 30, 40);
    EXPECT_EQ(context.objects().ambient_objects.size(), 1u) << "without puff frames there is no puff";
}

} // namespace
} // namespace quillon::section_combat
