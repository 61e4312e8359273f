/*
 * Tests the VDP model from its raw memory writers up to whole rendered frames: address wrapping,
 * colour levels and fades, the sprite link walk and per-line sprite fetch, plane lines under
 * scroll and flips, layer compositing with priority and shadow/highlight, and rendering into wide
 * and high-resolution frames. The helpers fill tiles 1 to 15 with their own number, so a name word
 * or sprite attribute made by cell picks its colour index directly, and set_sprite places entries
 * in screen coordinates. The compositing cases spread each layer across the line and read one
 * pixel back, comparing it with a colour table built from the same CRAM.
 */
#include "render/frame.h"
#include "vdp/compose.h"
#include "vdp/vdp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using namespace vdp::detail;

// Tile v (1..15) is filled with pixel value v, so a cell's word picks its colour directly.
vdp::Vdp vdp_with_solid_tiles()
{
    // Each byte holds two 4-bit pixels, so value << 4 | value sets both to value; tile 0 is not
    // written.
    vdp::Vdp vdp;
    for (uint8_t value = 1; value < 16; ++value) {
        std::array<uint8_t, 32> bytes;
        bytes.fill(static_cast<uint8_t>(value << 4 | value));
        vdp.write_tiles(value, bytes);
    }
    return vdp;
}

// A plane here is 64 × 64 two-byte name words from its base, 8192 bytes in all.
void fill_plane(vdp::Vdp& vdp, vdp::Plane plane, uint16_t word)
{
    uint16_t base = plane == vdp::Plane::A ? vdp.plane_a_base : vdp.plane_b_base;
    for (unsigned i = 0; i < 64u * 64u; ++i)
        vdp.write_word(static_cast<uint16_t>(base + i * 2), word);
}

// Entry words are y + 128, size and link, attribute, and x + 128. Width and height in cells pack
// as (w - 1) << 10 and (h - 1) << 8 with the link in the low byte, so a 2 × 2 sprite linking to
// entry 1 gives 0x0501.
void set_sprite(vdp::Vdp& vdp, unsigned index, int x, int y, unsigned width, unsigned height, uint16_t attribute,
                unsigned link)
{
    vdp.sat[index]
        = { static_cast<uint16_t>(y + 128), static_cast<uint16_t>((width - 1) << 10 | (height - 1) << 8 | link),
            attribute, static_cast<uint16_t>(x + 128) };
}

// Name-table and sprite attribute words: priority, palette line, tile (= pixel value with the solid tiles).
constexpr uint16_t cell(bool priority, unsigned color)
{
    // The palette line is color / 16 in bits 13 and 14, and the tile is color % 16, which is also
    // the pixel value with the solid tiles: cell(true, 25) is 0x8000 | 1 << 13 | 9 = 0xA009.
    return static_cast<uint16_t>((priority ? 0x8000u : 0u) | (color / 16) << 13 | (color % 16));
}

TEST(VdpWriters, WordsTilesAndNameBlocksWrapAtSixteenBits)
{
    vdp::Vdp vdp;
    // An odd address writes the word at the even address below it, high byte first.
    vdp.write_word(0x1235, 0xABCD);
    EXPECT_EQ(vdp.vram[0x1234], 0xAB);
    EXPECT_EQ(vdp.vram[0x1235], 0xCD);

    std::vector<uint8_t> two_tiles(64);
    for (size_t i = 0; i < two_tiles.size(); ++i)
        two_tiles[i] = static_cast<uint8_t>(i + 1);
    // Tile 2047 starts at 2047 * 32 = 0xFFE0, so the second tile's 32 bytes wrap round to address
    // 0.
    vdp.write_tiles(2047, two_tiles);
    EXPECT_EQ(vdp.vram[0xFFE0], 1);
    EXPECT_EQ(vdp.vram[0xFFFF], 32);
    EXPECT_EQ(vdp.vram[0x0000], 33) << "the second tile continues at address 0";
    EXPECT_EQ(vdp.vram[0x001F], 64);

    std::vector<uint16_t> words(41, 1);
    words[40] = 0xFFFF;
    vdp.write_name_block(0xC001, 40, 2, words);
    EXPECT_EQ(vdp.read_word(0xC000), 3);
    EXPECT_EQ(vdp.read_word(0xC04E), 3);
    EXPECT_EQ(vdp.read_word(0xC080), 1) << "word 40 starts the second row, 128 bytes on, and the base wraps";

    vdp::Vdp untouched;
    // A block zero cells wide writes nothing.
    untouched.write_name_block(0xC000, 0, 2, words);
    EXPECT_EQ(untouched.read_word(0xC000), 0);
}

