#include "ninjutsu_fx/effect.h"

#include "assets/stage_assets.h"
#include "fixture/default_fixture.h"
#include "player_assets/assets.h"
#include "player_assets/draw.h"
#include "render/frame.h"

#include <gtest/gtest.h>

namespace quillon::ninjutsu_fx {
namespace {

using fixture::default_fixture;

// The ninja in his ninjutsu pose with kind 3's pieces, flames and puffs a few ticks after they burst out.
// Written to the working folder for a look (docs/images holds a PNG of it).
TEST(NinjutsuPicture, Kind3BurstAroundTheNinja)
{
    auto assets = player_assets::PlayerAssets::load(default_fixture());
    ASSERT_TRUE(assets) << assets.error();
    auto stage = assets::StageAssets::load(default_fixture(), { 1, 1, 0 });
    ASSERT_TRUE(stage) << stage.error();
    CramLines cram {};
    std::copy_n(&stage->cram[0][0], cram.size(), cram.begin());

    EffectPosition const at { 160, 140, 0, 0, 0 };
    NinjutsuFx fx = NinjutsuFx::make(NinjutsuKind::Kind3);
    for (std::uint16_t t = 0x1300; t <= 0x1400 + 12 * 32; t += 32)
        fx.tick(default_fixture(), NinjutsuKind::Kind3, RunKeyframes::Yes, t, at, cram);
    ASSERT_GE(fx.objects.size(), 14u);

    render::Lines lines = render::cram_lines(
        render::cram_palettes(std::span<std::uint16_t const, 64>(fx.palettes_taken ? fx.working : fx.start_palettes)));
    render::Frame frame;
    frame.clear({ 24, 24, 40 });
    draw_player_frame(assets->frames.at(124), frame, lines, at.player_x, at.player_y, false, 0);
    std::uint64_t const ninja_only = frame.checksum();
    draw_special_effects(fx, frame, lines, at.camera_x, at.camera_y);
    EXPECT_NE(frame.checksum(), ninja_only);
    auto written = frame.write_ppm_file("ninjutsu_kind3.ppm");
    ASSERT_TRUE(written) << written.error();
}

} // namespace
} // namespace quillon::ninjutsu_fx
