/*
 * Drives resolve_player_hits through a table of cases, each checked after one call for health,
 * hurt flag, damage, invulnerability timer and sounds. Every case starts from hit_context, where
 * the player has 10 of 10 health and stands at (200, 100). A setup lambda then places a
 * handed-over contact, a previous hit, a touching object or flags, the case's forced hit goes in
 * as the last argument, and an optional check inspects the context and the outcome. A second test
 * calls resolve_player_hits three times on one context to show that handed-over values are
 * consumed by the first call and that a paused tick leaves a contact waiting.
 */
#include "hit_doubles.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon::section_combat {
namespace {

using namespace hits_test;

TEST(PlayerHits, ResolvePlayerHits)
{
    using Check = std::function<void(CombatContext const&, CombatOutcome const&)>;
    // One scenario. health and invulnerable are read back from the context, while hurt, hit_damage
    // and sounds are read from the outcome.
    struct Case {
        char const* name;
        std::function<void(CombatContext&)> setup;
        ContactHit forced;
        std::uint8_t health;
        std::uint8_t hurt;
        std::uint8_t hit_damage;
        std::uint16_t invulnerable;
        Sounds sounds;
        // Left null when the five common fields say enough; the loop only runs it when set.
        Check check = nullptr;
    };
    // Builds a setup that takes touching_object (hostile, active, at (210, 80), power 2, parent
    // PARENT), lets change alter it, and stores it as the only combat object, replacing any
    // already in the list.
    auto const with_object = [](std::function<void(CombatObject&)> change = nullptr) {
        return [change](CombatContext& c) {
            auto object = touching_object();
            if (change)
                change(object);
            c.objects().combat_objects = { object };
        };
    };
    // The hurt sound is the one test_context seeds into sound event 31. Event sound 6 is what the
    // cases expect when a shield charge or invincibility takes the hit.
    auto const hurt_sound = Sounds { projectile_test::ORDINARY_HURT_SOUND };
    auto const shield_sound = Sounds { projectile_test::event_sound(6) };
    // Passed as forced in most cases so that only the setup supplies a hit. The checks below read
    // a spent slot as tag NO_HIT.
    auto const no_hit = contact(0, NO_HIT);
    // Health starts at 10, so each expected health is 10 minus the damage: contact(2) leaves 8 and
    // a hazard of 3 leaves 7. The expected timer is 80 for damage 1, 48 for damage 0, 0 for damage
    // 2 or more, and 64 when a shield charge or invincibility absorbs the hit.
    Case const cases[] = {
        { "a contact takes its damage", [](CombatContext& c) { c.hand_overs().contact_hit = contact(2); }, no_hit, 8, 1,
          2, 0, hurt_sound,
          [](CombatContext const& c, CombatOutcome const& o) {
              // A plain contact reports tag 0 and flags the tick as damaged.
              EXPECT_EQ(o.hit_tag, 0);
              EXPECT_EQ(c.tick().damaged_this_tick, 1);
          } },
        { "damage 1 on foot gives 80 ticks", [](CombatContext& c) { c.hand_overs().contact_hit = contact(1); }, no_hit,
          9, 1, 1, 80, hurt_sound },
        { "a hit without damage gives 48 ticks", [](CombatContext& c) { c.hand_overs().contact_hit = contact(0); },
          no_hit, 10, 1, 0, 48, hurt_sound },
        { "a contact whose type follows up has its own sound",
          [](CombatContext& c) { c.hand_overs().contact_hit = contact(1, 1); },
          no_hit,
          9,
          1,
          1,
          80,
          { projectile_test::event_sound(32) },
          [](CombatContext const&, CombatOutcome const& o) { EXPECT_EQ(o.hit_tag, 1); } },
        { "a shield charge absorbs the hit",
          [](CombatContext& c) {
              c.hand_overs().contact_hit = contact(2);
              c.weapons().shield_hits = 2;
          },
          no_hit, 10, 0, 0, 64, shield_sound,
          [](CombatContext const& c, CombatOutcome const& o) {
              // Two charges go down to one, health stays 10, and the outcome's tag stays NO_HIT.
              EXPECT_EQ(c.weapons().shield_hits, 1);
              EXPECT_EQ(o.hit_tag, NO_HIT);
          } },
        { "invincibility absorbs the hit",
          [](CombatContext& c) {
              // Invincibility gives the same 64 ticks and shield sound as a charge, with health
              // untouched.
              c.hand_overs().contact_hit = contact(2);
              c.run().invincible = 1;
          },
          no_hit, 10, 0, 0, 64, shield_sound },
        { "while invulnerable nothing hits, and the contact is used up",
          [](CombatContext& c) {
              // A running timer of 5 only counts down to 4. The check shows the contact is cleared
              // rather than kept, and the tick is flagged not vulnerable.
              c.hand_overs().contact_hit = contact(2);
              c.run().invulnerable_timer = 5;
          },
          no_hit,
          10,
          0,
          0,
          4,
          {},
          [](CombatContext const& c, CombatOutcome const&) {
              EXPECT_EQ(c.hand_overs().contact_hit.tag, NO_HIT);
              EXPECT_EQ(c.tick().vulnerable, 0);
          } },
        { "the power-up takes the hit and is lost",
          [](CombatContext& c) {
              // The lost power-up takes the place of the damage: health stays 10 and damage is 0.
              // The timer is the 48 of a hit without damage.
              c.hand_overs().contact_hit = contact(2);
              c.weapons().player_block.powered = 1;
          },
          no_hit, 10, 1, 0, 48, hurt_sound,
          [](CombatContext const& c, CombatOutcome const&) { EXPECT_EQ(c.weapons().player_block.powered, 0); } },
        { "a hit without damage leaves the power-up",
          [](CombatContext& c) {
              // With damage 0 the power-up survives, while the timer and sound match any
              // damageless hit.
              c.hand_overs().contact_hit = contact(0);
              c.weapons().player_block.powered = 1;
          },
          no_hit, 10, 1, 0, 48, hurt_sound,
          [](CombatContext const& c, CombatOutcome const&) { EXPECT_EQ(c.weapons().player_block.powered, 1); } },
        { "hurt kind 1 handed over takes no health and gives no invulnerability",
          [](CombatContext& c) {
              // A hurt kind on the handed-over contact reports damage 2 but leaves health at 10
              // and the timer at 0. The kind itself comes back as player_effect.
              c.hand_overs().contact_hit = contact(2);
              c.hand_overs().contact_hit.hurt_kind = 1;
          },
          no_hit, 10, 1, 2, 0, hurt_sound,
          [](CombatContext const&, CombatOutcome const& o) { EXPECT_EQ(o.player_effect, 1); } },
        { "hurt kind 2 of the context does the same and is used up",
          [](CombatContext& c) {
              c.hand_overs().contact_hit = contact(2);
              // The same effect comes from the tick's hurt kind, which the call resets to 0.
              c.tick().hurt_kind = 2;
          },
          no_hit, 10, 1, 2, 0, hurt_sound,
          [](CombatContext const& c, CombatOutcome const&) { EXPECT_EQ(c.tick().hurt_kind, 0); } },
        { "hurt kind 10 drains one a call, even while invulnerable",
          [](CombatContext& c) {
              // Kind 10 takes one health per call (10 to 9) even with the timer running. The timer
              // still counts 5 down to 4, and no hurt or sound is reported.
              c.tick().hurt_kind = 10;
              c.run().invulnerable_timer = 5;
          },
          no_hit,
          9,
          0,
          0,
          4,
          {} },
        { "hurt kind 11 is a touch of damage 1", [](CombatContext& c) { c.tick().hurt_kind = 11; }, no_hit, 9, 1, 1, 80,
          hurt_sound },
        { "a stage hazard hurts by its damage", [](CombatContext& c) { c.tick().hazard_damage = 3; }, no_hit, 7, 1, 3,
          0, hurt_sound, [](CombatContext const& c, CombatOutcome const&) { EXPECT_EQ(c.tick().hazard_damage, 0); } },
        { "the last health lost is death",
          [](CombatContext& c) {
              // Damage 3 against 2 health ends at 0, not below. Death shows in the outcome and the
              // run state, with no hurt, damage, timer or sound reported.
              c.hand_overs().contact_hit = contact(3);
              c.run().health = 2;
          },
          no_hit,
          0,
          0,
          0,
          0,
          {},
          [](CombatContext const& c, CombatOutcome const& o) {
              EXPECT_EQ(o.killed, 1);
              EXPECT_EQ(c.run().player_dead, 1);
          } },
        { "the drain kills too",
          [](CombatContext& c) {
              // Draining the last point also kills, and the two shield charges drop to 0 instead
              // of absorbing it.
              c.tick().hurt_kind = 10;
              c.run().health = 1;
              c.weapons().shield_hits = 2;
          },
          no_hit,
          0,
          0,
          0,
          0,
          {},
          [](CombatContext const& c, CombatOutcome const& o) {
              EXPECT_EQ(o.killed, 1);
              EXPECT_EQ(c.weapons().shield_hits, 0);
          } },
        { "a dead player takes no hit",
          [](CombatContext& c) {
              // With player_dead set, a damage-2 contact leaves every field at its start value.
              c.hand_overs().contact_hit = contact(2);
              c.run().player_dead = 1;
          },
          no_hit,
          10,
          0,
          0,
          0,
          {} },
        { "the forced hit counts without a contact", [](CombatContext&) {}, ContactHit { 5, 1, 0, 3 }, 9, 1, 1, 80,
          hurt_sound,
          [](CombatContext const&, CombatOutcome const& o) {
              // With no contact or object set up, the forced hit does damage 1 (health 9, 80
              // ticks). Its source 5 and code 3 reach the outcome.
              EXPECT_EQ(std::pair(o.hit_source, o.hit_code), std::pair(std::uint64_t { 5 }, std::uint16_t { 3 }));
          } },
        { "a contact comes before the forced hit", [](CombatContext& c) { c.hand_overs().contact_hit = contact(2); },
          contact(1), 8, 1, 2, 0, hurt_sound },
        { "the hit left from before counts when no object touches",
          [](CombatContext& c) { c.hand_overs().contact_hit_prev = contact(1); }, no_hit, 9, 1, 1, 80, hurt_sound,
          [](CombatContext const& c, CombatOutcome const&) {
              // The previous tick's hit is consumed once it lands.
              EXPECT_EQ(c.hand_overs().contact_hit_prev.tag, NO_HIT);
          } },
        { "a touching object hurts with its power and is spent", with_object(), no_hit, 8, 1, 2, 0, hurt_sound,
          [](CombatContext const& c, CombatOutcome const& o) {
              // The expected source is 2 plus 210 shifted into the upper 32 bits; 210 is the x
              // that touching_object gives the object.
              EXPECT_EQ(o.hit_source, 2 + (std::uint64_t { 210 } << 32));
              EXPECT_EQ(o.hit_code, 0);
              // The spent object leaves the list, one defeat spark with the hit-spark mapping
              // takes its place, and PARENT is passed on through tick_handoff.
              EXPECT_TRUE(c.objects().combat_objects.empty());
              ASSERT_EQ(c.objects().ambient_objects.size(), 1u);
              EXPECT_EQ(std::pair(c.objects().ambient_objects[0].kind, c.objects().ambient_objects[0].mapping),
                        std::pair(AmbientKind::DefeatSpark, projectile_test::HIT_SPARK_MAPPING));
              EXPECT_EQ(c.hand_overs().tick_handoff, PARENT) << "the enemy step learns whose object it was";
          } },
        { "an object touching first wins over the hit left from before",
          [&](CombatContext& c) {
              // The object's power 2 is what lands (health 8), not the previous hit's 5.
              with_object()(c);
              c.hand_overs().contact_hit_prev = contact(5);
          },
          no_hit, 8, 1, 2, 0, hurt_sound },
        { "immune to projectiles, neither objects nor the hit from before hurt",
          [&](CombatContext& c) {
              // Projectile immunity leaves health at 10, ignores the previous hit, and keeps the
              // object in the list unspent.
              with_object()(c);
              c.hand_overs().contact_hit_prev = contact(1);
              c.weapons().player_block.projectile_immune = 1;
          },
          no_hit,
          10,
          0,
          0,
          0,
          {},
          [](CombatContext const& c, CombatOutcome const&) { EXPECT_EQ(c.objects().combat_objects.size(), 1u); } },
        { "but a contact still does",
          [](CombatContext& c) {
              // A handed-over contact gets past projectile immunity, so damage 1 still lands.
              c.hand_overs().contact_hit = contact(1);
              c.weapons().player_block.projectile_immune = 1;
          },
          no_hit, 9, 1, 1, 80, hurt_sound },
        { "on the horse an object touching low is ignored and left as it was",
          [&](CombatContext& c) {
              // On the horse, with player_hit_note 0, the object at y 80 does nothing and the
              // previous hit does not land either. The check compares the object with a fresh
              // touching_object given the same note.
              with_object([](CombatObject& o) { o.player_hit_note = 0; })(c);
              c.hand_overs().contact_hit_prev = contact(1);
              c.tick().riding = RIDING_HORSE;
          },
          no_hit,
          10,
          0,
          0,
          0,
          {},
          [](CombatContext const& c, CombatOutcome const&) {
              ASSERT_EQ(c.objects().combat_objects.size(), 1u);
              auto expected = touching_object();
              expected.player_hit_note = 0;
              EXPECT_EQ(c.objects().combat_objects[0], expected);
          } },
        { "on the horse an object from above hurts, without invulnerability",
          [&](CombatContext& c) {
              // Moved up to y 66, the object hurts for its power 2 while riding, and the timer
              // stays 0.
              with_object([](CombatObject& o) { o.y = 66; })(c);
              c.tick().riding = RIDING_HORSE;
          },
          no_hit, 8, 1, 2, 0, hurt_sound },
        { "the guard blocks an object in front",
          [&](CombatContext& c) {
              // Guarding against the object at x 210, in front of the player at 200 facing right,
              // stops all damage. Power 2 is reported as blocked, the object is removed for a
              // shield spark with the deflect sound, and nothing goes to tick_handoff.
              with_object()(c);
              c.weapons().player_block.guarding = 1;
          },
          no_hit,
          10,
          0,
          0,
          0,
          { projectile_test::SHIELD_SPARK_SOUND },
          [](CombatContext const& c, CombatOutcome const& o) {
              EXPECT_EQ(o.blocked_power, 2);
              EXPECT_TRUE(c.objects().combat_objects.empty());
              ASSERT_EQ(c.objects().ambient_objects.size(), 1u);
              EXPECT_EQ(c.objects().ambient_objects[0].kind, AmbientKind::ShieldSpark) << "a strong spark";
              EXPECT_FALSE(c.hand_overs().tick_handoff);
          } },
        { "the guard does not cover the back",
          [&](CombatContext& c) {
              // At x 190 the object is behind the player, so the guard does not apply and 2 damage
              // lands.
              with_object([](CombatObject& o) { o.x = 190; })(c);
              c.weapons().player_block.guarding = 1;
          },
          no_hit, 8, 1, 2, 0, hurt_sound },
        { "a crouching box leaves the guard's lowest 32 pixels open",
          [&](CombatContext& c) {
              // BODY (0, -16, 8, 16) replaces the player box. The object at y 80 then falls in the
              // lowest 32 pixels the guard leaves open, so the hit lands.
              with_object()(c);
              c.weapons().player_block.guarding = 1;
              c.data().player_mappings = { projectile_test::BODY };
          },
          no_hit, 8, 1, 2, 0, hurt_sound },
        { "a rebounding object rebounds and still hurts with its old power",
          with_object([](CombatObject& o) { o.rebounds = 1; }), no_hit, 8, 1, 2, 0, hurt_sound,
          [](CombatContext const& c, CombatOutcome const& o) {
              // The rebounding object stays active with power 0 and rebounded set, and it leaves
              // no ambient object. The outcome carries hit code 1, while the damage is the power 2
              // it had before.
              EXPECT_EQ(o.hit_code, 1);
              ASSERT_EQ(c.objects().combat_objects.size(), 1u);
              EXPECT_EQ(std::tuple(c.objects().combat_objects[0].active, c.objects().combat_objects[0].power,
                                   c.objects().combat_objects[0].rebounded),
                        std::tuple(1, 0, 1));
              EXPECT_TRUE(c.objects().ambient_objects.empty()) << "no impact effect";
          } },
        { "a returning object turns back harmless and still hurts", with_object([](CombatObject& o) {
              // With return_x 0 and vx of 3 pixels, vx is negated and the object turns harmless
              // with power 0, yet its damage 2 still lands.
              o.return_x = 0;
              o.vx = 3 * PIXEL;
          }),
          no_hit, 8, 1, 2, 0, hurt_sound,
          [](CombatContext const& c, CombatOutcome const&) {
              ASSERT_EQ(c.objects().combat_objects.size(), 1u);
              EXPECT_EQ(std::tuple(c.objects().combat_objects[0].vx, c.objects().combat_objects[0].harmless,
                                   c.objects().combat_objects[0].power),
                        std::tuple(-3 * PIXEL, 1, 0));
          } },
        { "a guard-coded object counts as guarded",
          with_object([](CombatObject& o) { o.guard_code = 0; }),
          no_hit,
          10,
          0,
          0,
          0,
          {},
          [](CombatContext const& c, CombatOutcome const& o) {
              // guard_code 0 blocks without guarding set: power 2 is blocked, with no damage or
              // sound. The object is kept, with touched_code 1 and harmless set.
              EXPECT_EQ(o.blocked_power, 2);
              ASSERT_EQ(c.objects().combat_objects.size(), 1u);
              EXPECT_EQ(std::pair(c.objects().combat_objects[0].touched_code, c.objects().combat_objects[0].harmless),
                        std::pair(std::uint8_t { 1 }, std::uint8_t { 1 }));
          } },
        { "the last shield charge shows the ordinary spark",
          [&](CombatContext& c) {
              // The last charge is spent as for a contact. The object's spark is then the defeat
              // spark, and PARENT still reaches tick_handoff.
              with_object()(c);
              c.weapons().shield_hits = 1;
          },
          no_hit, 10, 0, 0, 64, shield_sound,
          [](CombatContext const& c, CombatOutcome const&) {
              ASSERT_EQ(c.objects().ambient_objects.size(), 1u);
              EXPECT_EQ(c.objects().ambient_objects[0].kind, AmbientKind::DefeatSpark);
              EXPECT_EQ(c.hand_overs().tick_handoff, PARENT);
          } },
        { "with charges left the spark is the shield's, and the enemy step is not told",
          [&](CombatContext& c) {
              // With two charges, the deflect sound follows event sound 6, a shield spark appears,
              // and tick_handoff stays empty.
              with_object()(c);
              c.weapons().shield_hits = 2;
          },
          no_hit,
          10,
          0,
          0,
          64,
          { projectile_test::event_sound(6), projectile_test::SHIELD_SPARK_SOUND },
          [](CombatContext const& c, CombatOutcome const&) {
              ASSERT_EQ(c.objects().ambient_objects.size(), 1u);
              EXPECT_EQ(c.objects().ambient_objects[0].kind, AmbientKind::ShieldSpark);
              EXPECT_FALSE(c.hand_overs().tick_handoff);
          } },
        { "an object spent with a break effect leaves it, and its landing code", with_object([](CombatObject& o) {
              // effect_on_touch with a Debris break effect makes the single ambient object a shard
              // instead of a spark. The outcome takes the effect_landed value 9 as its hit code.
              o.effect_on_touch = 1;
              o.break_effect.effect_kind = combat::BreakKind::Debris;
              o.break_effect.style = 1;
              o.break_effect.effect_landed = 9;
          }),
          no_hit, 8, 1, 2, 0, hurt_sound,
          [](CombatContext const& c, CombatOutcome const& o) {
              EXPECT_EQ(o.hit_code, 9);
              ASSERT_EQ(c.objects().ambient_objects.size(), 1u);
              EXPECT_EQ(c.objects().ambient_objects[0].kind, AmbientKind::Shard) << "the break piece, and no spark";
          } },
    };
    // Each case gets a fresh context, so no setup carries over. Every call passes the player's
    // position, false, 0, 0 and the case's forced hit.
    for (auto const& c : cases) {
        auto context = hit_context();
        c.setup(context);
        auto const outcome = resolve_player_hits(context, PLAYER_X, PLAYER_Y, false, 0, 0, c.forced);
        EXPECT_EQ(context.run().health, c.health) << c.name;
        EXPECT_EQ(outcome.hurt, c.hurt) << c.name;
        EXPECT_EQ(outcome.hit_damage, c.hit_damage) << c.name;
        EXPECT_EQ(context.run().invulnerable_timer, c.invulnerable) << c.name;
        EXPECT_EQ(outcome.sounds, c.sounds) << c.name;
        if (c.check) {
            // Tags failures inside check with the case name, since those expectations carry no
            // message of their own.
            SCOPED_TRACE(c.name);
            c.check(context, outcome);
        }
    }
}

TEST(PlayerHits, HandOverIsTakenOnce)
{
    // The contact has tag NO_HIT and no damage, yet its weapon_flags, its hurt_kind and the
    // pending event still reach the outcome.
    auto context = hit_context();
    context.hand_overs().pending_player_event = 7;
    context.hand_overs().contact_hit = contact(0, NO_HIT);
    context.hand_overs().contact_hit.weapon_flags = 3;
    context.hand_overs().contact_hit.hurt_kind = 5;
    auto outcome = resolve_player_hits(context, PLAYER_X, PLAYER_Y, false, 0, 0, contact(0, NO_HIT));
    EXPECT_EQ(outcome.player_event, 7u);
    EXPECT_EQ(outcome.weapon_flags, 3);
    EXPECT_EQ(outcome.player_effect, 5);
    // All three are cleared in the context once taken.
    EXPECT_FALSE(context.hand_overs().pending_player_event);
    EXPECT_EQ(std::tuple(context.hand_overs().contact_hit.tag, context.hand_overs().contact_hit.weapon_flags,
                         context.hand_overs().contact_hit.hurt_kind),
              std::tuple(NO_HIT, 0, 0));

    // A second call on the same context finds nothing and returns a default outcome.
    outcome = resolve_player_hits(context, PLAYER_X, PLAYER_Y, false, 0, 0, contact(0, NO_HIT));
    EXPECT_EQ(outcome, (CombatOutcome {})) << "nothing is left for the next call";

    // While combat is paused, the call returns a default outcome and a damage-2 contact keeps tag
    // 0.
    context.tick().combat_paused = 1;
    context.hand_overs().contact_hit = contact(2);
    EXPECT_EQ(resolve_player_hits(context, PLAYER_X, PLAYER_Y, false, 0, 0, contact(0, NO_HIT)), CombatOutcome {});
    EXPECT_EQ(context.hand_overs().contact_hit.tag, 0) << "paused, the contact waits";
}

} // namespace
} // namespace quillon::section_combat
