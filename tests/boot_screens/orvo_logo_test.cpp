/*
 * Covers the startup logo screen from loading through its finish. `LogoRun` drives `logo_step` one
 * tick at a time on a screen loaded from the default fixture and records the last result, so tests
 * can stop at exact ticks and inspect the phase, step word, sprite table, palette and colour
 * memory. `faded`, `cram_colour` and `pixel_at` rebuild the expected palette words and rendered
 * pixels from first principles. Separate tests drive the `OrvoLogo` scene through `update`,
 * checking its transitions and sound commands, and the pure helpers that lay out sprite tiles and
 * map pixels to cells.
 */
#include "boot_screens/orvo_logo.h"

#include "fixture/boot_screens.h"
#include "fixture/default_fixture.h"
#include "fixture/lz_encode.h"
#include "fixture/variant.h"
#include "front_vdp/loaders.h"
#include "render/frame.h"
#include "support.h"

#include <gtest/gtest.h>

#include <map>

namespace quillon::boot_screens {
namespace {

using fixture::Variant;
using namespace test;

// The byte stored at `LOGO_SOUND` in the default fixture, which the logo queues as a sound command
// on its first update.
std::uint8_t logo_sound() { return fixture::default_fixture().at(LOGO_SOUND); }

LogoScreen fixture_logo(std::uint8_t variant, std::uint16_t counter = 0)
{
    // A load failure is only a non-fatal expectation here, so a default-constructed `LogoScreen`
    // is returned and the calling test goes on to report its own mismatches.
    auto screen = load_logo(fixture::default_fixture(), variant, counter);
    EXPECT_TRUE(screen) << screen.error();
    return screen ? std::move(*screen) : LogoScreen {};
}

// Ticks counted from 1, as the logo's schedule is told.
struct LogoRun {
    LogoScreen screen;
    std::uint32_t tick = 0;
    LogoStep last = LogoStep::Running;

