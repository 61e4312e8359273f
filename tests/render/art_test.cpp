#include "render/frame.h"

#include "frame_fixture.h"

#include "render/wide.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>

namespace quillon::render {
namespace {

using test::grey_palette;
using test::solid_tile;
using test::TestArt;

// Art at scale L whose texel (x, y) is palette colour 1 + (x + 2y) % 15, with a clear texel at (1, 0).
Replacement patterned(uint32_t L, Palette const& palette)
{
    Replacement art;
    art.scale = L;
    art.palette = palette;
    uint32_t const side = 8 * L;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            Color const c = palette[1 + (x + 2 * y) % 15];
            art.pixels.push_back({ c.r, c.g, c.b, uint8_t(x == 1 && y == 0 ? 0 : 255) });
        }
    }
    return art;
}

Replacement flat(uint32_t L, Palette const& palette, std::array<uint8_t, 4> texel)
{
    Replacement art;
    art.scale = L;
    art.palette = palette;
    art.pixels.assign(std::size_t(64) * L * L, texel);
    return art;
}

Color hd_color(Frame& frame, uint32_t tx, uint32_t ty)
{
    auto const image = frame.presentation_rgb();
    std::size_t const at = (std::size_t(ty) * frame.output_width() + tx) * 3;
    return { image[at], image[at + 1], image[at + 2] };
}

TEST(ArtFrame, OutputScaleStaysWithinThePack)
{
    Frame bare;
    EXPECT_FALSE(bare.set_output_scale(3));
    EXPECT_EQ(bare.output_scale(), 1u);

    Frame frame;
    frame.set_art_pack(std::make_shared<TestArt>(4));
    EXPECT_EQ(frame.output_scale(), 4u);
    EXPECT_TRUE(frame.set_output_scale(2));
    EXPECT_TRUE(frame.set_output_scale(9));
    EXPECT_EQ(frame.output_scale(), 4u);
    EXPECT_TRUE(frame.set_output_scale(0));
    EXPECT_EQ(frame.output_scale(), 1u);
    frame.pixel(0, 0, { 9, 9, 9 });
    EXPECT_FALSE(frame.set_output_scale(1));
    EXPECT_EQ(frame.rgb()[0], 9); // not cleared
    frame.set_art_pack(nullptr);
    EXPECT_FALSE(frame.hd());

    // A pack attached after a scale was asked starts at that scale, within its own: its plane is never filled at
    // a larger scale only to be shrunk.
    bare.set_art_pack(std::make_shared<TestArt>(4));
    EXPECT_EQ(bare.output_scale(), 3u);
    bare.set_art_pack(std::make_shared<TestArt>(2));
    EXPECT_EQ(bare.output_scale(), 2u);
}

TEST(ArtFrame, ArtFollowsTheLivePalette)
{
    Palette palette {};
    palette[3] = { 30, 30, 30 };
    palette[5] = { 100, 100, 100 };
    palette[6] = { 200, 200, 200 };
    Tile const tile = solid_tile(3);
    auto pack = std::make_shared<TestArt>(2);
    // Left half exactly colour 5; right half a colour nearest to 5 but not in the palette.
    Replacement art = flat(2, palette, { 100, 100, 100, 255 });
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 8; x < 16; ++x)
            art.pixels[y * 16 + x] = { 120, 120, 120, 255 };
    pack->add(tile, 0, art);
    Frame frame;
    frame.set_art_pack(pack);
    frame.tile(tile, PaletteRef::cram(0, palette), 0, 0);
    EXPECT_EQ(hd_color(frame, 0, 0), (Color { 100, 100, 100 }));
    EXPECT_EQ(hd_color(frame, 15, 0), (Color { 120, 120, 120 }));
    EXPECT_EQ(test::color_at(frame, 0, 0), (Color { 30, 30, 30 })); // the native plane keeps the tile
    ASSERT_EQ(frame.tints().size(), 1u);

    // A CRAM write of colour 5 reaches the exact texels; the tint follows in proportion.
    Palette changed = palette;
    changed[5] = { 200, 50, 0 };
    frame.change_cram_line({ 0, 0, changed });
    EXPECT_EQ(hd_color(frame, 0, 0), (Color { 200, 50, 0 }));
    EXPECT_EQ(hd_color(frame, 15, 0), (Color { 240, 60, 0 }));

    // A fixed palette never uses art.
    frame.clear(BLACK);
    frame.tile(tile, PaletteRef::fixed(palette), 0, 0);
    EXPECT_EQ(hd_color(frame, 0, 0), (Color { 30, 30, 30 }));

    // After a fade the next clear empties the tints.
    frame.clear(BLACK);
    frame.tile(tile, PaletteRef::cram(0, palette), 0, 0);
    frame.fade(Fade::out(7));
    frame.clear(BLACK);
    EXPECT_TRUE(frame.tints().empty());
}

