/*
 * Runs the whole program through run_main with --headless --sound and checks the WAV files and
 * text it produces. Cue runs are checked for the file's size, its RIFF tag, its rate and its data
 * length, and also for how stems differ and where a cue is silent. The sound demo is compared with
 * the plain cue 93 and with the asset viewer's frame hash, and a scripted run is compared with an
 * unscripted one over its first tick. An unwritable WAV must fail with code 1 and name the path.
 */
#include "run_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

namespace quillon::entry {
namespace {

using testing::run_main;
using testing::ScratchDirectory;

std::vector<uint8_t> read_bytes(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so a size check fails rather than the
    // read.
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

uint32_t u32_at(std::vector<uint8_t> const& bytes, size_t at)
{
    // The WAV header is little-endian; the top byte is cast to uint32 because shifting a promoted
    // int left by 24 would overflow for bytes of 0x80 or more.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(SoundCueRun, WritesAWavOfTheCue)
{
    struct Case {
        char const* name;
        std::vector<std::string> arguments;
        uint64_t frames;
    };
    // Frames here means stereo sample frames: 800 per tick at 48000 Hz gives 60 ticks a second, so
    // three seconds is 180 × 800 = 144000.
    Case const cases[] = {
        { "the cue $0xA0 for the default three seconds", { "--sound-cue", "$0xA0" }, 180 * 800 },
        { "the cue 0xa0 as a PSG stem", { "--sound-cue", "0xa0", "--stem", "psg" }, 180 * 800 },
        { "music $93 for 30 ticks", { "--sound-cue", "93", "--frames", "30" }, 30 * 800 },
        { "one tick", { "--sound-cue", "93", "--frames", "1" }, 800 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        // The --wav path goes first and each case's own options are appended after it.
        std::vector<std::string> arguments = { "--headless", "--sound", "--wav", scratch / "cue.wav" };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto const outcome = run_main(arguments);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, "") << "a cue prints no summary";
        EXPECT_EQ(outcome.code, 0);
        auto const wav = read_bytes(scratch / "cue.wav");
        // The header is 44 bytes, followed by 4 bytes per frame for two 16-bit channels; one tick
        // gives 44 + 3200 = 3244.
        ASSERT_EQ(wav.size(), 44 + 4 * c.frames);
        EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
        // In a WAV header, offset 24 holds the sample rate and offset 40 holds the data chunk's
        // byte count.
        EXPECT_EQ(u32_at(wav, 24), 48'000u);
        EXPECT_EQ(u32_at(wav, 40), 4 * c.frames);
    }
}

TEST(SoundCueRun, StemsDifferFromTheMixAndEachOther)
{
    ScratchDirectory scratch;
    std::vector<std::vector<uint8_t>> files;
    for (char const* stem : { "mix", "fm", "psg" }) {
        auto const outcome = run_main({ "--headless", "--sound", "--sound-cue", "93", "--frames", "60", "--stem", stem,
                                        "--wav", scratch / (std::string(stem) + ".wav") });
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        files.push_back(read_bytes(scratch / (std::string(stem) + ".wav")));
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_NE(files[0], files[2]);
    EXPECT_NE(files[1], files[2]);
}

TEST(SoundCueRun, SilenceIsWrittenAsZeros)
{
    // The short blip effect has only a PSG voice: its FM stem is silence, and after
    // the effect's end the mix is silent too.
    ScratchDirectory scratch;
    for (char const* stem : { "fm", "mix" }) {
        SCOPED_TRACE(stem);
        auto const outcome = run_main({ "--headless", "--sound", "--sound-cue", "9e", "--frames", "60", "--stem", stem,
                                        "--wav", scratch / "silence.wav" });
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        auto const wav = read_bytes(scratch / "silence.wav");
        ASSERT_EQ(wav.size(), 44u + 4 * 60 * 800);
        // The FM stem must be zero from the first data byte on; for the mix only the last 10 ticks
        // are checked. With 60 ticks that means 192044 − 32000 = byte 160044 onward.
        size_t const from = std::string(stem) == "fm" ? 44 : wav.size() - 4 * 800 * 10;
        EXPECT_TRUE(
            std::all_of(wav.begin() + static_cast<std::ptrdiff_t>(from), wav.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(SoundCueRun, AnUnwritableWavNamesThePath)
{
    ScratchDirectory scratch;
    std::string const path = scratch / "missing/cue.wav";
    auto const outcome = run_main({ "--headless", "--sound", "--sound-cue", "93", "--frames", "1", "--wav", path });
    EXPECT_EQ(outcome.code, 1);
    // The message must start with "error: ", then the path and ": ", whatever system text follows.
    EXPECT_TRUE(outcome.err.starts_with("error: " + path + ": ")) << outcome.err;
}

std::string frame_of(std::string const& summary)
{
    std::smatch found;
    // Returns the 16 hex digits after frame=, or an empty string when the summary has none.
    return std::regex_search(summary, found, std::regex("frame=([0-9a-f]{16})")) ? found[1].str() : "";
}

TEST(SoundDemoRun, PlaysMusic93OverTheAssetViewer)
{
    ScratchDirectory scratch;
    auto const demo = run_main({ "--headless", "--sound", "--frames", "600", "--wav", scratch / "demo.wav" });
    ASSERT_EQ(demo.code, 0) << demo.err;
    EXPECT_TRUE(std::regex_match(demo.out, std::regex("Sound demo: ticks=600 frame=[0-9a-f]{16}\n"))) << demo.out;

    // Without --scripted no button is pressed: what plays is the music alone.
    auto const cue
        = run_main({ "--headless", "--sound", "--sound-cue", "93", "--frames", "600", "--wav", scratch / "cue.wav" });
    ASSERT_EQ(cue.code, 0) << cue.err;
    auto const samples = read_bytes(scratch / "demo.wav");
    // 600 ticks × 1600 16-bit samples × 2 bytes, plus the 44-byte header.
    EXPECT_EQ(samples.size(), 44u + 600 * 1600 * 2);
    EXPECT_TRUE(samples == read_bytes(scratch / "cue.wav"));

    auto const viewer = run_main({ "--headless", "--assets", "--frames", "600" });
    ASSERT_EQ(viewer.code, 0) << viewer.err;
    EXPECT_EQ(frame_of(demo.out), frame_of(viewer.out));
    // Without this check, two summaries that both lack a frame hash would compare equal.
    EXPECT_NE(frame_of(demo.out), "");
}

TEST(SoundDemoRun, ScriptedPressesStartTheEffect)
{
    ScratchDirectory scratch;
    for (bool scripted : { false, true }) {
        std::vector<std::string> arguments = { "--headless", "--sound",
                                               "--frames",   "130",
                                               "--wav",      scratch / (scripted ? "scripted.wav" : "plain.wav") };
        if (scripted)
            arguments.push_back("--scripted");
        auto const outcome = run_main(arguments);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
    }
    auto const plain = read_bytes(scratch / "plain.wav");
    auto const scripted = read_bytes(scratch / "scripted.wav");
    ASSERT_EQ(plain.size(), scripted.size());
    // B on tick 0: the effect sounds from the first tick on.
    constexpr std::ptrdiff_t FIRST_TICK_END = 44 + 1600 * 2;
    // Only the first tick's bytes are compared, which is enough to show the press on tick 0.
    EXPECT_FALSE(std::equal(plain.begin() + 44, plain.begin() + FIRST_TICK_END, scripted.begin() + 44));
}

} // namespace
} // namespace quillon::entry
