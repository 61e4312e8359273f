/*
 * Draws the rider on the horse and on the board into one frame, using the real player assets and
 * the 2-1 stage palette. It checks that drawing changed the frame and writes the frame as
 * riding.ppm.
 */
#include "riding/state.h"

#include "assets/stage_assets.h"
#include "fixture/default_fixture.h"
#include "player_assets/assets.h"
#include "player_assets/draw.h"
#include "render/frame.h"

#include <gtest/gtest.h>

namespace quillon::riding {
namespace {

using fixture::default_fixture;
using player::Player;

// The rider as the loaded state and its frame show him: on the horse at three steps of the gallop, on the
// board standing, dashing and crouched. Written to the working folder for a look (docs/images holds a PNG of it).
TEST(RidingPicture, RiderOnTheHorseAndTheBoard)
{
    auto assets = player_assets::PlayerAssets::load(default_fixture());
    ASSERT_TRUE(assets) << assets.error();
    auto stage = assets::StageAssets::load(default_fixture(), { 2, 1, 0 });
    ASSERT_TRUE(stage) << stage.error();
    render::Lines lines
        = render::cram_lines(render::cram_palettes(std::span<std::uint16_t const, 64>(&stage->cram[0][0], 64)));
    auto const& tables = *assets->tables;

    render::Frame frame;
    frame.clear({ 40, 64, 96 });
    // Taken after the clear, so the check at the end proves that something was drawn.
    std::uint64_t checksum_before = frame.checksum();

    stage::StageId horse_id { 2, 1, 0 };
    auto part = stage::read_stage_parts(default_fixture(), 1, 0).value().at(0);
    Player player = Player::make(100, 300);
    SpecialState horse = load_special_mode(default_fixture(), horse_id, part, player::Rider(player)).value();
    for (std::uint16_t step = 0; step < 6; step += 2) {
        // The steps give gallop values 0, 8 and 16. The mount frame is taken as 144 + step, and
        // each pair is placed 100 pixels right of the last (x = 40, 140, 240).
        horse.gallop = static_cast<std::uint16_t>(4 * step);
        std::uint64_t rider = riding_frame(tables, horse, player.down_held != 0, 1);
        std::uint64_t mount = 144 + step;
        std::int32_t x = 40 + 50 * step;
        // Mount first, then the rider at the same place over it.
        draw_player_frame(assets->frames.at(mount), frame, lines, x, 100, false, 0);
        draw_player_frame(assets->frames.at(rider), frame, lines, x, 100, false, 0);
    }

    stage::StageId board_id { 4, 1, 0 };
    auto board_part = stage::read_stage_parts(default_fixture(), 3, 0).value().at(0);
    SpecialState board = load_special_mode(default_fixture(), board_id, board_part, player::Rider(player)).value();
    struct Pose {
        std::int32_t d;
        std::uint8_t down;
        std::uint8_t dash;
    };
    std::int32_t x = 40;
    for (auto [d, down, dash] : { Pose { 0, 0, 0 }, Pose { 1, 0, 1 }, Pose { 1, 1, 0 } }) {
        player.down_held = down;
        // 13 direction ticks with idle and last hold at 3 give the dash pose. No direction ticks
        // and 255 in both give the plain stance or, with Down, the crouch.
        board.dir_ticks = dash ? 13 : 0;
        board.idle_ticks = board.last_hold = dash ? 3 : 255;
        std::uint64_t const shown = riding_frame(tables, board, player.down_held != 0, d);
        draw_player_frame(assets->frames.at(shown), frame, lines, x, 190, false, 0);
        x += 100;
    }
    EXPECT_NE(frame.checksum(), checksum_before);
    // Written to the working folder; the test fails if the file cannot be written.
    auto written = frame.write_ppm_file("riding.ppm");
    ASSERT_TRUE(written) << written.error();
}

} // namespace
} // namespace quillon::riding
