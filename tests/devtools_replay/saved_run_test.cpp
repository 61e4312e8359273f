// The saved run across a restart of the program: written at a checkpoint
// beside the settings, offered again by the next run, and rebuilt there by
// replaying its history; a file from another image is refused.

#include "support.h"

#include "input/input.h"
#include "modes/mode.h"
#include "modes/scene_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include "platform/text.h"
#include "support/system.h"

namespace quillon::devtools_replay {
namespace {

using namespace test;
using namespace quillon::devtools;

using input::mask::RIGHT;

// The title's CONTINUE, chosen on the first tick when it is offered.
class ContinueChooser final : public modes::Mode {
public:
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override
    {
        if (!m_offered)
            return std::nullopt;
        return modes::Transition { modes::transition::Continue { *modes::SceneContext::create(*fixture_rom()) } };
    }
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

    bool m_offered = false;
    std::string m_notice;
};

// The title after a game: no game, nothing chosen.
class IdleTitle final : public modes::Mode {
public:
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override { return std::nullopt; }
    void draw(render::Frame&) override { }
    std::string_view name() const override { return "Title"; }
    std::optional<game_types::GameOptions> options() const override { return std::nullopt; }
    void set_options(game_types::GameOptions const&) override { }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }
};

std::string bytes_of(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SavedRunRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = quillon::test::temp_path("quillon-continue");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        builders = std::make_shared<modes::SceneBuilders>();
        add_resume(builders, nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path file() const { return folder / "continue.qls"; }

    // A program run at the title, with its progress read from the folder.
    std::unique_ptr<modes::Modes> restarted(ContinueChooser*& title)
    {
        auto chooser = std::make_unique<ContinueChooser>();
        title = chooser.get();
        auto host = std::make_unique<modes::Modes>(std::move(chooser), *builders, [] { return 0ull; });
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
    tools.enable_disk_saves(*first, ALL_EFFECTS, std::nullopt);
    first->enable_progress(file(), *fixture_rom());
    for (int tick = 0; tick < 150; ++tick)
        first->tick(RIGHT, tick == 0 ? RIGHT : 0);
    first->checkpoint();
    EXPECT_EQ(first->saved_run().notice, "");
    ASSERT_TRUE(std::filesystem::exists(file()));
    auto const position = game_of(*first).player().pixel_position();

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    ASSERT_TRUE(second->saved_run().save);
    second->tick(0, 0);
    ASSERT_TRUE(current_game(*second)) << second->saved_run().notice;
    EXPECT_EQ(game_of(*second).player().pixel_position(), position);
    EXPECT_EQ(game_of(*second).stage(), (stage::StageId { 1, 1, 0 }));
    EXPECT_EQ(second->history()->actions.back(), SaveAction { action::Loaded {} });
}

TEST_F(SavedRunRestart, a_file_from_another_image_offers_no_continue)
{
    auto first = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*first, ALL_EFFECTS, std::nullopt);
    first->enable_progress(file(), *fixture_rom());
    first->checkpoint();
    auto saved = read_save(file(), rom_identity(*fixture_rom()));
    ASSERT_TRUE(saved && *saved);
    ASSERT_TRUE(write_save(**saved, file(), rom_identity(*fixture_rom()) ^ 1));

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    std::string const notice
        = fmt::format("Continue unavailable: {}: save version or ROM mismatch", platform::utf8(file()));
    EXPECT_EQ(second->saved_run().notice, notice);
    EXPECT_FALSE(second->saved_run().save);
    second->tick(0, 0);
    EXPECT_FALSE(title->m_offered);
    EXPECT_EQ(title->m_notice, notice);
    EXPECT_EQ(second->name(), "Title");
}

TEST_F(SavedRunRestart, a_day_on_the_title_after_a_game_leaves_saves_that_load)
{
    auto first = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*first, ALL_EFFECTS, folder / "saves");
    first->enable_progress(file(), *fixture_rom());
    for (int tick = 0; tick < 150; ++tick)
        first->tick(RIGHT, tick == 0 ? RIGHT : 0);
    tools.save(*first, 150);
    first->checkpoint();
    auto const position = game_of(*first).player().pixel_position();
    auto const checksum = game_frame_checksum(game_of(*first));

    // Quit to the title and left there, ticked as the desktop does, with its checkpoint every 300 ticks.
    first->set_mode(std::make_unique<IdleTitle>());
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
    tools.save(*first, DAY);
    EXPECT_EQ(tools.status(), "save: no game running");
    EXPECT_EQ(first->saved_run().notice, "");

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    DevTools slots(*fixture_rom(), bare_kit());
    slots.enable_disk_saves(*second, ALL_EFFECTS, folder / "saves");
    ASSERT_TRUE(slots.slots()[0]) << slots.status();
    second->tick(0, 0);
    ASSERT_TRUE(current_game(*second)) << second->saved_run().notice;
    EXPECT_EQ(game_of(*second).player().pixel_position(), position);
    EXPECT_EQ(game_frame_checksum(game_of(*second)), checksum);

    auto third = host_with(std::nullopt);
    slots.load(*third);
    EXPECT_EQ(slots.status(), "loaded slot 1 (1-1 part 0)");
    ASSERT_TRUE(current_game(*third));
    EXPECT_EQ(game_frame_checksum(game_of(*third)), checksum);
}

TEST_F(SavedRunRestart, direct_play_leaves_the_players_saved_run_alone)
{
    {
        auto player = host_with(fresh_game());
        DevTools tools(*fixture_rom(), bare_kit());
        tools.enable_disk_saves(*player, ALL_EFFECTS, std::nullopt);
        player->enable_progress(file(), *fixture_rom());
        for (int tick = 0; tick < 60; ++tick)
            player->tick(RIGHT, tick == 0 ? RIGHT : 0);
        player->checkpoint();
    }
    std::string const players = bytes_of(file());
    ASSERT_FALSE(players.empty());

    auto direct = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*direct, ALL_EFFECTS, std::nullopt);
    direct->enable_progress(file(), *fixture_rom(), loop::SavedRunFile::Untouched);
    EXPECT_FALSE(direct->saved_run().save);
    for (int tick = 0; tick < 90; ++tick)
        direct->tick(0, 0);
    direct->checkpoint();
    EXPECT_EQ(bytes_of(file()), players);
    // The checkpoint's save stays in memory, and the profile still records the run, as a tainted one.
    EXPECT_TRUE(direct->saved_run().save);
    std::uint64_t const id = game_of(*direct).session().run.id;
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(direct->profile().data().tainted.contains(id));
    EXPECT_TRUE(std::filesystem::exists(folder / "profile.json"));
}

} // namespace
} // namespace quillon::devtools_replay