TEST(VdpColors, IntensityLevels)
{
    struct Case {
        unsigned level;
        uint8_t shadow, normal, highlight;
    };
    for (Case c :
         std::vector<Case> { { 0, 0, 0, 127 }, { 1, 18, 36, 145 }, { 4, 72, 145, 200 }, { 7, 127, 255, 255 } }) {
        // The level goes into each 3-bit channel at bits 1, 5 and 9, so level 4 is 0x0888.
        uint16_t word = static_cast<uint16_t>(c.level << 1 | c.level << 5 | c.level << 9);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(shadow_color(word), (render::Color { c.shadow, c.shadow, c.shadow }));
        EXPECT_EQ(normal_color(word), (render::Color { c.normal, c.normal, c.normal }));
        EXPECT_EQ(highlight_color(word), (render::Color { c.highlight, c.highlight, c.highlight }));
    }
}

TEST(VdpColors, FadesActOnEachNibble)
{
    struct Case {
        std::string name;
        uint16_t word;
        FadeDirection direction;
        unsigned step;
        uint16_t expected;
    };
    // Out takes step off each of the three nibbles, stopping at 0: 0x0E42 by 3 gives 0x0B10. In
    // caps each nibble at step: 0x0E42 at 4 gives 0x0442. Bits 12 to 15 are cleared either way.
    std::vector<Case> cases {
        { "out by 0 leaves the colour", 0x0E42, FadeDirection::Out, 0, 0x0E42 },
        { "out by 3 lowers each nibble, not below 0", 0x0E42, FadeDirection::Out, 3, 0x0B10 },
        { "out by 14 is black", 0x0EEE, FadeDirection::Out, 14, 0x0000 },
        { "in at 0 is black", 0x0EEE, FadeDirection::In, 0, 0x0000 },
        { "in at 4 caps each nibble", 0x0E42, FadeDirection::In, 4, 0x0442 },
        { "in at 14 leaves the colour", 0x0E42, FadeDirection::In, 14, 0x0E42 },
        { "the top four bits drop out", 0xF00E, FadeDirection::Out, 0, 0x000E },
    };
    for (auto const& c : cases)
        EXPECT_EQ(fade_cram_word(c.word, c.direction, c.step), c.expected) << c.name;
}

TEST(VdpSprites, TheLinkWalk)
{
    vdp::Vdp pair;
    // The walk starts at entry 0 and follows the link in each entry's second word until a link of
    // 0.
    pair.sat[0][1] = 5;
    pair.sat[5][1] = 0;
    auto walk = walk_sprites(pair);
    ASSERT_EQ(walk.count, 2u) << "entry 0 links to 5, entry 5 back to 0";
    EXPECT_EQ(walk.entries[1], 5);

    vdp::Vdp loop;
    loop.sat[0][1] = 1;
    loop.sat[1][1] = 2;
    loop.sat[2][1] = 1;
    // The chain 0, 1, 2, 1, 2 and so on would never end, so the walk is cut at 80 entries; an
    // empty table still yields entry 0 alone.
    EXPECT_EQ(walk_sprites(loop).count, 80u) << "a looping chain is cut after 80 entries";

    vdp::Vdp out_of_table;
    out_of_table.sat[0][1] = 3;
    out_of_table.sat[3][1] = 80;
    EXPECT_EQ(walk_sprites(out_of_table).count, 2u) << "a link above 79 ends the walk";

    EXPECT_EQ(walk_sprites(vdp::Vdp {}).count, 1u);
}

