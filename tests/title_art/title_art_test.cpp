/*
 * Checks the title artwork built from the fixture image: the starting VDP state and fade target,
 * the timed effects that step drives from the frame counter, the menu window written over the
 * picture, the options backdrop made by TitleArt::load, and the error texts of damaged images.
 * Most tests copy one freshly built TitleArt and change only the counter or the menu arguments, so
 * every check starts from the same state. The last test renders the pictures to PPM files and pins
 * the menu picture's checksum.
 */
#include "title_art/title_art.h"

#include "fixture/front_screens.h"
#include "fixture/variant.h"
#include "front_vdp/front_screen.h"
#include "front_vdp/logo.h"
#include "render/fade.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace title_art_cases {

using namespace quillon;
using namespace quillon::title_art;

namespace {

// The seven main-menu labels in row order; the menu tests show three of them at a time, starting
// from a scroll position.
constexpr std::array<std::string_view, 7> MAIN_MENU { "NEW GAME",     "CONTINUE",   "PRACTICE", "OPTIONS",
                                                      "ACHIEVEMENTS", "STATISTICS", "QUIT" };

// If the build fails, the expectation records its error and a default TitleArt comes back, so the
// calling test carries on and fails on its own checks.
TitleArt fixture_title()
{
    auto art = build_title_screen(fixture::default_fixture());
    EXPECT_TRUE(art) << art.error();
    return art ? std::move(*art) : TitleArt {};
}

// Returns the largest of the low three nibbles (bits 0 to 11) over all the words and ignores bits
// 12 to 15; for 0x0E42 it is 14.
unsigned largest_nibble(std::span<uint16_t const> words)
{
    unsigned largest = 0;
    for (uint16_t word : words) {
        for (unsigned shift = 0; shift < 12; shift += 4)
            largest = std::max(largest, (word >> shift) & 0xFu);
    }
    return largest;
}

// The menu window's first cell for the fixture's header and 3 rows (line 144 is cell row 18).
constexpr uint16_t MENU_WINDOW
    = 0xC000 + fixture::front_screens::MENU_ROW * 128 + fixture::front_screens::MENU_COLUMN * 2;

} // namespace

TEST(TitleArt, BuildsTheTitleFromTheFixture)
{
    auto const& rom = fixture::default_fixture();
    TitleArt art = fixture_title();

    EXPECT_EQ(art.vdp.cram, front_vdp::CramWords {}) << "starts black";
    // The fade target is palette set 2 with words 0 and 47 replaced, while the CRAM itself starts
    // all zero.
    auto set2 = front_vdp::read_palette_set(rom, 2).value();
    set2[0] = 0x200;
    set2[47] = 0x644;
    EXPECT_EQ(art.target, set2);
    EXPECT_EQ(art.vdp.line_scroll[0].plane_a, 12);
    EXPECT_EQ(art.vdp.line_scroll[223].plane_b, 0);
    EXPECT_EQ(art.frame_counter, 0);
    EXPECT_TRUE(std::equal(art.font_tiles.begin(), art.font_tiles.end(), rom.begin() + front_vdp::FONT_MAP));

    // Entries 0 to 20: the six records, then the first fifteen sliding sprites; 21 stays empty.
    auto logo = front_vdp::animate_logo(rom, 0, 0).value();
    // The sprite table is the logo at frame 0: its six records in entries 0 to 5, then its first
    // fifteen sprites from entry 6.
    EXPECT_EQ(art.vdp.sat[0], logo.records[0]);
    EXPECT_EQ(art.vdp.sat[6], logo.sprites[0]);
    EXPECT_EQ(art.vdp.sat[20], logo.sprites[14]);
    EXPECT_EQ(art.vdp.sat[21], (std::array<uint16_t, 4> {}));
    // The closed-menu text through the font tile table.
    EXPECT_EQ(art.vdp.read_word(0xC000 + 21 * 128 + 14 * 2), 0x2000 + art.font_tiles['P']);

    // The fade-in takes as many steps as the largest target nibble, then reports nothing left.
    unsigned steps = 0;
    // fade_step returns true while it still changes something, and the cap of 20 stops the loop if
    // it never returns false. The count must equal the largest target nibble, one step per unit.
    while (art.fade_step() && steps < 20)
        ++steps;
    EXPECT_EQ(steps, largest_nibble(art.target));
    EXPECT_EQ(art.vdp.cram, art.target);
    EXPECT_FALSE(art.fade_step());
}

