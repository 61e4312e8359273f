/*
 * Tests the scripted input patterns, the Scene wrapper around the engine demo, the headless loop
 * with a recording sound back end, and the CSV trace writer. The pattern rows are looked up by
 * tick and compared on both held and pressed bits. The headless tests build a Scene, a Frame and a
 * RecordingSound, then read back the WAV vector, the recorded calls or the returned error. The
 * trace tests write rows through TraceWriter and compare the file byte for byte after the writer's
 * scope closes.
 */
#include "entry/headless.h"
#include "entry/scene.h"
#include "entry/trace.h"
#include "loop/recording_sound.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <utility>
#include <fstream>
#include <sstream>
#include <vector>

#include "render/frame.h"
#include "run_main.h"

namespace quillon::entry {
namespace {

using loop::testing::RecordingSound;

using input::mask::LEFT;
using input::mask::RIGHT;
using input::mask::C;
using input::mask::B;
using input::mask::START;

TEST(ScriptedInput, Patterns)
{
    struct Row {
        char const* name;
        // A pattern is any function from a tick number to that tick's input, so the demo and menu
        // rows share one loop.
        input::Input (*pattern)(uint64_t);
        uint64_t tick;
        input::Input expected;
    };
    Row const rows[] = {
        { "demo walks right first", engine_demo_input, 0, { RIGHT, 0 } },
        { "demo jumps at 10", engine_demo_input, 10, { RIGHT, C } },
        { "demo attacks at 50", engine_demo_input, 50, { RIGHT, B } },
        { "demo walks left from 240", engine_demo_input, 240, { LEFT, 0 } },
        { "demo jumps at 460 walking left", engine_demo_input, 460, { LEFT, C } },
        { "demo walks right again from 480", engine_demo_input, 480, { RIGHT, 0 } },
        { "menu holds Right at 0", scripted_menu_input, 0, { RIGHT, 0 } },
        { "menu holds no Right on tick 1 only", scripted_menu_input, 1, { 0, 0 } },
        { "menu holds Right on tick 91", scripted_menu_input, 91, { RIGHT, 0 } },
        { "menu presses C at 24", scripted_menu_input, 24, { RIGHT | C, C } },
        { "menu holds C through 53", scripted_menu_input, 53, { RIGHT | C, 0 } },
        { "menu lets C go at 54", scripted_menu_input, 54, { RIGHT, 0 } },
        { "menu presses B at 40", scripted_menu_input, 40, { RIGHT | C | B, B } },
        { "menu presses B at 70", scripted_menu_input, 70, { RIGHT | B, B } },
        { "menu repeats every 90 ticks", scripted_menu_input, 90 * 7 + 24, { RIGHT | C, C } },
    };
    for (auto const& row : rows) {
        auto const input = row.pattern(row.tick);
        // The row name goes into the failure message so a failing tick is identifiable inside the
        // loop.
        EXPECT_EQ(input.held, row.expected.held) << row.name;
        EXPECT_EQ(input.pressed, row.expected.pressed) << row.name;
    }
}

TEST(Scene, EngineDemoDispatch)
{
    Scene scene(EngineDemo {});
    EXPECT_EQ(scene.scripted_input(10), engine_demo_input(10));
    // The tick result is expected true on the tick that presses C and false on the following tick,
    // which only holds Right.
    EXPECT_TRUE(scene.tick(input::Input { RIGHT, C }, 320)); // a jump
    EXPECT_FALSE(scene.tick(input::Input { RIGHT, 0 }, 320));
    EXPECT_FALSE(scene.quit_requested());
    EXPECT_FALSE(scene.is_play());
    ASSERT_NE(scene.engine_demo(), nullptr);
    // Each of the two ticks is expected to move x by 512 in fixed point from 10240, giving 10240 +
    // 1024 = 11264.
    EXPECT_EQ(scene.engine_demo()->x, 10240 + 2 * 512);
}

TEST(HeadlessLoop, TheSoundDemoPatternDrivesTheSoundAndEveryTickFillsTheWav)
{
    Scene scene(EngineDemo {});
    render::Frame frame;
    RecordingSound sound;
    std::vector<int16_t> wav;
    HeadlessRun run;
    run.frames = 121;
    run.sound_demo = true;
    run.scripted = true;
    run.wav_samples = &wav;
    auto const ticks = run_headless(run, scene, frame, &sound);
    ASSERT_TRUE(ticks) << ticks.error();
    // Every tick appends TICK_SAMPLES to the WAV vector, so 121 frames give 121 times that many.
    EXPECT_EQ(wav.size(), 121 * loop::TICK_SAMPLES);
    EXPECT_EQ(std::count(sound.calls.begin(), sound.calls.end(), "sfx 9d"), 2); // ticks 0 and 120
    // One render call is expected for each of the 121 ticks.
    EXPECT_EQ(std::count(sound.calls.begin(), sound.calls.end(), "render 1600"), 121);
}

TEST(HeadlessLoop, ASoundFailureEndsTheRun)
{
    Scene scene(EngineDemo {});
    render::Frame frame;
    RecordingSound sound;
    // A set failure makes the recording sound fail, and run_headless must hand that text back
    // unchanged as its error.
    sound.failure = "invalid SFX channel count";
    HeadlessRun run;
    run.sound_demo = true;
    run.scripted = true;
    auto const ticks = run_headless(run, scene, frame, &sound);
    ASSERT_FALSE(ticks);
    EXPECT_EQ(ticks.error(), "invalid SFX channel count");
}

std::string read_file(std::filesystem::path const& path)
{
    // Binary mode keeps the bytes as written, so line endings compare exactly.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TraceWriter, WritesTheHeaderAndOneRowATick)
{
    testing::ScratchDirectory scratch;
    auto const path = scratch / "trace.csv";
    {
        // The writer lives in an inner scope, so it is destroyed before the file is read back.
        auto trace = TraceWriter::create(path);
        ASSERT_TRUE(trace) << trace.error();
        TraceRow row;
        row.tick = 0;
        row.part = 2;
        // Negative fixed-point values and a score of 4294967295, the largest uint32, check that
        // sign and full range print unchanged.
        row.x_fixed = -256;
        row.y_fixed = 49152;
        row.vy = -1472;
        row.camera_x = -1;
        row.camera_y = 64;
        row.grounded = true;
        row.complete = false;
        row.round = 1;
        row.substage = 3;
        row.health = 255;
        row.score = 4294967295u;
        row.lives = 9;
        ASSERT_TRUE(trace->write_game_row(row));
        // A menu row fills only the tick and the ninth column, complete; the other twelve stay
        // empty.
        ASSERT_TRUE(trace->write_menu_row(1234, true));
        ASSERT_TRUE(trace->write_menu_row(1235, false));
        ASSERT_TRUE(trace->flush());
    }
    EXPECT_EQ(read_file(path),
              "tick,part,x_fixed,y_fixed,vy,camera_x,camera_y,grounded,complete,round,substage,health,score,lives\n"
              "0,2,-256,49152,-1472,-1,64,true,false,1,3,255,4294967295,9\n"
              "1234,,,,,,,,true,,,,,\n"
              "1235,,,,,,,,false,,,,,\n");
}

TEST(TraceWriter, AFileThatCannotBeCreatedGivesTheSystemsTextAlone)
{
    testing::ScratchDirectory scratch;
    // The parent folder "missing" is never made, so opening fails, and the error is the system's
    // message with no path in front.
    auto const trace = TraceWriter::create(scratch.path() / "missing" / "trace.csv");
    ASSERT_FALSE(trace);
    EXPECT_EQ(trace.error(), "No such file or directory");
}

TEST(TraceWriter, AFullDeviceFailsTheFlush)
{
    auto const device = quillon::test::full_device();
    // full_device gives no path where no such device exists, and the test is skipped then.
    if (!device)
        GTEST_SKIP() << "no device here that fails every write as a full disk (Linux's /dev/full)";
    auto trace = TraceWriter::create(*device);
    ASSERT_TRUE(trace) << trace.error(); // the header waits in the buffer
    // The header reaches the device only here, so the full-disk error appears at the flush and not
    // at create.
    auto const flushed = trace->flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error(), "No space left on device");
}

} // namespace
} // namespace quillon::entry