TEST(VdpSprites, AnEntryAtXZeroMasksTheRestOfItsLine)
{
    struct Case {
        std::string name;
        std::vector<int> xs; // screen x of entries 0, 1, 2 ... in link order, all on line 0
        std::vector<bool> drawn;
    };
    // An entry at SAT x 0 (screen -128) hides the entries after it in link order on its line, but
    // only once some other entry on that line came before it, even one off the left edge. Two such
    // entries first in a row hide nothing.
    std::vector<Case> cases {
        { "after a visible sprite it hides every later one", { 10, -128, 50 }, { true, false, false } },
        { "placed first it hides nothing", { -128, 10, 50 }, { false, true, true } },
        { "two at x zero in a row do not mask", { -128, -128, 50 }, { false, false, true } },
        { "after a sprite off the left edge it still masks", { -100, -128, 50 }, { false, false, false } },
    };
    for (auto const& c : cases) {
        vdp::Vdp vdp = vdp_with_solid_tiles();
        for (unsigned i = 0; i < c.xs.size(); ++i) {
            // Entries link 0, 1, 2 in turn, with the last linking to 0, and entry i draws colour i
            // + 1 so each one can be told apart.
            unsigned link = i + 1 < c.xs.size() ? i + 1 : 0;
            set_sprite(vdp, i, c.xs[i], 0, 1, 1, cell(false, i + 1), link);
        }
        SpriteLine line;
        fetch_sprite_line(vdp, walk_sprites(vdp), 0, line);
        for (unsigned i = 0; i < c.xs.size(); ++i) {
            // Entries placed off the left edge are not checked.
            if (c.xs[i] < 0)
                continue;
            EXPECT_EQ(line[c.xs[i]] != 0, c.drawn[i]) << c.name << ": entry " << i;
        }
    }

    // A masking entry on another line changes nothing here.
    vdp::Vdp vdp = vdp_with_solid_tiles();
    set_sprite(vdp, 0, 10, 0, 1, 1, cell(false, 1), 1);
    set_sprite(vdp, 1, -128, 40, 1, 1, cell(false, 2), 2);
    set_sprite(vdp, 2, 50, 0, 1, 1, cell(false, 3), 0);
    SpriteLine line;
    fetch_sprite_line(vdp, walk_sprites(vdp), 0, line);
    EXPECT_EQ(line[50], 3);
}

TEST(VdpSprites, CellsRunColumnByColumnWithFlipsAndEarlierEntriesInFront)
{
    vdp::Vdp vdp = vdp_with_solid_tiles();
    // Two cells wide, two high, tiles 1..4: cell (column 1, row 0) uses tile 1 + 1 × 2 + 0.
    set_sprite(vdp, 0, 0, 0, 2, 2, cell(true, 1), 1);
    set_sprite(vdp, 1, 4, 0, 2, 1, cell(false, 16 + 9), 2);
    set_sprite(vdp, 2, -4, 20, 2, 2, static_cast<uint16_t>(cell(false, 1) | 0x1800), 0);
    auto walk = walk_sprites(vdp);
    SpriteLine line;

    fetch_sprite_line(vdp, walk, 0, line);
    EXPECT_EQ(line[0], 0x40 | 1);
    EXPECT_EQ(line[8], 0x40 | 3);
    EXPECT_EQ(line[12], 0x40 | 3) << "entry 1 shows only where entry 0 left the line empty";
    EXPECT_EQ(line[16], 16 + 10);
    EXPECT_EQ(line[20], 0);

    fetch_sprite_line(vdp, walk, 8, line);
    EXPECT_EQ(line[0], 0x40 | 2);
    EXPECT_EQ(line[8], 0x40 | 4);

    // Flipped both ways and four pixels off the left edge: the top-left pixel on screen is cell (0, 1)'s.
    fetch_sprite_line(vdp, walk, 20, line);
    // Screen x 0 is sprite pixel 4, which the horizontal flip maps to cell column 1; the vertical
    // flip maps row 0 to cell row 1, giving tile 1 + 1 × 2 + 1 = 4. x 4 falls in flipped column 0,
    // tile 2, and x 12 is past the 16-pixel width.
    EXPECT_EQ(line[0], 4) << "columns 4..7 of the flipped cell (1, 1)";
    EXPECT_EQ(line[4], 2);
    EXPECT_EQ(line[12], 0);
}

