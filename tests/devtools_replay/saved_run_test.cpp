// The saved run across a restart of the program: written at a checkpoint
// beside the settings, offered again by the next run, and rebuilt there by
// replaying its history; a file from another image is refused, and a tick
// that threw is left out.

#include "support.h"

#include "input/input.h"
#include "modes/mode.h"
#include "modes/scene_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include "platform/text.h"
#include "support/system.h"

namespace quillon::devtools_replay {
namespace {

using namespace test;
using namespace quillon::devtools;

using input::mask::RIGHT;

// The title's CONTINUE, chosen on the first tick when it is offered; or NEW GAME, chosen at once.
class ContinueChooser final : public modes::Mode {
public:
    // With new_game set, every update asks for a new game at once; left false, the chooser waits
    // until the host offers a saved run through set_status.
    explicit ContinueChooser(bool new_game = false)
        : m_new_game(new_game)
    {
    }
    // Ignores the input and builds a fresh scene context from the fixture image on every call,
    // handing it to whichever transition is chosen; it returns nothing while no saved run has been
    // offered, so the host stays on this title.
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override
    {
        auto context = *modes::SceneContext::create(*fixture_rom());
        if (m_new_game)
            return modes::Transition { modes::transition::StartGame { std::move(context) } };
        if (!m_offered)
            return std::nullopt;
        return modes::Transition { modes::transition::Continue { std::move(context) } };
    }
    // The host's report of whether a saved run can be continued and why not; the tests read both
    // fields back after a tick, as in the mismatch test where the offer stays false and the notice
    // holds the refusal.
    void set_status(bool continue_available, std::string_view notice) override
    {
        m_offered = continue_available;
        m_notice = notice;
    }
    void draw(render::Frame&) override { }
    std::string_view name() const override { return "Title"; }
    std::optional<game_types::GameOptions> options() const override { return std::nullopt; }
    void set_options(game_types::GameOptions const&) override { }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }

    bool m_new_game = false;
    // False until set_status says otherwise, so an update before any report chooses nothing.
    bool m_offered = false;
    std::string m_notice;
};

// A game whose FAULT_AT-th tick runs and then throws. It stands where the round card does, so a replay of a
// journal that holds that tick meets the same fault.
class FaultyTicks final : public modes::Mode {
public:
    // FAULT_AT is the number of the update call that throws; the counter starts at zero and is
    // bumped before the comparison, so calls 1 to 199 return normally.
    static constexpr int FAULT_AT = 200;

    explicit FaultyTicks(modes::ModePtr game)
        : m_game(std::move(game))
    {
    }
    // The wrapped game is updated before the count is checked, so the faulting call has already
    // changed the game, and its transition is lost with the throw; that half-changed state is what
    // a checkpoint must not keep.
    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override
    {
        auto transition = m_game->update(held, pressed);
        if (++m_ticks == FAULT_AT)
            throw std::runtime_error("a fault in the tick");
        return transition;
    }
    void draw(render::Frame& frame) override { m_game->draw(frame); }
    std::string_view name() const override { return m_game->name(); }
    std::optional<game_types::GameOptions> options() const override { return m_game->options(); }
    void set_options(game_types::GameOptions const& options) override { m_game->set_options(options); }
    void take_sound_commands(std::vector<std::uint8_t>& out) override { m_game->take_sound_commands(out); }
    // Passing the wrapped game through lets the host and game_of find a running game behind this
    // wrapper.
    modes::RunningGame const* game() const override { return m_game->game(); }
    modes::RunningGame* game_mut() override { return m_game->game_mut(); }

private:
    modes::ModePtr m_game;
    int m_ticks = 0;
};

// The title after a game: no game, nothing chosen.
class IdleTitle final : public modes::Mode {
public:
    // Never returns a transition, so a host left on it stays on the title however long it is
    // ticked.
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override { return std::nullopt; }
    void draw(render::Frame&) override { }
    std::string_view name() const override { return "Title"; }
    std::optional<game_types::GameOptions> options() const override { return std::nullopt; }
    void set_options(game_types::GameOptions const&) override { }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }
};

