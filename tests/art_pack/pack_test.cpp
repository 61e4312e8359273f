/*
 * Tests ArtPack::load on packs written into a temporary folder: each test writes PNG sheets and a
 * manifest, loads them, and checks the scale, the count of replacements, the cut art or the exact
 * error message. The LoadPack fixture writes a sheet's PNG while it builds the Sheet record, so
 * every file is on disk before load writes pack.json and reads the folder. Other tests cover a
 * load asked to stop, the budget on kept art, and how a player frame is cut into art for each of
 * its cells, with earlier cells owning overlaps.
 */
#include "art_pack/pack.h"
#include "art_pack/player.h"

#include "pack_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace quillon::art_pack {
namespace {

namespace fs = std::filesystem;

// A tile of two colours: left half index 1, right half index 2, so flips and edits show.
render::Tile two_tone()
{
    // Each row of the tile is 4 bytes of two pixels each: bytes 0 and 1 hold four pixels of index
    // 1, bytes 2 and 3 four pixels of index 2. The comma operator keeps all four assignments in
    // the one loop body.
    render::Tile tile;
    for (std::size_t row = 0; row < 8; ++row)
        tile.bytes[row * 4] = tile.bytes[row * 4 + 1] = 0x11, tile.bytes[row * 4 + 2] = tile.bytes[row * 4 + 3] = 0x22;
    return tile;
}

// Fixture on TempFolder; m_dir is the pack folder that every helper writes into and that load
// reads.
class LoadPack : public test::TempFolder {
protected:
    // A sheet of `width` x `height` native pixels at `scale`, every texel from `pixels`.
    Sheet sheet(std::string const& file, uint64_t width, uint64_t height, uint32_t png_width, uint32_t png_height,
                std::vector<Rgba> pixels = {})
    {
        // With no pixels given, the sheet is png_width * png_height clear texels.
        if (pixels.empty())
            pixels.assign(std::size_t(png_width) * png_height, Rgba { 0, 0, 0, 0 });
        // The PNG may be larger than width x height; the ratio between them is the sheet's scale,
        // which the loader checks.
        test::write_file(m_dir / file, test::rgba_png(png_width, png_height, pixels));
        Sheet s;
        s.file = file;
        s.width = width;
        s.height = height;
        // Every palette line gets the ramp palette, so draw_tile with ramp_palette gives exactly
        // what an unedited cell looks like.
        s.palettes.fill(test::ramp_palette());
        return s;
    }
    Result<ArtPack> load(Manifest manifest, uint64_t kept_limit = KEPT_ART_LIMIT)
    {
        // Set here so that test manifests need no name and every loaded pack is named T.
        manifest.name = "T";
        test::write_file(m_dir / "pack.json", write_manifest(manifest));
        return ArtPack::load(m_dir, kept_limit);
    }
    // Loads the manifest; an empty message means the load must succeed.
    void expect_outcome(Manifest const& manifest, std::string const& message, char const* what)
    {
        auto pack = load(manifest);
        if (message.empty()) {
            EXPECT_TRUE(pack) << what << ": " << pack.error();
            return;
        }
        // An ASSERT in this helper returns only from the helper, so the calling loop still runs
        // its remaining cases.
        ASSERT_FALSE(pack) << what;
        EXPECT_EQ(pack.error(), message) << what;
    }
    // A cell on palette line `line` at sheet position (x, y), with both flips off and no baseline;
    // the tile is named by its hex text.
    static Cell cell(render::Tile const& tile, uint8_t line = 0, uint64_t x = 0, uint64_t y = 0)
    {
        return { tile_hex(tile), line, x, y, false, false, std::nullopt };
    }
};

// With no sheets nothing raises the scale, so it stays at 1.
TEST_F(LoadPack, EmptyManifestLoadsAtScaleOne)
{
    auto pack = load({});
    ASSERT_TRUE(pack) << pack.error();
    EXPECT_EQ(pack->name, "T");
    EXPECT_EQ(pack->scale, 1u);
    EXPECT_EQ(pack->replacement_count(), 0u);
    EXPECT_EQ(pack->player_frame_count(), 0u);
}

// A cell counts as a replacement only when its texels differ from the tile drawn in its palette.
// The 24 x 24 PNG over an 8 x 8 sheet gives scale 3 in each case.
TEST_F(LoadPack, EditDetection)
{
    render::Tile const tile = two_tone();
    std::vector<Rgba> const exact = test::draw_tile(tile, test::ramp_palette(), 3);
    std::vector<Rgba> red_off_by_one = exact;
    // Texel 30 is row 1, column 6, inside the block over tile pixel (2, 0), which is index 1; so a
    // change of one in red is a visible edit.
    red_off_by_one[30][0] += 1;
    std::vector<Rgba> clear_colour = exact;
    render::Tile holed = tile;
    holed.bytes[0] = 0x01; // pixel (0, 0) is index 0
    std::vector<Rgba> holed_exact = test::draw_tile(holed, test::ramp_palette(), 3);
    holed_exact[0] = { 9, 9, 9, 0 }; // a hidden colour under alpha 0
    std::vector<Rgba> hole_punched = exact;
    // Texel 0 lies over tile pixel (0, 0), index 1 in the untouched tile, so clearing its alpha
    // hides a drawn pixel.
    hole_punched[0][3] = 0;

    struct Case {
        char const* what;
        render::Tile tile;
        std::vector<Rgba> pixels;
        std::size_t replacements;
    };
    Case const cases[] = {
        { "the exact enlargement is untouched", tile, exact, 0 },
        { "one red value off by one is an edit", tile, red_off_by_one, 1 },
        { "a clear texel over index 0 is no edit whatever its colour", holed, holed_exact, 0 },
        { "a clear texel over a drawn pixel is an edit", tile, hole_punched, 1 },
    };
    for (Case const& c : cases) {
        Manifest manifest;
        // The same file name is used for every case, so each case rewrites s.png before it loads.
        manifest.sheets.push_back(sheet("s.png", 8, 8, 24, 24, c.pixels));
        manifest.sheets[0].cells.push_back(cell(c.tile));
        auto pack = load(manifest);
        ASSERT_TRUE(pack) << c.what << ": " << pack.error();
        EXPECT_EQ(pack->replacement_count(), c.replacements) << c.what;
        // The scale comes from the sheet's sizes alone, edited or not.
        EXPECT_EQ(pack->scale, 3u);
    }

    // A baseline, not the palette, is what an edit is measured against.
    Manifest manifest;
    // An 8 x 8 sheet at scale 1, every texel (5, 6, 7), which no ramp colour matches.
    manifest.sheets.push_back(sheet("s.png", 8, 8, 8, 8, std::vector<Rgba>(64, Rgba { 5, 6, 7, 255 })));
    Cell with_baseline = cell(tile);
    // The baseline holds the same 64 texels as the sheet, so the cell is unedited.
    with_baseline.baseline = std::vector<Rgba>(64, Rgba { 5, 6, 7, 255 });
    manifest.sheets[0].cells.push_back(with_baseline);
    auto pack = load(manifest);
    ASSERT_TRUE(pack) << pack.error();
    EXPECT_EQ(pack->replacement_count(), 0u);
}

// Each texel holds its own coordinates as (x, y, 0, 255), so a cut pixel shows where on the sheet
// it came from; 16 x 16 over 8 x 8 gives scale 2.
TEST_F(LoadPack, CutsCellsBackToStoredOrientation)
{
    render::Tile const tile = two_tone();
    std::vector<Rgba> pixels(16 * 16, Rgba { 0, 0, 0, 0 });
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            pixels[y * 16 + x] = { uint8_t(x), uint8_t(y), 0, 255 };
    Manifest manifest;
    manifest.sheets.push_back(sheet("s.png", 8, 8, 16, 16, pixels));
    Cell flipped = cell(tile);
    flipped.flip_x = true;
    manifest.sheets[0].cells.push_back(flipped);
    auto pack = load(manifest);
    ASSERT_TRUE(pack) << pack.error();
    auto art = pack->replacement(tile, 0);
    ASSERT_TRUE(art);
    EXPECT_EQ(art->scale, 2u);
    ASSERT_EQ(art->pixels.size(), 256u);
    // The flip is undone: stored column 0 comes from sheet column 15, the far edge of the 2x cell.
    EXPECT_EQ(art->pixels[0], (Rgba { 15, 0, 0, 255 }));
    // Index 16 * 3 + 15 is stored row 3, column 15, which flips back to sheet column 0 of row 3.
    EXPECT_EQ(art->pixels[16 * 3 + 15], (Rgba { 0, 3, 0, 255 }));
    EXPECT_EQ(art->palette, to_palette(test::ramp_palette()));
    // A second lookup returns the same shared pointer, not a new copy.
    EXPECT_EQ(pack->replacement(tile, 0), art); // the same shared art every time
    EXPECT_FALSE(pack->replacement(tile, std::nullopt));
    EXPECT_FALSE(pack->replacement(tile, 1));
}

TEST_F(LoadPack, CellsAreCutWhereverTheyLieInAnyOrder)
{
    // A sheet 32 cells high at 2x, noisy so that it decodes in many batches of rows; no texel matches the
    // palette, so every cell is an edit.
    constexpr uint32_t WIDE = 16, HIGH = 512;
    std::vector<Rgba> pixels(WIDE * HIGH);
    // The 32-bit multiply wraps, giving a fixed pseudo-random sequence; bits 16 to 23 become red
    // and bits 24 to 31 green.
    uint32_t noise = 1;
    for (Rgba& texel : pixels) {
        noise = noise * 1103515245 + 12345;
        texel = { uint8_t(noise >> 16), uint8_t(noise >> 24), 7, 255 };
    }
    // The same pixels as an interlaced PNG; sheet() below writes the plain one, which is
    // overwritten when is_interlaced.
    test::PngLayout interlaced { WIDE, HIGH, 6, 8, true };
    for (uint32_t y = 0; y < HIGH; ++y)
        interlaced.rows.emplace_back(pixels[y * WIDE].data(), pixels[y * WIDE].data() + WIDE * 4);

    struct Place {
        uint64_t y;
        bool flip_y;
    };
    struct Case {
        char const* what;
        std::vector<Place> places;
    };
    // Each cell is 8 native rows tall, so y 248 is the last that fits a sheet of 256; y values 0,
    // 2 and 4 make cells overlap.
    Case const cases[] = {
        { "top to bottom", { { 0, false }, { 64, false }, { 128, false }, { 248, false } } },
        { "bottom to top", { { 248, false }, { 128, false }, { 64, false }, { 0, false } } },
        { "overlapping, out of order and flipped",
          { { 200, true }, { 0, false }, { 4, true }, { 248, false }, { 100, false }, { 2, false } } },
    };
    for (Case const& c : cases) {
        for (bool const is_interlaced : { false, true }) {
            std::string const what = fmt::format("{}{}", c.what, is_interlaced ? ", interlaced" : "");
            Manifest manifest;
            manifest.sheets.push_back(sheet("s.png", 8, 256, WIDE, HIGH, pixels));
            if (is_interlaced)
                test::write_file(m_dir / "s.png", test::png_bytes(interlaced));
            std::vector<render::Tile> tiles;
            for (Place const& place : c.places) {
                tiles.push_back(two_tone());
                // tiles.size() is 1 for the first cell and rises by one each time, so each cell's
                // tile differs and is looked up on its own.
                tiles.back().bytes[0] = uint8_t(tiles.size());
                Cell placed = cell(tiles.back(), 0, 0, place.y);
                placed.flip_y = place.flip_y;
                manifest.sheets[0].cells.push_back(placed);
            }
            auto pack = load(manifest);
            ASSERT_TRUE(pack) << what << ": " << pack.error();
            for (std::size_t n = 0; n < c.places.size(); ++n) {
                auto const art = pack->replacement(tiles[n], 0);
                ASSERT_TRUE(art) << what << ", cell " << n;
                std::vector<Rgba> expected;
                for (uint64_t r = 0; r < 16; ++r) {
                    // A cell at native y covers texel rows 2y to 2y + 15; with flip_y stored row r
                    // comes from texel row 2y + 15 - r, e.g. y 200 and r 0 read row 415.
                    uint64_t const row = 2 * c.places[n].y + (c.places[n].flip_y ? 15 - r : r);
                    expected.insert(expected.end(), &pixels[row * WIDE], &pixels[row * WIDE] + WIDE);
                }
                EXPECT_EQ(art->pixels, expected) << what << ", cell " << n;
            }
        }
    }

    // A fault of the file outranks a fault of its cells, whichever comes first.
    Manifest cut_short;
    cut_short.sheets.push_back(sheet("s.png", 8, 256, WIDE, HIGH, pixels));
    cut_short.sheets[0].cells = { cell(two_tone(), 4) };
    std::string const whole = test::rgba_png(WIDE, HIGH, pixels);
    // Only the first half of the encoded PNG is written, so decoding runs out of data.
    test::write_file(m_dir / "s.png", whole.substr(0, whole.size() / 2));
    auto refused = load(cut_short);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "s.png: Read Error: file truncated");
}