TEST(VdpPlanes, ScrollWrapsAndFlips)
{
    vdp::Vdp vdp = vdp_with_solid_tiles();
    // Plane A: cell column c shows value (c mod 15) + 1; row 1 is all 9s.
    for (unsigned c = 0; c < 64; ++c)
        vdp.write_word(static_cast<uint16_t>(0xC000 + c * 2), static_cast<uint16_t>(c % 15 + 1));
    for (unsigned c = 0; c < 64; ++c)
        vdp.write_word(static_cast<uint16_t>(0xC080 + c * 2), 9);

    // Row 0 of plane A shows (c % 15) + 1 in cell c, 8 pixels per cell.
    auto line = vdp.plane_line(0xC000, vdp::Plane::A, 0);
    EXPECT_EQ(line[0].color, 1);
    EXPECT_EQ(line[8].color, 2);

    vdp.line_scroll[0].plane_a = 8;
    line = vdp.plane_line(0xC000, vdp::Plane::A, 0);
    // A scroll of 8 brings the plane's last column in on the left: 63 % 15 + 1 = 4.
    EXPECT_EQ(line[8].color, 1) << "a line scroll of 8 moves the plane 8 pixels right";
    EXPECT_EQ(line[0].color, 63 % 15 + 1) << "the plane's last column wraps in on the left";
    vdp.line_scroll[0].plane_a = 0;

    vdp.vertical_scroll[0] = 8;
    EXPECT_EQ(vdp.plane_line(0xC000, vdp::Plane::A, 0)[100].color, 9) << "vertical scroll 8 shows cell row 1";
    // The plane is 64 cells, 512 lines, high, so -504 wraps to 8 and shows row 1 again.
    vdp.vertical_scroll[0] = -504;
    EXPECT_EQ(vdp.plane_line(0xC000, vdp::Plane::A, 0)[0].color, 9) << "negative scroll wraps at the plane height";
    vdp.vertical_scroll[0] = 0;

    // A tile with one pixel at (0, 0), drawn flipped.
    std::array<uint8_t, 32> dot {};
    // The high nibble of byte 0 is pixel (0, 0), here set to 5.
    dot[0] = 0x50;
    vdp.write_tiles(20, dot);
    struct Case {
        uint16_t flips;
        int line, x;
    };
    for (Case c : std::vector<Case> { { 0, 0, 0 }, { 0x0800, 0, 7 }, { 0x1000, 7, 0 }, { 0x1800, 7, 7 } }) {
        vdp.write_word(0xC000, static_cast<uint16_t>(0xA000 | c.flips | 20));
        auto pixels = vdp.plane_line(0xC000, vdp::Plane::A, c.line);
        EXPECT_EQ(pixels[c.x], (vdp::PlanePixel { true, 16 + 5 })) << "flips " << c.flips;
    }
}

