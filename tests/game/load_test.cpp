/*
 * Checks Game::load_stage and the readers it uses on the fixture image. It covers the starting
 * session values, the part cache, refused stage ids, the first music, autoscroll and door words,
 * door data and boss art checked at load time, part markers, and copies of a Game that share no
 * changed state. Broken images are built with fixture::Variant, or by cutting the fixture image
 * short, so that each expected error names the first read that fails.
 */
#include "game/game.h"

#include "fixture/combat_data.h"
#include "fixture/game_data.h"
#include "fixture/sound_tables.h"
#include "fixture/variant.h"
#include "rom/reader.h"
#include "stage/art.h"
#include "sound_ids/sound_ids.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
namespace gd = fixture::game_data;

TEST(GameLoad, EverySubstageOfTheFixtureLoads)
{
    // The fixture lists 21 stage ids. A failing load prints its error next to the stage's name.
    auto const stages = stage::all_stages(fixture::default_fixture()).value();
    ASSERT_EQ(stages.size(), 21u);
    for (stage::StageId id : stages) {
        auto game = Game::load_stage(fixture_rom(), id);
        EXPECT_TRUE(game) << stage::to_string(id) << ": " << (game ? "" : game.error());
    }
}

TEST(GameLoad, AFreshGameHasTheStartingValues)
{
    Game game = loaded({ 1, 1, 0 });
    EXPECT_EQ(game.session().top_score, 10000u);
    EXPECT_EQ(game.session().options, game_types::GameOptions {});
    EXPECT_EQ(game.session().run.round_start_ammo, fixture::FIXTURE_SHURIKENS);
    EXPECT_EQ(game.session().run.initial_ammo, fixture::FIXTURE_SHURIKENS);
    EXPECT_EQ(game.session().run.fight.fight_state, profile::FightTracker::IDLE);
    EXPECT_EQ(game.session().continues_left, gd::CONTINUE_ROWS[0]);
    ASSERT_TRUE(game.session().extra_life);
    EXPECT_EQ(game.session().extra_life->next, 25000u);
    EXPECT_EQ(game.session().demo_counter, 0u);
    EXPECT_EQ(game.requests(), 0u);
    EXPECT_FALSE(inside(game).death().active);
    EXPECT_FALSE(game.presentation().fade_in.running());
    EXPECT_EQ(inside(game).door_sequence().variant, DOOR_NONE);
    EXPECT_EQ(game.camera().pan.state, PAN_NONE);
    // The part's marker is shown from the start.
    ASSERT_EQ(game.loaded().markers.size(), 1u);
    // The marker's first field keeps only the low 12 bits of the fixture's marker word.
    EXPECT_EQ(game.loaded().markers[0], (PartMarker { gd::MARKER_0_WORD & 0xFFFu, gd::MARKER_0_Y, 935 }));
    // scroll_y holds the camera's y in 16.16 fixed point, for example camera_y 100 gives 6553600.
    EXPECT_EQ(game.camera().scroll_y, std::int64_t { game.player().camera_y } * 65536);
    EXPECT_EQ(game.scene().scroll.camera_x, game.player().camera_x);
}

TEST(GameLoad, TheLivePartLeavesTheCacheAndTheOthersStay)
{
    // Part 2 is live, so its cache slots are empty while parts 0 and 1 stay cached. The scene
    // holds part 2's assets.
    Game game = loaded({ 1, 1, 2 });
    ASSERT_EQ(game.loaded().section_assets.size(), 3u);
    EXPECT_TRUE(game.loaded().section_assets[0] && game.loaded().section_assets[1]);
    EXPECT_TRUE(game.loaded().section_combat[0] && game.loaded().section_combat[1]);
    EXPECT_FALSE(game.loaded().section_assets[2]);
    EXPECT_FALSE(game.loaded().section_combat[2]);
    EXPECT_EQ(game.scene().assets.data.stage, (StageId { 1, 1, 2 }));
    EXPECT_TRUE(game.loaded().markers.empty());
}

TEST(GameLoad, APartPastTheSubstageIsRefused)
{
    struct Case {
        StageId stage;
        char const* message;
    };
    for (Case const& c : { Case { { 1, 1, 3 }, "1-1 part 3: substage has 3 parts" },
                           Case { { 3, 2, 5 }, "3-2 part 5: substage has 1 parts" },
                           Case { { 8, 1, 0 }, "round index 7 outside 7 rounds" } }) {
        auto game = Game::load_stage(fixture_rom(), c.stage);
        ASSERT_FALSE(game);
        EXPECT_EQ(game.error(), c.message);
    }
}