// A tile written in upper-case hex names the same tile, so two cells of it on one line must
// describe one edit.
TEST_F(LoadPack, SharedTilesMustAgree)
{
    render::Tile const tile = two_tone();
    std::vector<Rgba> painted(8 * 16, Rgba { 200, 0, 0, 255 });
    std::vector<Rgba> differing = painted;
    // Only the last texel differs, by one step of red; it lies in the second cell, at sheet x 8 to
    // 15.
    differing[8 * 16 - 1] = { 201, 0, 0, 255 };
    std::string upper = tile_hex(tile);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));

    Manifest same;
    same.sheets.push_back(sheet("s.png", 16, 8, 16, 8, painted));
    same.sheets[0].cells = { cell(tile, 0, 0), cell(tile, 0, 8), cell(tile, 2, 8) };
    same.sheets[0].cells[1].tile = upper;
    auto pack = load(same);
    ASSERT_TRUE(pack) << pack.error();
    EXPECT_EQ(pack->replacement_count(), 2u); // lines 0 and 2

    std::string const conflict = fmt::format(
        "conflicting edits of shared tile {} on line 0; edit one occurrence or keep copies identical", upper);
    Manifest texel;
    texel.sheets.push_back(sheet("s.png", 16, 8, 16, 8, differing));
    texel.sheets[0].cells = { cell(tile, 0, 0), cell(tile, 0, 8) };
    texel.sheets[0].cells[1].tile = upper;
    auto refused = load(texel);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), conflict);

    Manifest palettes;
    palettes.sheets.push_back(sheet("a.png", 8, 8, 8, 8, std::vector<Rgba>(64, Rgba { 200, 0, 0, 255 })));
    palettes.sheets.push_back(sheet("b.png", 8, 8, 8, 8, std::vector<Rgba>(64, Rgba { 200, 0, 0, 255 })));
    palettes.sheets[1].palettes[0][1] = { 1, 1, 1 };
    palettes.sheets[0].cells = { cell(tile) };
    palettes.sheets[1].cells = { cell(tile) };
    palettes.sheets[1].cells[0].tile = upper;
    auto other_palette = load(palettes);
    ASSERT_FALSE(other_palette);
    EXPECT_EQ(other_palette.error(), conflict);
}