TEST(VdpPlanes, TheLogoPlaneSize)
{
    vdp::Vdp vdp = vdp_with_solid_tiles();
    // A 128 × 32 plane has 256-byte rows and 256 lines, so a vertical scroll of 8 - 256 wraps to 8
    // and shows row 1, and a line scroll of 8 brings column 127 to x 0.
    vdp.plane_width = 128;
    vdp.plane_height = 32;
    vdp.plane_b_base = 0xE000;
    // Row 1 starts 256 bytes in; column 127 is the plane's last.
    vdp.write_word(0xE000 + 256, 3);
    vdp.write_word(0xE000 + 127 * 2, 7);
    vdp.vertical_scroll[1] = 8 - 256; // wraps once around the 256-line plane
    EXPECT_EQ(vdp.plane_line(0xE000, vdp::Plane::B, 0)[0].color, 3);
    vdp.vertical_scroll[1] = 0;
    vdp.line_scroll[5].plane_b = 8;
    EXPECT_EQ(vdp.plane_line(0xE000, vdp::Plane::B, 5)[0].color, 7);
}

struct Pixel {
    int a = -1, b = -1, sprite = -1; // colour index with bit 8 = priority, or none
};

// CRAM word i gets red level i & 7, green i >> 3 and blue 5, so every index renders as its own
// colour. Each plane covers the whole line, and a sprite, when given, sits at x 0 one cell wide;
// pixel 3 lies inside it.
render::Color compose_one(bool shadow_highlight, Pixel p, ColorTable const& colors, uint8_t backdrop = 33)
{
    vdp::Vdp vdp = vdp_with_solid_tiles();
    for (uint16_t i = 0; i < 64; ++i)
        vdp.cram[i] = static_cast<uint16_t>((i & 7) << 1 | (i >> 3) << 5 | 5 << 9);
    vdp.shadow_highlight = shadow_highlight;
    vdp.backdrop = backdrop;
    // Bit 8 of a Pixel value becomes the priority flag and the low byte the colour.
    auto word = [](int pixel) { return pixel < 0 ? uint16_t { 0 } : cell(pixel & 0x100, pixel & 0xFF); };
    fill_plane(vdp, vdp::Plane::A, word(p.a));
    fill_plane(vdp, vdp::Plane::B, word(p.b));
    if (p.sprite >= 0)
        set_sprite(vdp, 0, 0, 0, 1, 1, word(p.sprite), 0);
    std::array<render::Color, vdp::Vdp::SCREEN_WIDTH> out;
    compose_line(vdp, walk_sprites(vdp), colors, 0, out);
    return out[3];
}

