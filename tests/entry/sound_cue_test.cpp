#include "run_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quillon::entry {
namespace {

using testing::run_main;
using testing::ScratchDirectory;

std::vector<uint8_t> read_file(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

uint32_t u32_at(std::vector<uint8_t> const& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(SoundCueRun, WritesAWavOfTheCue)
{
    struct Case {
        char const* name;
        std::vector<std::string> arguments;
        uint64_t frames;
    };
    Case const cases[] = {
        { "the cue $0xA0 for the default three seconds", { "--sound-cue", "$0xA0" }, 180 * 800 },
        { "the cue 0xa0 as a PSG stem", { "--sound-cue", "0xa0", "--stem", "psg" }, 180 * 800 },
        { "music $93 for 30 ticks", { "--sound-cue", "93", "--frames", "30" }, 30 * 800 },
        { "one tick", { "--sound-cue", "93", "--frames", "1" }, 800 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        std::vector<std::string> arguments = { "--headless", "--sound", "--wav", scratch / "cue.wav" };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto const outcome = run_main(arguments);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, "") << "a cue prints no summary";
        EXPECT_EQ(outcome.code, 0);
        auto const wav = read_file(scratch / "cue.wav");
        ASSERT_EQ(wav.size(), 44 + 4 * c.frames);
        EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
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
        files.push_back(read_file(scratch / (std::string(stem) + ".wav")));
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
        auto const wav = read_file(scratch / "silence.wav");
        ASSERT_EQ(wav.size(), 44u + 4 * 60 * 800);
        size_t const from = std::string(stem) == "fm" ? 44 : wav.size() - 4 * 800 * 10;
        EXPECT_TRUE(std::all_of(wav.begin() + static_cast<std::ptrdiff_t>(from), wav.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(SoundCueRun, AnUnwritableWavNamesThePath)
{
    ScratchDirectory scratch;
    std::string const path = scratch / "missing/cue.wav";
    auto const outcome = run_main({ "--headless", "--sound", "--sound-cue", "93", "--frames", "1", "--wav", path });
    EXPECT_EQ(outcome.code, 1);
    EXPECT_TRUE(outcome.err.starts_with("error: " + path + ": ")) << outcome.err;
}

} // namespace
} // namespace quillon::entry
