/*
 * Checks which sprites the stage-object draw routine records for each drawing pass, and in what
 * order, by drawing one scene that holds every drawable kind and reading the sprite table back.
 * NumberedTiles writes each tile number into the tile's first two bytes, so Scene::draw can
 * recover the number from the first cell of every sprite entry. expect builds the record a single
 * one-piece mapping should give, using the camera (CX, CY). Scene's constructor registers a
 * mapping for each frame it means to be drawn. Each draw call starts from a fresh Frame, runs one
 * pass and can report the high-sprite marking left afterwards.
 */
#include "harness.h"

#include "render/frame.h"
#include "render/sat.h"

#include <gtest/gtest.h>

namespace quillon::stage_objects {
namespace {

using test::World;

// Tiles carry their own number, so a recorded sprite names the tile it was drawn with.
class NumberedTiles : public render::TileSource {
public:
    // Never returns nullopt. The low 16 bits of the number go into bytes 0 and 1, low byte first,
    // and Scene::draw reverses that; bits above 16 are lost.
    std::optional<render::Tile> tile(std::uint32_t number) const override
    {
        render::Tile t;
        t.bytes[0] = std::uint8_t(number);
        t.bytes[1] = std::uint8_t(number >> 8);
        return t;
    }
};

// One recorded sprite as the tests compare it; the defaulted == compares all five fields.
struct Drawn {
    std::uint32_t tile = 0;
    std::int32_t x = 0, y = 0; // screen
    bool high = false;
    bool mirrored = false;

    bool operator==(Drawn const&) const = default;
};

// gtest calls this to print a Drawn when an EXPECT_EQ on vectors of them fails.
void PrintTo(Drawn const& d, std::ostream* os)
{
    *os << "{tile " << d.tile << " at " << d.x << "," << d.y << (d.high ? " high" : "")
        << (d.mirrored ? " mirrored" : "") << "}";
}

// World coordinates minus this camera give screen coordinates, so a sprite at world (10, 210)
// lands at screen (10, 10).
constexpr std::int32_t CX = 0, CY = 200;

// What the Part says a sprite of mapping `id` with attribute `attr` at world (x, y) records: one 8 x 8 sprite
// whose tile is the piece's attribute plus the base.
Drawn expect(std::uint16_t id, std::int32_t x, std::int32_t y, std::uint16_t attr = 0, bool high = false,
             bool mirrored = false)
{
    // The 11-bit mask drops high attribute bits, so attr 0x4001 adds only 1 to the id. A mirrored
    // sprite sits 8 further left: expect(370, 150, 350, 0, false, true) gives tile 370 at (142,
    // 150).
    return { std::uint32_t((attr + id) & 0x7FF), x - CX - (mirrored ? 8 : 0), y - CY, high, mirrored };
}

// A World whose stage objects hold one or more of every kind the draw passes cover.
struct Scene {
    World w;