TEST(VdpCompose, PriorityShadowAndHighlight)
{
    constexpr int HI = 0x100;
    vdp::Vdp reference;
    for (uint16_t i = 0; i < 64; ++i)
        reference.cram[i] = static_cast<uint16_t>((i & 7) << 1 | (i >> 3) << 5 | 5 << 9);
    // One colour table from the same CRAM with no fade; each case expects that table's entry for
    // its colour and intensity.
    auto colors = color_table(reference.cram, FadeDirection::Out, 0);
    struct Case {
        std::string name;
        bool shadow_highlight;
        Pixel pixel;
        unsigned color;
        Intensity intensity;
    };
    // With shadow/highlight on, low-priority pixels show shadowed unless a high plane pixel, even
    // a transparent one, lifts them. Sprite colours 62 and 63 draw nothing but raise or lower the
    // level of what lies below, and low colours 14 and 46 always draw at normal level.
    std::vector<Case> cases {
        { "plane A over low plane B", false, { 5, 6, -1 }, 5, NORMAL },
        { "transparent A shows B", false, { 0, 6, -1 }, 6, NORMAL },
        { "high B over low A", false, { 5, HI | 6, -1 }, 6, NORMAL },
        { "transparent high A shows low B", false, { HI, 6, -1 }, 6, NORMAL },
        { "nothing opaque shows the backdrop", false, { 0, 0, -1 }, 33, NORMAL },
        { "a low sprite over low planes", false, { 5, 6, 7 }, 7, NORMAL },
        { "a low sprite behind a high plane", false, { HI | 5, 6, 7 }, 5, NORMAL },
        { "a high sprite over a high plane", false, { HI | 5, 6, HI | 7 }, 7, NORMAL },
        { "a low sprite over a transparent high plane", false, { HI, 6, 7 }, 7, NORMAL },
        { "S/H: low planes are shadowed", true, { 5, 6, -1 }, 5, SHADOW },
        { "S/H: a high plane is normal", true, { HI | 5, 6, -1 }, 5, NORMAL },
        { "S/H: transparent high B lifts low A", true, { 5, HI, -1 }, 5, NORMAL },
        { "S/H: the backdrop is shadowed too", true, { 0, 0, -1 }, 33, SHADOW },
        { "S/H: high sprite colour 63 leaves it shadowed", true, { 5, 6, HI | 63 }, 5, SHADOW },
        { "S/H: high sprite colour 63 shadows a high plane", true, { HI | 5, 6, HI | 63 }, 5, SHADOW },
        { "S/H: high sprite colour 62 raises it to normal", true, { 5, 6, HI | 62 }, 5, NORMAL },
        { "S/H: colour 62 highlights a high plane", true, { HI | 5, 6, HI | 62 }, 5, HIGHLIGHT },
        { "S/H: a high sprite shows at normal", true, { 5, 6, HI | 7 }, 7, NORMAL },
        { "S/H: a low sprite takes the planes' level", true, { 5, 6, 7 }, 7, SHADOW },
        { "S/H: low colour 14 is always normal", true, { 5, 6, 14 }, 14, NORMAL },
        { "S/H: low colour 46 is always normal", true, { 5, 6, 46 }, 46, NORMAL },
        { "S/H: low colour 62 raises the plane", true, { 5, 6, 62 }, 5, NORMAL },
        { "S/H: low colour 63 over low planes", true, { 5, 6, 63 }, 5, SHADOW },
        { "S/H: a low sprite behind a high plane", true, { HI | 5, 6, 63 }, 5, NORMAL },
    };
    for (auto const& c : cases)
        EXPECT_EQ(compose_one(c.shadow_highlight, c.pixel, colors), colors.at[c.intensity][c.color]) << c.name;
}

} // namespace
} // namespace quillon

