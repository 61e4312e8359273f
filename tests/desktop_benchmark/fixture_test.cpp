/*
 * Checks the benchmark's inputs and metadata: the fixture batch at several widths and ticks, and
 * the HD art pack written at scale 10. It also checks the CPU model taken from cpuinfo-style text
 * and the git revision read by running git under a time limit. The git test copies an echo program
 * under the name git into a fresh folder placed ahead of PATH. Environment variables, restored
 * when each ScopedEnvironment ends, steer what it prints.
 */
#include <chrono>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "art_pack/pack.h"
#include "art_pack/source.h"
#include "desktop_benchmark/benchmark.h"
#include "desktop_benchmark/metadata.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/system.h"

namespace fixture_cases {

using namespace quillon;
using desktop_benchmark::fixture;

TEST(BenchmarkFixture, CoversTheScreenWithTilesUnderSprites)
{
    // Background tiles cover 28 rows of 8 lines and enough 8-pixel columns to span the width,
    // rounded up: 320 / 8 = 40, 398 / 8 = 49.75 → 50, 426 / 8 = 53.25 → 54. Then 160 sprite
    // commands follow.
    struct Case {
        uint32_t width;
        size_t background;
        int32_t first_x;
    } const cases[] = {
        { 320, 28 * 40, 0 },
        // A wider frame starts its columns at its left edge: 39 pixels left of the game screen.
        { 398, 28 * 50, -39 },
        { 426, 28 * 54, -53 },
    };
    for (auto const& c : cases) {
        auto const batch = fixture(c.width, 0);
        EXPECT_EQ(batch.commands.size(), c.background + 160) << c.width;
        // The first command sits at the frame's left edge, -(width - 320) / 2; for 426 that is
        // -53.
        EXPECT_EQ(batch.commands.front().x, c.first_x) << c.width;
        EXPECT_EQ(batch.tiles.size(), 32u);
        EXPECT_EQ(batch.palettes.size(), 4u);
        EXPECT_EQ(batch.backdrop, (render::Color { 17, 23, 31 }));
        ASSERT_EQ(batch.changes.size(), 1u);
        EXPECT_EQ(batch.changes[0].line, 113u);
        EXPECT_EQ(batch.changes[0].cram_line, 1u);
        // Both checks fit palette 1 rotated left by three, colours[i] = palettes[1][(i + 3) % 16],
        // where 13 wraps to 0.
        EXPECT_EQ(batch.changes[0].colors[0], batch.palettes[1][3]);
        EXPECT_EQ(batch.changes[0].colors[13], batch.palettes[1][0]);
    }
}

TEST(BenchmarkFixture, SpriteZeroIsMaskedAndCut)
{
    auto const batch = fixture(320, 0);
    // At width 320 the sprites follow 28 × 40 background commands, so this is sprite 0.
    auto const& sprite = batch.commands[28 * 40];
    EXPECT_EQ(sprite.rows, 0b1011'0101);
    EXPECT_EQ(sprite.end, 200u);
    EXPECT_EQ(sprite.x, -8);
    EXPECT_EQ(sprite.y, -8);
    EXPECT_EQ(sprite.flip, (render::Flip { true, true }));
}

TEST(BenchmarkFixture, TicksMoveOnlyRedAndSpritePositions)
{
    // Width 398, so the background is 28 × 50 commands.
    auto const a = fixture(398, 0), b = fixture(398, 1);
    EXPECT_EQ(a.tiles, b.tiles);
    for (size_t p = 0; p < a.palettes.size(); ++p)
        for (size_t i = 0; i < 16; ++i) {
            // Red rises by one per tick, wrapping at 256 through the uint8_t cast; green and blue
            // stay.
            EXPECT_EQ(uint8_t(a.palettes[p][i].r + 1), b.palettes[p][i].r);
            EXPECT_EQ(a.palettes[p][i].g, b.palettes[p][i].g);
            EXPECT_EQ(a.palettes[p][i].b, b.palettes[p][i].b);
        }
    size_t const background = 28 * 50;
    for (size_t i = 0; i < a.commands.size(); ++i) {
        auto moved = b.commands[i];
        // Sprites may move in x, so a's x is copied in first. Every other sprite field, and every
        // field of a background command, must match.
        if (i >= background)
            moved.x = a.commands[i].x;
        EXPECT_EQ(std::tie(moved.tile, moved.palette, moved.x, moved.y, moved.flip, moved.rows, moved.end),
                  std::tie(a.commands[i].tile, a.commands[i].palette, a.commands[i].x, a.commands[i].y,
                           a.commands[i].flip, a.commands[i].rows, a.commands[i].end))
            << i;
    }
    // Sprite 1 steps right by one pixel a tick.
    EXPECT_EQ(b.commands[background + 1].x, a.commands[background + 1].x + 1);
}

TEST(BenchmarkPack, WritesAndLoadsTheTenTimesPack)
{
    auto const folder = std::filesystem::path(::testing::TempDir()) / "quillon-benchmark-pack";
    std::filesystem::remove_all(folder);
    // Writes the pack under folder and loads it back.
    auto const pack = desktop_benchmark::hd_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error();
    EXPECT_EQ((*pack)->replacement_count(), 128u);
    EXPECT_EQ((*pack)->scale, 10u);
    EXPECT_EQ((*pack)->name, "Procedural renderer benchmark");
    auto const sheet = art_pack::decode_png_rgba(folder / "procedural-hd10" / "tiles.png");
    ASSERT_TRUE(sheet.has_value()) << sheet.error();
    // At scale 10 a tile is 80 pixels square, so 1280 × 640 holds 16 × 8 = 128 tiles, the
    // replacement count.
    EXPECT_EQ(sheet->width, 1280u);
    EXPECT_EQ(sheet->height, 640u);
    // Tile 1 on line 0: its pixel (0, 0) is index 2, a little redder than the palette's colour; every eleventh texel
    // half clear.
    auto const colour = fixture(320, 0).palettes[0][2];
    // Row-major index 8 × 10 = 80 is pixel (80, 0), the first texel of tile 1; index 81 is its
    // right neighbour.
    EXPECT_EQ(sheet->pixels[8 * 10], (art_pack::Rgba { uint8_t(colour.r + 1), colour.g, colour.b, 128 }));
    EXPECT_EQ(sheet->pixels[8 * 10 + 1], (art_pack::Rgba { uint8_t(colour.r + 2), colour.g, colour.b, 255 }));
    // Tile 0's pixel (0, 0) is transparent.
    EXPECT_EQ(sheet->pixels[0][3], 0);
    std::filesystem::remove_all(folder);
}

TEST(BenchmarkMetadata, CpuIsTheFirstModelNameLine)
{
    using desktop_benchmark::cpu_model;
    // Returns the whole first "model name" line, key included, ending at its line break; later
    // matches are ignored.
    EXPECT_EQ(cpu_model("processor\t: 0\nmodel name\t: Example CPU @ 3.0GHz\nflags\t: x\nmodel name\t: other\n"),
              "model name\t: Example CPU @ 3.0GHz");
    // A match on a last line without a line break still counts; text with no such line gives
    // nullopt.
    EXPECT_EQ(cpu_model("model name\t: last line without a break"), "model name\t: last line without a break");
    EXPECT_EQ(cpu_model("processor\t: 0\nCPU part\t: 0xd0c\n"), std::nullopt);
    EXPECT_EQ(cpu_model(""), std::nullopt);
}

TEST(BenchmarkMetadata, TheRevisionIsFortyDigitsThatGitPrintsInTime)
{
    // A stand-in git, first on the PATH: it prints what QUILLON_ECHO_PRINT holds, exits with QUILLON_ECHO_EXIT,
    // or never ends with QUILLON_ECHO_WAIT.
    using namespace std::chrono_literals;
    namespace fs = std::filesystem;
    fs::path const echo = platform::path_from_utf8(QUILLON_TEST_ECHO);
    fs::path const folder = test::temp_path("quillon-benchmark-git");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Named git with the echo program's own extension, so a lookup of git on PATH finds it.
    fs::copy_file(echo, folder / fs::path("git").replace_extension(echo.extension()));
    // PATH entries are separated by ';' on Windows and ':' elsewhere.
    char const* const separator = platform::system() == platform::System::Windows ? ";" : ":";
    test::ScopedEnvironment const path {
        { "PATH", platform::utf8(folder) + separator + platform::environment_variable("PATH").value_or("") }
    };
    // Mixed-case hexadecimal, expected back exactly as printed.
    std::string const revision = "0123456789abcdef0123456789ABCDEF01234567";
    struct Case {
        char const* name;
        char const* variable;
        std::string value;
        std::chrono::milliseconds limit;
        Result<std::string> expected;
    };
    // One trailing line break is dropped before the check. Other output is quoted with tabs and
    // line breaks escaped, and long text keeps its first 60 characters ("fatal:", the tab and 53
    // x) followed by "...". Only the case that must time out gets a short 300 ms limit.
    Case const cases[] = {
        { "forty digits and a line break", "QUILLON_ECHO_PRINT", revision + "\n", 60s, revision },
        { "forty-one digits", "QUILLON_ECHO_PRINT", revision + "8\n", 60s,
          fail(fmt::format("git printed \"{}8\", not forty hexadecimal digits", revision)) },
        { "not hexadecimal", "QUILLON_ECHO_PRINT", "g123456789abcdef0123456789abcdef01234567", 60s,
          fail("git printed \"g123456789abcdef0123456789abcdef01234567\", not forty hexadecimal digits") },
        { "a long text, cut", "QUILLON_ECHO_PRINT", "fatal:\t" + std::string(300, 'x'), 60s,
          fail("git printed \"fatal:\\t" + std::string(53, 'x') + "...\", not forty hexadecimal digits") },
        { "its arguments, as the stand-in prints them", "QUILLON_ECHO_ERROR", "2", 60s,
          fail("git printed \"rev-parse\\nHEAD\", not forty hexadecimal digits") },
        { "a failure", "QUILLON_ECHO_EXIT", "128", 60s, fail("git exited with code 128") },
        { "no end", "QUILLON_ECHO_WAIT", "1", 300ms, fail("git did not finish within 300 ms") },
    };
    for (Case const& c : cases) {
        // Sets only this case's variable, restored when the iteration ends so cases do not leak
        // into each other.
        test::ScopedEnvironment const set { { c.variable, c.value } };
        auto const got = desktop_benchmark::git_revision(c.limit);
        // Presence is checked first, so the comparison below reads only the side of the Result
        // that exists.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name << ": " << (got ? *got : got.error());
        if (got)
            EXPECT_EQ(*got, *c.expected) << c.name;
        else
            EXPECT_EQ(got.error(), c.expected.error()) << c.name;
    }
    // The benchmark goes on without it.
    test::ScopedEnvironment const waits { { "QUILLON_ECHO_WAIT", "1" } };
    // git never finishes here, and with a 300 ms limit collect_metadata still succeeds and leaves
    // the revision empty.
    auto const metadata
        = desktop_benchmark::collect_metadata({ "--render-benchmark" }, "gpu", "renderer", {}, 1, 300ms);
    ASSERT_TRUE(metadata) << metadata.error();
    EXPECT_EQ(metadata->revision, std::nullopt);
    fs::remove_all(folder);
}

} // namespace fixture_cases