// Reads the whole file as raw bytes, so the direct-play test can compare the saved run byte for
// byte before and after.
std::string bytes_of(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SavedRunRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is emptied and remade before each test, so a saved run or profile left by an
        // earlier test cannot be offered to this one.
        folder = quillon::test::temp_path("quillon-continue");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        builders = std::make_shared<modes::SceneBuilders>();
        // Applied before any host is made, since restarted() hands these same builders to every
        // second host; the round-card test also edits them before its first host.
        add_resume(builders, nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The saved run's path; enable_progress is given it, and the profile lands beside it in the
    // same folder.
    std::filesystem::path file() const { return folder / "continue.qls"; }

    // A program run at the title, with its progress read from the folder.
    std::unique_ptr<modes::Modes> restarted(ContinueChooser*& title)
    {
        // The raw pointer is taken before ownership moves into the host, so the test can still
        // read what the host told the chooser; it stays valid only while the returned host lives.
        auto chooser = std::make_unique<ContinueChooser>();
        title = chooser.get();
        auto host = std::make_unique<modes::Modes>(std::move(chooser), *builders, [] { return 0ull; });
        // Progress is enabled after construction and reads any saved run at file() against the
        // fixture image, so saved_run() is already filled before the first tick.
        host->enable_progress(file(), *fixture_rom());
        return host;
    }

    std::filesystem::path folder;
    std::shared_ptr<modes::SceneBuilders> builders;
};

TEST_F(SavedRunRestart, continue_rebuilds_the_game_by_replay)
{
    auto first = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    // No slot folder is given, so the tools write no slot files here.
    tools.enable_disk_saves(*first, ALL_EFFECTS, std::nullopt);
    first->enable_progress(file(), *fixture_rom());
    // RIGHT is held on every tick but reported as pressed only on the first, the input pattern
    // these tests use for 150 ticks of walking.
    for (int tick = 0; tick < 150; ++tick)
        first->tick(RIGHT, tick == 0 ? RIGHT : 0);
    // The checkpoint writes the saved run; an empty notice means it raised no error.
    first->checkpoint();
    EXPECT_EQ(first->saved_run().notice, "");
    ASSERT_TRUE(std::filesystem::exists(file()));
    auto const position = game_of(*first).player().pixel_position();

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    // The saved run is already read when progress is enabled, before the title has been ticked.
    ASSERT_TRUE(second->saved_run().save);
    // One tick lets the chooser, now offered CONTINUE, pick it; the game is then rebuilt by
    // replaying the journal, so it must land on the same pixel and stage as the first run.
    second->tick(0, 0);
    ASSERT_TRUE(current_game(*second)) << second->saved_run().notice;
    EXPECT_EQ(game_of(*second).player().pixel_position(), position);
    EXPECT_EQ(game_of(*second).stage(), (stage::StageId { 1, 1, 0 }));
    EXPECT_EQ(second->history()->actions.back(), SaveAction { action::Loaded {} });
}

// The exit's checkpoint after a tick threw (the window loop's saves run however it ended) keeps the last good
// saved run: neither the tick's input nor the game it left half changed, which every CONTINUE would meet again.
TEST_F(SavedRunRestart, a_tick_that_throws_is_not_part_of_the_saved_run)
{
    // Every game the round_card builder receives is wrapped in FaultyTicks.
    builders->new_game = game::new_game;
    builders->round_card
        = [](modes::ModePtr game) -> modes::ModePtr { return std::make_unique<FaultyTicks>(std::move(game)); };
    auto first
        = std::make_unique<modes::Modes>(std::make_unique<ContinueChooser>(true), *builders, [] { return 0ull; });
    first->enable_progress(file(), *fixture_rom());
    // The chooser was built with new_game set, so this first tick starts a game at once.
    first->tick(0, 0);
    ASSERT_TRUE(current_game(*first));
    int ticks = 0;
    for (; ticks < 150; ++ticks)
        first->tick(RIGHT, ticks == 0 ? RIGHT : 0);
    first->checkpoint();
    auto const position = game_of(*first).player().pixel_position();
    // The loop resumes at 150 and stops with ticks at 199, after 49 more ticks; the next tick is
    // the FAULT_AT-th update of the wrapped game and throws.
    for (; ticks + 1 < FaultyTicks::FAULT_AT; ++ticks)
        first->tick(RIGHT, 0);
    EXPECT_THROW(first->tick(RIGHT, 0), std::runtime_error);
    // This checkpoint follows the throw, as the exit's does; it must leave in place the file
    // written after tick 150.
    first->checkpoint();

    // read_save fails with an error text, or succeeds with an empty value when there is no file;
    // the assertion needs a save that carries a history.
    auto saved = read_save(file(), rom_identity(*fixture_rom()));
    ASSERT_TRUE(saved && *saved && (*saved)->history) << (saved ? "no file" : saved.error());
    auto const& actions = (*saved)->history->actions;
    // Only the 150 inputs before the first checkpoint count: the 49 later ticks and the input of
    // the tick that threw are absent from the file.
    EXPECT_EQ(
        std::ranges::count_if(actions, [](SaveAction const& a) { return std::holds_alternative<action::Input>(a); }),
        150)
        << "the saved run is the last checkpoint before the fault";

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    ASSERT_TRUE(second->saved_run().save);
    // The replayed journal holds 150 inputs, short of FAULT_AT, so rebuilding the run cannot meet
    // the fault, and the player ends where the first checkpoint left it.
    EXPECT_NO_THROW(second->tick(0, 0));
    ASSERT_TRUE(current_game(*second)) << second->saved_run().notice;
    EXPECT_EQ(game_of(*second).player().pixel_position(), position);
}

TEST_F(SavedRunRestart, a_file_from_another_image_offers_no_continue)
{
    auto first = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*first, ALL_EFFECTS, std::nullopt);
    first->enable_progress(file(), *fixture_rom());
    // A checkpoint with no ticks is enough to write a valid file.
    first->checkpoint();
    auto saved = read_save(file(), rom_identity(*fixture_rom()));
    ASSERT_TRUE(saved && *saved);
    // Rewriting the same save under the fixture's identity with its lowest bit flipped gives a
    // file whose identity differs from this image's, the case of a file left by another image.
    ASSERT_TRUE(write_save(**saved, file(), rom_identity(*fixture_rom()) ^ 1));

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    // The notice names the file by its UTF-8 path and the reason given for the refusal.
    std::string const notice
        = fmt::format("Continue unavailable: {}: save version or ROM mismatch", platform::utf8(file()));
    EXPECT_EQ(second->saved_run().notice, notice);
    EXPECT_FALSE(second->saved_run().save);
    second->tick(0, 0);
    // After a tick the chooser has been told CONTINUE is unavailable and given the same notice, so
    // it chose nothing and the host is still on the title.
    EXPECT_FALSE(title->m_offered);
    EXPECT_EQ(title->m_notice, notice);
    EXPECT_EQ(second->name(), "Title");
}