TEST(ArtFrame, EqualDistancesMatchTheLowerIndex)
{
    Palette palette {};
    palette[2] = { 10, 0, 0 };
    palette[4] = { 30, 0, 0 };
    Tile const tile = solid_tile(1);
    auto pack = std::make_shared<TestArt>(1);
    pack->add(tile, 1, flat(1, palette, { 20, 0, 0, 255 }));
    Frame frame;
    frame.set_art_pack(pack);
    frame.tile(tile, PaletteRef::cram(1, palette), 0, 0);
    ASSERT_EQ(frame.tints().size(), 1u);
    EXPECT_EQ(frame.tints()[0].reference, (Color { 10, 0, 0 }));
}

TEST(ArtFrame, ScanlineRunsDrawWhatWholeTilesDraw)
{
    Palette const palette = grey_palette(40);
    Tile const tile = test::row_numbered_tile();
    for (uint32_t L : { 1u, 2u, 3u }) {
        auto pack = std::make_shared<TestArt>(3);
        pack->add(tile, 2, patterned(L, palette));
        for (uint32_t S = 1; S <= 3; ++S) {
            for (int flips = 0; flips < 4; ++flips) {
                Flip const flip { (flips & 1) != 0, (flips & 2) != 0 };
                Frame whole, runs;
                for (Frame* f : { &whole, &runs }) {
                    f->set_art_pack(pack);
                    f->set_output_scale(S);
                    f->clip_lines(200);
                }
                whole.tile(tile, PaletteRef::cram(2, palette), 5, 197, flip);
                Slot const slot = runs.slot(PaletteRef::cram(2, palette));
                for (uint32_t row = 0; row < 8; ++row) {
                    // Split each row in two runs, as a plane line crossing a column boundary does.
                    runs.hd_tile_run(tile, slot, { 5, int32_t(197 + row) }, 0, row, 3, flip);
                    runs.hd_tile_run(tile, slot, { 8, int32_t(197 + row) }, 3, row, 5, flip);
                }
                auto const a = whole.presentation_rgb();
                auto const b = runs.presentation_rgb();
                ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()))
                    << "L " << L << " S " << S << " flips " << flips;
                EXPECT_EQ(whole.checksum(), runs.checksum());
            }
        }
    }
}

