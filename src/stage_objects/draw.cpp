// The stage objects in the game's drawing passes.

#include "stage_objects/objects.h"

#include "render/frame.h"
#include "render/sat.h"

namespace quillon::stage_objects {

namespace {

// An id of 0 draws nothing. A non-zero priority marks the sprite as high.
struct Sprite {
    std::uint16_t id = 0;
    std::int32_t x = 0, y = 0;
    std::uint16_t attr = 0;
    bool mirror = false;
    std::uint8_t priority = 0;
};

class Painter {
public:
    Painter(render::Frame& frame, combat::MappingTable const& mappings, render::Lines const& palettes,
            render::TileSource const& art, std::int32_t camera_x, std::int32_t camera_y)
        : m_frame(frame)
        , m_mappings(mappings)
        , m_palettes(palettes)
        , m_art(art)
        , m_cx(camera_x)
        , m_cy(camera_y)
    {
    }

    // The high-sprite mark is set before the id lookup, so a sprite whose id is missing from the
    // table still changes the mark. Pieces beyond SPRITE_MAPPING_MAX_PIECES are dropped. The
    // screen position is the world position minus the camera with wrapping arithmetic.
    void draw(Sprite const& s)
    {
        if (s.id == 0)
            return;
        m_frame.mark_high_sprites(s.priority != 0);
        auto found = m_mappings.find(s.id);
        if (found == m_mappings.end())
            return;
        auto const& pieces = found->second.pieces;
        std::size_t n = std::min(pieces.size(), m_pieces.size());
        for (std::size_t i = 0; i < n; ++i)
            m_pieces[i]
                = { pieces[i].width, pieces[i].height, pieces[i].x_offset, pieces[i].y_offset, pieces[i].attributes };
        render::draw_mapping(m_frame, std::span(m_pieces.data(), n), m_palettes, s.attr,
                             std::int32_t(std::uint32_t(s.x) - std::uint32_t(m_cx)),
                             std::int32_t(std::uint32_t(s.y) - std::uint32_t(m_cy)), s.mirror,
                             render::SatWriter::Object, m_art);
    }

