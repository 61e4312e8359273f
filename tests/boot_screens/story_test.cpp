/*
 * Drives a Story scene built over the fixture image and checks what it does over time: when each
 * text row is written, the tiles it puts in plane A, how Start is handled, and the fall back to
 * the title on bad data. StoryRun runs one update per loop and notes every update on which the
 * screen's text position moved, with the plane's vertical scroll at that moment. text_screen sets
 * up a bare StoryScreen so that write_story_row and write_japanese_story_row can be tested on
 * records placed at chosen addresses. The last test runs the whole boot chain from
 * OrvoLogo::pick_variant to the title over broken images.
 */
#include "boot_screens/story.h"

#include "boot_screens/orvo_logo.h"

#include "fixture/boot_screens.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "front_vdp/loaders.h"
#include "render/frame.h"
#include "rom_regions/regions.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::boot_screens {
namespace {

using fixture::Variant;
using namespace test;

// Owns one Story and steps it. update counts the updates made so far, and left keeps the first
// transition the story returns. The two row vectors are always appended together, so index k in
// both refers to the same row.
struct StoryRun {
    std::unique_ptr<Story> story;
    std::uint32_t update = 0;
    std::optional<modes::Transition> left;
    // The update on which each text row was written, and the plane's scroll then.
    std::vector<std::uint32_t> row_updates;
    std::vector<std::int16_t> row_scrolls;

    explicit StoryRun(modes::SceneContext context = fixture_context())
        : story(Story::build(std::move(context), boot_factory(WithTitle::Yes)))
    {
    }

    // Steps the story until it returns a transition or limit updates have run. Returns the update
    // on which it left, or 0 if it never did. presses maps an update number to the button word,
    // which is passed as both arguments on that update only; every other update gets 0.
    std::uint32_t until_left(std::uint32_t limit, std::map<std::uint32_t, std::uint16_t> const& presses = {})
    {
        while (!left && update < limit) {
            ++update;
            auto press = presses.find(update);
            std::uint16_t const pressed = press != presses.end() ? press->second : 0;
            // Read before the update, so that a change afterwards shows that the update wrote a
            // row. It is 0 while there is no screen.
            std::uint64_t const text = story->screen() ? story->screen()->text_position : 0;
            left = story->update(pressed, pressed);
            // A move on the first update is not counted as a row, so row_updates holds only the
            // rows written by the running scroll.
            if (story->screen() && story->screen()->text_position != text && update > 1) {
                row_updates.push_back(update);
                row_scrolls.push_back(story->screen()->front.vscroll_a);
            }
        }
        // 0 can stand for "never left" because update is at least 1 by the time any transition
        // arrives.
        return left ? update : 0;
    }
    // The name of the mode a Replace transition installs, or an empty string for no transition or
    // any other kind.
    std::string next() { return test::replaced(left) ? std::string(test::replaced(left)->name()) : ""; }
};

// Builds the story screen from rom and fails the test on an error, falling back to a default
// StoryScreen. It then points text_position at text, so a row writer reads its record from any
// chosen address.
StoryScreen text_screen(rom::RomBytes rom, std::uint64_t text, bool japanese = false)
{
    auto screen = build_story_screen(rom, 0);
    EXPECT_TRUE(screen) << screen.error();
    StoryScreen out = screen ? std::move(*screen) : StoryScreen {};
    out.text_position = text;
    out.japanese = japanese;
    return out;
}

// Row k is written on update 12 + 48k with scroll 1 + 16k. For example, row 25 (k = 24) lands on
// update 1164 at scroll 385, and the story leaves on update 1258.
TEST(Story, ScrollsItsTwentyFiveRowsThenHandsOverToTheIntro)
{
    StoryRun run; // the carried frame counter starts at 0
    EXPECT_EQ(run.until_left(2000), 1258u);
    EXPECT_EQ(run.next(), "Intro");
    // The first row on the first scroll step after the eight-tick wait (counter 12), then one every
    // sixteen scroll steps of three ticks.
    ASSERT_EQ(run.row_updates.size(), fixture::boot_screens::STORY_LINES.size() - 2);
    ASSERT_EQ(run.row_updates.size(), STORY_ROWS);
    for (std::size_t k = 0; k < run.row_updates.size(); ++k) {
        EXPECT_EQ(run.row_updates[k], 12 + 48 * k) << "row " << k + 1;
        EXPECT_EQ(run.row_scrolls[k], 1 + 16 * static_cast<int>(k)) << "row " << k + 1;
    }
    // The context handed on keeps the story's tick count, 1258, and comes back with the blink mask
    // and every palette word cleared.
    EXPECT_EQ(run.story->context().screen_ticks, 1258);
    EXPECT_EQ(run.story->context().blink_mask, 0);
    EXPECT_EQ(run.story->context().palette, (std::array<std::uint16_t, 64> {}));
}

// Twelve updates write only the first row. Each character c becomes tile rom[FONT_MAP + c] with
// bit 15 set, in consecutive words from 0xCE84, which is 0xC000 + 0x0E84. next_row then moves on
// by 0x100 to 0x0F84.
TEST(Story, WritesEachRowThroughTheFontMapIntoPlaneA)
{
    auto const& rom = fixture::default_fixture();
    StoryRun run;
    run.until_left(12);
    auto const& vdp = run.story->screen()->front.vdp;
    std::string_view const first = fixture::boot_screens::STORY_LINES[0];
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The cast to uint8_t makes a character above 127 index the font map by its byte value and
        // not by a negative char.
        auto const tile = rom[front_vdp::FONT_MAP + static_cast<std::uint8_t>(first[i])];
        EXPECT_EQ(vdp.read_word(static_cast<std::uint16_t>(0xCE84 + 2 * i)), 0x8000 | tile) << "column " << i;
    }
    EXPECT_EQ(run.story->screen()->next_row, 0x0F84);
}