// Spans of texels at whole pixels: what a scanline run draws into the HD plane, with and without art, for art
// scales that divide the output scale (where both resamplings pick the same texels), across clipped edges.
TEST(ArtFrame, SpansAtWholePixelsDrawWhatScanlineRunsDraw)
{
    Palette const palette = grey_palette(40);
    Tile const tile = test::row_numbered_tile();
    Tile const bare = solid_tile(9); // no art
    struct Scales {
        uint32_t L, S;
    };
    for (Scales const c :
         { Scales { 1, 1 }, Scales { 2, 2 }, Scales { 4, 4 }, Scales { 1, 2 }, Scales { 1, 4 }, Scales { 2, 4 } }) {
        auto pack = std::make_shared<TestArt>(c.S);
        pack->add(tile, 2, patterned(c.L, palette));
        Frame runs, spans;
        for (Frame* f : { &runs, &spans })
            f->set_art_pack(pack);
        for (int flips = 0; flips < 4; ++flips) {
            Flip const flip { (flips & 1) != 0, (flips & 2) != 0 };
            for (Frame* f : { &runs, &spans }) {
                f->clear(BLACK);
                f->clip_lines(200);
            }
            Slot const slot = runs.slot(PaletteRef::cram(2, palette));
            spans.slot(PaletteRef::cram(2, palette));
            std::vector<TileSample> samples;
            for (Tile const* t : { &tile, &bare }) {
                int32_t const x = t == &tile ? -3 : 300;
                for (uint32_t row = 0; row < 8; ++row) {
                    runs.hd_tile_run(*t, slot, { x, int32_t(197 + row) }, 0, row, 3, flip);
                    runs.hd_tile_run(*t, slot, { x + 3, int32_t(197 + row) }, 3, row, 5, flip);
                    for (uint32_t sy = 0; sy < c.S; ++sy) {
                        // Two spans a texel row, split where the runs are.
                        for (auto [first, count] : { std::pair { 0u, 3u }, std::pair { 3u, 5u } }) {
                            samples.clear();
                            for (uint32_t k = 0; k < count * c.S; ++k)
                                samples.push_back(
                                    { float(first * c.S + k) / float(c.S), float(row * c.S + sy) / float(c.S) });
                            ScreenPoint const at { int32_t((x + int32_t(first)) * int32_t(c.S)),
                                                   int32_t((197 + row) * c.S + sy) };
                            spans.hd_tile_span(*t, slot, at, samples, flip);
                        }
                    }
                }
            }
            auto const a = runs.presentation_rgb();
            auto const b = spans.presentation_rgb();
            ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()))
                << "L " << c.L << " S " << c.S << " flips " << flips;
        }
    }
}

// Each texel takes the art's texel under its sample, mirrored by the flips; a clear art texel leaves what is
// underneath, and samples off the tile (negative, NaN, past its edge) take the nearest edge texel.
TEST(ArtFrame, SpansSampleTheArtWhereTheirSamplesFall)
{
    Palette const palette = grey_palette(40);
    Tile const tile = test::row_numbered_tile();
    auto pack = std::make_shared<TestArt>(4);
    pack->add(tile, 0, patterned(4, palette));
    Frame frame;
    frame.set_art_pack(pack);
    frame.set_output_scale(2);
    frame.clear({ 1, 2, 3 });
    Slot const slot = frame.slot(PaletteRef::cram(0, palette));
    float const nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<TileSample> const samples { { 0.3f, 0.1f }, { 1.1f, 7.9f },  { 2.6f, 3.3f }, { 7.99f, 4.0f },
                                            { 8.5f, 9.0f }, { -1.0f, 0.0f }, { nan, 2.0f },  { 6.2f, 7.8f } };
    for (Flip const flip : { Flip { false, false }, Flip { true, true } }) {
        frame.hd_tile_span(tile, slot, { 10, 7 }, samples, flip);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            auto const texel
                = [](float position) { return position > 0 ? std::min<uint32_t>(uint32_t(position * 4), 31) : 0u; };
            uint32_t x = texel(samples[k].u), y = texel(samples[k].v);
            if (flip.x)
                x = 31 - x, y = 31 - y;
            Color const expected = x == 1 && y == 0 ? Color { 1, 2, 3 } : palette[1 + (x + 2 * y) % 15];
            EXPECT_EQ(hd_color(frame, uint32_t(10 + 2 * frame.origin_x() + int32_t(k)), 7), expected)
                << k << " " << flip.x;
        }
    }
    // Nothing below the clip line or below the plane; the native plane is never written.
    frame.clip_lines(3);
    frame.hd_tile_span(tile, slot, { 0, 6 }, samples, {});
    frame.clip_lines(std::nullopt);
    frame.hd_tile_span(tile, slot, { 0, 448 }, samples, {});
    EXPECT_EQ(hd_color(frame, uint32_t(2 * frame.origin_x()), 6), (Color { 1, 2, 3 }));
    EXPECT_EQ(test::color_at(frame, 5, 3), (Color { 1, 2, 3 }));
}

