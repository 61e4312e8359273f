/*
 * Drives stage devices through a test World tick by tick and checks their positions, sounds and
 * outcomes. Each DeviceCase pushes one record. The runner then calls the case's script before
 * every tick, logs World::tick's TickOutcome and the device count, and hands the log to the case's
 * check. Sounds are compared by looking up the same sound_bytes entries the devices use. Separate
 * tests cover item boxes against swing and star hits, pinned platforms, a short sound table and
 * burst restarts.
 */
#include "harness.h"
#include "stage_objects/pass.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon::stage_objects {
namespace {

using player_animation::Anim;
using test::World;

// Entry t of both vectors belongs to tick t, so r.outcomes[3] is the fourth tick.
struct Ticks {
    std::vector<TickOutcome> outcomes;
    std::vector<std::size_t> devices; // device count after each tick

    // Joins every tick's sounds in tick order, so a sound played twice appears twice.
    std::vector<std::uint8_t> all_sounds() const
    {
        std::vector<std::uint8_t> out;
        for (auto const& o : outcomes)
            out.insert(out.end(), o.sounds.begin(), o.sounds.end());
        return out;
    }
};

struct DeviceCase {
    const char* name;
    // Runs once on a fresh World before the first tick.
    std::function<void(World&)> setup;
    int ticks;
    std::function<void(World&, int)> script; // before each tick
    std::function<void(World&, Ticks const&)> check;
};

// at() throws on an index past the table instead of reading beyond it.
std::uint8_t sound(World const& w, std::uint8_t index) { return w.objects.tables.sound_bytes.at(index); }
bool has(std::vector<std::uint8_t> const& list, std::uint8_t v) { return std::ranges::find(list, v) != list.end(); }

// The scripted player stands on the device of record 0 every tick.
void ride(World& w, int) { w.trigger_mask = 1; }
// Changes nothing before a tick, so the trigger mask keeps whatever setup left.
void idle(World&, int) { }

// Each case below pushes one record, so device 0 is the device under test.
StageDevice const& first(World const& w) { return w.objects.devices.at(0); }

// Records read as { 0, x min, x max, y min, y max, x, y, kind, param }, as the cases bear out. A
// shuttle starting at its x max of 150 turns back, and a lift starting at y 360 stops at its y min
// of 356.
DeviceCase const CASES[] = {
    { "shuttle waits for its first rider",
      [](World& w) { w.objects.records.push_back({ 0, 100, 160, 300, 340, 120, 320, SHUTTLE, 1 }); }, 4,
      [](World& w, int t) {
          // The player is placed on the shuttle and triggers it only on tick 3, so ticks 0 to 2
          // must stay silent.
          w.trigger_mask = t == 3 ? 1 : 0;
          if (t == 3)
              w.place_player(120, 320);
      },
      [](World& w, Ticks const& r) {
          for (int t = 0; t < 3; ++t)
              EXPECT_TRUE(r.outcomes[t].sounds.empty());
          EXPECT_EQ(r.outcomes[3].sounds, (std::vector<std::uint8_t> { sound(w, 57) }));
          // A first ride clears bit 0 of the param.
          EXPECT_EQ(first(w).param & 1, 0);
          EXPECT_EQ(first(w).x, 120);
          EXPECT_EQ(first(w).frac_x, 0xC000); // 0.75 px a tick
          // The player's position is in 1/256 px, so the extra 192 is the shuttle's 0.75 px step
          // carried over to its rider.
          EXPECT_EQ(w.player.x, 120 * 256 + 192);
          EXPECT_EQ(w.player.y, 320 * 256);
      } },
    { "shuttle turns back at its maximum",
      [](World& w) { w.objects.records.push_back({ 0, 100, 150, 300, 340, 150, 320, SHUTTLE, 0 }); }, 1, idle,
      [](World& w, Ticks const&) {
          // Reaching x max sets bit 7 of the param and moves the shuttle one pixel back to 149.
          EXPECT_EQ(first(w).param & 0x80, 0x80);
          EXPECT_EQ(first(w).x, 149);
      } },
    { "vertical shuttle carries its rider with its speed",
      [](World& w) {
          // Param 0x100 makes the shuttle move in y, and the rider's y gains the same 192/256 px.
          w.objects.records.push_back({ 0, 100, 140, 300, 340, 120, 320, SHUTTLE, 0x100 });
          w.place_player(120, 320);
      },
      1, ride, [](World& w, Ticks const&) { EXPECT_EQ(w.player.y, 320 * 256 + 192); } },
    { "lift rises once stepped on and stops at its top",
      [](World& w) {
          w.objects.records.push_back({ 0, 180, 220, 356, 400, 200, 360, LIFT, 0 });
          w.place_player(200, 360);
      },
      12, ride,
      [](World& w, Ticks const& r) {
          // The lift's start sounds on tick 0. The 4 px rise from 360 to 356 ends by tick 8, which
          // plays the stop sound and sets bit 7.
          EXPECT_EQ(r.outcomes[0].lift_started, 1);
          EXPECT_EQ(r.outcomes[0].sounds, (std::vector<std::uint8_t> { sound(w, 57) }));
          EXPECT_EQ(r.outcomes[8].sounds, (std::vector<std::uint8_t> { sound(w, 37) })); // 0.5 px a tick
          EXPECT_EQ(first(w).y, 356);
          EXPECT_EQ(first(w).param & 0x80, 0x80);
          EXPECT_EQ(w.py(), 356);
      } },
    { "lift crushes against a ceiling at both head points",
      [](World& w) {
          w.objects.records.push_back({ 0, 180, 220, 300, 400, 200, 360, LIFT, 0 });
          w.place_player(200, 360);
          // Terrain cells are 8 px, so x 200 is column 25. Rows 34 to 40 cover y 272 to 327,
          // reaching both head points.
          for (int cy = 34; cy <= 40; ++cy)
              w.terrain.codes[{ 25, cy }] = 1;
      },
      2, ride,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[1].player_crushed, 1);
          // A crush sets animation 41 and kills the player.
          EXPECT_EQ(w.player.animation.anim, Anim(41));
          EXPECT_EQ(w.combat.run().health, 0);
          EXPECT_EQ(w.combat.run().player_dead, 1);
          EXPECT_EQ(r.outcomes[1].ceiling_squeeze, 1);
      } },
    { "lift squeezes under a ceiling that reaches only the upper head point",
      [](World& w) {
          w.objects.records.push_back({ 0, 180, 220, 300, 400, 200, 360, LIFT, 0 });
          w.place_player(200, 360);
          // Only row 36 (y 288 to 295) is solid here, so only the upper head point is blocked.
          w.terrain.codes[{ 25, 36 }] = 1;
      },
      2, ride,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[1].player_crushed, 0);
          EXPECT_EQ(w.player.animation.anim, Anim(8)); // standing becomes its squeezed form
          EXPECT_EQ(r.outcomes[1].ceiling_squeeze, 1);
      } },
    { "lift stays while the player cannot be steered",
      [](World& w) {
          w.objects.records.push_back({ 0, 180, 220, 300, 400, 200, 360, LIFT, 0 });
          w.place_player(200, 360);
          // With animation 46 the player cannot be steered, so the lift never starts.
          w.player.animation.anim = Anim(46);
      },
      4, ride,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[0].lift_started, 0);
          EXPECT_EQ(first(w).y, 360);
      } },
    { "falling platform shakes, falls and goes",
      [](World& w) {
          w.objects.records.push_back({ 0, 240, 280, 300, 360, 260, 330, FALLING_PLATFORM, 0x0004 });
          w.place_player(260, 330);
      },
      100, ride,
      [](World& w, Ticks const& r) {
          // The platform is still present after tick 98 and removed on tick 99.
          EXPECT_EQ(r.devices[98], 1u);
          EXPECT_EQ(r.devices[99], 0u);
          (void)w;
      } },
    { "path platform with an empty path blinks, vanishes and may come back",
      [](World& w) { w.objects.records.push_back({ 0, 300, 340, 280, 320, 320, 300, PATH_PLATFORM, 1 }); }, 131,
      idle,
      [](World& w, Ticks const& r) {
          // Param 1 gives an empty path. The platform sounds on tick 63, is absent after ticks 128
          // and 129, and is back after tick 130.
          EXPECT_EQ(r.outcomes[63].sounds, (std::vector<std::uint8_t> { sound(w, 57) }));
          EXPECT_EQ(r.devices[127], 1u);
          EXPECT_EQ(r.devices[128], 0u);
          EXPECT_EQ(r.devices[129], 0u);
          EXPECT_EQ(r.devices[130], 1u);
      } },
    { "path platform follows its steps",
      [](World& w) { w.objects.records.push_back({ 0, 300, 340, 280, 320, 320, 300, PATH_PLATFORM, 0 }); }, 73, idle,
      [](World& w, Ticks const&) {
          // After 73 ticks the platform has finished its steps and sits at 324, 305.
          EXPECT_EQ(state_of<PathState>(first(w)), PathState::Ending);
          EXPECT_EQ(first(w).x, 324);
          EXPECT_EQ(first(w).y, 305); // the last step's speed holds through the tick that reads the end
      } },
    { "rider obstacle hits the rider",
      [](World& w) {
          w.objects.records.push_back({ 0, 160, 240, 340, 380, 200, 370, RIDER_OBSTACLE, 0 });
          w.place_player(192, 360);
      },
      1, idle,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[0].rider_hit, 1);
          EXPECT_EQ(first(w).x, 192); // 8 px a tick to the left
      } },
    { "breakable obstacle breaks on the player's body",
      [](World& w) {
          // Mapping 243 gives the breakable obstacle a body box for the player's position to
          // overlap.
          test::add_mapping(w.combat.data().mappings, 243, { 0, -8, 8, 8 });
          w.objects.records.push_back({ 0, 160, 240, 340, 380, 200, 370, RIDER_OBSTACLE, 0x100 });
          w.place_player(192, 376);
      },
      1, idle,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(state_of<ObstacleState>(first(w)), ObstacleState::Broken);
          EXPECT_EQ(first(w).solid, 0);
          EXPECT_EQ(w.combat.tick().hurt_kind, 11);
          EXPECT_EQ(r.outcomes[0].sounds, (std::vector<std::uint8_t> { sound(w, 37) }));
          ASSERT_EQ(w.objects.timed_effects.size(), 6u);
          // The six fragments start with y speeds from -6 to -1 px, each plus 0x3400, and each
          // lives 31 ticks.
          EXPECT_EQ(w.objects.timed_effects[0].vy, -6 * 65536 + 0x3400);
          EXPECT_EQ(w.objects.timed_effects[5].vy, -1 * 65536 + 0x3400);
          EXPECT_EQ(w.objects.timed_effects[0].timer, 31);
      } },
    { "door trigger asks for the dark once Up is pressed on it",
      [](World& w) {
          w.objects.records.push_back({ 0, 180, 220, 360, 380, 200, 376, DOOR_TRIGGER, 2 });
          // Up is held throughout, but the trigger is set only on tick 0. The palette request with
          // the record's param 2 appears on tick 1.
          w.player.up_pressed = 1;
      },
      2, [](World& w, int t) { w.trigger_mask = t == 0 ? 1 : 0; },
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[1].palette_request, 1);
          EXPECT_EQ(r.outcomes[1].palette_value, 2);
          EXPECT_EQ(w.combat.tick().hurt_kind, 5);
          EXPECT_EQ(w.combat.run().invulnerable_timer, 16);
      } },
    { "sinking column sinks under a standing player and goes below 639",
      [](World& w) {
          // The column starts under a standing player. It has been removed by tick 199.
          w.objects.records.push_back({ 0, 180, 220, 480, 560, 200, 520, SINKING_COLUMN, 0 });
          w.place_player(200, 400);
      },
      200, ride,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[0].sounds, (std::vector<std::uint8_t> { sound(w, 57) }));
          EXPECT_EQ(r.devices[100], 1u);
          EXPECT_EQ(r.devices[199], 0u);
      } },
    { "crumbling platform crumbles into three pieces",
      [](World& w) {
          // Touched once, the platform is gone on tick 3. That tick plays the debris sound and
          // leaves three pieces.
          w.objects.records.push_back({ 0, 180, 220, 300, 360, 200, 330, CRUMBLING_PLATFORM, 3 });
          w.place_player(200, 330);
      },
      4, [](World& w, int t) { w.trigger_mask = t == 0 ? 1 : 0; },
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.devices[2], 1u);
          EXPECT_EQ(r.devices[3], 0u);
          EXPECT_EQ(r.outcomes[3].sounds, (std::vector<std::uint8_t> { w.objects.tables.block_debris_sound }));
          EXPECT_EQ(w.objects.block_debris.size(), 3u);
      } },
    { "fuse bomb sparks, bursts and leaves",
      [](World& w) {
          // The fuse's sound comes on tick 3, and the bomb is removed on tick 34. The random word
          // ends three slow steps from 0.
          w.objects.records.push_back({ 0, 180, 220, 340, 380, 200, 370, FUSE_BOMB, 3 });
          w.place_player(200, 370);
      },
      35, [](World& w, int t) { w.trigger_mask = t == 0 ? 1 : 0; },
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[3].sounds, (std::vector<std::uint8_t> { sound(w, 56) }));
          EXPECT_EQ(r.devices[33], 1u);
          EXPECT_EQ(r.devices[34], 0u);
          EXPECT_EQ(w.combat.tick().random.word(), combat::Random::slow(combat::Random::slow(combat::Random::slow(0))));
      } },
    { "pusher crushes a player beside it",
      [](World& w) {
          // Mapping 267 gives the pusher its box. The two pusher cases differ only in the player's
          // x: 210 is crushed, while 225 is pushed to 167.
          test::add_mapping(w.combat.data().mappings, 267, { 0, -16, 16, 16 });
          w.objects.records.push_back({ 0, 150, 300, 360, 360, 200, 360, PUSHER, 0x04 });
          w.camera_y = 248;
          w.place_player(210, 360);
      },
      1, idle, [](World&, Ticks const& r) { EXPECT_EQ(r.outcomes[0].player_crushed, 1); } },
    { "pusher pushes a player near it",
      [](World& w) {
          test::add_mapping(w.combat.data().mappings, 267, { 0, -16, 16, 16 });
          w.objects.records.push_back({ 0, 150, 300, 360, 360, 200, 360, PUSHER, 0x04 });
          w.camera_y = 248;
          w.place_player(225, 360);
      },
      1, idle,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[0].player_crushed, 0);
          EXPECT_EQ(w.px(), 167);
          EXPECT_EQ(r.outcomes[0].wall_pushed, 1);
      } },
    { "piston hurts on its fast stroke and pauses at its end",
      [](World& w) {
          // Mapping 261 is the piston's hurt box. The fast stroke from 300 reaches 340 on tick 7,
          // plays the stop sound and starts a 64-tick pause.
          test::add_mapping(w.combat.data().mappings, 261, { 0, 0, 16, 16 });
          w.objects.records.push_back({ 0, 180, 220, 300, 340, 200, 300, PISTON, 0 });
          w.place_player(200, 320);
      },
      8, idle,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(w.combat.tick().hazard_damage, 2);
          EXPECT_EQ(r.outcomes[7].sounds, (std::vector<std::uint8_t> { sound(w, 37) }));
          EXPECT_EQ(first(w).y, 340);
          EXPECT_EQ(first(w).timer, 64);
      } },
    { "piston spares a player on the other layer",
      [](World& w) {
          test::add_mapping(w.combat.data().mappings, 261, { 0, 0, 16, 16 });
          w.objects.records.push_back({ 0, 180, 220, 300, 340, 200, 300, PISTON, 0 });
          w.place_player(200, 320);
          // Layer 1 differs from the piston's layer, so the overlap does no damage.
          w.combat.weapons().player_block.player_layer = 1;
      },
      1, idle, [](World& w, Ticks const&) { EXPECT_EQ(w.combat.tick().hazard_damage, 0); } },
    { "piston's slow stroke does not hurt",
      [](World& w) {
          test::add_mapping(w.combat.data().mappings, 261, { 0, 0, 16, 16 });
          // Starting at its end, the piston sounds on tick 0 and its slow return up never hurts.
          w.objects.records.push_back({ 0, 180, 220, 300, 340, 200, 340, PISTON, 0 });
          w.place_player(200, 340);
      },
      70, idle,
      [](World& w, Ticks const& r) {
          EXPECT_EQ(r.outcomes[0].sounds, (std::vector<std::uint8_t> { sound(w, 37) })); // already at its end
          EXPECT_EQ(w.combat.tick().hazard_damage, 0);
          EXPECT_LT(first(w).y, 340);
      } },
    { "float platform sinks while stood on and rises when left",
      [](World& w) {
          // Stood on for ten ticks and left for five, the platform ends at y 305.
          w.objects.records.push_back({ 0, 180, 220, 300, 320, 200, 300, FLOAT_PLATFORM, 0x0010 });
          w.place_player(200, 220);
      },
      15, [](World& w, int t) { w.trigger_mask = t < 10 ? 1 : 0; },
      [](World& w, Ticks const&) { EXPECT_EQ(first(w).y, 305); } },
    { "a bobbing float platform sounds once for each landing",
      [](World& w) {
          // The player stands for ticks 0 to 2, leaves, and returns at tick 6. Each landing sounds
          // once.
          w.objects.records.push_back({ 0, 180, 220, 300, 320, 200, 300, FLOAT_PLATFORM, 0x0210 });
          w.place_player(200, 300);
      },
      8, [](World& w, int t) { w.trigger_mask = t < 3 || t >= 6 ? 1 : 0; },
      [](World& w, Ticks const& r) {
          std::vector<std::size_t> sounding;
          for (std::size_t t = 0; t < r.outcomes.size(); ++t)
              if (!r.outcomes[t].sounds.empty())
                  sounding.push_back(t);
          EXPECT_EQ(sounding, (std::vector<std::size_t> { 0, 6 })) << "a landing, and the next after it was left";
          EXPECT_EQ(r.all_sounds(), (std::vector<std::uint8_t> { sound(w, 39), sound(w, 39) }));
      } },
    { "drift platform leaves the screen and goes for good",
      [](World& w) { w.objects.records.push_back({ 0, 180, 220, 280, 320, 200, 300, DRIFT_PLATFORM, 0xFF00 }); }, 20,
      idle,
      [](World& w, Ticks const& r) {
          // active_mask 1 means the drift platform is gone for good. An item box left behind keeps
          // 0 and can come back.
          EXPECT_EQ(r.devices[19], 0u);
          EXPECT_EQ(w.objects.active_mask, 1u);
      } },
    { "collapsing platform shakes, then gives way",
      [](World& w) {
          w.objects.records.push_back({ 0, 180, 220, 300, 360, 200, 330, COLLAPSING_PLATFORM, 4 });
          w.place_player(200, 330);
      },
      5, [](World& w, int t) { w.trigger_mask = t == 0 ? 1 : 0; },
      [](World& w, Ticks const&) {
          // After shaking, the platform stops being solid, shows frame 292 and sits at x 202.
          EXPECT_EQ(first(w).solid, 0);
          EXPECT_EQ(first(w).frame, 292);
          EXPECT_EQ(first(w).x, 202);
      } },
};