TEST(TitleArt, StepFollowsTheFrameCounter)
{
    TitleArt const fresh = fixture_title();
    // Copies the fresh art, sets the counter to b and runs one step with colour-cycle counter 0.
    auto at = [&](uint16_t b) {
        TitleArt art = fresh;
        art.frame_counter = b;
        art.step(0);
        return art;
    };
    for (uint16_t b : { 80, 81, 64, 320 }) {
        // Drift happens only on multiples of 16 from 65 to 320: 80 and 320 drift, 81 is not a
        // multiple, and 64 is below the range. A drift moves CRAM words 16 and 47 one step from
        // black toward drift_target[0] and drift_target[31]. Every step adds one to frame_counter.
        bool drifts = b % 16 == 0 && b >= 65 && b <= 320;
        TitleArt art = at(b);
        EXPECT_EQ(art.vdp.cram[16], drifts ? front_vdp::step_colour_toward(0, art.drift_target[0]) : 0) << "b " << b;
        EXPECT_EQ(art.vdp.cram[47], drifts ? front_vdp::step_colour_toward(0, art.drift_target[31]) : 0) << "b " << b;
        EXPECT_EQ(art.frame_counter, b + 1);
    }
    for (uint16_t b : { 321, 352 }) {
        // At 321 and 352 the alternate colours are copied over both palette lines. Word 27 then
        // holds cycle colour 0, sprite 14 gains its 0x8000 attribute bit, and sprite 15 is left as
        // it was.
        TitleArt art = at(b);
        // Both lines take the alternate colours; word 27 then shows the cycling font colour.
        EXPECT_TRUE(
            std::equal(art.alternate_lines.begin(), art.alternate_lines.begin() + 11, art.vdp.cram.begin() + 16));
        EXPECT_EQ(art.vdp.cram[27], art.cycle_colours[0]);
        EXPECT_TRUE(std::equal(art.alternate_lines.begin(), art.alternate_lines.end(), art.vdp.cram.begin() + 32));
        EXPECT_EQ(art.vdp.sat[14][2] & 0x8000, 0x8000) << "b " << b;
        EXPECT_EQ(art.vdp.sat[15][2], fresh.vdp.sat[15][2]) << "b " << b;
    }
    for (uint16_t b : { 353, 355, 377 }) {
        TitleArt art = at(b);
        // Odd counters, and 377, change neither the sprites nor the line scroll.
        EXPECT_EQ(art.vdp.sat, fresh.vdp.sat) << "b " << b;
        EXPECT_EQ(art.vdp.line_scroll[0].plane_a, 12) << "b " << b;
    }
    for (uint16_t b : { 354, 356 }) {
        TitleArt art = at(b);
        EXPECT_EQ(art.vdp.sat[6][3], fresh.vdp.sat[6][3] - 1) << "b " << b;
        EXPECT_EQ(art.vdp.sat[20][3], fresh.vdp.sat[20][3] - 1) << "b " << b;
        EXPECT_EQ(art.vdp.sat[20][2] & 0x8000, 0x8000) << "b " << b;
        EXPECT_EQ(art.vdp.sat[14][1] & 0x7F, 15) << "b " << b;
        EXPECT_EQ(art.vdp.line_scroll[135].plane_a, 13) << "b " << b;
        EXPECT_EQ(art.vdp.line_scroll[136].plane_a, 12) << "b " << b;
        EXPECT_EQ(art.vdp.cram[45], 0x001) << "one unit toward red 14";
    }
    // At 354 word 45 is 0x001, one unit toward 0x00E, yet a single step at 377 or at 9000 already
    // gives 0x00E, so that word follows the counter and does not build up across steps.
    EXPECT_EQ(at(377).vdp.cram[45], 0x00E);
    EXPECT_EQ(at(9000).vdp.cram[45], 0x00E);

    // Run through the whole slide: twelve moves in all.
    TitleArt art = fresh;
    art.frame_counter = 340;
    for (int i = 0; i < 60; ++i)
        art.step(0);
    EXPECT_EQ(art.vdp.sat[6][3], fresh.vdp.sat[6][3] - 12);
    EXPECT_EQ(art.vdp.line_scroll[0].plane_a, 12 + 12);

    // The font colour cycles at half the counter's rate, sixteen colours round.
    struct Cycle {
        uint16_t counter;
        unsigned colour;
    };
    // The colour index is (counter / 2) % 16: 31 gives 15, 32 wraps to 0, and 65535 gives 32767 %
    // 16 = 15. step returns that colour and also writes it to CRAM word 27.
    for (auto [counter, colour] :
         { Cycle { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 31, 15 }, { 32, 0 }, { 65535, 15 } }) {
        TitleArt cycled = fresh;
        EXPECT_EQ(cycled.step(counter), fresh.cycle_colours[colour]) << "counter " << counter;
        EXPECT_EQ(cycled.vdp.cram[27], fresh.cycle_colours[colour]) << "counter " << counter;
    }
}

