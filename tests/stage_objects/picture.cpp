#include "harness.h"

#include "render/frame.h"
#include "rom/reader.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillon::stage_objects {
namespace {

// Plain art: each tile a frame of one colour and a fill of the next, so that each object shows as blocks.
class BlockArt : public render::TileSource {
public:
    std::optional<render::Tile> tile(std::uint32_t number) const override
    {
        render::Tile t;
        std::uint8_t edge = std::uint8_t(1 + (number / 4) % 15), fill = std::uint8_t(1 + (number / 4 + 7) % 15);
        for (unsigned row = 0; row < 8; ++row)
            for (unsigned column = 0; column < 8; column += 2) {
                auto colour = [&](unsigned c) { return row == 0 || row == 7 || c == 0 || c == 7 ? edge : fill; };
                t.bytes[row * 4 + column / 2] = std::uint8_t(colour(column) << 4 | colour(column + 1));
            }
        return t;
    }
};

// 1-1 part 0 with its devices live, a laser on, and pickups released, drawn between the planes as the game
// layers them; the picture is for a person to look at.
TEST(Picture, APartWithDevicesAndPickups)
{
    auto const& rom = fixture::default_fixture();
    auto assets = assets::StageAssets::load(rom, { 1, 1, 0 });
    ASSERT_TRUE(assets.has_value()) << assets.error();
    auto scene = scene::StageScene::make(std::move(assets).value(), 0);
    std::int32_t const camera_x = 96, camera_y = 288;
    scene.set_camera(camera_x, camera_y);

    test::World w;
    w.objects = *load_section_objects(rom, { 1, 1, 0 });
    // The fixture's mappings all share one small sprite; here each id gets a 16 x 16 block of its own.
    for (std::uint16_t id = 1; id < rom::SPRITE_MAPPING_COUNT; ++id) {
        rom::SpriteMapping m;
        m.header = { 0, 0xF8, 8, 8 };
        m.pieces.push_back({ 2, 2, -8, -16, std::uint16_t(4 * id) });
        w.combat.data().mappings[id] = m;
    }
    w.camera_x = camera_x;
    w.camera_y = camera_y;
    w.place_player(200, 330);
    for (std::uint8_t item = 0; item < 7; ++item)
        w.objects.pickups.push_back(Pickup { .x = 130 + 36 * item,
                                             .y = 376,
                                             .frame = w.objects.tables.item_frames[item],
                                             .item = item,
                                             .layer = std::uint8_t(item & 1) });
    w.objects.boss_part = 1; // the pickups stay where they are
    for (int tick = 0; tick < 40; ++tick)
        w.tick();
    ASSERT_GE(w.objects.devices.size(), 5u);

    render::Frame frame;
    frame.clear_backdrop(render::PaletteRef::cram(0, scene.palettes[0]), 0);
    scene::draw_stage_planes(scene, frame, 0, render::HEIGHT, false, 0);
    frame.begin_sprite_table();
    BlockArt art;
    auto lines = render::cram_lines(scene.palettes);
    for (std::uint8_t pass : { 9, 8, 7, 6, 5, 4, 1 })
        w.objects.draw(frame, w.combat.data().mappings, pass, lines, art, camera_x, camera_y);
    frame.end_sprite_table();
    EXPECT_GT(frame.sprite_count(), 10u);
    frame.draw_sprite_table(0, frame.sprite_count());
    scene::draw_plane_back(scene, frame, 0, render::HEIGHT, scene::FILTER_HIGH);
    scene::draw_plane_front(scene, frame, 0, render::HEIGHT, scene::FILTER_HIGH);
    auto written = frame.write_ppm_file(std::filesystem::path("stage_objects_1_1.ppm"));
    ASSERT_TRUE(written.has_value()) << written.error();
}

} // namespace
} // namespace quillon::stage_objects