    Scene()
    {
        auto& o = w.objects;
        auto const& ops = o.operands;
        // Each listed id gets a one-piece mapping whose tile is the id. Frame 350 is left out, so
        // the first sparkle draws nothing and pass 1 expects only the sparkle with frame 351.
        for (std::uint16_t id : { 245, 248, 255, 320, 321, 344, 345, 351, 360, 370, 371, 380, 924 })
            test::add_mapping(w.combat.data().mappings, id, {});
        // The laser's operand frames are registered too, so its head, markers, segments,
        // particles, core and posts can draw.
        for (std::uint16_t id :
             { ops.laser_segment_frame, ops.laser_marker_frame, ops.laser_core_frame, ops.laser_core_base_frame,
               ops.spark_frame, ops.swirl_frame, ops.laser_post_frame, ops.laser_intro_frames[0] })
            test::add_mapping(w.combat.data().mappings, id, {});
        // Its frame is 0, yet pass 1 expects it drawn with mapping 248.
        o.devices.push_back(StageDevice { .x = 10, .y = 210, .kind = FUSE_BOMB, .frame = 0 }); // unlit
        // Layer 1 makes this shuttle draw in pass 6 with the high flag set.
        o.devices.push_back(StageDevice { .x = 20, .y = 220, .kind = SHUTTLE, .frame = 255, .layer = 1 });
        // Frame 262 has no mapping, and no pass expects a sprite at the device's own point (30,
        // 230).
        StageDevice laser { .x = 30, .y = 230, .kind = LASER, .frame = 262 };
        LaserState L;
        L.phase = LaserPhase::Running;
        L.head_hidden = 0;
        L.head_frame = ops.laser_intro_frames[0];
        // Head coordinates carry a 16-bit fraction: 100 << 16 is drawn at whole pixel 100.
        L.head_x = 100 << 16;
        L.head_y = 300 << 16;
        L.head_attr = 0x2000;
        L.markers_shown = 1;
        L.markers = { AimMarker { 110, 310, 0x4001 }, AimMarker { 112, 312, 0x4000 } };
        // Segment extents also carry a 16-bit fraction. Pass 1 expects each segment at the head's
        // start point plus its extent, so the second segment is at seg_x + 3, seg_y + 4.
        L.segments = { LaserSegment { .extent_x = 1 << 16, .extent_y = 2 << 16, .attr = 0x2000 },
                       LaserSegment { .extent_x = 3 << 16, .extent_y = 4 << 16, .attr = 0x2002 } };
        // The spark's point carries a fraction, but the swirl's is given in whole pixels; both are
        // expected at (120, 320) and (122, 322). The third particle has not started and draws
        // nothing.
        L.particles = { LaserParticle { .variant = SPARK, .started = 1, .x = 120 << 16, .y = 320 << 16 },
                        LaserParticle { .variant = SWIRL, .started = 1, .frame = ops.swirl_frame, .x = 122, .y = 322 },
                        LaserParticle { .variant = SPARK, .started = 0 } };
        // With the core placed, pass 9 expects the base frame at (core_x, core_y) and the core
        // frame at the aim point.
        L.core_mode = CoreMode::Placed;
        L.core_done = 0;
        L.aim_x = 130;
        L.aim_y = 330;
        L.core_frame = ops.laser_core_base_frame;
        L.core_x = 132;
        L.core_y = 332;
        laser.laser = L;
        o.devices.push_back(laser);
        // A burning fuse bomb draws in pass 6, where the unlit one draws in pass 1.
        StageDevice burning { .x = 40, .y = 240, .kind = FUSE_BOMB, .frame = 248 };
        set_state(burning, FuseState::Burning);
        o.devices.push_back(burning);
        o.devices.push_back(StageDevice { .x = 45, .y = 245, .kind = SHUTTLE, .frame = 777 }); // not in the table
        o.box_debris = { BoxDebris { .x = 50, .y = 250, .frame = 344 }, BoxDebris { .x = 52, .y = 252, .frame = 345 } };
        o.walkers = { Walker { .x = 60, .y = 260, .frame = 380 } };
        o.timed_effects = { TimedEffect { .x = 70, .y = 270, .frame = 245 } };
        o.sparkles = { Sparkle { .frame_index = 3, .x = 80, .y = 280, .frame = 350 },
                       Sparkle { .frame_index = 4, .x = 82, .y = 282, .frame = 351 } };
        o.bombs = { Bomb { .x = 140, .y = 340, .frame = 360 } };
        // flip = 1 is what pass 4 expects as a mirrored sprite.
        o.block_debris = { BlockDebris { .x = 150, .y = 350, .frame = 370, .flip = 1 },
                           BlockDebris { .x = 152, .y = 352, .frame = 371 } };
        o.bursts = { Burst { .x = 160, .y = 360, .frame = 924 } };
        // The layer-1 pickup is expected high in pass 7, and the layer-0 one is expected low.
        o.pickups = { Pickup { .x = 170, .y = 370, .frame = 320, .layer = 0 },
                      Pickup { .x = 172, .y = 372, .frame = 321, .layer = 1 } };
    }