TEST_F(LoadPack, SheetAndCellBoundsAreChecked)
{
    render::Tile const tile = two_tone();
    struct Case {
        char const* what;
        uint64_t width, height;
        uint32_t png_width, png_height;
        std::vector<Cell> cells;
        std::string message; // empty: loads
    };
    std::string const size = "s.png: PNG must be 1..10 times the manifest dimensions in both axes";
    std::string const outside = "s.png: cell outside sheet or invalid palette line";
    // 16 x 17 gives no whole scale in height, 88 / 8 is scale 11, and a cell at x 9 needs columns
    // 9 to 16 of a 16-wide sheet, one past the edge. For the huge y, y + 8 would wrap past zero,
    // and the cell is still expected to be refused.
    Case const cases[] = {
        { "the same scale both ways", 8, 8, 16, 17, {}, size },
        { "a scale of 11", 8, 8, 88, 88, {}, size },
        { "a width of 0", 0, 8, 8, 8, {}, size },
        { "a scale of 1", 8, 8, 8, 8, {}, "" },
        { "line 4", 16, 8, 16, 8, { cell(tile, 4) }, outside },
        { "seven columns from the edge", 16, 8, 16, 8, { cell(tile, 0, 9) }, outside },
        { "eight columns from the edge", 16, 8, 16, 8, { cell(tile, 0, 8) }, "" },
        { "a huge y", 16, 8, 16, 8, { cell(tile, 0, 0, UINT64_MAX - 3) }, outside },
    };
    for (Case const& c : cases) {
        Manifest manifest;
        manifest.sheets.push_back(sheet("s.png", c.width, c.height, c.png_width, c.png_height));
        manifest.sheets[0].cells = c.cells;
        expect_outcome(manifest, c.message, c.what);
    }

    Manifest bad_baseline;
    bad_baseline.sheets.push_back(sheet("s.png", 8, 8, 8, 8));
    bad_baseline.sheets[0].cells = { cell(tile) };
    // 63 pixels, not the 8 x 8 = 64 of a cell.
    bad_baseline.sheets[0].cells[0].baseline = std::vector<Rgba>(63);
    auto refused = load(bad_baseline);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "cell baseline must contain 64 RGBA pixels");

    // The largest sheet scale counts even where nothing on it was edited.
    Manifest scales;
    // a.png is at 2x (16 / 8) and b.png at 5x (40 / 8); neither has cells.
    scales.sheets.push_back(sheet("a.png", 8, 8, 16, 16));
    scales.sheets.push_back(sheet("b.png", 8, 8, 40, 40));
    auto pack = load(scales);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->scale, 5u);
}