TEST(GameLoad, TheFirstSoundsStartTheStagesMusic)
{
    // The horse stage starts with event sound 27 rather than a music command.
    std::uint8_t const horse = sound_ids::event_sound_id(fixture::default_fixture(), 27).value();
    struct Case {
        StageId stage;
        std::uint8_t music;
    };
    for (Case const& c :
         { Case { { 1, 1, 0 }, fixture::sound_tables::music_command(1) },
           Case { { 1, 2, 1 }, fixture::sound_tables::music_command(5) },
           Case { { 1, 3, 1 }, fixture::sound_tables::music_command(9) }, Case { { 2, 1, 0 }, horse } }) {
        Game game = loaded(c.stage);
        EXPECT_EQ(game.sound().current_music, c.music) << stage::to_string(c.stage);
        // The first take_sounds returns only the music and the second returns nothing, so loading
        // queues exactly one sound.
        EXPECT_EQ(take_sounds(game), std::vector<std::uint8_t> { c.music });
        EXPECT_TRUE(take_sounds(game).empty());
    }
}

TEST(GameLoad, AutoscrollFromThePartsFlagWord)
{
    struct Case {
        char const* name;
        std::uint16_t flags;
        Autoscroll expected;
    };
    // make_autoscroll's second argument comes back as x and its third as y, in every case.
    Autoscroll off { .y = 20, .x = 10 };
    for (Case const& c : {
             Case { "no bit 2 or 3: nothing, whatever bits 1, 4, 5 say", 0x1032, off },
             Case { "vertical, running, skip once",
                    0x100A,
                    { .speed_y = 0x10000, .y = 20, .x = 10, .vertical = true, .running = true, .skip_once = true } },
             Case { "vertical upward", 0x2028, { .speed_y = -0x20000, .y = 20, .x = 10, .vertical = true } },
             Case { "horizontal leftward at half a pixel",
                    0x0814,
                    { .speed_x = -0x8000, .y = 20, .x = 10, .horizontal = true } },
         }) {
        EXPECT_EQ(make_autoscroll(c.flags, 10, 20), c.expected) << c.name;
    }
}

TEST(GameLoad, DoorSequencesAtAPartsStart)
{
    rom::RomBytes rom = fixture::default_fixture();
    EXPECT_EQ(stage_start_words(rom, { 1, 1, 0 }, 0x0000).value().variant, DOOR_NONE);
    EXPECT_EQ(stage_start_words(rom, { 1, 1, 0 }, 0x0800).value(),
              (DoorSequence { gd::START_DOOR_X, gd::START_DOOR_Y, 16, 0, 0, DOOR_AT_START }));
    EXPECT_EQ(stage_start_words(rom, { 1, 1, 3 }, 0x0800).value(),
              (DoorSequence { gd::START_DOOR_3_X, gd::START_DOOR_3_Y, 16, 0, 0, DOOR_AT_START }));

    // A part that starts with a door reads it when the game loads.
    fixture::Variant variant;
    // Setting part 1's word 7 to 0x0800 gives that part a start door, which the load must then
    // read.
    variant.word(part_word_at({ 1, 1, 1 }, 7), 0x0800).forged();
    auto game = Game::load_stage(std::make_shared<rom::RomImage const>(variant.bytes), { 1, 1, 1 });
    ASSERT_TRUE(game) << game.error();
    EXPECT_EQ(inside(*game).door_sequence().variant, DOOR_AT_START);
}

TEST(GameLoad, DoorDataIsCheckedForEveryPartWithADoor)
{
    struct Case {
        char const* name;
        std::uint16_t mode_flags;
        std::size_t part;
        std::size_t image_size;
        char const* message;
    };
    for (Case const& c : {
             Case { "no door: nothing is read", 0x0000, 0, 0x39000, "" },
             Case { "start door's anchor", 0x0800, 0, 0x399A0, "truncated ROM word at $0399a0" },
             Case { "part 3's start door anchor", 0x0800, 3, 0x399A8, "truncated ROM word at $0399a8" },
             Case { "start door's blocks", 0x0800, 0, 0x396A4, "truncated ROM word at $0396a4" },
             Case { "start door's pieces", 0x0800, 0, 0x39700, "truncated ROM word at $039700" },
             Case { "exit door's blocks", 0x0400, 0, 0x39720, "truncated ROM word at $039720" },
             Case { "exit door's pieces", 0x0400, 0, 0x3979E, "truncated ROM word at $03979e" },
         }) {
        rom::RomImage image = fixture::default_fixture();
        // Cutting the image at each size leaves the named word unreadable, and the error reports
        // that address.
        image.resize(c.image_size);
        // Only the part under test carries mode flags. The parts before it are default and read
        // nothing.
        std::vector<stage::PartRecord> parts(c.part + 1);
        parts[c.part].mode_flags = c.mode_flags;
        auto checked = check_door_data(image, parts);
        // An empty message marks the case that must pass.
        if (*c.message == 0) {
            EXPECT_TRUE(checked) << c.name;
            continue;
        }
        ASSERT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.error(), c.message) << c.name;
    }
}