TEST(TitleArt, MenuTextRowsCursorAndArrows)
{
    auto const& rom = fixture::default_fixture();
    struct Case {
        char const* name;
        uint32_t scroll;
        uint32_t selected;
        bool up;
        bool down;
        std::string_view first_row;
        uint16_t cursor_y;
    };
    // The up arrow shows when scroll > 0 and the down arrow when scroll + 3 < 7, so scroll 2 (rows
    // 2 to 4) has both and scroll 4 (rows 4 to 6) only up. The cursor's y is 144 + 129 plus 16 for
    // each row below the window's first, and a selection above the window sits on the first row.
    std::vector<Case> const cases {
        { "top of 7: only the down arrow", 0, 0, false, true, "NEW GAME", 144 + 129 },
        { "middle: both arrows", 2, 3, true, true, "PRACTICE", 16 + 144 + 129 },
        { "scroll 4 shows the last rows: only the up arrow", 4, 5, true, false, "ACHIEVEMENTS", 16 + 144 + 129 },
        { "a cursor above the window draws on the first row", 4, 1, true, false, "ACHIEVEMENTS", 144 + 129 },
    };
    TitleArt const fresh = fixture_title();
    for (auto const& c : cases) {
        TitleArt art = fresh;
        auto written = write_title_menu_text(art, rom, MAIN_MENU, c.scroll, 3, c.selected);
        ASSERT_TRUE(written) << written.error();
        uint16_t space = 0x2000 | art.font_tiles[' '];
        // The arrows sit three cells left of the window's first cell; the down arrow is four cell
        // rows lower, at 128 bytes per row.
        EXPECT_EQ(art.vdp.read_word(MENU_WINDOW - 6), c.up ? 0x2000 | ARROW_UP_TILE : 0) << c.name;
        EXPECT_EQ(art.vdp.read_word(MENU_WINDOW + 512 - 6), c.down ? 0x2000 | ARROW_DOWN_TILE : 0) << c.name;
        // Each row is one space cell followed by the label, and each name word is 0x2000 on top of
        // the font tile.
        EXPECT_EQ(art.vdp.read_word(MENU_WINDOW), space) << c.name << ": one leading space";
        for (std::size_t i = 0; i < c.first_row.size(); ++i)
            EXPECT_EQ(art.vdp.read_word(MENU_WINDOW + 2 * (i + 1)), 0x2000 | art.font_tiles[c.first_row[i]]) << c.name;
        // Rows are 16 lines apart, so the cell row between two labels, 128 bytes on, stays blank.
        EXPECT_EQ(art.vdp.read_word(MENU_WINDOW + 128 + 2), space) << c.name << ": the rows between are blank";
        EXPECT_EQ(art.vdp.sat[0], (std::array<uint16_t, 4> { c.cursor_y, 0x0401, 0x8068, 140 })) << c.name;
        EXPECT_EQ(art.vdp.line_scroll[144].plane_a, 0) << c.name;
        EXPECT_EQ(art.vdp.line_scroll[191].plane_a, 0) << c.name;
        EXPECT_EQ(art.vdp.line_scroll[143].plane_a, 12) << c.name;
    }

    // The arrow tiles: rows 2..4 of an up and a down triangle in colour 11.
    TitleArt art = fresh;
    ASSERT_TRUE(write_title_menu_text(art, rom, MAIN_MENU, 0, 3, 0));
    // Tile rows are 4 bytes with two 4-bit pixels per byte, so 0x0B is one pixel of colour 11 and
    // 0xBB is two.
    std::array<uint8_t, 4> const narrow { 0x00, 0x0B, 0x00, 0x00 }, middle { 0x00, 0xBB, 0xB0, 0x00 },
        wide { 0x0B, 0xBB, 0xBB, 0x00 };
    auto row = [&](uint16_t tile, unsigned r) {
        std::array<uint8_t, 4> bytes {};
        // Tiles are 32 bytes each, so row r of a tile starts at tile * 32 + 4 * r.
        std::copy_n(art.vdp.vram.begin() + tile * 32 + 4 * r, 4, bytes.begin());
        return bytes;
    };
    EXPECT_EQ(row(ARROW_UP_TILE, 2), narrow);
    EXPECT_EQ(row(ARROW_UP_TILE, 3), middle);
    EXPECT_EQ(row(ARROW_UP_TILE, 4), wide);
    EXPECT_EQ(row(ARROW_DOWN_TILE, 2), wide);
    EXPECT_EQ(row(ARROW_DOWN_TILE, 4), narrow);
    EXPECT_EQ(row(ARROW_DOWN_TILE, 5), (std::array<uint8_t, 4> {}));
}