    // Resets the high-sprite mark so it does not carry into the next sprites drawn.
    void marking_off() { m_frame.mark_high_sprites(false); }

private:
    render::Frame& m_frame;
    combat::MappingTable const& m_mappings;
    render::Lines const& m_palettes;
    render::TileSource const& m_art;
    std::int32_t m_cx, m_cy;
    std::array<render::MappingPiece, rom::SPRITE_MAPPING_MAX_PIECES> m_pieces {};
};

// Visits the list from last to first, so the oldest item is drawn last.
template <typename List, typename Fn>
void backwards(List const& list, Fn fn)
{
    for (auto item = list.rbegin(); item != list.rend(); ++item)
        fn(*item);
}

// The laser's sprites in front of the beams: head, markers, beams and particles.
void laser_front(Painter& painter, LaserState const& L, ObjectOperands const& o, std::int32_t cx, std::int32_t cy)
{
    std::vector<Sprite> list;
    // Head coordinates are 16.16 fixed point, so only the whole part is drawn.
    if (L.phase != LaserPhase::Finished && L.head_hidden == 0)
        list.push_back({ L.head_frame, L.head_x >> 16, L.head_y >> 16, L.head_attr });
    if (L.markers_shown)
        for (auto const& m : L.markers)
            list.push_back({ o.laser_marker_frame, m.x, m.y, m.attr, false, 1 });
    // Segments are placed from the camera plus the head's start point plus the whole part of each
    // extent, all at priority 1.
    for (auto const& s : L.segments)
        list.push_back({ o.laser_segment_frame, cx + o.laser_head_start_x + (s.extent_x >> 16),
                         cy + o.laser_head_start_y + (s.extent_y >> 16), s.attr, false, 1 });
    for (auto const& p : L.particles) {
        // Particles are drawn only after their first update. Swirls hold whole pixels and sparks
        // hold 16.16 positions.
        if (!p.started)
            continue;
        if (p.variant == SWIRL)
            list.push_back({ p.frame, p.x, p.y });
        else
            list.push_back({ o.spark_frame, p.x >> 16, p.y >> 16, o.spark_attr });
    }
    // The list is built as head, markers, segments, particles and drawn in reverse, particles
    // first.
    backwards(list, [&](Sprite const& s) { painter.draw(s); });
}

void laser_back(Painter& painter, LaserState const& L, ObjectOperands const& o, std::int32_t cx, std::int32_t cy)
{
    std::vector<Sprite> list;
    // Both posts share one height and one frame, mirrored, placed relative to the camera.
    std::int32_t post_y = cy + o.laser_post_y - 128;
    list.push_back({ o.laser_post_frame, cx + o.laser_post_left_x - 120, post_y, o.laser_post_attr, true });
    list.push_back({ o.laser_post_frame, cx + o.laser_post_right_x - 120, post_y, o.laser_post_attr, true });
    // No core is drawn while it is absent. After core_done only the placed core remains. Before
    // that, the aim sprite is drawn too.
    if (L.core_mode != CoreMode::Absent) {
        if (L.core_done) {
            if (L.core_mode == CoreMode::Placed)
                list.push_back({ L.core_frame, L.core_x, L.core_y, o.laser_core_attr });
        } else {
            list.push_back({ o.laser_core_frame, L.aim_x, L.aim_y, o.laser_core_attr });
            if (L.core_mode == CoreMode::Placed)
                list.push_back({ L.core_frame, L.core_x, L.core_y, o.laser_core_attr });
        }
    }
    backwards(list, [&](Sprite const& s) { painter.draw(s); });
}

} // namespace

void StageObjects::draw(render::Frame& frame, combat::MappingTable const& mappings, std::uint8_t pass,
                        render::Lines const& palettes, render::TileSource const& art, std::int32_t camera_x,
                        std::int32_t camera_y) const
{
    // Only passes 1, 4, 6, 7 and 9 draw stage objects; any other pass returns at once.
    if (pass != 1 && pass != 4 && pass != 6 && pass != 7 && pass != 9)
        return;
    Painter painter(frame, mappings, palettes, art, camera_x, camera_y);
    auto plain = [&](auto const& item) { painter.draw({ item.frame, item.x, item.y }); };
    switch (pass) {
    case 1:
        backwards(devices, [&](StageDevice const& d) {
            // An unlit fuse bomb's own frame is 0, so it is drawn here with frame 248 instead.
            if (d.kind == FUSE_BOMB && state_of<FuseState>(d) == FuseState::Unlit)
                painter.draw({ 248, d.x, d.y });
        });
        backwards(box_debris, plain);
        backwards(walkers, plain);
        backwards(timed_effects, plain);
        backwards(sparkles, [&](Sparkle const& s) {
            // Only even frame indices are drawn, so sparkles blink.
            if (s.frame_index % 2 == 0)
                painter.draw({ s.frame, s.x, s.y, 0, false, 1 });
        });
        for (auto const& d : devices)
            if (d.laser) {
                laser_front(painter, *d.laser, operands, camera_x, camera_y);
                // The mark is reset after each laser so its priority-1 sprites do not mark what
                // follows.
                painter.marking_off();
            }
        break;
    case 4:
        backwards(bombs, plain);
        backwards(block_debris, [&](BlockDebris const& d) { painter.draw({ d.frame, d.x, d.y, 0, d.flip != 0 }); });
        backwards(bursts, plain);
        break;
    case 6:
        backwards(devices, [&](StageDevice const& d) {
            // Lasers are drawn in passes 1 and 9. Here the device's layer serves as its priority.
            if (d.kind != LASER)
                painter.draw({ d.frame, d.x, d.y, 0, false, d.layer });
        });
        break;
    case 7: backwards(pickups, [&](Pickup const& p) { painter.draw({ p.frame, p.x, p.y, 0, false, p.layer }); }); break;
    case 9:
        for (auto const& d : devices)
            if (d.laser) {
                laser_back(painter, *d.laser, operands, camera_x, camera_y);
                painter.marking_off();
            }
        break;
    default: break;
    }
    // The mark is cleared at the end of every drawing pass.
    painter.marking_off();
}

} // namespace quillon::stage_objects