    // The marking is set to marking_before before the pass and read back afterwards. Only each
    // entry's first cell is decoded, which is enough for one-piece mappings.
    std::vector<Drawn> draw(std::uint8_t pass, bool marking_before = false, bool* marking_after = nullptr) const
    {
        render::Frame frame;
        frame.begin_sprite_table();
        frame.mark_high_sprites(marking_before);
        render::Lines lines;
        NumberedTiles tiles;
        w.objects.draw(frame, w.combat.data().mappings, pass, lines, tiles, CX, CY);
        if (marking_after)
            *marking_after = frame.marking();
        std::vector<Drawn> out;
        auto const& sat = frame.sat();
        for (auto const& e : sat.entries) {
            auto const& cell = sat.cells.at(e.first_cell);
            // Reverses the encoding in NumberedTiles.
            out.push_back({ std::uint32_t(cell.tile.bytes[0] | cell.tile.bytes[1] << 8), e.sprite.x, e.sprite.y, e.high,
                            cell.flip.x });
        }
        return out;
    }
};

// Within each pass, objects of one kind come last-first: pickup 321 before 320, and debris 345
// before 344. Every pass listed here must turn a starting marking of false into a reported false.
TEST(Drawing, ThePassesInTheGamesOrder)
{
    Scene s;
    auto const& ops = s.w.objects.operands;
    // Both posts are expected mirrored, 128 above laser_post_y and 120 left of their operand x.
    std::int32_t post_y = CY + ops.laser_post_y - 128;
    std::vector<Drawn> pass9 {
        expect(ops.laser_core_base_frame, 132, 332, ops.laser_core_attr),
        expect(ops.laser_core_frame, 130, 330, ops.laser_core_attr),
        expect(ops.laser_post_frame, CX + ops.laser_post_right_x - 120, post_y, ops.laser_post_attr, false, true),
        expect(ops.laser_post_frame, CX + ops.laser_post_left_x - 120, post_y, ops.laser_post_attr, false, true),
    };
    std::vector<Drawn> pass7 { expect(321, 172, 372, 0, true), expect(320, 170, 370) };
    std::vector<Drawn> pass6 { expect(248, 40, 240), expect(255, 20, 220, 0, true) };
    std::vector<Drawn> pass4 { expect(360, 140, 340), expect(371, 152, 352), expect(370, 150, 350, 0, false, true),
                               expect(924, 160, 360) };
    std::int32_t seg_x = CX + ops.laser_head_start_x, seg_y = CY + ops.laser_head_start_y;
    std::vector<Drawn> pass1 {
        expect(248, 10, 210),
        expect(345, 52, 252),
        expect(344, 50, 250),
        expect(380, 60, 260),
        expect(245, 70, 270),
        expect(351, 82, 282, 0, true),
        expect(ops.swirl_frame, 122, 322),
        expect(ops.spark_frame, 120, 320, ops.spark_attr),
        expect(ops.laser_segment_frame, seg_x + 3, seg_y + 4, 0x2002, true),
        expect(ops.laser_segment_frame, seg_x + 1, seg_y + 2, 0x2000, true),
        expect(ops.laser_marker_frame, 112, 312, 0x4000, true),
        expect(ops.laser_marker_frame, 110, 310, 0x4001, true),
        expect(ops.laser_intro_frames[0], 100, 300, 0x2000),
    };
    // Passes 8 and 5 are drawn here and must record nothing.
    std::pair<std::uint8_t, std::vector<Drawn>> const passes[] = {
        { 9, pass9 }, { 8, {} }, { 7, pass7 }, { 6, pass6 }, { 5, {} }, { 4, pass4 }, { 1, pass1 },
    };
    for (auto const& [pass, want] : passes) {
        bool marking = true;
        EXPECT_EQ(s.draw(pass, false, &marking), want) << "pass " << int(pass);
        EXPECT_FALSE(marking) << "pass " << int(pass);
    }
}

// Passes 5 and 8 also appear here: started with the marking on, these passes leave it on and
// record no sprite.
TEST(Drawing, OtherPassesDrawNothingAndLeaveTheMarking)
{
    Scene s;
    for (std::uint8_t pass : { 0, 2, 3, 5, 8, 10 }) {
        bool marking = false;
        EXPECT_TRUE(s.draw(pass, true, &marking).empty()) << int(pass);
        EXPECT_TRUE(marking) << int(pass);
    }
}

// The head is hidden while the two posts still draw in pass 9. With the core absent, the posts are
// all that pass 9 records.
TEST(Drawing, AFinishedHeadIsHiddenButThePostsStay)
{
    Scene s;
    auto& L = *s.w.objects.devices[2].laser;
    L.phase = LaserPhase::Finished;
    L.markers_shown = 0;
    L.segments.clear();
    L.particles.clear();
    L.core_mode = CoreMode::Absent;
    auto const& ops = s.w.objects.operands;
    // Only the unlit fuse bomb, debris, walker, effect and sparkle remain in pass 1.
    EXPECT_EQ(s.draw(1).size(), 6u);
    EXPECT_EQ(s.draw(9).size(), 2u);
    // The first pass-9 sprite is a post; its tile is the post frame plus the post attribute, kept
    // to 11 bits.
    EXPECT_EQ(s.draw(9)[0].tile, (ops.laser_post_frame + ops.laser_post_attr) & 0x7FF);
}

} // namespace
} // namespace quillon::stage_objects