    // The tick is counted before the step runs, so the first call is tick 1, and every result is
    // kept in `last` for loops that stop on Finished or Skipped.
    LogoStep step(bool start = false)
    {
        ++tick;
        return last = logo_step(screen, start);
    }
    void until(std::uint32_t end)
    {
        // A no-op when `end` has already been reached, so it only ever advances the screen.
        while (tick < end)
            step();
    }
};

// A colour word's three channels with every nibble lowered by `steps` (not below 0).
std::uint16_t faded(std::uint16_t word, unsigned steps)
{
    std::uint16_t out = 0;
    // Only the three nibbles at shifts 0, 4 and 8 are rebuilt, so bits 12 to 15 of the input are
    // dropped. Example: 0x0123 lowered by 2 gives 0x0001, because a nibble equal to `steps`
    // becomes 0.
    for (unsigned shift = 0; shift < 12; shift += 4) {
        unsigned const nibble = (word >> shift) & 0xF;
        out = static_cast<std::uint16_t>(out | (nibble > steps ? nibble - steps : 0) << shift);
    }
    return out;
}

render::Color cram_colour(std::uint16_t word)
{
    // Bit 0 of each nibble is masked off, the remaining 0..7 level is scaled to 0..255, and the
    // first component comes from bits 0 to 3. Example: nibble E gives 7 and 255; nibble 4 gives 2
    // and 510 / 7 = 72.
    auto channel = [&](unsigned shift) { return static_cast<std::uint8_t>(((word >> shift) & 0xE) / 2 * 255 / 7); };
    return { channel(0), channel(4), channel(8) };
}

render::Color pixel_at(render::Frame& frame, int x, int y)
{
    auto const rgb = frame.rgb();
    // The RGB buffer holds three bytes per pixel, row after row, `width()` pixels to a row.
    std::size_t const at = 3 * (static_cast<std::size_t>(y) * frame.width() + static_cast<std::size_t>(x));
    return { rgb[at], rgb[at + 1], rgb[at + 2] };
}

// Each StartupLogo request reads `context.random` to choose a variant and leaves an advanced word.
// Feeding each logo's context into the next request walks the chain 0, 1, 6, 31.
TEST(OrvoLogo, VariantsFollowTheRandomWordAlongTheChain)
{
    struct Step {
        std::uint16_t random_before;
        std::uint8_t variant;
        std::uint16_t random_after;
    };
    constexpr Step CHAIN[] = { { 0, 0, 1 }, { 1, 0, 6 }, { 6, 1, 31 } };
    auto const scenes = boot_factory(WithTitle::No);
    modes::SceneContext context = fixture_context();
    for (auto const& step : CHAIN) {
        ASSERT_EQ(context.random, step.random_before);
        auto transition = modes::make_scene(*scenes, context, std::uint8_t(modes::SceneRequest::StartupLogo));
        auto* logo = dynamic_cast<OrvoLogo*>(test::replaced(transition));
        ASSERT_NE(logo, nullptr);
        ASSERT_TRUE(logo->screen());
        EXPECT_EQ(logo->screen()->variant, step.variant) << "random word " << step.random_before;
        EXPECT_EQ(logo->context().random, step.random_after);
        context = logo->context();
    }
    // The boot's first logo is picked the same way from a fresh context.
    auto first = OrvoLogo::pick_variant(fixture_context(), scenes);
    EXPECT_EQ(first->screen()->variant, 0);
    EXPECT_EQ(first->context().random, 1);
}

TEST(LoadLogo, ReportsDataTooSmallForTheLogo)
{
    // The letter data is 0x11 bytes packed with the descriptor LZ encoder and written at
    // `LOGO_LETTERS`, so only the unpacked length varies between cases.
    auto letters = [](std::size_t size) {
        auto packed = fixture::encode_descriptor_lz(std::vector<std::uint8_t>(size, 0x11));
        return Variant {}.write(LOGO_LETTERS, packed);
    };
    struct Case {
        char const* name;
        Variant rom;
        char const* error; // empty: loads
    };
    Case const cases[] = {
        { "2048 letter bytes suffice", letters(2048), "" },
        { "2047 letter bytes are too few", letters(2047), "ORVO logo letters truncated" },
        { "the front end's 1-bit art cut short", Variant {}.cut(0x3A010), "1bpp art $03a000 truncated" },
        { "palette set 1 cut short", Variant {}.cut(0x41F1E), "truncated ROM byte at $041f1e" },
    };
    for (auto const& c : cases) {
        auto screen = load_logo(c.rom, 0, 0);
        // An empty error string marks a case that must load. Otherwise a successful load is
        // reported as the text "loaded", which cannot equal any expected error.
        if (*c.error == 0)
            EXPECT_TRUE(screen) << c.name << ": " << screen.error();
        else
            EXPECT_EQ(screen ? std::string("loaded") : screen.error(), c.error) << c.name;
    }
}

TEST(LogoStep, EachVariantKeepsItsSchedule)
{
    struct Case {
        std::uint8_t variant;
        // The ticks on which the letter steps run (the step word changes), then the phase changes.
        std::vector<std::uint32_t> letter_ticks;
        std::map<std::uint16_t, std::uint32_t> phase_entered;
        std::uint32_t finished;
    };
    Case const cases[] = {
        { 0,
          { 12, 20, 24, 28, 32, 36, 44, 48, 52, 56, 60, 68, 72, 76, 80, 84, 92, 96, 100, 104 },
          { { 4, 1 }, { 8, 108 }, { 12, 124 }, { 16, 138 } },
          216 },
        // Step 0 at 12; steps 4, 8, 12, 16, 20 and 24 begin on 15, 47, 48, 80, 81 and 113.
        { 1, { 12, 46, 47, 79, 80, 112, 145 }, { { 4, 1 }, { 8, 146 }, { 12, 162 }, { 16, 176 } }, 254 },
    };
    for (auto const& c : cases) {
        LogoRun run { fixture_logo(c.variant) };
        std::vector<std::uint32_t> letter_ticks;
        std::map<std::uint16_t, std::uint32_t> phase_entered;
        // The 400-tick bound stops a schedule that never finishes. Both variants' expected finish
        // ticks lie below it.
        while (run.tick < 400 && run.last == LogoStep::Running) {
            std::uint16_t const phase = run.screen.phase, step = run.screen.step;
            run.step();
            // A letter tick is counted only when the phase is 4 both before and after the step and
            // the step word changed, so the tick that enters or leaves phase 4 is never counted.
            if (phase == 4 && run.screen.phase == 4 && run.screen.step != step)
                letter_ticks.push_back(run.tick);
            if (run.screen.phase != phase)
                phase_entered[run.screen.phase] = run.tick;
        }
        EXPECT_EQ(letter_ticks, c.letter_ticks) << "variant " << int(c.variant);
        EXPECT_EQ(phase_entered, c.phase_entered) << "variant " << int(c.variant);
        EXPECT_EQ(run.last, LogoStep::Finished);
        EXPECT_EQ(run.tick, c.finished) << "variant " << int(c.variant);
    }
}

TEST(LogoStep, TheSetupTimerCountsNineFramesAndBlanksOne)
{
    // Starting the counter at 65530 makes the 16-bit wrap show up within a few ticks.
    LogoRun run { fixture_logo(0, 65530) };
    run.step();
    EXPECT_EQ(run.screen.front.frame_counter, 65531);
    EXPECT_FALSE(run.screen.front.vdp.display_enable); // the setup tick's frame is blank
    run.until(11);
    // Ten timer ticks, one of them held: the counter wraps past 65535 nine times further.
    EXPECT_EQ(run.screen.front.frame_counter, std::uint16_t(65531 + 9));
    EXPECT_TRUE(run.screen.front.vdp.display_enable);
}

TEST(LogoStep, LettersEndInTheirPlaces)
{
    struct Case {
        std::uint8_t variant;
        std::uint32_t settled; // the tick the letters reach their places
        std::array<std::uint16_t, 4> x;
        std::uint16_t y;
        std::array<std::uint16_t, 4> links;
    };
    Case const cases[] = {
        { 0, 108, { 239, 261, 283, 309 }, 216, { 1, 2, 3, 4 } },
        { 1, 146, fixture::boot_screens::SCROLLED_LETTER_X, fixture::boot_screens::SCROLLED_LETTER_Y, { 1, 2, 3, 4 } },
    };
    for (auto const& c : cases) {
        LogoRun run { fixture_logo(c.variant) };
        run.until(c.settled);
        // Drawn after the next commit.
        run.step();
        auto const& sat = run.screen.front.vdp.sat;
        render::Frame frame;
        run.screen.front.vdp.render(frame, render::Fade::in(render::FADE_STEPS));
        for (unsigned q = 0; q < 4; ++q) {
            // Each sprite table entry holds y, then the link number with 0x0F00 set, then tile 64
            // + 16 per letter, then x.
            EXPECT_EQ(sat[q][0], c.y) << "variant " << int(c.variant) << " letter " << q;
            EXPECT_EQ(sat[q][1], 0x0F00 | c.links[q]);
            EXPECT_EQ(sat[q][2], 64 + 16 * q);
            EXPECT_EQ(sat[q][3], c.x[q]);
            // Pixel (1, 10) of every letter is set, in colour 1 + 10 / 4.
            ASSERT_TRUE(fixture::boot_screens::letter_pixel(q, 1, 10));
            // Sprite coordinates are offset by 128 from the screen. Example: variant 0 letter 0 at
            // x 239, y 216 puts pixel (1, 10) at screen (112, 98).
            auto const shown = pixel_at(frame, c.x[q] - 128 + 1, c.y - 128 + 10);
            auto const colour = cram_colour(run.screen.front.palette[fixture::boot_screens::letter_colour(10)]);
            EXPECT_EQ(shown, colour) << "variant " << int(c.variant) << " letter " << q;
        }
    }
}

TEST(LogoStep, TheGlintWhitensOneColourATickThenThePaletteFades)
{
    LogoRun run { fixture_logo(0) };
    auto const logo = *front_vdp::read_palette_set(fixture::default_fixture(), 1);
    // Tick 126 is the last before the glint: tick 127 whitens colour 3, and tick 138 whitens
    // colour 14.
    run.until(126);
    // After the glint's k-th tick colour k + 2 is white and the colours before it are back.
    for (unsigned k = 1; k <= 12; ++k) {
        run.step();
        for (unsigned i = 2; i <= 14; ++i)
            EXPECT_EQ(run.screen.front.palette[i], i == k + 2 ? 0x0EEE : logo[i])
                << "glint tick " << k << " colour " << i;
    }
    run.until(201);
    auto shown = logo;
    // From tick 201 until the fade, colours 14 and 15 stay white on top of palette set 1.
    shown[14] = shown[15] = 0x0EEE;
    EXPECT_EQ(run.screen.front.palette, shown);
    // From tick 202 one unit a tick, each step reaching the colour memory with the next tick's commit.
    for (unsigned k = 1; k <= 14; ++k) {
        EXPECT_EQ(run.step(), LogoStep::Running);
        for (unsigned i = 0; i < 64; ++i) {
            ASSERT_EQ(run.screen.front.palette[i], faded(shown[i], k)) << "fade step " << k << " colour " << i;
            // Colour memory trails the palette by one fade step because it is written by the next
            // tick's commit. The 14 steps drive any nibble of at most E down to zero by tick 215.
            ASSERT_EQ(run.screen.front.vdp.cram[i], faded(shown[i], k - 1)) << "fade step " << k << " colour " << i;
        }
    }
    EXPECT_EQ(run.step(), LogoStep::Finished);
    EXPECT_EQ(run.tick, 216u);
}

TEST(OrvoLogo, StartOnTheFirstTickSkipsToTheTitle)
{
    auto const scenes = boot_factory(WithTitle::Yes);
    OrvoLogo logo(fixture_context(), 0, scenes);
    // Start on the very first update goes straight to the Title scene after a single commit, with
    // no music handed on.
    auto transition = logo.update(START, START);
    auto* title = dynamic_cast<test::Placeholder*>(test::replaced(transition));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->name(), "Title");
    EXPECT_EQ(title->context.screen_ticks, 1); // one commit
    EXPECT_EQ(title->context.blink_mask, 0);
    EXPECT_FALSE(title->context.music);
    std::vector<std::uint8_t> sounds;
    logo.take_sound_commands(sounds);
    EXPECT_EQ(sounds, (std::vector<std::uint8_t> { 0xFF, logo_sound(), 0xFF }));

