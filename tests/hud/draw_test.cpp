/*
 * Tests the HUD's two steps: compose_hud_frame turns HudValues into a frame of cells over the
 * loaded base frame, and draw_hud renders that frame into a render::Frame at the normal and the
 * wide width. The Expected builder writes over defaults() the cells each value should produce. The
 * pixel tests read palette indices back with index_at, so a change can be confined to a field's
 * columns, the bar's lines or the stretched middle. window_masks is tested on its own: it keeps
 * game sprites off the HUD's lines.
 */
#include "hud/draw.h"

#include "fixture/default_fixture.h"
#include "fixture/hud_data.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace quillon::hud {
namespace {

namespace data = fixture::hud_data;

Hud const& fixture_hud()
{
    // Loaded once for the whole test program and shared; a load failure is recorded and an empty
    // Hud is returned in its place.
    static Hud const hud = [] {
        auto loaded = load_hud(fixture::default_fixture());
        if (!loaded) {
            ADD_FAILURE() << loaded.error();
            return Hud {};
        }
        return *loaded;
    }();
    return hud;
}

// Values under which every field draws something: two shuriken digits, a full bar at 16 of 16
// health, three lives and two ninjutsu.
constexpr HudValues DEFAULTS { .score = 0,
                               .shuriken_count = 20,
                               .health = 16,
                               .max_health = 16,
                               .lives = 3,
                               .ninjutsu_count = 2,
                               .selected_ninjutsu = 0 };
constexpr render::Color BACKDROP { 10, 60, 30 };

// Index of a cell in the row-major frame of COLUMNS cells per row.
std::size_t at(unsigned row, unsigned column) { return std::size_t { row } * COLUMNS + column; }

// ---- compose_hud_frame

struct Expected {
    // Starts from a whole frame and lets each case overwrite only the cells its value should
    // change.
    HudFrame cells;