TEST_F(SavedRunRestart, a_day_on_the_title_after_a_game_leaves_saves_that_load)
{
    auto first = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    // Here slots go to a saves folder beside the saved run, so a later run can read slot 1 back.
    tools.enable_disk_saves(*first, ALL_EFFECTS, folder / "saves");
    first->enable_progress(file(), *fixture_rom());
    for (int tick = 0; tick < 150; ++tick)
        first->tick(RIGHT, tick == 0 ? RIGHT : 0);
    // Slot 1, the default selection, is saved at tick 150 from the running game; the checksum
    // taken next is what both later loads must reproduce.
    tools.save(*first, 150);
    first->checkpoint();
    auto const position = game_of(*first).player().pixel_position();
    auto const checksum = game_frame_checksum(game_of(*first));

    // Quit to the title and left there, ticked as the desktop does, with its checkpoint every 300 ticks.
    first->set_mode(std::make_unique<IdleTitle>());
    // 24 hours at 60 ticks a second gives 5,184,000 ticks, with a checkpoint every 300 ticks
    // (17,280 in all) and the journal size checked every million ticks, five times.
    constexpr std::uint64_t DAY = 24ull * 60 * 60 * 60;
    for (std::uint64_t tick = 1; tick <= DAY; ++tick) {
        first->tick(0, 0);
        if (tick % 300 == 0)
            first->checkpoint();
        // Nothing piles up: the journal is as small after a million ticks as after one.
        if (tick % 1'000'000 == 0) {
            ASSERT_LE(first->history()->actions.size(), 1u) << "after " << tick << " ticks";
        }
    }
    // With the title running there is no game to save, so the tools refuse; the empty notice shows
    // the 17,280 title checkpoints raised no error.
    tools.save(*first, DAY);
    EXPECT_EQ(tools.status(), "save: no game running");
    EXPECT_EQ(first->saved_run().notice, "");

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    // New tools over the second host read slot 1 back from the saves folder.
    DevTools slots(*fixture_rom(), bare_kit());
    slots.enable_disk_saves(*second, ALL_EFFECTS, folder / "saves");
    ASSERT_TRUE(slots.slots()[0]) << slots.status();
    // The title checkpoints did not spoil the saved run: one tick continues it to the position and
    // frame checksum it had before quitting.
    second->tick(0, 0);
    ASSERT_TRUE(current_game(*second)) << second->saved_run().notice;
    EXPECT_EQ(game_of(*second).player().pixel_position(), position);
    EXPECT_EQ(game_frame_checksum(game_of(*second)), checksum);

    // A third host with no game loads slot 1 and must reach the same checksum, so the slot file is
    // still good after the day.
    auto third = host_with(std::nullopt);
    slots.load(*third);
    EXPECT_EQ(slots.status(), "loaded slot 1 (1-1 part 0)");
    ASSERT_TRUE(current_game(*third));
    EXPECT_EQ(game_frame_checksum(game_of(*third)), checksum);
}