    // Without a title the request stays: the logo asks again on every tick, silencing the sound each time.
    OrvoLogo alone(fixture_context(), 0, boot_factory(WithTitle::No));
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE(alone.update(0, tick == 0 ? START : 0));
    sounds.clear();
    alone.take_sound_commands(sounds);
    EXPECT_EQ(sounds, (std::vector<std::uint8_t> { 0xFF, logo_sound(), 0xFF, 0xFF, 0xFF }));
}

TEST(LogoStep, StartDuringTheFadeKeepsFading)
{
    LogoRun run { fixture_logo(0) };
    // Tick 205 is the third fade tick after 202, so Start arrives in the middle of the fade.
    run.until(205); // three fade steps done
    auto const before = run.screen.front.palette;
    EXPECT_EQ(run.step(true), LogoStep::Running);
    EXPECT_EQ(run.screen.phase, 20);
    for (unsigned i = 0; i < 64; ++i)
        EXPECT_EQ(run.screen.front.palette[i], faded(before[i], 1));
    while (run.last == LogoStep::Running && run.tick < 300)
        run.step(true);
    // Nothing restarted: the picture is black when the unskipped fade would have finished.
    EXPECT_EQ(run.last, LogoStep::Skipped);
    // Holding Start on every tick still ends on tick 216, the same tick the unskipped fade reaches
    // Finished, but the result is Skipped.
    EXPECT_EQ(run.tick, 216u);
}

TEST(OrvoLogo, WithoutItsDataGoesStraightToTheIntro)
{
    // One hundred unpacked letter bytes are under the 2048 that `load_logo` needs, so the screen
    // stays empty.
    auto packed = fixture::encode_descriptor_lz(std::vector<std::uint8_t>(100, 0));
    auto const rom = Variant {}.write(LOGO_LETTERS, packed);
    OrvoLogo logo(fixture_context(rom), 1, boot_factory(WithTitle::No));
    EXPECT_FALSE(logo.screen());
    render::Frame frame;
    // Clearing to grey first shows that `draw` paints black even without a loaded screen.
    frame.clear(render::Color { 9, 9, 9 });
    logo.draw(frame);
    EXPECT_EQ(pixel_at(frame, 100, 100), (render::Color { 0, 0, 0 }));
    auto transition = logo.update(0, 0);
    auto* next = test::replaced(transition);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->name(), "Intro");
    std::vector<std::uint8_t> sounds;
    logo.take_sound_commands(sounds);
    EXPECT_EQ(sounds, (std::vector<std::uint8_t> { 0xFF, logo_sound() }));
}

