// What the player asked for shows in the window: key results and checkpoint problems as toasts, and the Options
// screen's window scale as the window shows it.
#include "loop_driver.h"

// The tests and their fixtures have internal linkage, as the fixture base in the header does.
namespace {

// Slots that answer as the dev tools do, for the keys that reach them.
struct AnsweringTools : loop::Tools {
    std::string answer;
    void enable_disk_saves(loop::PlayHost&, std::array<bool, 4>, std::optional<std::filesystem::path> const&) override
    {
    }
    uint64_t scale_ticks(uint64_t ticks) override { return ticks; }
    void before_tick(loop::PlayHost&) override { }
    void after_tick(loop::PlayHost&) override { }
    void save(loop::PlayHost&, uint64_t) override { answer = "saved slot 1 (1-1 part 0)"; }
    void load(loop::PlayHost&) override { answer = "load: slot 1 is damaged: save checksum failed"; }
    bool paused() const override { return false; }
    std::string const& status() const override { return answer; }
    void watch_replays(loop::ReplayProgress) override { }
};

// What the keys report shows in the window as a toast (and on the error stream beside it), not only in the title.
TEST_F(Loop, KeyResultsAndCheckpointProblemsAreToasted)
{
    RecordingHost host;
    loop::Hooks hooks;
    hooks.play = &host;
    hooks.make_tools
        = [](std::span<uint8_t const>) -> std::unique_ptr<loop::Tools> { return std::make_unique<AnsweringTools>(); };
    loop::WindowConfig options;
    options.mode = loop::RunMode::Play;
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            tap(SDL_SCANCODE_F5);
            tap(SDL_SCANCODE_F6);
            tap(SDL_SCANCODE_F7);
            tap(SDL_SCANCODE_F9);
            stream.handled();
            host.notice = "Resume kept in memory; cannot save: No space left on device";
            stream.handled();
            host.mode = "Title"; // the title shows its notices itself
            host.notice = "Continue unavailable: save checksum failed";
            stream.handled();
            quit();
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    for (char const* toast :
         { "saved slot 1 (1-1 part 0)\n", "load: slot 1 is damaged: save checksum failed\n", "scale 1x\n",
           "volume 90%\n", "Resume kept in memory; cannot save: No space left on device\n" })
        EXPECT_NE(outcome.errors.find(toast), std::string::npos) << toast << outcome.errors;
    EXPECT_EQ(outcome.errors.find("Continue unavailable"), std::string::npos) << outcome.errors;
}

// The Options screen's WINDOW row steps through the scales the display fits, as F7 and F8 do.
TEST_F(Loop, OptionsWindowScaleStopsAtWhatFits)
{
    // The dummy display is 1024 x 768: the widescreen window at the setting's 3 shows 2x.
    RecordingHost host;
    host.mode = "Options";
    // The settings are written on the writer's threads: each step reads the file once they are idle.
    files::Writer writer;
    loop::Hooks hooks;
    hooks.play = &host;
    hooks.writer = &writer;
    loop::WindowConfig options;
    options.mode = loop::RunMode::Play;
    std::vector<uint32_t> told, saved;
    auto step = [&](ErrorStream const& stream, int scale_step) {
        {
            std::lock_guard lock(host.display_mutex);
            host.scale_step = scale_step;
        }
        stream.handled();
        EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
        std::lock_guard lock(host.display_mutex);
        told.push_back(host.told ? host.told->scale : 0);
        auto loaded = settings::Settings::load(folder / "settings.ini");
        saved.push_back(loaded ? loaded->settings.scale : 0);
    };
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            stream.handled();
            step(stream, +1); // 3x does not fit: the setting keeps its 3, the window its 2x
            step(stream, -1); // down from the 2x shown
            step(stream, +1);
            quit();
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_EQ(told, (std::vector<uint32_t> { 2, 1, 2 }));
    EXPECT_EQ(saved, (std::vector<uint32_t> { 3, 1, 2 }));
}

} // namespace