TEST_F(LoadPack, PlayerSheets)
{
    int made = 0;
    // Each sheet a file of its own: the table writes them all before loading any.
    auto player = [&](uint64_t width, uint64_t height, int32_t left, int32_t top, std::vector<uint64_t> frames,
                      uint32_t png_width, uint32_t png_height) {
        // made numbers the files in call order, so the call that writes p10.png is the one in the
        // last case, whose message names that file.
        std::string const file = fmt::format("p{}.png", made++);
        test::write_file(m_dir / file,
                         test::rgba_png(png_width, png_height, std::vector<Rgba>(std::size_t(png_width) * png_height)));
        return PlayerSheet { file, width, height, left, top, std::move(frames), test::ramp_palette() };
    };
    std::string const bounds = "invalid player frame bounds or frame ID";
    struct Case {
        char const* what;
        std::vector<PlayerSheet> sheets;
        std::string message; // empty: loads
    };
    // The cases bracket the limits: width 129, offsets of -129 and 129 and frame 202 are refused,
    // while offsets of -128 and 128 with frame 201 load.
    Case const cases[] = {
        { "width 0", { player(0, 8, 0, 0, { 1 }, 8, 8) }, bounds },
        { "width 129", { player(129, 8, 0, 0, { 1 }, 129, 8) }, bounds },
        { "left -129", { player(8, 8, -129, 0, { 1 }, 8, 8) }, bounds },
        { "top 129", { player(8, 8, 0, 129, { 1 }, 8, 8) }, bounds },
        { "no frames", { player(8, 8, 0, 0, {}, 8, 8) }, bounds },
        { "frame 202", { player(8, 8, 0, 0, { 202 }, 8, 8) }, bounds },
        { "offsets of -128 and 128", { player(8, 8, -128, 128, { 201 }, 8, 8) }, "" },
        { "a frame twice on one sheet", { player(8, 8, 0, 0, { 6, 6 }, 8, 8) }, "duplicate player frame 6" },
        { "a frame on two sheets",
          { player(8, 8, 0, 0, { 5, 6, 7 }, 8, 8), player(8, 8, 0, 0, { 6 }, 8, 8) },
          "duplicate player frame 6" },
        { "a height off by one",
          { player(32, 48, 0, 0, { 1 }, 64, 95) },
          "p10.png: player PNG must be 1..10 times its native dimensions" },
    };
    for (Case const& c : cases) {
        Manifest manifest;
        manifest.player_frames = c.sheets;
        expect_outcome(manifest, c.message, c.what);
    }

    Manifest shared;
    // One sheet of frames 5, 6 and 7; 64 x 96 over 32 x 48 is scale 2, and every frame on it
    // shares one art object.
    shared.player_frames = { player(32, 48, 0, 0, { 5, 6, 7 }, 64, 96) };
    auto pack = load(shared);
    ASSERT_TRUE(pack) << pack.error();
    EXPECT_EQ(pack->player_frame_count(), 3u);
    EXPECT_EQ(pack->scale, 2u);
    EXPECT_EQ(pack->player_art.at(5), pack->player_art.at(7));
}

