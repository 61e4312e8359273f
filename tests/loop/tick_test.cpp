/*
 * Checks step_tick's order of work and pick_input's choice of input source with doubles that all
 * append to one shared log, so the log's order is the order of calls. Rig wires a scene, host,
 * tools, outputs and a RecordingSound into TickParts, and its TickState carries the tick count and
 * a pending Start from one call to the next. The tests cover one full tick, a run without host or
 * sound engine, checkpoints every 300th tick, input priority, a pending Start that is pressed
 * once, and failures that end a tick before it is counted.
 */
#include "loop/hooks.h"
#include "loop/scene.h"
#include "loop/tick.h"
#include "loop/recording_sound.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace quillon::loop {
namespace {

using testing::RecordingSound;

using input::mask::RIGHT;
using input::mask::B;
using input::mask::C;
using input::mask::START;

using Log = std::vector<std::string>;

// Formats held and pressed in hex, so Right held with C pressed logs as "2/10".
std::string describe(input::Input input) { return fmt::format("{:x}/{:x}", input.held, input.pressed); }

// A scene whose scripted player holds Right and presses C; it logs each tick with its input and width.
class LogScene final : public Scene {
public:
    explicit LogScene(Log& log)
        : m_log(log)
    {
    }
    // What tick returns; step_tick hands it on to scene_ticked as beep.
    bool beep = false;
    // The tick number is ignored: the scripted player holds Right and presses C on every tick.
    input::Input scripted_input(uint64_t) const override { return { RIGHT, C }; }
    bool tick(input::Input input, uint32_t width) override
    {
        // The width is logged so tests can see the width given to step_tick reach the scene
        // unchanged.
        m_log.push_back(fmt::format("scene {} {}", describe(input), width));
        return beep;
    }
    void draw(render::Frame&) const override { }
    bool quit_requested() const override { return false; }
    bool is_play() const override { return false; }

private:
    Log& m_log;
};

class LogHost final : public PlayHost {
public:
    explicit LogHost(Log& log)
        : m_log(log)
    {
    }
    void set_options(game_types::GameOptions const&) override { }
    std::optional<game_types::GameOptions> options() const override { return std::nullopt; }
    void display_context(settings::DisplaySettings const&, std::optional<std::string> const&) override { }
    std::optional<settings::DisplaySettings> take_display_settings() override { return std::nullopt; }
    std::string_view mode_name() const override { return "Game"; }
    void menu_event(MenuEvent const&) override { }
    // The only host call that logs, so tests count and place checkpoints by this entry.
    void checkpoint() override { m_log.push_back("checkpoint"); }
    void enable_progress(std::optional<std::filesystem::path> const&, std::span<uint8_t const>,
                         loop::SavedRunFile) override
    {
    }
    std::optional<std::string> profile_read_only() const override { return std::nullopt; }
    std::string_view profile_notice() const override { return {}; }
    std::string_view saved_run_notice() const override { return {}; }
    void watch_replays(loop::ReplayProgress) override { }

private:
    Log& m_log;
};

class LogTools final : public Tools {
public:
    explicit LogTools(Log& log)
        : m_log(log)
    {
    }
    void enable_disk_saves(PlayHost&, std::array<bool, 4>, std::optional<std::filesystem::path> const&) override { }
    // Ticks pass through unscaled.
    uint64_t scale_ticks(uint64_t ticks) override { return ticks; }
    void before_tick(PlayHost&) override { m_log.push_back("tools before"); }
    void after_tick(PlayHost&) override { m_log.push_back("tools after"); }
    void save(PlayHost&, uint64_t) override { }
    void load(PlayHost&) override { }
    bool paused() const override { return false; }
    // Returns a reference to a member, so it stays valid as long as the tools object.
    std::string const& status() const override { return m_status; }
    void watch_replays(loop::ReplayProgress) override { }

private:
    Log& m_log;
    std::string m_status;
};

class LogOutputs final : public TickOutputs {
public:
    explicit LogOutputs(Log& log)
        : m_log(log)
    {
    }
    // When set, scene_ticked logs first and then fails, which ends the tick before the tools'
    // after hook.
    std::optional<std::string> trace_failure;
    Result<void> scene_ticked(uint64_t tick, bool beep) override
    {
        m_log.push_back(fmt::format("scene ticked {} beep={}", tick, beep));
        if (trace_failure)
            return fail(*trace_failure);
        return {};
    }
    Result<void> sound_rendered(std::span<int16_t const, TICK_SAMPLES> samples, bool rendered) override
    {
        // The last sample shows who filled the buffer: 7 from RecordingSound, 0 when no engine
        // touched it.
        m_log.push_back(fmt::format("sound rendered={} last={}", rendered, samples.back()));
        return {};
    }

private:
    Log& m_log;
};

// Every double of one run writing into one log.
struct Rig {
    // Declared first so it is built before the doubles below, which keep references to it; members
    // are initialised in declaration order.
    Log log;
    LogScene scene { log };
    LogHost host { log };
    LogTools tools { log };
    LogOutputs outputs { log };
    RecordingSound sound;
    TickState state;

