// The saved run across a restart of the program: written at a checkpoint
// beside the settings, offered again by the next run, and rebuilt there by
// replaying its history; a file from another image is refused.

#include "support.h"

#include "modes/mode.h"
#include "modes/scene_context.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillon::devtools::replay {
namespace {

using namespace test;

// The pad bit held on every tick of the first test, and also reported as newly pressed on tick 0
// only.
constexpr std::uint16_t RIGHT = 1u << 1;

// The title's CONTINUE, chosen on the first tick when it is offered.
class ContinueChooser final : public modes::Mode {
public:
    // Returns nothing until set_status has offered CONTINUE; after that, every tick asks for a
    // Continue transition carrying a fresh scene context for the fixture ROM, whose creation is
    // dereferenced without a check.
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override
    {
        if (!m_offered)
            return std::nullopt;
        return modes::Transition { modes::transition::Continue { *modes::SceneContext::create(*fixture_rom()) } };
    }
    void set_status(bool continue_available, std::string_view notice) override
    {
        // Keeps what the host reported so the tests can check both whether CONTINUE was offered
        // and the exact notice text.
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

class SavedRunRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test processes apart, and the folder is emptied first so
        // a leftover file from an earlier process with the same id cannot be offered.
        folder = std::filesystem::temp_directory_path() / fmt::format("quillon-continue-{}", ::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        builders = std::make_shared<modes::SceneBuilders>();
        add_resume(builders, nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The writing host and the restarted host share this one path, so the second run finds what
    // the first checkpointed.
    std::filesystem::path file() const { return folder / "continue.qls"; }

    // A program run at the title, with its progress read from the folder.
    std::unique_ptr<modes::Modes> restarted(ContinueChooser*& title)
    {
        auto chooser = std::make_unique<ContinueChooser>();
        title = chooser.get();
        // The third argument is a callable that always returns 0.
        auto host = std::make_unique<modes::Modes>(std::move(chooser), *builders, [] { return 0ull; });
        // Progress is read here, before any tick, which is why the tests can inspect saved_run()
        // straight after this returns.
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
    // Writes the run to file(); an empty notice means the write raised no message.
    first->checkpoint();
    EXPECT_EQ(first->saved_run().notice, "");
    ASSERT_TRUE(std::filesystem::exists(file()));
    // Taken right after the checkpoint, so it is the position the replay must reach.
    auto const position = game_of(*first).player.pixel_position();

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    ASSERT_TRUE(second->saved_run().save);
    // One tick is enough: set_status has already offered CONTINUE, so the title's update returns
    // the transition and the host rebuilds the game from the saved history.
    second->tick(0, 0);
    ASSERT_TRUE(current_game(*second)) << second->saved_run().notice;
    EXPECT_EQ(game_of(*second).player.pixel_position(), position);
    EXPECT_EQ(game_of(*second).stage, (stage::StageId { 1, 1, 0 }));
    // A rebuilt game's history ends with a Loaded action.
    EXPECT_EQ(second->history()->actions.back(), SaveAction { action::Loaded {} });
}

TEST_F(SavedRunRestart, a_file_from_another_image_offers_no_continue)
{
    auto first = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*first, ALL_EFFECTS, std::nullopt);
    first->enable_progress(file(), *fixture_rom());
    first->checkpoint();
    // Reads the good file back so the same state can be rewritten with only its ROM field changed.
    auto saved = read_save(file(), rom_identity(*fixture_rom()));
    ASSERT_TRUE(saved && *saved);
    // Identity XOR 1 differs in its lowest bit only, so the restarted host, which checks against
    // the real identity, must refuse the file.
    ASSERT_TRUE(write_save(**saved, file(), rom_identity(*fixture_rom()) ^ 1));

    ContinueChooser* title = nullptr;
    auto second = restarted(title);
    EXPECT_EQ(second->saved_run().notice, "Continue unavailable: save version or ROM mismatch");
    EXPECT_FALSE(second->saved_run().save);
    second->tick(0, 0);
    // The title was never offered CONTINUE, so its update returned nothing and the host stays on
    // the title.
    EXPECT_FALSE(title->m_offered);
    EXPECT_EQ(title->m_notice, "Continue unavailable: save version or ROM mismatch");
    EXPECT_EQ(second->name(), "Title");
}

} // namespace
} // namespace quillon::devtools::replay
