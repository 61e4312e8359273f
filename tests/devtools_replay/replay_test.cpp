// Save replay over the fixture: a session recorded through the real host and
// tools comes back as the same game, and what cannot come back says why.

#include "support.h"

#include "input/input.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include "support/system.h"

namespace quillon::devtools_replay {
namespace {

using namespace test;
using namespace quillon::devtools;

using input::mask::RIGHT;
// The pad bit used to jump in record_session.
constexpr std::uint16_t JUMP = 1u << 4;

// The saved state and the snapshot of the game taken by the same save, so a replay can be compared
// with the game as it really was.
struct Recorded {
    SaveState save;
    game::Game game;
};

// Direct play at 1-1 with the tools recording: walks right, jumps now and then, and takes a cheat on the way.
Recorded record_session(std::uint16_t width, std::uint16_t ticks = 240)
{
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, std::nullopt);
    for (std::uint16_t tick = 0; tick < ticks; ++tick) {
        // The refill at tick 100 is the cheat taken on the way, recorded in the history like the
        // inputs.
        if (tick == 100)
            tools.refill(*host);
        // The view width is set on every tick, so the history holds the width the replay must use.
        host->set_view_width(width);
        // A jump is pressed on ticks 0, 40, 80 and so on; passing it as pressed makes each a new
        // press rather than a held button.
        std::uint16_t const pressed = tick % 40 == 0 ? JUMP : 0;
        host->tick(RIGHT | pressed, pressed);
    }
    tools.save(*host, 9999);
    // The save lands in slot 0, which holds both the state and the game snapshot.
    return { tools.slots()[0]->state, *tools.slots()[0]->snapshot };
}

TEST(ReplaySave, reproduces_the_stage_and_the_frame)
{
    auto const recorded = record_session(320);
    ASSERT_TRUE(recorded.save.history);
    // The replay is checked against the saved stage and frame checksum, and yields a game and the
    // history it replayed.
    auto replayed = replay_save(*recorded.save.history, *fixture_rom(), recorded.save.stage,
                                recorded.save.frame_checksum, bare_kit());
    ASSERT_TRUE(replayed) << replayed.error();
    EXPECT_EQ(replayed->game.stage(), recorded.game.stage());
    EXPECT_EQ(replayed->game.player().pixel_position(), recorded.game.player().pixel_position());
    EXPECT_EQ(replayed->game.combat().run().health, recorded.game.combat().run().health);
    EXPECT_EQ(game_frame_checksum(replayed->game), recorded.save.frame_checksum);
    // The replayed history must equal the saved one, so replay neither adds nor drops actions
    // here.
    EXPECT_EQ(replayed->history, *recorded.save.history);
}

TEST(ReplaySave, loading_a_slot_from_disk_replays_and_one_from_memory_copies)
{
    auto const folder = quillon::test::temp_path("quillon-replay");
    std::filesystem::remove_all(folder);
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    // With a folder given, saves are written to disk there as well as kept in memory.
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    for (int tick = 0; tick < 90; ++tick)
        host->tick(RIGHT, 0);
    tools.save(*host, 90);
    auto const position = game_of(*host).player().pixel_position();
    for (int tick = 0; tick < 60; ++tick)
        host->tick(RIGHT, 0);
    // The game has moved on since the save, so a load must bring it back to the saved position.
    ASSERT_NE(game_of(*host).player().pixel_position(), position);

    // First the tools that saved, which still hold the slot in memory, then a fresh DevTools that
    // finds the slot only on disk and must replay it.
    for (bool from_disk : { false, true }) {
        DevTools loader(*fixture_rom(), bare_kit());
        DevTools& used = from_disk ? loader : tools;
        if (from_disk)
            loader.enable_disk_saves(*host, ALL_EFFECTS, folder);
        used.load(*host);
        EXPECT_EQ(used.status(), "loaded slot 1 (1-1 part 0)") << from_disk;
        EXPECT_EQ(game_of(*host).player().pixel_position(), position) << from_disk;
        // A loaded game is marked as practice in both cases.
        EXPECT_TRUE(game_of(*host).session().run.practice) << from_disk;
        ASSERT_TRUE(host->history());
        EXPECT_EQ(host->history()->actions.back(), SaveAction { action::Loaded {} }) << from_disk;
    }
    std::filesystem::remove_all(folder);
}

// Over 1-1's first 1500 ticks the wider view's camera limits change what is drawn.
TEST(ReplaySave, tries_the_view_widths_when_the_history_has_none)
{
    // 1500 ticks at width 398, long enough for the wider view's camera limits to change what is
    // drawn.
    auto recorded = record_session(398, 1500);
    auto& actions = recorded.save.history->actions;
    auto const widths
        = std::erase_if(actions, [](SaveAction const& a) { return std::holds_alternative<action::ViewWidth>(a); });
    ASSERT_GT(widths, 0u);
    auto replayed = replay_save(*recorded.save.history, *fixture_rom(), recorded.save.stage,
                                recorded.save.frame_checksum, bare_kit());
    ASSERT_TRUE(replayed) << replayed.error();
    // The width that matched is put at the front of the replayed history.
    EXPECT_EQ(replayed->history.actions.front(), SaveAction { action::ViewWidth { 398 } });
}

TEST(ReplaySave, failures)
{
    auto const recorded = record_session(320);
    SaveHistory const& good = *recorded.save.history;
    // A history that starts with no game and has no actions, so its replay ends on the logo
    // screen.
    SaveHistory at_the_logo;
    at_the_logo.header.started_without_game = true;
    SaveHistory run_id_at_the_logo = at_the_logo;
    run_id_at_the_logo.actions.push_back(action::RunId { 5 });
    SaveHistory with_width = run_id_at_the_logo;
    with_width.actions.insert(with_width.actions.begin(), action::ViewWidth { 320 });
    SaveHistory loaded_at_the_logo = at_the_logo;
    loaded_at_the_logo.actions.push_back(action::ViewWidth { 320 });
    loaded_at_the_logo.actions.push_back(action::Loaded {});
    SaveHistory started_at_the_logo = loaded_at_the_logo;
    // The same history with its final Loaded swapped for a default GameStart.
    started_at_the_logo.actions.back() = action::GameStart {};
    SaveHistory bad_start = good;
    // An invalid start stage with a width present: the failure must not be one that leaves the
    // game unchanged.
    bad_start.header.start_stage = { 7, 3, 31 };
    bad_start.actions.push_back(action::ViewWidth { 320 });

    struct Case {
        char const* name;
        SaveHistory const& history;
        std::uint32_t checksum;
        std::string message;
    };
    Case const cases[] {
        { "a frame one bit off", good, recorded.save.frame_checksum ^ 1,
          "save replay differs from this build; game left unchanged" },
        { "ends on a screen", at_the_logo, 0, "save replay has no gameplay (ended in OrvoLogo); game left unchanged" },
        { "run id without a game", run_id_at_the_logo, 0, "run identity has no gameplay; game left unchanged" },
        { "with a width, one attempt and its error", with_width, 0, "run identity has no gameplay" },
        { "loaded without a game", loaded_at_the_logo, 0, "save replay lost gameplay" },
        { "game start without a game", started_at_the_logo, 0, "session has no gameplay" },
    };
    // Every case must fail with its exact message.
    for (auto const& c : cases) {
        auto replayed = replay_save(c.history, *fixture_rom(), recorded.save.stage, c.checksum, bare_kit());
        ASSERT_FALSE(replayed) << c.name;
        EXPECT_EQ(replayed.error(), c.message) << c.name;
    }
    auto replayed = replay_save(bad_start, *fixture_rom(), recorded.save.stage, 0, bare_kit());
    ASSERT_FALSE(replayed);
    EXPECT_FALSE(replayed.error().ends_with("game left unchanged")) << replayed.error();
}

TEST(ReplaySave, a_load_that_does_not_match_leaves_the_game_alone)
{
    auto recorded = record_session(320);
    // One bit off in the checksum makes the replay of this save differ from the build.
    recorded.save.frame_checksum ^= 1;
    auto const folder = quillon::test::temp_path("quillon-mismatch");
    ASSERT_TRUE(write_save(recorded.save, folder / "slot-1.qls", rom_identity(*fixture_rom())));
    // The host starts at 2-1, so a load that changed anything would show in the stage.
    auto host = host_with(fresh_game({ 2, 1, 0 }));
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    tools.load(*host);
    EXPECT_EQ(tools.status(), "load: save replay differs from this build; game left unchanged");
    EXPECT_EQ(game_of(*host).stage(), (stage::StageId { 2, 1, 0 }));
    EXPECT_FALSE(game_of(*host).session().run.practice);
    // The refused load still leaves slot 1 in place.
    EXPECT_TRUE(tools.slots()[0]);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quillon::devtools_replay