TEST(ArtFrame, NativeImageIsTheSameWithAndWithoutAPack)
{
    Palette const palette = grey_palette(60);
    Tile const tile = test::row_numbered_tile();
    auto pack = std::make_shared<TestArt>(3);
    pack->add(tile, 0, patterned(3, palette));
    Frame plain, with_art;
    with_art.set_art_pack(pack);
    with_art.set_output_scale(1);
    for (Frame* f : { &plain, &with_art }) {
        f->clear(BLACK);
        f->tile(tile, PaletteRef::cram(0, palette), 10, 20, { true, false });
    }
    EXPECT_EQ(plain.checksum(), with_art.checksum());
    // At output scale 1 the plane shows the art resampled by nearest neighbour: texel (x, y) of the 24-texel
    // art at (3x, 3y), mirrored.
    Color const c = palette[1 + (3 * 7 + 2 * 3 * 2) % 15];
    EXPECT_EQ(hd_color(with_art, uint32_t(10 + with_art.origin_x()), 22), c);
}

// Spans of one cell in a row, and whole tiles, look their art up once; a clear (slot numbers start again) or a fade
// (tints and slots move) makes them look again.
TEST(ArtFrame, ArtIsLookedUpAgainAfterAClearOrAFade)
{
    Palette const palette = grey_palette(40);
    Tile const tile = solid_tile(3);
    auto pack = std::make_shared<TestArt>(1);
    pack->add(tile, 0, flat(1, palette, { 7, 77, 177, 255 }));
    for (bool const whole : { false, true }) {
        Frame frame;
        frame.set_art_pack(pack);
        std::vector<TileSample> const samples(8, TileSample { 2.5f, 2.5f });
        auto const span = [&](uint8_t line, int32_t y) {
            Slot const slot = frame.slot(PaletteRef::cram(line, palette));
            if (whole)
                frame.tile_slot(tile, slot, 0, y);
            else
                frame.hd_tile_span(tile, slot, { 0, y }, samples, {});
            return hd_color(frame, 0, uint32_t(y));
        };
        frame.clear(BLACK);
        EXPECT_EQ(span(0, 0), (Color { 7, 77, 177 })) << whole;
        frame.clear(BLACK);
        EXPECT_EQ(span(1, 0), palette[3]) << whole; // the same slot number, now line 1: no art
        frame.clear(BLACK);
        EXPECT_EQ(span(0, 0), (Color { 7, 77, 177 })) << whole;
        frame.fade(Fade::out(7));
        EXPECT_EQ(span(0, 1), (Color { 7, 77, 177 })) << whole; // drawn after the fade: unfaded
        EXPECT_NE(hd_color(frame, 0, 0), (Color { 7, 77, 177 })) << whole;
    }
}