    // RecordingSound logs to its own calls by default; pointing it here interleaves its entries
    // with the other doubles'.
    Rig() { sound.log = &log; }
    // Every part is present; a test nulls fields of the returned TickParts to leave parts out.
    TickParts play()
    {
        return { .scene = scene, .soundtrack = &sound, .host = &host, .tools = &tools, .outputs = &outputs };
    }
};

TEST(StepTick, OneTickRunsInTheOneOrder)
{
    Rig rig;
    rig.scene.beep = true;
    InputChoice const choice { .scripted = true };
    // Width 398 reaches the scene as given, and scene_ticked reports tick 0 while state.ticks
    // becomes 1 only afterwards.
    ASSERT_TRUE(step_tick(rig.play(), choice, 398, rig.state));
    EXPECT_EQ(rig.log,
              (Log { "tools before", "scene 2/10 398", "scene ticked 0 beep=true", "tools after", "render 1600",
                     "sound rendered=true last=7" }));
    EXPECT_EQ(rig.state.ticks, 1u);
}

TEST(StepTick, WithoutAHostThereAreNoToolsAndNoCheckpoints)
{
    Rig rig;
    TickParts parts = rig.play();
    // A null host drops the tools' hooks and the checkpoints even though tools is still set.
    parts.host = nullptr;
    parts.soundtrack = nullptr;
    // 300 ticks would reach a checkpoint if a host were present.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(step_tick(parts, InputChoice {}, 320, rig.state));
    EXPECT_EQ(rig.state.ticks, 300u);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "tools before"), 0);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "checkpoint"), 0);
    // The buffer ends with its last sample still 0 and rendered false.
    EXPECT_EQ(rig.log.back(), "sound rendered=false last=0") << "no sound engine: the samples stay untouched";
}

TEST(StepTick, APlayRunCheckpointsAfterEveryThreeHundredthTick)
{
    Rig rig;
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(step_tick(rig.play(), InputChoice {}, 320, rig.state));
    std::vector<size_t> at;
    for (size_t i = 0; i < rig.log.size(); ++i)
        if (rig.log[i] == "checkpoint")
            at.push_back(i);
    // Six entries a tick: the checkpoint follows the sound of ticks 300 and 600.
    EXPECT_EQ(at, (std::vector<size_t> { 300 * 6, 600 * 6 + 1 }));
    EXPECT_EQ(rig.log[300 * 6 - 1], "sound rendered=true last=7");
}

TEST(StepTick, InputComesFromTheFirstSourceThatApplies)
{
    // A one-entry tape covers tick 0 only.
    input::Input const tape[] = { { B, B } };
    InputChoice live_only;
    // The live source holds Start with nothing pressed, which differs from every other source in
    // the rows.
    live_only.live = [] { return input::Input { START, 0 }; };
    struct Row {
        char const* name;
        InputChoice choice;
        uint64_t tick;
        input::Input expected;
    };
    // Sources are tried in order: tape (and nothing once past its end), the sound demo pattern
    // only when scripted, the scene's scripted player when scripted or when there is no live
    // input, then live input.
    Row const rows[] = {
        { "the tape first",
          { .tape = tape, .scripted = true, .sound_demo = true, .live = live_only.live },
          0,
          { B, B } },
        { "no buttons past the tape's end", { .tape = tape, .scripted = true }, 1, {} },
        { "the sound demo's pattern when scripted",
          { .scripted = true, .sound_demo = true, .live = live_only.live },
          120,
          { B, B } },
        { "the scene's scripted player when scripted", { .scripted = true, .live = live_only.live }, 5, { RIGHT, C } },
        { "the scene's scripted player without live input", { .sound_demo = true }, 0, { RIGHT, C } },
        { "the live input otherwise", live_only, 0, { START, 0 } },
    };
    Log log;
    // The scene is used only for its scripted input; its log is not checked here.
    LogScene scene(log);
    for (auto const& row : rows)
        EXPECT_EQ(pick_input(row.choice, scene, row.tick), row.expected) << row.name;
}

TEST(StepTick, APendingStartIsPressedOnTheNextTickOnly)
{
    Rig rig;
    rig.state.start_pending = true;
    InputChoice const choice { .scripted = true };
    ASSERT_TRUE(step_tick(rig.play(), choice, 320, rig.state));
    ASSERT_TRUE(step_tick(rig.play(), choice, 320, rig.state));
    Log scene_ticks;
    std::copy_if(rig.log.begin(), rig.log.end(), std::back_inserter(scene_ticks),
                 [](std::string const& entry) { return entry.starts_with("scene 2/"); });
    // The first tick's pressed gains Start's bit, turning 10 into 50; the second is back to plain
    // C, and the flag has been cleared.
    EXPECT_EQ(scene_ticks, (Log { "scene 2/50 320", "scene 2/10 320" }));
    EXPECT_FALSE(rig.state.start_pending);
}

TEST(StepTick, AFailureEndsTheTickUncounted)
{
    struct Row {
        char const* name;
        std::optional<std::string> trace_failure;
        std::optional<std::string> sound_failure;
        Log log;
    };
    // A trace failure stops right after scene_ticked; a sound failure stops after "music 93",
    // before the render and the sound output.
    Row const rows[] = {
        { "a failed trace row stops before the tools after",
          "No space left on device",
          std::nullopt,
          { "tools before", "scene 2/50 320", "scene ticked 0 beep=false" } },
        { "a failed sound start stops before the sound's outputs",
          std::nullopt,
          "invalid music command $93",
          { "tools before", "scene 2/50 320", "scene ticked 0 beep=false", "tools after", "stop_all", "music 93" } },
    };
    for (auto const& row : rows) {
        Rig rig;
        rig.outputs.trace_failure = row.trace_failure;
        rig.sound.failure = row.sound_failure;
        rig.state.start_pending = true; // Start restarts the music outside play
        auto const ticked = step_tick(rig.play(), InputChoice { .scripted = true }, 320, rig.state);
        ASSERT_FALSE(ticked) << row.name;
        // The error is whichever message the row set.
        EXPECT_EQ(ticked.error(), row.trace_failure ? *row.trace_failure : *row.sound_failure) << row.name;
        EXPECT_EQ(rig.log, row.log) << row.name;
        // A failed tick is not counted, so ticks stays 0.
        EXPECT_EQ(rig.state.ticks, 0u) << row.name;
    }
}

} // namespace
} // namespace quillon::loop