TEST(Story, StartFadesOutToTheTitle)
{
    struct Case {
        char const* name;
        std::uint32_t pressed_on;
        std::uint32_t leaves_on;
        char const* next;
    };
    // A press on update 5 changes nothing, so the story runs its full 1258 updates into the intro.
    // A press on update 1210 ends it on 1221 with the title instead.
    Case const cases[] = {
        { "during the wait Start is not looked at", 5, 1258, "Intro" },
        // Three gated steps had run (white at 11): eleven ungated steps, then black.
        { "in the fade-out the ungated fade takes over", 1210, 1221, "Title" },
    };
    for (auto const& c : cases) {
        StoryRun run;
        EXPECT_EQ(run.until_left(2000, { { c.pressed_on, START } }), c.leaves_on) << c.name;
        EXPECT_EQ(run.next(), c.next) << c.name;
    }
}

TEST(Story, BadDataEndsTheStoryForTheTitle)
{
    struct Case {
        char const* name;
        Variant rom;
    };
    // Each image differs from the fixture in one way that makes building the story's screen fail.
    Case const cases[] = {
        { "the picture's bank pointer leaves the image", Variant {}.word(0x80024, 0x00FF).word(0x80026, 0xFFF0) },
        // A Japanese cartridge without the glyphs of the 2 MiB image.
        { "a Japanese image without its glyph font", Variant {}.forged(rom_regions::JP_CRC) },
    };
    for (auto const& c : cases) {
        StoryRun run(fixture_context(c.rom));
        // A failed build leaves the story on its very first update, going to the title.
        EXPECT_EQ(run.until_left(10), 1u) << c.name;
        EXPECT_EQ(run.next(), "Title") << c.name;
    }

    // No screen at all: black, and the title on the first update.
    Story empty(fixture_context(), std::nullopt, boot_factory(WithTitle::Yes));
    render::Frame frame;
    // The frame is cleared to a non-black colour first, so the black pixel read below can only
    // come from draw.
    frame.clear(render::Color { 9, 9, 9 });
    empty.draw(frame);
    EXPECT_EQ(frame.rgb()[0], 0);
    auto transition = empty.update(0, 0);
    ASSERT_NE(test::replaced(transition), nullptr);
    EXPECT_EQ(test::replaced(transition)->name(), "Title");
}