TEST_F(LoadPack, WhatThePackKeepsHasABudget)
{
    // At 10x a replacement keeps 25,600 texel bytes and its overhead: 40 fit in 1 MiB, 41 do not.
    constexpr uint64_t LIMIT = uint64_t(1) << 20;
    // Each replacement here comes from a 10x sheet (80 / 8), so each costs replacement_cost(10).
    ASSERT_EQ(LIMIT / replacement_cost(10), 40u);
    auto tiles = [](std::size_t count) {
        std::vector<Cell> cells;
        for (std::size_t n = 0; n < count; ++n) {
            render::Tile tile = test::solid_tile(1);
            // Byte 0 set to n makes every tile in the list distinct; the red texels below match no
            // ramp colour, so every cell is an edit.
            tile.bytes[0] = uint8_t(n);
            cells.push_back(cell(tile));
        }
        return cells;
    };
    std::vector<Rgba> const painted(80 * 80, Rgba { 200, 0, 0, 255 });
    auto manifest = [&](std::vector<Cell> cells, bool player) {
        Manifest m;
        m.sheets.push_back(sheet("s.png", 8, 8, 80, 80, painted));
        m.sheets[0].cells = std::move(cells);
        // The player sheet reuses s.png with one frame, and its kept art counts against the same
        // budget.
        if (player)
            m.player_frames.push_back({ "s.png", 8, 8, 0, 0, { 1 }, test::ramp_palette() });
        return m;
    };
    std::string const over = "art pack exceeds 1 MiB of replacement art";
    std::vector<Cell> forty_and_a_copy = tiles(40);
    // A second cell of tile 0 with the same texels, which must not be counted twice.
    forty_and_a_copy.push_back(forty_and_a_copy.front());
    struct Case {
        char const* what;
        Manifest manifest;
        std::string message; // empty: loads
    };
    Case const cases[] = {
        { "40 replacements", manifest(tiles(40), false), "" },
        { "an identical copy keeps nothing more", manifest(forty_and_a_copy, false), "" },
        { "41 replacements", manifest(tiles(41), false), over },
        { "a player sheet is kept too", manifest(tiles(40), true), over },
        { "39 replacements and a player sheet", manifest(tiles(39), true), "" },
    };
    for (Case const& c : cases) {
        auto pack = load(c.manifest, LIMIT);
        if (c.message.empty()) {
            ASSERT_TRUE(pack) << c.what << ": " << pack.error();
            // budget.kept is what the loaded pack counted, and on success it must stay within the
            // limit.
            EXPECT_LE(pack->budget.kept, LIMIT) << c.what;
        } else {
            ASSERT_FALSE(pack) << c.what;
            EXPECT_EQ(pack.error(), c.message) << c.what;
        }
    }
}