// The boss art the final boss asks for in its fight, checked once when its substage loads.
TEST(GameLoad, TheFinalBossArtIsCheckedWithItsStage)
{
    rom::RomBytes const good = fixture::default_fixture();
    std::uint64_t const table = rom::read_long(good, stage::BOSS_ART_TABLE).value();
    struct Case {
        char const* name;
        fixture::Variant rom;
        char const* message;
    };
    Case const cases[] = {
        { "the second form's entry outside the image",
          fixture::Variant {}.word(table + 32, 0x00F0).word(table + 34, 0).forged(), "truncated ROM word at $f00000" },
        { "an arena map smaller than its reflection", fixture::Variant {}.byte(0x406FA + 2, 0).forged(),
          "final boss arena map is smaller than 20x14 cells" },
    };
    for (Case const& c : cases) {
        auto const rom = std::make_shared<rom::RomImage const>(c.rom.bytes);
        auto const boss = Game::load_stage(rom, { 7, 3, 1 });
        ASSERT_FALSE(boss) << c.name;
        EXPECT_EQ(boss.error(), c.message) << c.name;
        // The same broken image still loads round 1's boss substage.
        EXPECT_TRUE(Game::load_stage(rom, { 1, 3, 1 })) << c.name << ": another round's boss asks for none";
    }
}

// Asked for again during the fight, that art cannot fail: if it does, the program is broken.
TEST(GameLoad, BossArtThatFailsInAFightStops)
{
    // The threadsafe style runs the death statement in a fresh run of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Byte 0x406FA + 2 set to 0 is the same arena change that load refuses in the previous test.
    auto const broken_arena
        = std::make_shared<rom::RomImage const>(fixture::Variant {}.byte(0x406FA + 2, 0).forged().bytes);
    // Round 1's boss asks for no art of the final boss's, so its stage loads over the broken arena.
    EXPECT_DEATH(
        {
            Game game = Game::load_stage(broken_arena, { 1, 3, 1 }).value();
            inside(game).signals(std::array { game_types::GameSignal { game_types::signal::LoadBossArt { 7 } } });
        },
        "validated final boss arena");
    // Index 200 asks for boss art the table is not expected to hold. The process must stop with
    // the message given.
    EXPECT_DEATH(
        {
            Game game = loaded({ 7, 3, 1 });
            inside(game).signals(std::array { game_types::GameSignal { game_types::signal::LoadBossArt { 200 } } });
        },
        "validated boss art table");
}

TEST(GameLoad, PartMarkers)
{
    rom::RomBytes rom = fixture::default_fixture();
    // For part 1 with false, the marker comes back with mapping 932. The other calls return an
    // empty value: part 1 with true, part 2, and stage 2-2.
    EXPECT_EQ(read_part_marker(rom, { 1, 1, 1 }, false).value(),
              (PartMarker { gd::MARKER_1_WORD & 0xFFFu, gd::MARKER_1_Y, 932 }));
    EXPECT_FALSE(read_part_marker(rom, { 1, 1, 1 }, true).value());
    EXPECT_FALSE(read_part_marker(rom, { 1, 1, 2 }, false).value());
    EXPECT_FALSE(read_part_marker(rom, { 2, 2, 0 }, false).value());
}

TEST(GameLoad, ACopyIsIndependentOfItsOriginal)
{
    Game game = loaded({ 1, 1, 0 });
    // Changes to the copy's score, block edits and sound queue must leave the original untouched.
    // The player assets compare equal after the copy.
    Game copy = game;
    inside(copy).combat().run().score = 1234;
    inside(copy).scene().assets.data.edit_block(0, 0, 7);
    inside(copy).request_sound(0xA0);
    EXPECT_EQ(game.combat().run().score, 0u);
    EXPECT_TRUE(game.scene().assets.data.edits.empty());
    EXPECT_TRUE(game.sound().queue.empty());
    EXPECT_EQ(copy.loaded().player_assets, game.loaded().player_assets);
}

} // namespace
} // namespace quillon::game