TEST(StoryRow, ReportsRecordsTooShortForTheirCount)
{
    // A count byte of 3 followed by four bytes: the first case treats these five bytes as one
    // complete record.
    std::array<std::uint8_t, 5> const record { 3, 'A', 'B', 'C', 'D' };
    struct Case {
        char const* name;
        Variant rom;
        std::uint64_t text;
        char const* error; // empty: written
    };
    // The first two cases place the record so that it ends exactly at the image's end, or one byte
    // past it. The third puts the record's start at the end of the image. The fourth cuts the
    // image before the font map.
    Case const cases[] = {
        { "a count of 3 needs five bytes", Variant {}.cut(0x50000).write(0x4FFFB, record), 0x4FFFB, "" },
        { "one byte fewer", Variant {}.cut(0x4FFFF).write(0x4FFFB, std::span(record).first(4)), 0x4FFFB,
          "story text truncated" },
        { "a record past the image", Variant {}.cut(0x50000), 0x50000, "truncated ROM byte at $050000" },
        { "an image without the font map", Variant {}.cut(0x4000), 0x100, "font map truncated" },
    };
    for (auto const& c : cases) {
        auto const rom = rom::RomBytes(c.rom);
        // The screen is built over the full fixture, while the row is written from the cut image,
        // so only the row's own reads meet the shortened data.
        StoryScreen screen = text_screen(fixture::default_fixture(), c.text);
        auto const written = write_story_row(screen, rom);
        // An empty error string marks a case that should succeed.
        if (*c.error == 0) {
            EXPECT_TRUE(written) << c.name << ": " << written.error();
            EXPECT_EQ(screen.text_position, c.text + 5) << c.name;
        } else {
            EXPECT_EQ(written ? std::string("written") : written.error(), c.error) << c.name;
        }
    }
}

TEST(StoryRow, JapaneseRowsHoldAtMostTwentyGlyphsBelow160)
{
    // Appends the terminating zero byte and places the glyphs at 0x50000, where text_screen points
    // the screen.
    auto row = [](std::vector<std::uint8_t> glyphs) {
        glyphs.push_back(0);
        return Variant {}.write(0x50000, glyphs);
    };
    struct Case {
        char const* name;
        Variant rom;
        char const* error;
    };
    // The limits are 20 glyphs before the zero byte and glyph values from 0 to 159. An empty row
    // is still written.
    Case const cases[] = {
        { "twenty glyphs", row(std::vector<std::uint8_t>(20, 159)), "" },
        { "a twenty-first glyph", row(std::vector<std::uint8_t>(21, 1)), "invalid Japanese story row" },
        { "glyph 160", row({ 1, 160 }), "invalid Japanese story row" },
        { "the zero byte alone", row({}), "" },
    };
    for (auto const& c : cases) {
        StoryScreen screen = text_screen(fixture::default_fixture(), 0x50000, true);
        // A known starting row, so the step checked below is exact: 0x0E84 + 384 = 0x1004, masked
        // to 13 bits.
        screen.next_row = 0x0E84;
        auto const written = write_japanese_story_row(screen, c.rom);
        EXPECT_EQ(written ? std::string() : written.error(), c.error) << c.name;
        if (!written)
            continue;
        EXPECT_EQ(screen.next_row, (0x0E84 + 384) & 0x1FFF) << c.name;
        EXPECT_EQ(screen.row_tick, 1) << c.name;
    }

    // Glyph h fills four cells: 4h + 1 and 4h + 3 on the row, 4h + 2 and 4h + 4 under them.
    StoryScreen screen = text_screen(fixture::default_fixture(), 0x50000, true);
    screen.next_row = 0;
    // Glyph 7 gives cells 29 and 31 at 0xC000 and 0xC002, and 30 and 32 one plane row lower at
    // 0xC080 and 0xC082. Glyph 9 starts at 0xC004 with cell 37.
    ASSERT_TRUE(write_japanese_story_row(screen, row({ 7, 9 })));
    auto const& vdp = screen.front.vdp;
    EXPECT_EQ(vdp.read_word(0xC000), 0x8000 | 29);
    EXPECT_EQ(vdp.read_word(0xC002), 0x8000 | 31);
    EXPECT_EQ(vdp.read_word(0xC080), 0x8000 | 30);
    EXPECT_EQ(vdp.read_word(0xC082), 0x8000 | 32);
    EXPECT_EQ(vdp.read_word(0xC004), 0x8000 | 37);
    // The text moves on by the two glyphs plus the zero byte that ends the row.
    EXPECT_EQ(screen.text_position, 0x50003u);
}

} // namespace
} // namespace quillon::boot_screens