namespace quillon {
namespace {

render::Color frame_color(render::Frame& frame, int x, int y)
{
    // Pixels are three bytes each, row-major at the frame's width.
    auto rgb = frame.rgb();
    size_t at = (static_cast<size_t>(y) * frame.width() + static_cast<size_t>(x)) * 3;
    return render::Color { rgb[at], rgb[at + 1], rgb[at + 2] };
}

bool all_pixels(render::Frame& frame, render::Color color)
{
    auto rgb = frame.rgb();
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (render::Color { rgb[i], rgb[i + 1], rgb[i + 2] } != color)
            return false;
    return true;
}

TEST(VdpRender, FreshDisabledAndFadedScreens)
{
    render::Frame frame;
    // The frame is first filled with grey, so the render must overwrite every pixel to leave it
    // black.
    frame.clear(render::Color { 9, 9, 9 });
    vdp::Vdp {}.render(frame, render::Fade::out(0));
    EXPECT_TRUE(all_pixels(frame, render::BLACK)) << "a fresh VDP renders black";

    vdp::Vdp vdp = vdp_with_solid_tiles();
    fill_plane(vdp, vdp::Plane::A, cell(false, 5));
    vdp.cram[5] = 0x0EEE;
    vdp.cram[33] = 0x000E;
    vdp.backdrop = 33;

    vdp.render(frame, render::Fade::out(0));
    EXPECT_TRUE(all_pixels(frame, (render::Color { 255, 255, 255 })));
    // Out by 14, in at 0 and out by 200 all take every nibble to 0.
    for (render::Fade fade : { render::Fade::out(14), render::Fade::in(0), render::Fade::out(200) }) {
        vdp.render(frame, fade);
        EXPECT_TRUE(all_pixels(frame, render::BLACK)) << "fade step " << int(fade.step);
    }
    // In at 4 caps 0x0EEE to 0x0444.
    vdp.render(frame, render::Fade::in(4));
    EXPECT_EQ(frame_color(frame, 0, 0), (render::Color { 72, 72, 72 }));

    vdp.display_enable = false;
    vdp.render(frame, render::Fade::out(0));
    // Backdrop index 33 holds 0x000E, only the low nibble set, which renders as pure red.
    EXPECT_TRUE(all_pixels(frame, (render::Color { 255, 0, 0 }))) << "with the display off only the backdrop shows";
}

TEST(VdpRender, AWideFrameCentresTheScreenOverTheBackdrop)
{
    vdp::Vdp vdp = vdp_with_solid_tiles();
    fill_plane(vdp, vdp::Plane::B, cell(false, 5));
    vdp.cram[5] = 0x0EEE;
    vdp.cram[1] = 0x00E0;
    vdp.backdrop = 1;
    set_sprite(vdp, 0, 0, 0, 1, 1, cell(false, 1), 0);
    // The 320-pixel screen is centred in the 400-wide frame with 40 backdrop columns on each side,
    // so a sprite at x 0 lands at frame x 40 and the last screen column is 359.
    render::Frame frame(400);
    vdp.render(frame, render::Fade::out(0));
    EXPECT_EQ(frame_color(frame, 39, 100), (render::Color { 0, 255, 0 })) << "margin: backdrop";
    EXPECT_EQ(frame_color(frame, 40, 0), (render::Color { 0, 255, 0 })) << "the sprite in colour 1 at screen x 0";
    EXPECT_EQ(frame_color(frame, 48, 0), (render::Color { 255, 255, 255 }));
    EXPECT_EQ(frame_color(frame, 359, 223), (render::Color { 255, 255, 255 }));
    EXPECT_EQ(frame_color(frame, 360, 223), (render::Color { 0, 255, 0 }));

    // A view moved right so that only the screen's first 100 columns show, at the frame's right end.
    frame.align_world(3900, 4000);
    // align_world gives origin 300 here, so only screen columns 0 to 99 fall inside the frame, at
    // 300 to 399, and every other column is backdrop.
    ASSERT_EQ(frame.origin_x(), 300);
    int32_t origin = frame.origin_x();
    vdp.render(frame, render::Fade::out(0));
    for (int x = 0; x < 400; ++x) {
        bool on_screen = x - origin >= 0 && x - origin < 320;
        ASSERT_EQ(frame_color(frame, x, 100),
                  (on_screen ? render::Color { 255, 255, 255 } : render::Color { 0, 255, 0 }))
            << x;
    }
}

TEST(VdpRender, TheHighResolutionPlaneGetsThePixelsToo)
{
    vdp::Vdp vdp = vdp_with_solid_tiles();
    fill_plane(vdp, vdp::Plane::A, cell(false, 5));
    vdp.cram[5] = 0x0EEE;
    set_sprite(vdp, 0, 10, 10, 1, 1, cell(false, 1), 0);
    vdp.cram[1] = 0x000E;
    render::Frame frame;
    // The presentation picture is read as 640 wide, twice the frame. The sprite at (10, 10) shows
    // at (21, 21) there, and still at (10, 10) in the frame itself.
    frame.set_hd_plane(2);
    vdp.render(frame, render::Fade::out(0));
    auto picture = frame.presentation_rgb();
    auto at = [&](int x, int y) {
        size_t i = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
        return render::Color { picture[i], picture[i + 1], picture[i + 2] };
    };
    EXPECT_EQ(at(0, 0), (render::Color { 255, 255, 255 }));
    EXPECT_EQ(at(21, 21), (render::Color { 255, 0, 0 }));
    EXPECT_EQ(frame_color(frame, 10, 10), (render::Color { 255, 0, 0 }));
}

} // namespace
} // namespace quillon