TEST_F(LoadPack, ALoadAskedToStopStopsWithoutThePack)
{
    render::Tile const tile = two_tone();
    std::vector<Rgba> const painted(64, Rgba { 200, 0, 0, 255 });
    Manifest manifest;
    manifest.name = "T";
    manifest.sheets.push_back(sheet("s.png", 8, 8, 8, 8, painted));
    manifest.sheets[0].cells = { cell(tile) };
    std::string const png = test::rgba_png(8, 8, painted);
    test::write_file(m_dir / "s.png", png);
    test::write_file(m_dir / "sheets.json", write_manifest(manifest));
    // A manifest with no sheets, so its load reads no PNG.
    test::write_file(m_dir / "empty.json", write_manifest(Manifest { 1, "T" }));
    test::write_file(m_dir / "pack.zip",
                     test::zip_bytes({ { "pack.json", write_manifest(manifest) }, { "s.png", png, true } }));

    std::stop_source stopped;
    // The stop is requested before any load begins.
    stopped.request_stop();
    for (char const* file : { "sheets.json", "empty.json", "pack.zip" }) {
        // Each pack loads without a token, so the failure below comes from the stop alone.
        ASSERT_TRUE(ArtPack::load(m_dir / file)) << file;
        auto pack = ArtPack::load(m_dir / file, KEPT_ART_LIMIT, stopped.get_token());
        ASSERT_FALSE(pack) << file;
        EXPECT_EQ(pack.error(), LOAD_STOPPED) << file;
    }
}

