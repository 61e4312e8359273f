/*
 * Checks FrontScreen's staged state: palette fades, and commit, which copies the sprites, the
 * scroll values and a dirty palette into the vdp and adds one to the frame counter. Each fade step
 * moves every nibble by one. A gated step changes the palette only on counts where the counter AND
 * the first constructor argument is 0. The second constructor argument is the starting counter, as
 * the wrap from 0xFFFF to 0 in the commit case shows.
 */
#include "front_vdp/front_screen.h"

#include "render/fade.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::front_vdp {
namespace {

TEST(FrontScreenFades, FadeOutOfWhiteTakesFifteenSteps)
{
    FrontScreen screen(0, 0);
    // With every entry already 0, the first step reports the fade as done, yet it still marks the
    // palette dirty.
    EXPECT_FALSE(screen.fade_out_step()) << "an all-black screen is done at once";
    EXPECT_TRUE(screen.palette_dirty);

    screen.palette.fill(0x0FFF);
    // From 0xF each nibble falls by one per step, so fifteen steps reach 0 and the sixteenth
    // reports that nothing is left.
    for (int step = 0; step < 15; ++step)
        ASSERT_TRUE(screen.fade_out_step()) << "step " << step;
    EXPECT_EQ(screen.palette[63], 0);
    EXPECT_FALSE(screen.fade_out_step());

    // 0xF0A2 becomes 0x0091: the colour nibbles 0, A and 2 each drop by one, floored at 0, and the
    // top nibble is cleared.
    screen.palette[5] = 0xF0A2;
    screen.fade_out_step();
    EXPECT_EQ(screen.palette[5], 0x0091) << "nibbles move on their own; bits 12-15 end up 0";
}

TEST(FrontScreenFades, TheMaskGatesFadesToSomeTicks)
{
    // Mask 3 with the counter starting at 0 lets a step through only at counts 0, 4 and 8 of
    // twelve, because commit adds one each tick. Three steps lift 0x0000 to 0x0333 on the way to
    // 0x0EEE.
    FrontScreen screen(3, 0);
    screen.target_palette.fill(0x0EEE);
    std::vector<uint16_t> stepped;
    for (uint16_t tick = 0; tick < 12; ++tick) {
        uint16_t before = screen.palette[0];
        screen.palette_dirty = false;
        EXPECT_TRUE(screen.fade_in_step());
        if (screen.palette[0] != before) {
            stepped.push_back(screen.frame_counter);
            EXPECT_TRUE(screen.palette_dirty);
        } else {
            EXPECT_FALSE(screen.palette_dirty);
        }
        screen.commit();
    }
    EXPECT_EQ(stepped, (std::vector<uint16_t> { 0, 4, 8 }));
    EXPECT_EQ(screen.vdp.cram[0], 0x0333);

    // Counter 1 AND mask 3 is not 0, so the palette is left alone even though the step returns
    // true.
    screen.frame_counter = 1;
    screen.palette.fill(0x0FFF);
    EXPECT_TRUE(screen.fade_out_step()) << "a gated step reports the fade under way";
    EXPECT_EQ(screen.palette[0], 0x0FFF);
}

TEST(FrontScreenFades, FadeInClimbsEachNibbleAndWrapsAboveTheTarget)
{
    FrontScreen screen(0, 0);
    screen.target_palette[0] = 0x0642;
    screen.palette[1] = 0x000F; // above its target of 0: goes round through 0
    // The 6 of 0x0642 takes six steps. 0x000F wraps to 0 on its first step and then matches its
    // target, so six true returns come before the false one.
    int steps = 0;
    while (screen.fade_in_step())
        ++steps;
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(screen.palette[0], 0x0642);
    EXPECT_EQ(screen.palette[1], 0x0000);
}

TEST(FrontScreenFades, FadeTowardAndWhitenLine)
{
    FrontScreen screen(0xFFFF, 1); // neither is gated
    screen.palette[62] = 0x0808;
    screen.palette[63] = 0x0000;
    std::vector<uint16_t> targets { 0x0800, 0x0E0E, 0x0FFF };
    // Entries 62 and 63 each move one step toward the first two targets. The third target would
    // land on entry 64 and is dropped, because only entries below 64 are touched.
    screen.fade_toward(62, targets, 3);
    EXPECT_EQ(screen.palette[62], 0x0807) << "down and up by one";
    EXPECT_EQ(screen.palette[63], 0x0101);
    EXPECT_TRUE(screen.palette_dirty);
    screen.fade_toward(64, targets, 3); // nothing left to move
    // A count of 1 moves only entry 0, from 0 toward 0x0800, and leaves entry 1 at 0.
    screen.fade_toward(0, targets, 1);
    EXPECT_EQ(screen.palette[0], 0x0100);
    EXPECT_EQ(screen.palette[1], 0);

    screen.palette_dirty = false;
    screen.palette[47] = 0x0123;
    // whiten_line raises every nibble of entries 48 to 63 by one toward 0xF, so 0x0807 becomes
    // 0x0918, while entry 47 above the line is left alone.
    EXPECT_TRUE(screen.whiten_line(48));
    EXPECT_TRUE(screen.palette_dirty);
    EXPECT_EQ(screen.palette[48], 0x0111);
    EXPECT_EQ(screen.palette[62], 0x0918);
    EXPECT_EQ(screen.palette[47], 0x0123);
    for (int i = 48; i < 64; ++i)
        screen.palette[i] = 0x0FFF;
    // With every entry from 48 already at 0x0FFF nothing moves, so it returns false.
    EXPECT_FALSE(screen.whiten_line(48));
}

TEST(FrontScreen, CommitHandsTheStagedStateToTheVdp)
{
    FrontScreen screen(0, 0xFFFF);
    screen.sprites[3] = { 1, 2, 3, 4 };
    screen.hscroll_a = -5;
    screen.hscroll_b = 7;
    screen.vscroll_b = 9;
    screen.palette[2] = 0x0EEE;
    screen.commit();
    EXPECT_EQ(screen.vdp.sat[3], (std::array<uint16_t, 4> { 1, 2, 3, 4 }));
    EXPECT_EQ(screen.vdp.line_scroll[223].plane_a, -5);
    EXPECT_EQ(screen.vdp.line_scroll[0].plane_b, 7);
    EXPECT_EQ(screen.vdp.vertical_scroll[1], 9);
    EXPECT_EQ(screen.vdp.cram[2], 0) << "a clean palette is not copied";
    EXPECT_EQ(screen.frame_counter, 0) << "the counter wraps";

    screen.palette_dirty = true;
    screen.commit();
    EXPECT_EQ(screen.vdp.cram[2], 0x0EEE);
    EXPECT_FALSE(screen.palette_dirty);
}

TEST(FrontScreen, OnlySpritesOnTheLinkChainAreDrawnAndTheDisplayFlagIsLeftAlone)
{
    FrontScreen screen(0, 0);
    std::array<uint8_t, 32> solid;
    solid.fill(0x11);
    screen.vdp.write_tiles(1, solid);
    // Colour 1 is 0x000E, which renders with red 255 under a full fade-in.
    screen.palette[1] = 0x000E;
    screen.palette_dirty = true;
    // Three one-cell sprites on tile 1; entry 0 links to 2, passing over entry 1.
    screen.sprites[0] = { 128 + 8, 0x0002, 1, 128 + 8 };
    screen.sprites[1] = { 128 + 8, 0x0000, 1, 128 + 40 };
    screen.sprites[2] = { 128 + 8, 0x0000, 1, 128 + 72 };
    // commit must leave display_enable as it found it; the test turns it on afterwards only so
    // that render draws.
    screen.vdp.display_enable = false;
    screen.commit();
    EXPECT_FALSE(screen.vdp.display_enable);
    screen.vdp.display_enable = true;
    render::Frame frame;
    screen.vdp.render(frame, render::Fade::in(render::FADE_STEPS));
    auto const rgb = frame.rgb();
    // Reads the red byte on row 10. Each sprite at y 128 + 8 covers screen rows 8 to 15, so x 10,
    // 42 and 74 fall inside entries 0, 1 and 2.
    auto red_at = [&](int x) { return rgb[3 * (10 * frame.width() + static_cast<uint32_t>(x))]; };
    EXPECT_EQ(red_at(10), 255);
    EXPECT_EQ(red_at(42), 0) << "entry 1 is off the chain";
    EXPECT_EQ(red_at(74), 255);
}

} // namespace
} // namespace quillon::front_vdp