// Each case gets a fresh World. Its script runs before every tick, and the device count is taken
// after it.
TEST(Devices, EachKindAgainstAScriptedPlayer)
{
    for (auto const& c : CASES) {
        SCOPED_TRACE(c.name);
        World w;
        c.setup(w);
        Ticks run;
        for (int t = 0; t < c.ticks; ++t) {
            c.script(w, t);
            run.outcomes.push_back(w.tick());
            run.devices.push_back(w.objects.devices.size());
        }
        c.check(w, run);
    }
}

// Item boxes: which strike breaks them and what they give.
TEST(Devices, ItemBoxes)
{
    // pickups_before pre-fills the pickup list, and melee_only is copied into the objects before
    // the tick.
    struct Case {
        const char* name;
        std::uint16_t param;
        bool star;
        std::uint8_t melee_only;
        std::size_t pickups_before;
        std::size_t pickups, bombs, box_debris;
    };
    Case const cases[] = {
        { "a sword hit gives the item", 0x0003, false, 0, 0, 1, 0, 0 },
        { "a star hit gives the item", 0x0003, true, 0, 0, 1, 0, 0 },
        { "melee-only play gets no shurikens", 0x0000, false, 1, 0, 0, 0, 0 },
        { "no ninth pickup", 0x0002, false, 0, 8, 8, 0, 0 },
        { "item 7 is a bomb with the box's debris", 0x0007, false, 0, 0, 0, 1, 4 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.objects.boss_part = 1; // leaves the pickups alone
        w.objects.melee_only = c.melee_only;
        w.objects.pickups.resize(c.pickups_before);
        w.objects.records.push_back({ 0, 160, 240, 340, 380, 200, 370, ITEM_BOX, c.param });
        if (c.star) {
            // The star overlaps the box at its standing height. The swing case instead sets a
            // valid 16 by 16 swing box at the same point.
            w.add_star(200, 362, 90, { 0, 0, 4, 4 });
        } else {
            w.combat.weapons().swing_box_valid = 1;
            w.combat.weapons().swing_box = { 200, 362, 16, 16 };
        }
        auto outcome = w.tick();
        EXPECT_TRUE(w.objects.devices.empty());
        EXPECT_EQ(w.objects.active_mask, 1u); // a broken box never comes back
        // A star hit plays the fixed 0xB9 sound, while a swing plays the table's
        // item_box_hit_sound.
        EXPECT_EQ(outcome.sounds, (std::vector<std::uint8_t> { c.star ? std::uint8_t(0xB9) : w.objects.tables.item_box_hit_sound }));
        // Breaking a box uses up the star that hit it.
        EXPECT_TRUE(w.combat.weapons().thrown_stars.empty());
        EXPECT_EQ(w.objects.pickups.size(), c.pickups);
        EXPECT_EQ(w.objects.bombs.size(), c.bombs);
        EXPECT_EQ(w.objects.box_debris.size(), c.box_debris);
        // The pickup frame comes from item_frames by the low three bits of the param, and the
        // pickup appears at y 362.
        if (c.pickups == 1) {
            EXPECT_EQ(w.objects.pickups[0].frame, w.objects.tables.item_frames[c.param & 7]);
            EXPECT_EQ(w.objects.pickups[0].y, 362);
        }
    }
}

TEST(Devices, ItemBoxesCarryTheirStanderAndReturnWhenLeftBehind)
{
    World w;
    w.objects.records.push_back({ 0, 160, 240, 340, 380, 200, 370, ITEM_BOX, 0x0001 });
    w.place_player(200, 362); // 8 above the box's y: the standing height
    w.trigger_mask = 1;
    w.tick();
    // Standing on the box lifts the player to 370 minus item_box_top.
    EXPECT_EQ(w.py(), 370 - w.objects.tables.item_box_top);
    w.camera_x = 2000;
    w.tick(); // now off screen
    w.tick();
    // Two ticks off screen remove the box. active_mask stays 0, so the box can come back.
    EXPECT_TRUE(w.objects.devices.empty());
    EXPECT_EQ(w.objects.active_mask, 0u);
}

TEST(Devices, PinnedPlatforms)
{
    World w;
    test::add_mapping(w.combat.data().mappings, 709, { 0, 0, 32, 8 });
    // Two pin points give two devices, both from record 30, using frames 709 and 710.
    w.objects.pin_device(PinPoints { { 10, 20 }, { 30, 40 } }, w.combat.data().mappings);
    ASSERT_EQ(w.objects.devices.size(), 2u);
    EXPECT_EQ(w.objects.devices[0].record, 30u);
    EXPECT_EQ(w.objects.devices[0].box, (Box { 0, 0, 32, 8 }));
    EXPECT_EQ(w.objects.devices[1].frame, 710);
    // A second call moves the existing devices instead of adding more. A nullopt call removes
    // them.
    w.objects.pin_device(PinPoints { { 11, 21 }, { 31, 41 } }, w.combat.data().mappings);
    ASSERT_EQ(w.objects.devices.size(), 2u);
    EXPECT_EQ(w.objects.devices[1].x, 31);
    auto terrain = w.objects.terrain_devices();
    EXPECT_EQ(terrain[0].record, 30);
    // terrain_devices reports the pinned devices with record 30 and cell 7.
    EXPECT_EQ(terrain[0].cell, 7);
    w.objects.pin_device(std::nullopt, w.combat.data().mappings);
    EXPECT_TRUE(w.objects.devices.empty());
}

TEST(Devices, QuietSoundsPastTheTable)
{
    World w;
    // A table of 57 entries makes index 57 out of range, so the shuttle's first-ride sound is
    // dropped rather than played.
    w.objects.tables.sound_bytes.resize(57);
    w.objects.records.push_back({ 0, 100, 160, 300, 340, 120, 320, SHUTTLE, 1 });
    w.trigger_mask = 1;
    EXPECT_TRUE(w.tick().sounds.empty());
}

TEST(Bursts, RestartAndRepeat)
{
    // vx keeps its low half, 0x1234, and takes its high half from start_vx -2, giving 0xFFFE1234.
    // vy takes start_vy as 16.16, and ay is -0x8000.
    std::vector<Burst> bursts { Burst { .origin_x = 5, .origin_y = 6, .start_vx = -2, .start_vy = -3, .vx = 0x1234,
                                        .repeats = 2, .period = 3 } };
    update_bursts(bursts);
    auto const& b = bursts[0];
    EXPECT_EQ(b.frame, 925); // restarted with timer 2 (even)
    EXPECT_EQ(b.vx, std::int32_t(0xFFFE1234));
    EXPECT_EQ(b.vy, -3 * 65536);
    EXPECT_EQ(b.ay, -0x8000);
    EXPECT_EQ(b.timer, 2);
    update_bursts(bursts); // timer 1
    EXPECT_EQ(bursts[0].prev_frame, 925);
    update_bursts(bursts); // period ends: second round
    // When a period ends, repeats drops by one and the timer restarts at 2. After the last round
    // the burst is erased.
    EXPECT_EQ(bursts[0].repeats, 1);
    EXPECT_EQ(bursts[0].timer, 2);
    update_bursts(bursts);
    update_bursts(bursts);
    EXPECT_TRUE(bursts.empty());
}

} // namespace
} // namespace quillon::stage_objects