TEST_F(SavedRunRestart, direct_play_leaves_the_players_saved_run_alone)
{
    {
        // The player's host and tools live in this block and are destroyed before the file is
        // read.
        auto player = host_with(fresh_game());
        DevTools tools(*fixture_rom(), bare_kit());
        tools.enable_disk_saves(*player, ALL_EFFECTS, std::nullopt);
        player->enable_progress(file(), *fixture_rom());
        for (int tick = 0; tick < 60; ++tick)
            player->tick(RIGHT, tick == 0 ? RIGHT : 0);
        player->checkpoint();
    }
    // The player's saved run, kept byte for byte to check that the direct run leaves it alone.
    std::string const players = bytes_of(file());
    ASSERT_FALSE(players.empty());

    auto direct = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*direct, ALL_EFFECTS, std::nullopt);
    // Untouched leaves continue.qls as it is: nothing is offered from it, and the checkpoint after
    // 90 idle ticks leaves its bytes unchanged.
    direct->enable_progress(file(), *fixture_rom(), loop::SavedRunFile::Untouched);
    EXPECT_FALSE(direct->saved_run().save);
    for (int tick = 0; tick < 90; ++tick)
        direct->tick(0, 0);
    direct->checkpoint();
    EXPECT_EQ(bytes_of(file()), players);
    // The checkpoint's save stays in memory, and the profile still records the run, as a tainted one.
    EXPECT_TRUE(direct->saved_run().save);
    // The run's id is non-zero and listed as tainted in the profile, which is written to
    // profile.json in the same folder.
    std::uint64_t const id = game_of(*direct).session().run.id;
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(direct->profile().data().tainted.contains(id));
    EXPECT_TRUE(std::filesystem::exists(folder / "profile.json"));
}

} // namespace
} // namespace quillon::devtools_replay