namespace quillon::boot_screens {
namespace {

// Pictures for a look (docs/images): the story half-way through its text.
TEST(Story, WritesItsPicture)
{
    StoryRun run;
    // 700 updates stop part-way through the scroll, and only the success of writing story.ppm is
    // checked.
    run.until_left(700);
    render::Frame frame;
    run.story->draw(frame);
    ASSERT_TRUE(frame.write_ppm_file("story.ppm"));
}

} // namespace
} // namespace quillon::boot_screens

namespace quillon::boot_screens {
namespace {

// Broken boot data never stops the chain: each screen falls back as it should and the next one runs.
TEST(BootChain, RunsThroughBrokenDataToItsEnd)
{
    using Chain = std::vector<std::string>;
    // The scene names expected when nothing goes wrong: the intro runs both before and after the
    // story.
    Chain const whole { "OrvoLogo", "Intro", "Story", "Intro", "Title" };
    struct Case {
        char const* name;
        Variant rom;
        Chain chain;
    };
    Case const cases[] = {
        { "the default fixture", Variant {}, whole },
        { "huge story map", Variant {}.word(STORY_MAP, 0xFFFF).word(STORY_MAP + 2, 0xFFFF), whole },
        // The first row has 256 characters; then the records run past the text into other data.
        { "story rows of 256 characters", Variant {}.write(STORY_TEXT, std::vector<std::uint8_t>(64, 0xFF)), whole },
        { "a snapshot map wider than the plane", Variant {}.word(0x4A218 + 6, 0xFFFF).word(0x4A218 + 8, 0xFFFF),
          whole },
        { "the intro's sprites everywhere", Variant {}.write(0xFFBC, std::vector<std::uint8_t>(64, 0xFF)), whole },
        { "no letters: the logo is skipped",
          Variant {}.write(0x7452, std::vector<std::uint8_t>(16, 0xFF)),
          { "OrvoLogo", "Intro", "Story", "Intro", "Title" } },
        { "no story picture",
          Variant {}.word(0x80024, 0x00FF).word(0x80026, 0xFFF0),
          { "OrvoLogo", "Intro", "Story", "Title" } },
    };
    // Each case starts from the scene OrvoLogo::pick_variant chooses. The loop runs up to 5000
    // updates with no input and follows every Replace until the title appears.
    for (auto const& c : cases) {
        auto const scenes = boot_factory(WithTitle::Yes);
        modes::ModePtr mode = OrvoLogo::pick_variant(fixture_context(c.rom), scenes);
        std::vector<std::string> seen { std::string(mode->name()) };
        render::Frame frame;
        for (int tick = 0; tick < 5000 && seen.back() != "Title"; ++tick) {
            auto transition = mode->update(0, 0);
            if (test::replaced(transition)) {
                // Takes the new mode out of the transition; the old mode is destroyed when it is
                // overwritten.
                mode = std::move(std::get<modes::transition::Replace>(transition->kind).mode);
                seen.emplace_back(mode->name());
            }
            // Drawing every 97th tick makes each scene's draw run over the broken data as well,
            // not only its update.
            if (tick % 97 == 0)
                mode->draw(frame);
        }
        EXPECT_EQ(seen, c.chain) << c.name;
    }
}

} // namespace
} // namespace quillon::boot_screens
