/*
 * Checks the sound demo's scripted button pattern and render_sound_tick, which turns one tick's
 * input into sound engine calls and then renders the tick's samples. A RecordingSound double logs
 * each call as text, fills rendered samples with 7 and can fail its music and effect starts, so
 * each test compares the call log, the buffer and the returned result. A null engine renders
 * nothing and leaves the buffer as it was. A failed start ends the tick with the engine's message
 * instead of a rendered flag.
 */
#include "loop/scene.h"
#include "loop/sound_tick.h"
#include "loop/tick.h"
#include "loop/recording_sound.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quillon::loop {
namespace {

using testing::RecordingSound;

using input::mask::B;
using input::mask::START;

// A scene outside play that does nothing: the sound tick asks a scene only whether it is play.
class QuietScene final : public Scene {
public:
    input::Input scripted_input(uint64_t) const override { return {}; }
    bool tick(input::Input, uint32_t) override { return false; }
    void draw(render::Frame&) const override { }
    bool quit_requested() const override { return false; }
    bool is_play() const override { return false; }
};

// held and pressed are compared separately, so a row fails if either half differs; ticks 0 and 240
// press B while tick 1 presses nothing.
TEST(ScriptedInput, SoundDemoPattern)
{
    struct Row {
        char const* name;
        uint64_t tick;
        input::Input expected;
    };
    Row const rows[] = {
        { "sound demo presses B at 0", 0, { B, B } },
        { "sound demo is quiet at 1", 1, { 0, 0 } },
        { "sound demo presses B at 240", 240, { B, B } },
    };
    for (auto const& row : rows) {
        auto const input = sound_demo_input(row.tick);
        EXPECT_EQ(input.held, row.expected.held) << row.name;
        EXPECT_EQ(input.pressed, row.expected.pressed) << row.name;
    }
}

TEST(RenderSoundTick, WithoutASoundEngineNothingIsRendered)
{
    QuietScene scene;
    std::array<int16_t, TICK_SAMPLES> samples {};
    // A nonzero mark in the buffer shows that without an engine nothing is written, not even
    // zeros.
    samples[0] = 5;
    auto const rendered = render_sound_tick(nullptr, scene, input::Input { START, START }, true, samples);
    ASSERT_TRUE(rendered);
    // The result holds whether samples were rendered; with a null engine it succeeds but says
    // false.
    EXPECT_FALSE(*rendered);
    EXPECT_EQ(samples[0], 5);
}

TEST(RenderSoundTick, StartRestartsTheMusicAndBSoundsTheDemoEffect)
{
    struct Row {
        char const* name;
        input::Input input;
        bool sound_demo;
        std::vector<std::string> calls;
    };
    // Each row with an engine ends in "render 1600", the size of the TICK_SAMPLES buffer; Start
    // always logs stop_all before "music 93", and B counts only when pressed in the sound demo.
    Row const rows[] = {
        { "a quiet tick renders", {}, true, { "render 1600" } },
        { "Start restarts music $93 after stopping everything",
          { START, START },
          true,
          { "stop_all", "music 93", "render 1600" } },
        { "B in the sound demo starts effect $9d", { B, B }, true, { "sfx 9d", "render 1600" } },
        { "B outside the sound demo is not an effect", { B, B }, false, { "render 1600" } },
        { "held B without a press is not an effect", { B, 0 }, true, { "render 1600" } },
    };
    for (auto const& row : rows) {
        QuietScene scene;
        RecordingSound sound;
        // A nonzero status lets the check below see that render_sound_tick called take_status,
        // which swaps the byte back to 0.
        sound.status = 3;
        std::array<int16_t, TICK_SAMPLES> samples {};
        auto const rendered = render_sound_tick(&sound, scene, row.input, row.sound_demo, samples);
        ASSERT_TRUE(rendered) << row.name;
        EXPECT_TRUE(*rendered) << row.name;
        EXPECT_EQ(sound.calls, row.calls) << row.name;
        // RecordingSound writes 7 into every sample, so a 7 in the last slot shows the whole
        // TICK_SAMPLES span reached render.
        EXPECT_EQ(samples[TICK_SAMPLES - 1], 7) << row.name;
        EXPECT_EQ(sound.status, 0) << "the status byte is taken: " << row.name;
    }
}

TEST(RenderSoundTick, AFailedStartEndsTheTickWithItsMessage)
{
    QuietScene scene;
    RecordingSound sound;
    // With failure set, start_music still logs its call and then returns this message as an error.
    sound.failure = "invalid music command $93";
    std::array<int16_t, TICK_SAMPLES> samples {};
    auto const rendered = render_sound_tick(&sound, scene, input::Input { START, START }, true, samples);
    // The error travels out as the tick's result, so no rendered flag exists to read.
    ASSERT_FALSE(rendered);
    EXPECT_EQ(rendered.error(), "invalid music command $93");
}

} // namespace
} // namespace quillon::loop