// Each texel of a tile's art as its alpha says (opaque, clear, or blended with what is beneath), in whole rows of
// each kind, mirrored, cut at the frame's left edge, and behind a high-priority sprite; with the wide loops and
// without.
TEST(ArtFrame, ArtRowsDrawEachTexelAsItsAlphaSays)
{
    Palette const palette = grey_palette(40);
    Tile const tile = test::row_numbered_tile();
    Replacement art = patterned(2, palette);
    auto const alpha_at = [](uint32_t x, uint32_t y) -> uint8_t {
        if (y < 4)
            return 255;
        if (y < 10)
            return (x + y) % 3 == 0 ? 0 : 255;
        if (y < 14)
            return (x * y) % 5 == 1 ? 128 : x % 4 == 0 ? 0 : 255;
        return 0;
    };
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            art.pixels[y * 16 + x][3] = alpha_at(x, y);
    auto pack = std::make_shared<TestArt>(2);
    pack->add(tile, 0, art);
    Color const backdrop { 1, 2, 3 }, sprite { 90, 90, 90 };
    for (bool const wide : { true, false }) {
        wide::set_enabled(wide);
        for (int c = 0; c < 8; ++c) {
            Flip const flip { (c & 1) != 0, (c & 2) != 0 };
            bool const behind = (c & 4) != 0;
            Frame frame;
            frame.set_art_pack(pack);
            frame.clear(backdrop);
            frame.mark_high_sprites(true);
            frame.tile(solid_tile(9), PaletteRef::fixed(grey_palette(81)), 1, 13);
            frame.mark_high_sprites(false);
            frame.behind_high_sprites(behind);
            frame.tile(tile, PaletteRef::cram(0, palette), -3, 10, flip);
            for (uint32_t ty = 0; ty < 16; ++ty) {
                for (uint32_t tx = 6; tx < 16; ++tx) {
                    uint32_t const sx = flip.x ? 15 - tx : tx, sy = flip.y ? 15 - ty : ty;
                    bool const covered = tx >= 8 && ty >= 6;
                    Color const under = covered ? sprite : backdrop;
                    Color const color = palette[1 + (sx + 2 * sy) % 15];
                    uint8_t const alpha = alpha_at(sx, sy);
                    Color const got = hd_color(frame, tx - 6, 20 + ty);
                    std::string const where = fmt::format("wide {} case {} texel {},{}", wide, c, tx, ty);
                    if ((behind && covered) || alpha == 0)
                        EXPECT_EQ(got, under) << where;
                    else if (alpha == 255)
                        EXPECT_EQ(got, color) << where;
                    else
                        EXPECT_NEAR(got.r, (color.r + under.r) / 2.0, 1.0) << where;
                }
            }
        }
    }
    wide::set_enabled(true);
}

// The art caches stay within their budget in the middle of a frame too: a full cache drops its encodings and draws
// on; art that still would not fit leaves the game's own tile, in every drawing way; the native plane is the same
// throughout.
TEST(ArtFrame, ArtCachesStayWithinTheirBudget)
{
    Palette const palette = grey_palette(40);
    std::vector<Tile> tiles;
    auto pack = std::make_shared<TestArt>(2);
    for (uint8_t n = 1; n <= 5; ++n) {
        tiles.push_back(solid_tile(n));
        Replacement art = flat(2, palette, { uint8_t(7 * n), 77, 177, 255 });
        // The last two with a colour of their own in every texel: a tint each.
        for (std::size_t t = 0; n > 3 && t < art.pixels.size(); ++t)
            art.pixels[t] = { uint8_t(t), uint8_t(n), 200, 255 };
        pack->add(tiles.back(), 0, art);
    }
    Frame frame, plain;
    frame.set_art_pack(pack);
    // Room for one encoding of 256 texels with a tint each, or for two without.
    frame.art_cache().budget = 20000;
    auto const cache_bytes = [&] { return frame.art_cache().bytes + TINT_BYTES * frame.art_cache().tints.size(); };
    for (std::size_t n = 0; n < 5; ++n) {
        for (Frame* f : { &frame, &plain })
            f->tile(tiles[n], PaletteRef::cram(0, palette), int32_t(10 * n), 0);
        EXPECT_LE(cache_bytes(), 20000u) << n;
    }
    EXPECT_EQ(hd_color(frame, 0, 0), (Color { 7, 77, 177 }));
    EXPECT_EQ(hd_color(frame, 40, 0), (Color { 21, 77, 177 })); // after the cache dropped the first two
    EXPECT_EQ(hd_color(frame, 61, 0), (Color { 1, 4, 200 }));
    EXPECT_EQ(hd_color(frame, 80, 0), palette[5]); // no room left: the game's own tile

    Slot const slot = frame.slot(PaletteRef::cram(0, palette));
    frame.hd_tile_run(tiles[4], slot, { 100, 1 }, 0, 1, 8, {});
    plain.hd_tile_run(tiles[4], plain.slot(PaletteRef::cram(0, palette)), { 100, 1 }, 0, 1, 8, {});
    std::vector<TileSample> const samples(6, TileSample { 1.5f, 1.5f });
    frame.hd_tile_span(tiles[4], slot, { 240, 8 }, samples, {});
    EXPECT_LE(cache_bytes(), 20000u);
    EXPECT_EQ(hd_color(frame, 200, 2), palette[5]);
    EXPECT_EQ(hd_color(frame, 240, 8), palette[5]);
    EXPECT_EQ(frame.checksum(), plain.checksum());
}