TEST(ArrangeSpriteTiles, EachBandOfRowsBecomesColumnsOfFourTiles)
{
    // Two cells wide (8 bytes a row), 64 rows: byte (row, offset) holds row * 8 + offset (mod 256).
    std::vector<std::uint8_t> bitmap(8 * 64);
    for (std::size_t i = 0; i < bitmap.size(); ++i)
        bitmap[i] = static_cast<std::uint8_t>(i);
    auto const out = arrange_sprite_tiles(bitmap, 2);
    ASSERT_EQ(out.size(), bitmap.size());
    struct Case {
        unsigned row, cell;
        std::size_t to;
    };
    constexpr Case CASES[]
        = { { 0, 0, 0 }, { 1, 0, 4 }, { 31, 0, 124 }, { 0, 1, 128 }, { 32, 0, 256 }, { 33, 1, 388 } };
    for (auto const& c : CASES)
        for (unsigned b = 0; b < 4; ++b)
            EXPECT_EQ(out[c.to + b], bitmap[c.row * 8 + c.cell * 4 + b]) << "row " << c.row << " cell " << c.cell;
}

TEST(PixelsToCells, EachPixelNamesTheSolidTileOfItsColourWithPriority)
{
    std::array<std::uint8_t, 16> row {};
    // 0x3A gives pixel 0 colour 3 and pixel 1 colour A. Each pixel becomes tile 0xF0 plus its
    // colour with bit 15 set, so the zero pixel that follows names 0x80F0.
    row[0] = 0x3A;
    auto const single = pixels_to_cells(row);
    EXPECT_EQ(single[0], 0x80F3);
    EXPECT_EQ(single[1], 0x80FA);
    EXPECT_EQ(single[2], 0x80F0);
    // The doubled form repeats each pixel's cell twice in a row.
    auto const doubled = pixels_to_double_cells(row);
    EXPECT_EQ((std::array { doubled[0], doubled[1], doubled[2], doubled[3] }),
              (std::array<std::uint16_t, 4> { 0x80F3, 0x80F3, 0x80FA, 0x80FA }));
}

} // namespace
} // namespace quillon::boot_screens

namespace quillon::boot_screens {
namespace {

// Pictures for a look (docs/images): a letter at eight times its size, the letters in place, the glint.
TEST(LogoStep, WritesItsPictures)
{
    struct Shot {
        std::uint8_t variant;
        std::uint32_t tick;
        char const* file;
    };
    constexpr Shot SHOTS[] = { { 0, 21, "logo_zoom.ppm" },
                               { 0, 110, "logo_letters.ppm" },
                               { 0, 130, "logo_glint.ppm" },
                               { 1, 60, "logo_scroll.ppm" } };
    // Each picture is rendered fully faded in at its tick and written to a PPM file named relative
    // to the working directory. A failed write fails the test.
    for (auto const& shot : SHOTS) {
        LogoRun run { fixture_logo(shot.variant) };
        run.until(shot.tick);
        render::Frame frame;
        run.screen.front.vdp.render(frame, render::Fade::in(render::FADE_STEPS));
        ASSERT_TRUE(frame.write_ppm_file(shot.file)) << shot.file;
    }
}

} // namespace
} // namespace quillon::boot_screens
