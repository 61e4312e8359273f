/*
 * Tests the render frame's fades, checksums, high-resolution presentation plane, PPM output, image
 * caching and tints by drawing into a render::Frame and reading pixels back with color_at or the
 * raw buffers. A fade acts on what is already drawn. Palette-backed pixels keep following later
 * CRAM line changes unless their palettes have been baked into direct colours. Several tests reuse
 * draw_scene so that one mixed picture can be compared across frame configurations.
 */
#include "frame_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/system.h"

namespace quillon {
namespace {

using test::color_at;
using test::grey_palette;
using test::solid_tile;

constexpr render::Color WHITE { 255, 255, 255 };

TEST(Fade, ChannelTablesStepOneNibbleAnUpdate)
{
    // Each second step darkens a full channel by 36 or 37, and the first and last steps of one
    // direction match the last and first of the other: out(0) and in(14) leave 255, while out(14)
    // and in(0) give 0.
    std::array<uint8_t, 15> const out_of_full { 255, 218, 218, 182, 182, 145, 145, 109, 109, 72, 72, 36, 36, 0, 0 };
    std::array<uint8_t, 15> const in_to_full { 0, 0, 36, 36, 72, 72, 109, 109, 145, 145, 182, 182, 218, 218, 255 };
    for (uint8_t step = 0; step <= render::FADE_STEPS; ++step) {
        EXPECT_EQ(render::Fade::out(step).channel(255), out_of_full[step]) << "Out(" << int(step) << ")";
        EXPECT_EQ(render::Fade::in(step).channel(255), in_to_full[step]) << "In(" << int(step) << ")";
    }
    // A channel of 36 sits at the bottom of the table: Out(1) already blacks it, and In restores
    // it at step 2, where In first reaches 36.
    EXPECT_EQ(render::Fade::out(0).channel(36), 36);
    EXPECT_EQ(render::Fade::out(1).channel(36), 0) << "a dark channel is black from Out(1) on";
    EXPECT_EQ(render::Fade::in(1).channel(36), 0);
    EXPECT_EQ(render::Fade::in(2).channel(36), 36);
    // A step far past FADE_STEPS still yields black and does not wrap or fault.
    EXPECT_EQ(render::Fade::out(200).channel(255), 0);
}

TEST(Fade, AdvanceStopsAtTheLastStep)
{
    EXPECT_EQ(render::Fade::out(13).advance(), render::Fade::out(14));
    // advance saturates, so the final step can be advanced again without leaving the range.
    EXPECT_EQ(render::Fade::out(14).advance(), render::Fade::out(14));
    EXPECT_EQ(render::Fade::in(0).advance(), render::Fade::in(1));
    EXPECT_TRUE(render::Fade::in(14).finished());
    EXPECT_TRUE(render::Fade::out(14).finished());
    EXPECT_FALSE(render::Fade::in(13).finished());
}

TEST(Fade, CramWordsStepOneNibbleUnitTowardTheTarget)
{
    struct Case {
        uint16_t current, target, expected;
    };
    // Each of the low three nibbles moves one unit toward its target nibble. For example 0x0246
    // toward 0x0E00 gives 2->3, 4->3 and 6->5, which is 0x0335. A 0xFFFF target moves only those
    // three nibbles, giving 0x0111.
    Case const cases[] = {
        { 0x0EEE, 0x0000, 0x0DDD }, { 0x0246, 0x0E00, 0x0335 },
        { 0x0ACE, 0x0ACE, 0x0ACE }, { 0xFACE, 0xFACE, 0x0ACE }, // bits 12-15 cleared
        { 0x0000, 0xFFFF, 0x0111 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(render::fade_step(c.current, c.target), c.expected) << std::hex << c.current << " -> " << c.target;
}

TEST(FrameFade, IdentityFadesChangeNothing)
{
    // Both fades are identities: in(14) is fully in and out(0) has not started.
    for (render::Fade fade : { render::Fade::in(14), render::Fade::out(0) }) {
        render::Frame frame;
        frame.tile(solid_tile(3), render::PaletteRef::cram(0, grey_palette(100)), 0, 0);
        // The pointer is kept to show that an identity fade neither adds slots nor rebuilds the
        // cached image.
        uint8_t const* cached = frame.rgb().data();
        auto const before = std::vector<uint8_t>(frame.rgb().begin(), frame.rgb().end());
        frame.fade(fade);
        EXPECT_EQ(frame.slots().size(), 1u);
        EXPECT_EQ(frame.rgb().data(), cached);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), frame.rgb().begin()));
    }
}

TEST(FrameFade, FadedPalettesStayLiveForLaterCramChanges)
{
    render::Palette full {};
    full.fill(WHITE);
    render::Frame frame;
    frame.clear_backdrop(render::PaletteRef::cram(0, full), 1);
    frame.tile(solid_tile(2), render::PaletteRef::cram(1, full), 8, 0);
    frame.pixel(300, 0, WHITE);
    // Backdrop, palette tile and direct pixel all reach black at the last out step.
    frame.fade(render::Fade::out(14));
    EXPECT_EQ(color_at(frame, 0, 0), render::BLACK);
    EXPECT_EQ(color_at(frame, 8, 0), render::BLACK);
    EXPECT_EQ(color_at(frame, 300, 0), render::BLACK);

    render::Palette bright {};
    bright.fill({ 0, 255, 0 });
    frame.change_cram_line({ 112, 0, bright });
    EXPECT_EQ(color_at(frame, 0, 111), render::BLACK);
    EXPECT_EQ(color_at(frame, 0, 112), (render::Color { 0, 255, 0 }));
    EXPECT_EQ(color_at(frame, 0, 223), (render::Color { 0, 255, 0 }));

    // Drawn after the fade: not faded.
    frame.tile(solid_tile(2), render::PaletteRef::cram(1, full), 16, 0);
    EXPECT_EQ(color_at(frame, 16, 0), WHITE);
}

TEST(FrameFade, DrawingAfterAFadeIsNotFaded)
{
    render::Frame frame;
    // Entry 1 is CRAM word 0x0EEE, which the unfaded tile below shows as WHITE.
    render::Palette const palette = render::cram_palette(std::array<uint16_t, 16> { 0, 0x0EEE });
    frame.tile(solid_tile(1), render::PaletteRef::cram(0, palette), 0, 0);
    frame.fade(render::Fade::out(7));
    frame.tile(solid_tile(1), render::PaletteRef::cram(0, palette), 8, 0);
    // 109 is out_of_full[7], the fade table value for a full channel at step 7.
    EXPECT_EQ(color_at(frame, 0, 0), (render::Color { 109, 109, 109 }));
    EXPECT_EQ(color_at(frame, 8, 0), WHITE);
}

TEST(FrameFade, FadesBakeOnlyPastHalfTheSlotLimit)
{
    struct Case {
        char const* name;
        uint32_t slots;
        bool bakes;
    };
    // Fading gives each slot a faded copy. 128 slots grow to 256, while 129 would need 258, so the
    // frame bakes every pixel to a direct colour instead.
    Case const cases[] = {
        { "128 slots get 128 faded copies", 128, false },
        { "129 slots bake", 129, true },
    };
    for (auto const& c : cases) {
        render::Frame frame;
        for (uint32_t n = 0; n < c.slots; ++n)
            frame.tile(solid_tile(15), render::PaletteRef::cram(0, grey_palette(uint8_t(n))), 0, 0);
        frame.fade(render::Fade::out(14));
        EXPECT_EQ(color_at(frame, 0, 0), render::BLACK) << c.name;
        if (c.bakes) {
            EXPECT_TRUE(frame.slots().empty()) << c.name;
            EXPECT_EQ(frame.pixels()[0], render::Frame::direct(render::BLACK)) << c.name;
            continue;
        }
        // 128 originals plus 128 faded copies.
        EXPECT_EQ(frame.slots().size(), 256u) << c.name;
        // Existing palettes are still found; a new one bakes at the limit.
        frame.tile(solid_tile(1), render::PaletteRef::cram(0, grey_palette(0)), 8, 0);
        // Interning a palette that already has a slot adds nothing, even at 256.
        EXPECT_EQ(frame.slots().size(), 256u) << c.name;
        frame.tile(solid_tile(1), render::PaletteRef::cram(3, grey_palette(0)), 16, 0);
        // A new palette at the full count bakes the frame, leaving only the slot of the newly
        // drawn tile.
        EXPECT_EQ(frame.slots().size(), 1u) << c.name;
        EXPECT_EQ(color_at(frame, 0, 0), render::BLACK) << c.name;
        // The tile drawn after the fade keeps its unfaded colour after the bake.
        EXPECT_EQ(color_at(frame, 8, 0), (render::Color { 1, 1, 1 })) << c.name;
    }
}

TEST(FrameFade, BlendsFollowTheirFadedSlots)
{
    render::Frame frame;
    render::Palette palette {};
    palette[1] = { 1, 1, 1 };
    palette[2] = { 2, 2, 2 };
    palette[3] = WHITE;
    render::Slot const slot = frame.slot(render::PaletteRef::cram(0, palette));
    // 1.5 rounds away from zero.
    frame.filtered_pixel(0, 0, { render::Sample { slot, 1 }, render::Sample { slot, 2 }, std::nullopt, std::nullopt },
                         { 0.5f, 0.5f, 0.0f, 0.0f });
    // 0.5 times 1 plus 0.5 times 2 is 1.5, drawn as 2.
    EXPECT_EQ(color_at(frame, 0, 0), (render::Color { 2, 2, 2 }));
    frame.filtered_pixel(1, 0, { render::Sample { slot, 3 }, render::Sample { slot, 0 }, std::nullopt, std::nullopt },
                         { 0.5f, 0.5f, 0.0f, 0.0f });
    // Entry 0 is black, so 0.5 times 255 is 127.5, drawn as 128.
    EXPECT_EQ(color_at(frame, 1, 0), (render::Color { 128, 128, 128 }));
    frame.fade(render::Fade::out(14));
    // The blend is recomputed from its faded slot rather than stored as a fixed colour.
    EXPECT_EQ(color_at(frame, 1, 0), render::BLACK);
}

TEST(FrameOutput, ChecksumIsFnv1aOfTheNativeImage)
{
    render::Frame narrow;
    EXPECT_EQ(narrow.checksum(), 0xed40dc4a6c4fc325ull);
    render::Frame wide(render::WIDE_WIDTH);
    EXPECT_EQ(wide.checksum(), 0xeb82fe885bc16225ull);
    // Changing a single channel of one pixel changes the checksum.
    narrow.pixel(0, 0, { 1, 0, 0 });
    EXPECT_NE(narrow.checksum(), 0xed40dc4a6c4fc325ull);
}

// Draws the same picture into a frame: tiles in two CRAM lines, a fixed palette, fills, priority passes, the line
// clip, blends, a change and a fade.
void draw_scene(render::Frame& frame)
{
    frame.clear({ 0, 0, 40 });
    // 40 by 28 tiles: the CRAM line alternates per tile row, the grey level follows x, and the
    // colour index (x + y) / 8 % 15 + 1 cycles through 1..15.
    for (int32_t y = 0; y < 224; y += 8) {
        for (int32_t x = 0; x < 320; x += 8) {
            auto const palette = render::PaletteRef::cram(uint8_t(y / 8 % 2), grey_palette(uint8_t(x / 2)));
            frame.tile(solid_tile(uint8_t((x + y) / 8 % 15 + 1)), palette, x, y, { x % 16 == 0, y % 16 == 0 });
        }
    }
    render::Slot const sprite = frame.slot(grey_palette(3));
    frame.mark_high_sprites(true);
    frame.tile_slot(test::row_numbered_tile(), sprite, 100, 100);
    frame.mark_high_sprites(false);
    frame.rect(10, 10, 30, 5, { 200, 10, 10 });
    frame.behind_high_sprites(true);
    frame.tile_slot(solid_tile(2), sprite, 104, 100);
    frame.behind_high_sprites(false);
    frame.clip_lines(200);
    frame.tile_slot(solid_tile(5), sprite, 60, 196);
    frame.filtered_pixel(-30, 50, { render::Sample { sprite, 4 }, std::nullopt, std::nullopt, std::nullopt },
                         { 0.3f, 0.7f, 0, 0 });
    frame.clip_lines(std::nullopt);
    frame.change_cram_line({ 10, 1, grey_palette(200) });
    // The pixel set after the fade shows that later writes are not faded.
    frame.fade(render::Fade::out(3));
    frame.pixel(5, 5, { 1, 2, 3 });
}

TEST(FrameOutput, ChecksumsDoNotDependOnTheHdPlane)
{
    render::Frame plain(render::WIDE_WIDTH);
    draw_scene(plain);
    uint64_t const expected = plain.checksum();
    // Each HD scale must leave the native checksum equal to the plain frame's.
    for (uint32_t scale : { 1u, 2u, 3u }) {
        render::Frame hd(render::WIDE_WIDTH);
        hd.set_hd_plane(scale);
        draw_scene(hd);
        EXPECT_EQ(hd.checksum(), expected) << "scale " << scale;
        EXPECT_EQ(hd.output_scale(), scale);
        // Without replacement art the HD plane is the native image in blocks.
        auto const native = hd.rgb();
        auto const presented = hd.presentation_rgb();
        std::size_t mismatches = 0;
        for (uint32_t ty = 0; ty < hd.output_height(); ++ty) {
            for (uint32_t tx = 0; tx < hd.output_width(); ++tx) {
                // Output texel (tx, ty) maps to native pixel (tx / scale, ty / scale); at scale 3,
                // texel (5, 7) reads native (1, 2).
                std::size_t const t = (std::size_t(ty) * hd.output_width() + tx) * 3;
                std::size_t const n = (std::size_t(ty / scale) * hd.width() + tx / scale) * 3;
                mismatches += !std::equal(&presented[t], &presented[t] + 3, &native[n]);
            }
        }
        EXPECT_EQ(mismatches, 0u) << "scale " << scale;
    }
}

TEST(FrameOutput, HdPlaneChangesPalettesAtTheFirstTexelRowOfALine)
{
    render::Frame frame;
    frame.set_hd_plane(3);
    frame.clear_backdrop(render::PaletteRef::cram(0, grey_palette(0)), 1);
    frame.change_cram_line({ 10, 0, grey_palette(50) });
    auto const image = frame.presentation_rgb();
    ASSERT_EQ(image.size(), 960u * 672u * 3u);
    auto const texel = [&](uint32_t x, uint32_t y) { return image[(std::size_t(y) * 960 + x) * 3]; };
    EXPECT_EQ(texel(0, 29), 1);
    EXPECT_EQ(texel(959, 30), 51);
    EXPECT_EQ(color_at(frame, 0, 9), (render::Color { 1, 1, 1 }));
    EXPECT_EQ(color_at(frame, 0, 10), (render::Color { 51, 51, 51 }));
}

// The EXPECT inside the helper reports a failed write against the calling test, and the possibly
// partial text is still returned.
std::string ppm_of(render::Frame& frame)
{
    std::ostringstream out;
    EXPECT_TRUE(frame.write_ppm(out).has_value());
    return out.str();
}

TEST(FrameOutput, PpmHeaderNamesTheOutputSize)
{
    render::Frame narrow;
    narrow.pixel(0, 0, { 1, 2, 3 });
    std::string const ppm = ppm_of(narrow);
    // The 15-byte header is followed by 320 * 224 * 3 = 215040 RGB bytes, starting with the first
    // pixel.
    EXPECT_EQ(ppm.substr(0, 15), "P6\n320 224\n255\n");
    ASSERT_EQ(ppm.size(), 15u + 215'040u);
    EXPECT_EQ(ppm.substr(15, 3), std::string("\x01\x02\x03", 3));

    render::Frame wide(render::WIDE_WIDTH);
    wide.set_hd_plane(2);
    std::string const hd_ppm = ppm_of(wide);
    // With an HD plane the header and the data give the presentation size, not the native size.
    EXPECT_EQ(hd_ppm.substr(0, 15), "P6\n796 448\n255\n");
    EXPECT_EQ(hd_ppm.size(), 15u + 796u * 448u * 3u);
}

TEST(FrameOutput, PpmFilesReportTheirPathOrTheSystemError)
{
    auto const dir = quillon::test::temp_path("quillon-render");
    std::filesystem::create_directories(dir);
    render::Frame frame;
    auto const good = dir / "capture.ppm";
    ASSERT_TRUE(frame.write_ppm_file(good).has_value());
    EXPECT_EQ(std::filesystem::file_size(good), 15u + 215'040u);

    auto const missing = dir / "no-such-folder" / "capture.ppm";
    auto const result = frame.write_ppm_file(missing);
    ASSERT_FALSE(result.has_value());
    // An open failure is reported as the path, a colon and the system error text.
    EXPECT_EQ(result.error(), missing.string() + ": No such file or directory");

    // Only runs where the fixture provides a device that is always full. That write error carries
    // the message without a path.
    if (auto const device = quillon::test::full_device()) {
        auto const full = frame.write_ppm_file(*device);
        ASSERT_FALSE(full.has_value());
        EXPECT_EQ(full.error(), "No space left on device");
    }
    std::filesystem::remove_all(dir);
}

TEST(FrameOutput, ImagesAreCachedUntilTheNextWrite)
{
    render::Frame frame;
    frame.tile(solid_tile(1), render::PaletteRef::cram(0, grey_palette(10)), 0, 0);
    uint64_t const first = frame.checksum();
    // Interning a slot, marking high sprites and clipping change no pixels, so the checksum must
    // match the first one.
    frame.slot(grey_palette(99)); // interning alone writes nothing
    frame.mark_high_sprites(true);
    frame.clip_lines(10);
    EXPECT_EQ(frame.checksum(), first);
    // A CRAM change rewrites palette pixels, so the next checksum differs.
    frame.change_cram_line({ 0, 0, grey_palette(20) });
    EXPECT_NE(frame.checksum(), first);
}

TEST(FrameOutput, TintsFollowTheirLivePaletteColourInProportion)
{
    render::Frame frame;
    render::Palette palette {};
    palette[1] = { 100, 50, 0 };
    render::Slot const slot = frame.slot(render::PaletteRef::cram(0, palette));
    auto& tints = frame.art_cache().tints;
    // Tint 0 has target colour 50,40,30 against reference 100,50,0, tied to entry 1 of the
    // interned slot. Tint 1 refers to a slot the frame never interned.
    tints.push_back({ { 50, 40, 30 }, { 100, 50, 0 }, render::Frame::slot_entry(slot, 1) });
    tints.push_back(
        { { 10, 10, 10 }, { 1, 1, 1 }, render::Frame::slot_entry(render::Slot { 7 }, 1) }); // slot this frame lacks
    frame.write_entry(0, 0, render::Frame::TINT | 0);
    frame.write_entry(1, 0, render::Frame::TINT | 1);
    frame.write_entry(2, 0, render::Frame::TINT | 2); // no such tint
    // Blue has no reference channel: it follows the live total over the reference total.
    EXPECT_EQ(color_at(frame, 0, 0), (render::Color { 50, 40, 30 }));
    EXPECT_EQ(color_at(frame, 1, 0), render::BLACK);
    EXPECT_EQ(color_at(frame, 2, 0), render::BLACK);

    render::Palette darker {};
    darker[1] = { 50, 25, 0 };
    frame.change_cram_line({ 0, 0, darker });
    // Red 50/100 and green 25/50 halve the target's 50 and 40. Blue uses totals 75/150, so 30
    // becomes 15.
    EXPECT_EQ(color_at(frame, 0, 0), (render::Color { 25, 20, 15 }));
}

} // namespace
} // namespace quillon