TEST(PlayerFrameArt, PastTheBudgetAFrameKeepsTheGamesOwnArt)
{
    // Frames 3 and 4 share one art, and each frame here is cut into two pieces, one per cell.
    PlayerArt art;
    art.sheet = { "p.png", 8, 8, 0, 0, { 3, 4 }, test::ramp_palette() };
    art.pixels.assign(64, { 1, 2, 3, 255 });
    ArtPack pack;
    pack.player_art[3] = pack.player_art[4] = std::make_shared<PlayerArt const>(art);
    // Room for three pieces at scale 1: frame 3 takes two, and frame 4 would need two more.
    pack.budget.limit = 3 * replacement_cost(1);
    // Two cells 8 pixels apart, each cut into a piece of its own.
    std::vector<render::PlayerCell> const cells { { 0, 0, {} }, { 8, 0, {} } };
    auto const first = pack.player_frame_art(3, cells);
    ASSERT_TRUE(first);
    EXPECT_FALSE(pack.player_frame_art(4, cells)) << "two more pieces would pass the budget";
    EXPECT_EQ(pack.player_frame_art(3, cells), first) << "a frame already cut is still served";
    // Only frame 3's two pieces are counted; the refused frame and the repeat add nothing.
    EXPECT_EQ(pack.budget.kept, 2 * replacement_cost(1));
}

TEST(CutPlayerFrame, EarlierCellsOwnOverlapsAndFlipsAreUndone)
{
    // A 16 x 8 sheet at scale 1 whose texel (u, v) is (u, v, 0, 255): an arrow pointing right reads as
    // increasing red.
    PlayerArt art;
    // The sheet's left edge is at x -8, so a cell at x covers sheet columns x + 8 onward: x -8 is
    // column 0 and x 0 is column 8.
    art.sheet = { "p.png", 16, 8, -8, 0, { 3 }, test::ramp_palette() };
    art.scale = 1;
    for (uint32_t v = 0; v < 8; ++v)
        for (uint32_t u = 0; u < 16; ++u)
            art.pixels.push_back({ uint8_t(u), uint8_t(v), 0, 255 });
    // The cells cover sheet columns 0 to 7, 4 to 11, 8 to 15 mirrored, 48 to 55 and 12 to 19; an
    // earlier cell owns any column it shares with a later one.
    std::vector<render::PlayerCell> const cells {
        { -8, 0, {} }, { -4, 0, {} }, { 0, 0, { true, false } }, { 40, 0, {} }, { 4, 0, {} }
    };
    auto const list = cut_player_frame(art, cells);
    ASSERT_EQ(list.size(), cells.size());
    // Cell 0 comes first, so it keeps all of columns 0 to 7; its pixel 7 is sheet (7, 0).
    EXPECT_EQ(list[0]->pixels[7], (Rgba { 7, 0, 0, 255 }));
    // Cell 1 overlaps cell 0 on its left half: those texels stay clear.
    EXPECT_EQ(list[1]->pixels[3][3], 0);
    EXPECT_EQ(list[1]->pixels[4], (Rgba { 8, 0, 0, 255 }));
    // Cell 2 is drawn mirrored: its stored column 0 holds the sheet's rightmost column under it.
    EXPECT_EQ(list[2]->pixels[0], (Rgba { 15, 0, 0, 255 }));
    EXPECT_EQ(list[2]->pixels[7][3], 0); // sheet column 8 belongs to cell 1
    // Wholly outside: all clear. Partly outside: clear beyond the sheet.
    EXPECT_TRUE(std::all_of(list[3]->pixels.begin(), list[3]->pixels.end(), [](Rgba p) { return p[3] == 0; }));
    EXPECT_EQ(list[4]->pixels[3][3], 0); // under cell 2
    EXPECT_EQ(list[4]->pixels[4][3], 0); // past the sheet's right edge

    ArtPack pack;
    pack.player_art[3] = std::make_shared<PlayerArt const>(art);
    auto const first = pack.player_frame_art(3, cells);
    ASSERT_TRUE(first);
    // The cut list is served again unchanged, and a frame with no art gives nothing.
    EXPECT_EQ(pack.player_frame_art(3, cells), first);
    EXPECT_FALSE(pack.player_frame_art(4, cells));
}

} // namespace
} // namespace quillon::art_pack