TEST(TitleArt, OptionsBackdropRedressesTheTitle)
{
    auto const& rom = fixture::default_fixture();
    auto loaded = TitleArt::load(rom);
    ASSERT_TRUE(loaded) << loaded.error();
    TitleArt const& art = *loaded;

    // load turns on shadow/highlight, starts the CRAM black and targets palette set 4 with three
    // words replaced; plane A gets no line scroll.
    EXPECT_TRUE(art.vdp.shadow_highlight);
    EXPECT_EQ(art.vdp.cram, front_vdp::CramWords {});
    auto set4 = front_vdp::read_palette_set(rom, 4).value();
    set4[0] = 0x400;
    set4[27] = 0x666;
    set4[61] = 0x006;
    EXPECT_EQ(art.target, set4);
    EXPECT_EQ(art.vdp.line_scroll[0].plane_a, 0);

    // The logo map on high priority, palette line 3.
    EXPECT_EQ(art.vdp.read_word(0xE420), 0xE000 + fixture::front_screens::LOGO_FIRST_TILE + 1);
    // Plane A: priority cells over columns 4..25 of rows 0..15, plain tile 0 elsewhere.
    EXPECT_EQ(art.vdp.read_word(0xC000 + 4 * 2), 0x8000);
    // Plane A rows are 128 bytes: row 15 column 25 is the last priority cell, while column 3 and
    // row 16 lie outside the block.
    EXPECT_EQ(art.vdp.read_word(0xC000 + 15 * 128 + 25 * 2), 0x8000);
    EXPECT_EQ(art.vdp.read_word(0xC000 + 3 * 2), 0);
    EXPECT_EQ(art.vdp.read_word(0xC000 + 16 * 128 + 4 * 2), 0);
    EXPECT_EQ(art.vdp.vram[0x8600], 0xFF);
    EXPECT_EQ(art.vdp.vram[0x87FF], 0xFF);

    // Stars 6..20 shifted and recoloured, the 36 panel sprites after them, one chain to entry 56.
    auto logo = front_vdp::animate_logo(rom, 0, 0).value();
    // Entries 6 to 20 are the logo's star sprites with 0x2000 added to the attribute word and 12
    // taken off the x word.
    EXPECT_EQ(art.vdp.sat[6][2], logo.sprites[0][2] + 0x2000);
    EXPECT_EQ(art.vdp.sat[6][3], logo.sprites[0][3] - 12);
    EXPECT_EQ(art.vdp.sat[14][1] & 0x7F, 15);
    EXPECT_EQ(art.vdp.sat[20][1] & 0x7F, 21);
    // The panel sprites begin at entry 21 and link in turn up to entry 56, whose link field is 0
    // and ends the chain. Positions carry the 128 offset: entry 21 is at cell column 8, row 2, and
    // entry 56 is at cell row 2 + 4 * 5 = 22.
    EXPECT_EQ(art.vdp.sat[21], (std::array<uint16_t, 4> { 2 * 8 + 128, 0x0F16, 0x6430, 8 * 8 + 128 }));
    EXPECT_EQ(art.vdp.sat[56][0], (2 + 4 * 5) * 8 + 128);
    EXPECT_EQ(art.vdp.sat[56][1], 0x0F00);
    EXPECT_EQ(art.vdp.sat[56][2], 0x6430);
}