// The HD plane's priority marks go with a clear, unless marking stays on through it.
TEST(ArtFrame, AClearForgetsTheHdPlanesHighMarks)
{
    Palette const palette = grey_palette(100);
    PaletteRef const line = PaletteRef::cram(0, palette);
    for (bool const through : { false, true }) {
        Frame frame;
        frame.set_art_pack(std::make_shared<TestArt>(2));
        frame.mark_high_sprites(true);
        frame.tile(solid_tile(1), line, 0, 0);
        frame.mark_high_sprites(through);
        frame.clear(BLACK);
        frame.tile(solid_tile(2), line, 8, 0);
        frame.mark_high_sprites(false);
        frame.behind_high_sprites(true);
        frame.tile(solid_tile(3), line, 0, 0);
        frame.tile(solid_tile(3), line, 8, 0);
        frame.behind_high_sprites(false);
        EXPECT_EQ(hd_color(frame, 1, 1), palette[3]) << through;
        EXPECT_EQ(hd_color(frame, 17, 1), through ? palette[2] : palette[3]) << through;
    }
}

// Past its blends, a frame draws partly clear art texels from half alpha up and leaves them out below.
TEST(ArtFrame, BlendsStopAtTheFrameLimit)
{
    Palette const palette = grey_palette(40);
    Tile const tile = solid_tile(1);
    Tile const faint = solid_tile(2);
    auto pack = std::make_shared<TestArt>(1);
    pack->add(tile, 0, flat(1, palette, { 41, 41, 41, 128 }));
    pack->add(faint, 0, flat(1, palette, { 41, 41, 41, 127 }));
    Frame frame;
    frame.set_art_pack(pack);
    frame.limit_art_blends(32);
    frame.clear({ 1, 2, 3 });
    frame.tile(tile, PaletteRef::cram(0, palette), 0, 0);
    EXPECT_EQ(hd_color(frame, 0, 0), (Color { 21, 22, 22 }));
    EXPECT_EQ(hd_color(frame, 7, 3), (Color { 21, 22, 22 }));
    EXPECT_EQ(hd_color(frame, 0, 4), (Color { 41, 41, 41 }));
    frame.tile(faint, PaletteRef::cram(0, palette), 8, 0);
    EXPECT_EQ(frame.blends().size(), 32u);
    EXPECT_EQ(hd_color(frame, 8, 0), (Color { 1, 2, 3 }));
    // A new frame blends again.
    frame.clear({ 1, 2, 3 });
    frame.tile(tile, PaletteRef::cram(0, palette), 0, 0);
    EXPECT_EQ(hd_color(frame, 0, 0), (Color { 21, 22, 22 }));
}

struct ArtPicture {
    std::vector<uint8_t> rgb;
    std::vector<uint32_t> texels;
    std::vector<uint8_t> high;
};

