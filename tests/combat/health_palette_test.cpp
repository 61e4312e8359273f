/*
 * Checks the health palettes: reading each fixture set of 16-colour palettes, choosing one by
 * health index, and collecting indexed palettes. It also checks the palette signals emitted for
 * flashes, whitening and fades. Expected palettes are rebuilt colour by colour from the fixture
 * data, and emitted output is compared as whole GameSignal vectors.
 */
#include "combat/health_palette.h"

#include "combat/fixture_rom.h"

#include "fixture/combat_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "rom/reader.h"

#include <gtest/gtest.h>

namespace quillon::combat {
namespace {

using game_types::GameSignal;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

using test::fixture_rom;

// Rebuilds the palette the fixture placed at this set and index, so it can be compared with what
// the readers return.
Palette fixture_palette(unsigned set, unsigned index)
{
    Palette palette {};
    for (unsigned c = 0; c < 16; ++c)
        palette[c] = fixture::fixture_palette_colour(set, index, c);
    return palette;
}

TEST(HealthPalettes, SetsHoldTheirCountWordPlusOnePalettes)
{
    for (unsigned set = 0; set < fixture::PALETTE_SET_COUNTS.size(); ++set) {
        auto health = read_health_palette_set(fixture_rom(), set);
        ASSERT_TRUE(health) << set << ": " << health.error();
        ASSERT_EQ(health->palettes.size(), fixture::PALETTE_SET_COUNTS[set]) << "set " << set;
        EXPECT_EQ(health->line, 1);
        EXPECT_EQ(health->palettes.back(), fixture_palette(set, fixture::PALETTE_SET_COUNTS[set] - 1));
    }
    // In the fixture, the flash palette equals set 0's first palette.
    auto flash = read_flash_palette(fixture_rom());
    ASSERT_TRUE(flash) << flash.error();
    EXPECT_EQ(*flash, fixture_palette(0, 0));
}

TEST(HealthPalettes, HealthIndexSelection)
{
    auto one = read_health_palette_set(fixture_rom(), 1).value(); // count word 0
    auto sixteen = read_health_palette_set(fixture_rom(), 2).value();
    struct Case {
        char const* name;
        HealthPalette const& palette;
        std::size_t index;
        Palette expected;
    } const cases[] = {
        { "count word 0: index 0", one, 0, fixture_palette(1, 0) },
        { "count word 0: any index", one, 9, fixture_palette(1, 0) },
        { "16 palettes: index 3", sixteen, 3, fixture_palette(2, 3) },
        { "16 palettes: index 20 shows the last", sixteen, 20, fixture_palette(2, 15) },
    };
    // An index past the end shows the last palette: set 2 has 16, so index 20 gives palette 15. A
    // set whose count word is 0 holds one palette, which every index returns.
    for (auto const& c : cases)
        EXPECT_EQ(c.palette.at(c.index), c.expected) << c.name;
}

TEST(HealthPalettes, IndexedPalettesOfTheRound3Boss)
{
    // Palette 5 starts 5 * 32 bytes after INDEXED_PALETTES because each palette is 16 words. A
    // range from 4 to 4, or a zero count, is rejected as empty.
    auto health = collect_health_palette(fixture_rom(), 1, 0, 16);
    ASSERT_TRUE(health) << health.error();
    ASSERT_EQ(health->palettes.size(), 16u);
    EXPECT_EQ(health->palettes[5][0], rom::read_word(fixture_rom(), INDEXED_PALETTES + 5 * 32).value());

    EXPECT_EQ(collect_health_palette(fixture_rom(), 1, 4, 4).error(), "empty boss health palette");
    EXPECT_EQ(read_health_palette(fixture_rom(), 1, 0x1000, 0).error(), "empty boss health palette");
    // The fifth offset leads past the image.
    fixture::Variant rom;
    // The offset word is redirected to $FFF0, and the image is cut 8 bytes into that palette, so
    // the read fails at the first word past the cut.
    rom.word(INDEXED_OFFSETS + 2 * 4, 0xFFF0).cut(INDEXED_PALETTES + 0xFFF0 + 8);
    EXPECT_EQ(collect_health_palette(rom, 1, 0, 16).error(), "truncated ROM word at $05205a");
}

TEST(HealthPalettes, FlashSequences)
{
    auto health = read_health_palette_set(fixture_rom(), 2).value();
    Palette const flash = read_flash_palette(fixture_rom()).value();
    Palette const shown = health.at(4);
    struct Case {
        char const* name;
        std::uint32_t state;
        std::vector<Palette> writes; // one per tick, while any
    } const cases[] = {
        { "idle", 0, {} },
        { "length 1 only restores", 1, { shown } },
        { "length 4 alternates, flash first", 4, { flash, shown, flash, shown } },
        { "length 5", 5, { flash, shown, flash, shown, shown } },
    };
    // Each case runs two ticks more than it writes, so calls made after the state reaches 0 must
    // emit nothing. In the traced cases, even lengths alternate flash and shown, and length 5 ends
    // with two shown palettes.
    for (auto const& c : cases) {
        std::uint32_t state = c.state;
        std::vector<GameSignal> out;
        for (std::size_t tick = 0; tick < c.writes.size() + 2; ++tick)
            flash_health_palette(flash, out, state, health, 4);
        ASSERT_EQ(out.size(), c.writes.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], (GameSignal { signal::Palette { palette::SetLine { c.writes[i], 1 } } }))
                << c.name << ", tick " << i;
        // Every sequence counts the state down to exactly 0.
        EXPECT_EQ(state, 0u) << c.name;
    }
}

TEST(HealthPalettes, WhiteningRanges)
{
    struct Case {
        char const* name;
        std::uint8_t first, last;
        std::vector<std::uint8_t> lines;
    } const cases[] = {
        { "lines 1 to 3", 1, 3, { 1, 2, 3 } },
        { "one line", 2, 2, { 2 } },
        { "3 to 1 is empty", 3, 1, {} },
        { "up to 255 ends", 254, 255, { 254, 255 } },
    };
    // One Whiten is emitted per line from first to last inclusive. A first above last gives
    // nothing, and a last of 255 must still end without the 8-bit line wrapping back to 0.
    for (auto const& c : cases) {
        std::vector<GameSignal> out;
        whiten_palette_lines(out, c.first, c.last);
        std::vector<GameSignal> expected;
        for (std::uint8_t line : c.lines)
            expected.push_back(signal::Palette { palette::Whiten { line } });
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(HealthPalettes, FadeWritesOneStepTowardTheHealthPalette)
{
    auto health = read_health_palette_set(fixture_rom(), 0).value();
    std::vector<GameSignal> out;
    // The argument picks health index 1 of set 0, and the FadeTo carries the set's line, which is
    // 1.
    fade_to_health_palette(health, out, 1);
    EXPECT_EQ(out, (std::vector<GameSignal> { signal::Palette { palette::FadeTo { fixture_palette(0, 1), 1 } } }));
}

} // namespace
} // namespace quillon::combat