TEST(TitleArt, BrokenCartridgesGiveTheirMessages)
{
    using fixture::Variant;
    struct Case {
        char const* name;
        std::function<void(Variant&)> damage;
        std::string title;   // build_title_screen
        std::string options; // TitleArt::load
    };
    // Each case damages a fresh Variant and expects the error text of both builders, where an
    // empty string means that builder succeeds; only TitleArt::load fails on the panel cell table.
    std::vector<Case> const cases {
        { "an image shorter than the font map", [](Variant& v) { v.cut(0x4961); }, "font map", "font map" },
        { "the palette set runs off the image", [](Variant& v) { v.cut(0x41F1C); }, "truncated ROM byte at $041f22",
          "truncated ROM byte at $041f22" },
        { "the picture bank points past the end", [](Variant& v) { v.word(0x80024, 0x000F).word(0x80026, 0xFFFE); },
          "truncated ROM word at $10000a", "truncated ROM word at $10000a" },
        { "the copyright text runs past the end",
          [](Variant& v) { v.word(0x90B8 + 6, 0xFFFF).word(0x90B8 + 8, 0xFFFF); }, "text $090b8 truncated",
          "text $090b8 truncated" },
        { "the panel cell table points past the end", [](Variant& v) { v.word(0x3E1C4, 0x000F).word(0x3E1C6, 0xFFF0); },
          "", "truncated ROM byte at $100000" },
    };
    for (auto const& c : cases) {
        Variant v;
        c.damage(v);
        auto title = build_title_screen(v);
        EXPECT_EQ(title ? std::string() : title.error(), c.title) << c.name;
        auto options = TitleArt::load(v);
        EXPECT_EQ(options ? std::string() : options.error(), c.options) << c.name;
    }

    // The menu header cut off the image: the menu write fails, the picture stays.
    TitleArt art = fixture_title();
    Variant v;
    // Cutting the image at 0x90FA leaves the art built earlier intact, but the menu write fails
    // and names the word it could not read.
    v.cut(0x90FA);
    auto written = write_title_menu_text(art, v, MAIN_MENU, 0, 3, 0);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "truncated ROM word at $0090fa");
}

TEST(TitleArt, PicturesOfTheTitleAndTheOptionsBackdrop)
{
    auto const& rom = fixture::default_fixture();
    TitleArt art = fixture_title();
    // Fully faded in, then 400 effect steps, before the menu is written on a copy.
    while (art.fade_step()) { }
    for (uint16_t tick = 0; tick < 400; ++tick)
        art.step(tick);
    TitleArt shown = art;
    ASSERT_TRUE(write_title_menu_text(shown, rom, MAIN_MENU, 0, 3, 0));
    render::Frame frame;
    // Fade::out(0) renders the CRAM unchanged.
    shown.vdp.render(frame, render::Fade::out(0));
    ASSERT_TRUE(frame.write_ppm_file("title_art_menu.ppm"));
    uint64_t with_menu = frame.checksum();
    EXPECT_EQ(with_menu, 15119359003970553690u) << "docs/images/title_art_menu.png shows this picture";

    // The same art without the menu text must render differently.
    art.vdp.render(frame, render::Fade::out(0));
    EXPECT_NE(frame.checksum(), with_menu) << "the menu shows";

    auto options = TitleArt::load(rom);
    ASSERT_TRUE(options) << options.error();
    while (options->fade_step()) { }
    options->vdp.render(frame, render::Fade::out(0));
    ASSERT_TRUE(frame.write_ppm_file("title_art_options.ppm"));
}

} // namespace title_art_cases