    Expected& cell(unsigned row, unsigned column, Cell value)
    {
        cells[at(row, column)] = value;
        return *this;
    }
    // A digit fills its column in all ROWS rows, each cell 0x8000 plus that row's tile of the
    // digit.
    Expected& digit(unsigned column, unsigned d)
    {
        for (unsigned row = 0; row < ROWS; ++row)
            cells[at(row, column)] = static_cast<Cell>(0x8000 + data::digit_tiles()[d][row]);
        return *this;
    }
    Expected& digits(unsigned column, std::vector<unsigned> const& ds)
    {
        for (unsigned d : ds)
            digit(column++, d);
        return *this;
    }
    Expected& base(unsigned column)
    {
        for (unsigned row = 0; row < ROWS; ++row)
            cells[at(row, column)] = fixture_hud().base_frame[at(row, column)];
        return *this;
    }
    // The bar is row 1, columns 9..16; cells past the given list get 0x802E, so an empty list
    // writes eight of those blanks.
    Expected& bar(std::vector<Cell> const& bar_cells)
    {
        for (unsigned i = 0; i < 8; ++i)
            cells[at(1, 9 + i)] = i < bar_cells.size() ? bar_cells[i] : 0x802E;
        return *this;
    }
};

// Cell values for the kinds of bar cell, named as the health cases below use them.
constexpr Cell FULL = 0x806F, EMPTY = 0x806D, HALF_IN_FULL = 0x806E, HALF_IN_HALF = 0x8070, EMPTY_HALF = 0x8071;

// What the default values write into the base frame.
Expected defaults()
{
    Expected e { fixture_hud().base_frame };
    // Lives 3 put the first marker at row 1 column 3 and a digit in column 4; shurikens 20 start
    // at column 21; ninjutsu 2 sit in column 28; score 0 is two zeros from column 35; and 16 of 16
    // health is eight full cells.
    e.cell(1, 3, data::LIVES_MARKERS[0]).digit(4, 3);
    e.digits(21, { 2, 0 });
    e.digit(28, 2);
    e.digits(35, { 0, 0 });
    e.bar({ FULL, FULL, FULL, FULL, FULL, FULL, FULL, FULL });
    return e;
}

TEST(ComposeHudFrame, EveryValueWritesItsCells)
{
    struct Case {
        char const* name;
        std::function<void(HudValues&)> values;
        std::function<void(Expected&)> writes;
    };
    // Health draws one cell per two points, with the maximum capped at 16 and health at the
    // maximum: 5 of 16 gives 2 full, a half and 5 empty of 8 cells, while an odd maximum of 7
    // gives 4 cells whose last is a half cell. Shurikens fill from column 21 and stop at 999. The
    // score ends in column 36 with at least two digits, and more than seven digits show seven 9s.
    // Lives or ninjutsu above 9 show 9.
    Case const cases[] = {
        { "the default values", [](HudValues&) {}, [](Expected&) {} },
        { "lives 9 show the first marker and 9", [](HudValues& v) { v.lives = 9; },
          [](Expected& e) { e.cell(1, 3, data::LIVES_MARKERS[0]).digit(4, 9); } },
        { "lives 10 show the second marker", [](HudValues& v) { v.lives = 10; },
          [](Expected& e) { e.cell(1, 3, data::LIVES_MARKERS[1]).digit(4, 9); } },
        { "lives 12 show the second marker and 9", [](HudValues& v) { v.lives = 12; },
          [](Expected& e) { e.cell(1, 3, data::LIVES_MARKERS[1]).digit(4, 9); } },
        { "lives 0", [](HudValues& v) { v.lives = 0; }, [](Expected& e) { e.digit(4, 0); } },
        { "shurikens 5: one digit in column 21, columns 22 and 23 from the base frame",
          [](HudValues& v) { v.shuriken_count = 5; }, [](Expected& e) { e.digit(21, 5).base(22).base(23); } },
        { "shurikens 100: three digits", [](HudValues& v) { v.shuriken_count = 100; },
          [](Expected& e) {
              e.digits(21, { 1, 0, 0 });
          } },
        { "shurikens 1,234 show 999", [](HudValues& v) { v.shuriken_count = 1234; },
          [](Expected& e) {
              e.digits(21, { 9, 9, 9 });
          } },
        { "infinite shurikens show 999 whatever the count",
          [](HudValues& v) {
              v.shuriken_count = 3;
              v.infinite = true;
          },
          [](Expected& e) {
              e.digits(21, { 9, 9, 9 });
          } },
        { "melee only shows the plain frame in columns 18..24",
          [](HudValues& v) {
              v.shuriken_count = 999;
              v.infinite = true;
              v.melee_only = true;
          },
          [](Expected& e) {
              for (unsigned row = 0; row < ROWS; ++row)
                  for (unsigned column = 18; column <= 24; ++column)
                      e.cell(row, column, fixture_hud().plain_frame[at(row, column)]);
          } },
        { "ninjutsu 12 show 9", [](HudValues& v) { v.ninjutsu_count = 12; }, [](Expected& e) { e.digit(28, 9); } },
        { "score 7: the tens zero and the units", [](HudValues& v) { v.score = 7; },
          [](Expected& e) {
              e.digits(35, { 0, 7 });
          } },
        { "score 100,200: zeros after the first digit", [](HudValues& v) { v.score = 100'200; },
          [](Expected& e) {
              e.digits(31, { 1, 0, 0, 2, 0, 0 });
          } },
        { "score 1,000,000 fills all seven columns", [](HudValues& v) { v.score = 1'000'000; },
          [](Expected& e) {
              e.digits(30, { 1, 0, 0, 0, 0, 0, 0 });
          } },
        { "score 12,345,678 shows 9 in all seven columns", [](HudValues& v) { v.score = 12'345'678; },
          [](Expected& e) {
              e.digits(30, { 9, 9, 9, 9, 9, 9, 9 });
          } },
        { "health 5 of 16: two full cells, a half ($806E), five empty", [](HudValues& v) { v.health = 5; },
          [](Expected& e) {
              e.bar({ FULL, FULL, HALF_IN_FULL, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY });
          } },
        { "health 0 of 16: eight empty cells", [](HudValues& v) { v.health = 0; },
          [](Expected& e) {
              e.bar({ EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY });
          } },
        { "health 7 of 7: three full cells, a full half ($8070), four blanks",
          [](HudValues& v) { v.health = v.max_health = 7; },
          [](Expected& e) {
              e.bar({ FULL, FULL, FULL, HALF_IN_HALF });
          } },
        { "health 4 of 7: the half cell stays empty ($8071)",
          [](HudValues& v) {
              v.health = 4;
              v.max_health = 7;
          },
          [](Expected& e) {
              e.bar({ FULL, FULL, EMPTY, EMPTY_HALF });
          } },
        { "health 3 of 7",
          [](HudValues& v) {
              v.health = 3;
              v.max_health = 7;
          },
          [](Expected& e) {
              e.bar({ FULL, HALF_IN_FULL, EMPTY, EMPTY_HALF });
          } },
        { "health above the maximum is cut to it",
          [](HudValues& v) {
              v.health = 10;
              v.max_health = 6;
          },
          [](Expected& e) {
              e.bar({ FULL, FULL, FULL });
          } },
        { "a maximum above 16 is 16", [](HudValues& v) { v.health = v.max_health = 255; },
          [](Expected& e) {
              e.bar({ FULL, FULL, FULL, FULL, FULL, FULL, FULL, FULL });
          } },
        { "no maximum: eight blanks",
          [](HudValues& v) {
              v.health = 9;
              v.max_health = 0;
          },
          [](Expected& e) { e.bar({}); } },
    };
    // Each case starts from DEFAULTS and defaults(), changes one thing in each, and compares every
    // cell.
    for (auto const& c : cases) {
        HudValues values = DEFAULTS;
        c.values(values);
        Expected expected = defaults();
        c.writes(expected);
        // compose_hud_frame returns the whole frame, so cells a case leaves alone must still equal
        // the defaults.
        HudFrame composed = compose_hud_frame(fixture_hud(), values);
        for (std::size_t i = 0; i < CELLS; ++i)
            EXPECT_EQ(composed[i], expected.cells[i])
                << c.name << ": row " << i / COLUMNS << " column " << i % COLUMNS << std::hex;
    }
}

// ---- draw_hud

render::Frame drawn(unsigned width, HudValues const& values, Hud const& hud = fixture_hud())
{
    // The backdrop gives every pixel the HUD leaves alone a known value to compare against.
    render::Frame frame(width);
    frame.clear(BACKDROP);
    draw_hud(hud, frame, values);
    return frame;
}

// The colour index at (x, y) counted from the frame's left edge, or -1 where no palette colour is drawn.
int index_at(render::Frame const& frame, unsigned x, unsigned y)
{
    // The low four bits of a palette entry are the colour index; the flag bits mark pixels not
    // drawn from a palette, which read as -1.
    std::uint32_t entry = frame.pixels()[std::size_t { y } * frame.width() + x];
    return entry & (render::Frame::DIRECT | render::Frame::BLEND | render::Frame::TINT) ? -1 : int(entry & 15);
}

render::Color colour_at(render::Frame& frame, unsigned x, unsigned y)
{
    auto const image = frame.rgb();
    std::size_t const i = (std::size_t { y } * frame.width() + x) * 3;
    return { image[i], image[i + 1], image[i + 2] };
}

// Frame columns of a field: its right part moves with the stretch.
std::pair<unsigned, unsigned> frame_columns(HudField field, unsigned width)
{
    // Fields from column 18 (x 144) on belong to the right part and move by the extra width; each
    // column is 8 pixels.
    unsigned shift = field.first_column >= 18 ? width - render::WIDTH : 0;
    return { field.first_column * 8 + shift, field.last_column * 8 + 7 + shift };
}

TEST(DrawHud, ANewValueChangesOnlyItsFieldsColumns)
{
    struct Case {
        char const* name;
        std::function<void(HudValues&)> change;
        unsigned field;
    };
    Case const cases[] = {
        { "lives 3 to 7", [](HudValues& v) { v.lives = 7; }, 1 },
        { "lives 3 to 12 (marker and digit)", [](HudValues& v) { v.lives = 12; }, 1 },
        { "health 16 to 9", [](HudValues& v) { v.health = 9; }, 3 },
        { "shurikens 20 to 845", [](HudValues& v) { v.shuriken_count = 845; }, 5 },
        { "ninjutsu icon 0 to 3", [](HudValues& v) { v.selected_ninjutsu = 3; }, 6 },
        { "ninjutsu count 2 to 5", [](HudValues& v) { v.ninjutsu_count = 5; }, 7 },
        { "score 0 to 12,340", [](HudValues& v) { v.score = 12'340; }, 8 },
    };
    // At both widths each change is compared with the default picture; every changed pixel must
    // lie in the field's columns and above line LINES.
    for (unsigned width : { render::WIDTH, render::WIDE_WIDTH }) {
        render::Frame const before = drawn(width, DEFAULTS);
        for (auto const& c : cases) {
            HudValues values = DEFAULTS;
            c.change(values);
            render::Frame const after = drawn(width, values);
            auto [left, right] = frame_columns(HUD_FIELDS[c.field], width);
            std::set<unsigned> columns, lines;
            for (unsigned y = 0; y < render::HEIGHT; ++y) {
                for (unsigned x = 0; x < width; ++x) {
                    if (index_at(before, x, y) != index_at(after, x, y)) {
                        columns.insert(x);
                        lines.insert(y);
                    }
                }
            }
            SCOPED_TRACE(testing::Message() << c.name << " at " << width);
            ASSERT_FALSE(columns.empty());
            EXPECT_GE(*columns.begin(), left);
            EXPECT_LE(*columns.rbegin(), right);
            EXPECT_LT(*lines.rbegin(), LINES);
        }
    }
}

TEST(DrawHud, ChangedLinesSitCentredInTheBar)
{
    // Each case names a source pixel that only the composed frame draws, the display line it must
    // land on, and a pixel just above that line that must show the plain frame's panel.
    struct Case {
        char const* name;
        HudValues values;
        unsigned source_x;
        unsigned line;
        int colour;
    };
    // Lives 8 and score 8 light a digit's top segment in the fields that are drawn one line lower
    // than the labels and the face.
    HudValues lives_8 = DEFAULTS;
    lives_8.lives = 8;
    HudValues score_8 = DEFAULTS;
    score_8.score = 8;
    Case const cases[] = {
        // Digits light source lines 0..22: 23 lines start at line 1, one lower for these fields.
        { "lives digit, lowered: its top segment on line 2", lives_8, 4 * 8 + 1, 2, data::LINE },
        { "score digit, lowered: its top segment on line 2", score_8, 36 * 8 + 1, 2, data::LINE },
        // "LIFE" lights source lines 8..14: 7 lines start at line 9.
        { "label of row 1, not lowered: line 9", DEFAULTS, 5 * 8 + 1, 9, data::LINE },
        // The face lights source lines 1..14: 14 lines start at line 6.
        { "face, not lowered: line 6", DEFAULTS, 1 * 8 + 7, 6, 5 },
    };
    for (unsigned width : { render::WIDTH, render::WIDE_WIDTH }) {
        for (auto const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << width);
            render::Frame const frame = drawn(width, c.values);
            // A source x from 144 on moves right by the extra width, as the right part does in the
            // wide frame.
            unsigned x = c.source_x >= 144 ? c.source_x + width - render::WIDTH : c.source_x;
            // The named pixel must carry the expected colour and the pixel above it the panel,
            // which pins the line where the change starts.
            EXPECT_EQ(index_at(frame, x, c.line), c.colour);
            EXPECT_EQ(index_at(frame, x, c.line - 1), data::PANEL);
        }
    }
    // The lowered digit ends on the bar's last line with its bottom segment.
    EXPECT_EQ(index_at(drawn(render::WIDTH, lives_8), 4 * 8 + 1, 24), data::LINE);
}

TEST(DrawHud, WidescreenRepeatsTileColumn17AndMovesTheRightPart)
{
    // Score and shuriken values that put digits into the right part, so that the shift is visible.
    HudValues values = DEFAULTS;
    values.score = 12'340;
    values.shuriken_count = 45;
    render::Frame const narrow = drawn(render::WIDTH, values);
    render::Frame wide(render::WIDE_WIDTH);
    wide.clear(BACKDROP);
    wide.align_world(0, 4000); // the HUD ignores where the game picture stands
    ASSERT_NE(wide.origin_x(), 39);
    draw_hud(fixture_hud(), wide, values);

    unsigned const stretch = render::WIDE_WIDTH - render::WIDTH;
    for (unsigned y = 0; y < LINES; ++y) {
        for (unsigned x = 0; x < render::WIDE_WIDTH; ++x) {
            // Columns left of 144 copy the narrow picture, the stretch repeats the 8 pixels of
            // tile column 17 (x 136..143), and the rest is the narrow picture moved right by the
            // stretch.
            unsigned source = x < 144 ? x : x < 144 + stretch ? 136 + x % 8 : x - stretch;
            ASSERT_EQ(index_at(wide, x, y), index_at(narrow, source, y)) << "column " << x << " line " << y;
        }
    }
    // Every pixel of line LINES reads as -1, so the HUD draws nothing there.
    for (unsigned x = 0; x < render::WIDE_WIDTH; ++x)
        ASSERT_EQ(index_at(wide, x, LINES), -1) << "line 25 is the game's, column " << x;
}

TEST(DrawHud, ReplacementArtPlaneGetsTheSamePixels)
{
    render::Frame const plain = drawn(render::WIDE_WIDTH, DEFAULTS);
    render::Frame frame(render::WIDE_WIDTH);
    frame.clear(BACKDROP);
    // With a replacement-art plane selected, the ordinary pixels must match the plain drawing, and
    // each pixel's entry must also appear in the double-size plane at texel (2x + 1, 2y + 1).
    frame.set_hd_plane(2);
    draw_hud(fixture_hud(), frame, DEFAULTS);
    ASSERT_NE(frame.hd(), nullptr);
    auto const& hd = *frame.hd();
    for (unsigned y = 0; y < LINES; ++y) {
        for (unsigned x = 0; x < render::WIDE_WIDTH; ++x) {
            std::uint32_t entry = frame.pixels()[std::size_t { y } * render::WIDE_WIDTH + x];
            ASSERT_EQ(entry, plain.pixels()[std::size_t { y } * render::WIDE_WIDTH + x])
                << "column " << x << " line " << y;
            ASSERT_EQ(hd.pixels[std::size_t { 2 * y + 1 } * 2 * render::WIDE_WIDTH + 2 * x + 1], entry)
                << "texel of column " << x << " line " << y;
        }
    }
}

TEST(DrawHud, BackgroundDrawsSourceLine22Twice)
{
    // Column 29 belongs to no field: every line there is the plain frame's.
    Hud hud = fixture_hud();
    // Puts row 2 of digit 8's tiles, the digit's bottom segment, into the plain frame at column
    // 29.
    hud.plain_frame[at(2, 29)] = static_cast<Cell>(data::CELL_BASE + data::digit_tiles()[8][2]);
    render::Frame const frame = drawn(render::WIDTH, DEFAULTS, hud);
    // The digit's bottom segment is source lines 21 and 22: display lines 21, 22 and 23.
    unsigned const x = 29 * 8 + 3;
    for (unsigned line = 20; line < LINES; ++line)
        EXPECT_EQ(index_at(frame, x, line), line >= 21 && line <= 23 ? data::LINE : data::PANEL) << line;
}

TEST(DrawHud, HealthPicksColour15)
{
    // 0 and 200 test both ends of the clamp on the index into HEALTH_COLOUR_WORDS.
    for (unsigned health : { 0u, 5u, 16u, 200u }) {
        HudValues values = DEFAULTS;
        values.health = static_cast<std::uint8_t>(health);
        render::Frame frame = drawn(render::WIDTH, values);
        render::Color expected = render::lumora_color(data::HEALTH_COLOUR_WORDS[std::min(health, 16u)]);
        std::uint32_t entry = frame.pixels()[9 * 8];
        EXPECT_EQ(frame.slots()[entry / 16].colors[15], expected) << health;
        EXPECT_EQ(frame.slots()[entry / 16].colors[9], render::lumora_color(data::PALETTE_WORDS[9])) << health;
        // From 2 health on, the first bar cell is full, so a pixel inside it shows the chosen
        // colour.
        if (health >= 2) {
            EXPECT_EQ(colour_at(frame, 9 * 8 + 1, 12), expected) << "inside the first bar cell, health " << health;
        }
    }
}

TEST(DrawHud, FieldsThatDifferOnlyInPanelColourOrIndexZeroAreNotRedrawn)
{
    struct Case {
        char const* name;
        std::function<void(Hud&)> change;
    };
    // Columns 5..8 of row 1 hold the label; making its letters panel-coloured or its cells resolve
    // to nothing must leave every pixel there on the plain frame's panel.
    Case const cases[] = {
        { "the label's letters in the panel's colour", [](Hud& hud) { hud.palette[11] = hud.palette[9]; } },
        { "the label's cells resolving to nothing",
          [](Hud& hud) {
              for (unsigned column = 5; column <= 8; ++column)
                  hud.base_frame[at(1, column)] = 0x8000;
          } },
    };
    for (auto const& c : cases) {
        Hud hud = fixture_hud();
        c.change(hud);
        render::Frame const frame = drawn(render::WIDTH, DEFAULTS, hud);
        for (unsigned y = 0; y < LINES; ++y)
            for (unsigned x = 5 * 8; x < 9 * 8; ++x)
                ASSERT_EQ(index_at(frame, x, y), data::PANEL) << c.name << ": column " << x << " line " << y;
    }

    // Empty health cells have the plain frame's bar pixels: the bar stays where its cells are, its lower
    // line on line 14; a full bar's changed lines 10..13 move down to 11..14.
    HudValues empty = DEFAULTS;
    empty.health = 0;
    render::Frame const unchanged = drawn(render::WIDTH, empty);
    render::Frame const full = drawn(render::WIDTH, DEFAULTS);
    EXPECT_EQ(index_at(unchanged, 9 * 8 + 1, 14), data::LINE);
    EXPECT_EQ(index_at(unchanged, 9 * 8 + 1, 10), data::EMPTY_HEALTH);
    EXPECT_EQ(index_at(full, 9 * 8 + 1, 14), data::HEALTH);
    EXPECT_EQ(index_at(full, 9 * 8 + 1, 10), data::EMPTY_HEALTH);
}

// ---- window_masks

void record_sprite(render::Frame& frame, std::int32_t y, std::uint8_t height)
{
    // A column of height solid 8 × 8 tiles at x 100 starting on line y, every pixel colour 1,
    // which the fixed palette makes red.
    render::Tile solid;
    solid.bytes.fill(0x11);
    std::vector<render::SpriteCell> cells;
    for (std::uint8_t r = 0; r < height; ++r)
        cells.push_back({ solid, 100, y + 8 * r, {} });
    render::Palette palette {};
    palette[1] = { 200, 0, 0 };
    frame.sprite({ 100, y, 1, height, render::SatWriter::Object }, render::PaletteRef::fixed(palette), cells);
}

TEST(WindowMasks, KeepGameSpritesOffTheHudLines)
{
    struct Case {
        char const* name;
        std::int32_t y;
        std::uint8_t height;
    };
    Case const cases[] = {
        { "a sprite reaching above the screen", -4, 4 },
        { "a sprite across the bar's last line", 20, 1 },
        { "a sprite starting on line 25", 25, 1 },
        { "a sprite inside the bar", 3, 2 },
    };
    // Both widths, since the masks must also cover the wider HUD.
    for (unsigned width : { render::WIDTH, render::WIDE_WIDTH }) {
        for (auto const& c : cases) {
            render::Frame frame(width);
            frame.clear(render::BLACK);
            // Masks are added only inside a sprite table; together with the recorded sprite the
            // table then holds seven entries.
            frame.begin_sprite_table();
            record_sprite(frame, c.y, c.height);
            window_masks(frame);
            frame.end_sprite_table();
            ASSERT_EQ(frame.sprite_count(), 7u);
            frame.draw_sprite_table(0, frame.sprite_count());
            // Lines above the screen are skipped, and each line the sprite covers is checked.
            for (std::int32_t y = std::max(c.y, 0); y < c.y + 8 * c.height; ++y) {
                // The sprite's x 100 is offset by origin_x to reach its frame column; a pixel
                // still flagged DIRECT keeps the clear, so the sprite shows only where the flag is
                // gone.
                std::uint32_t entry = frame.pixels()[std::size_t(y) * width + 100 + std::size_t(frame.origin_x())];
                bool shown = (entry & render::Frame::DIRECT) == 0;
                EXPECT_EQ(shown, y >= 25) << c.name << " at " << width << ", line " << y;
            }
        }
    }
}

TEST(WindowMasks, DrawNothingOutsideASpriteTable)
{
    render::Frame frame;
    frame.clear(render::BLACK);
    std::uint64_t before = frame.checksum();
    // Without begin_sprite_table the call leaves both the frame and the table untouched.
    window_masks(frame);
    EXPECT_EQ(frame.checksum(), before);
    EXPECT_EQ(frame.sprite_count(), 0u);
}

// ---- pictures

TEST(HudPicture, BothWidths)
{
    HudValues values { .score = 123'450,
                       .shuriken_count = 45,
                       .health = 11,
                       .max_health = 16,
                       .lives = 3,
                       .ninjutsu_count = 3,
                       .selected_ninjutsu = 1 };
    // Writes each width's picture to a file; only the success of the write is checked.
    for (unsigned width : { render::WIDTH, render::WIDE_WIDTH }) {
        render::Frame frame(width);
        frame.clear(BACKDROP);
        draw_hud(fixture_hud(), frame, values);
        // Written beside the test for a look (docs/images holds PNGs of them).
        auto written = frame.write_ppm_file(width == render::WIDTH ? "hud_320.ppm" : "hud_398.ppm");
        ASSERT_TRUE(written) << written.error();
    }
}

} // namespace
} // namespace quillon::hud