// A busy frame at 4x: art rows of every kind (opaque, cut out, partly clear, clear), a hundred tints, more slots
// than a handful, mirrored and flipped tiles cut at every edge and the clip line, art drawn behind and over
// high-priority marks, runs at a smaller art scale, spans at fractional wave offsets and a CRAM change.
ArtPicture draw_busy_art()
{
    std::mt19937 random(7);
    std::vector<Tile> tiles(6);
    for (auto& tile : tiles) {
        for (auto& byte : tile.bytes)
            byte = uint8_t(random() | 0x11);
    }
    std::vector<Palette> palettes;
    for (uint8_t n = 0; n < 9; ++n)
        palettes.push_back(grey_palette(uint8_t(10 + 20 * n)));
    auto pack = std::make_shared<TestArt>(4);
    for (std::size_t n = 0; n < tiles.size(); ++n) {
        uint32_t const L = n == 5 ? 2 : 4;
        Replacement art = patterned(L, palettes[n % 4]);
        uint32_t const side = 8 * L;
        for (uint32_t y = 0; y < side; ++y) {
            for (uint32_t x = 0; x < side; ++x) {
                auto& texel = art.pixels[y * side + x];
                uint32_t const kind = (y + n) % 5;
                uint8_t const alphas[] = { 255, uint8_t(random() % 2 ? 255 : 0), uint8_t(random()), 0, 255 };
                texel[3] = alphas[kind];
                if ((x + y) % 3 == 0)
                    texel[0] = uint8_t(3 * x + 17 * n); // off the palette: a tint
            }
        }
        for (uint8_t line = 0; line < 4; ++line)
            pack->add(tiles[n], line, art);
    }
    Frame frame(WIDE_WIDTH);
    frame.set_art_pack(pack);
    frame.clear_backdrop(PaletteRef::cram(1, palettes[8]), 5);
    for (int n = 0; n < 600; ++n) {
        Tile const& tile = tiles[random() % tiles.size()];
        PaletteRef const palette = PaletteRef::cram(uint8_t(random() % 4), palettes[random() % palettes.size()]);
        Slot const slot = frame.slot(palette);
        int32_t const x = int32_t(random() % 420) - 90, y = int32_t(random() % 240) - 8;
        Flip const flip { random() % 2 == 0, random() % 2 == 0 };
        frame.mark_high_sprites(random() % 6 == 0);
        frame.behind_high_sprites(random() % 3 == 0);
        frame.clip_lines(random() % 8 == 0 ? std::optional<uint32_t>(random() % 224) : std::nullopt);
        if (n % 3 != 2) {
            frame.tile_slot(tile, slot, x, y, flip);
        } else if (n % 2 == 0) {
            uint32_t const first = random() % 8;
            frame.hd_tile_run(tile, slot, { x, y }, first, random() % 8, 1 + random() % (8 - first), flip);
        } else {
            // A wave line: one texel row sampling the tile off whole pixels.
            float const offset = float(random() % 100) / 100.0f;
            std::vector<TileSample> samples;
            for (uint32_t k = 0; k < 32; ++k)
                samples.push_back({ (float(k) + offset) / 4.0f, float(random() % 32) / 4.0f });
            frame.hd_tile_span(tile, slot, { 4 * x, 4 * y + int32_t(random() % 4) }, samples, flip);
        }
    }
    frame.change_cram_line({ 120, 2, grey_palette(200) });
    auto const rgb = frame.presentation_rgb();
    HdPlane const& hd = *frame.hd();
    return { std::vector<uint8_t>(rgb.begin(), rgb.end()), hd.pixels, hd.high };
}

TEST(ArtFrame, BusyFramesDrawAndResolveAsWithoutTheWideLoops)
{
    wide::set_enabled(false);
    ArtPicture const portable = draw_busy_art();
    wide::set_enabled(true);
    ArtPicture const fast = draw_busy_art();
    EXPECT_GT(std::count(fast.high.begin(), fast.high.end(), uint8_t(1)), 0);
    EXPECT_TRUE(fast.texels == portable.texels);
    EXPECT_TRUE(fast.high == portable.high);
    EXPECT_TRUE(fast.rgb == portable.rgb);
}

} // namespace
} // namespace quillon::render
