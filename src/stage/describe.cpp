/*
 * Renders a StageData as text lines for inspection: the part record, flags, camera, layout,
 * routines and palettes, one line for each art group and plane B map, then the boss planes and
 * object records. Helpers in the anonymous namespace format hex lists, points, layout sources and
 * the autoscroll velocity.
 */
#include "stage/data.h"

#include <fmt/format.h>

namespace quillon::stage {

namespace {

// Zero-pads each word to the given number of hex digits: words 0x12 and 0x3 with 4 digits give
// "[0012, 0003]".
template <typename Word>
std::string hex_list(std::span<Word const> words, int digits)
{
    std::string text = "[";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i)
            text += ", ";
        text += fmt::format("{:0{}x}", words[i], digits);
    }
    return text + "]";
}

std::string point(Point p) { return fmt::format("({}, {})", p.x, p.y); }

std::string layout_text(LayoutSource const& source)
{
    // The source holds one of two alternatives, so anything that is not RLE is a pattern.
    if (auto const* rle = std::get_if<RleSource>(&source))
        return fmt::format("Rle {{ start: {}, end: {}, truncated: {} }}", rle->start, rle->end, rle->truncated);
    auto const& pattern = std::get<PatternSource>(source);
    return fmt::format("Pattern {{ start: {}, rows: {} }}", pattern.start, pattern.rows);
}

std::pair<std::int64_t, std::int64_t> autoscroll_velocity(std::uint16_t word)
{
    // Autoscroll needs bit 0 and at least one of the axis bits 2 (x) and 3 (y); any other word
    // reports zero.
    if (!(word & 1) || !(word & 0xC))
        return { 0, 0 };
    // Bits 8..15 are 1/16 pixel per tick.
    std::int64_t h = std::int64_t { word >> 8 } * 4096;
    // Bit 4 makes x negative and bit 5 makes y negative.
    std::int64_t x = (word & 4) ? ((word & 0x10) ? -h : h) : 0;
    std::int64_t y = (word & 8) ? ((word & 0x20) ? -h : h) : 0;
    return { x, y };
}

} // namespace

std::string StageData::describe() const
{
    std::string out;
    auto line = [&](std::string text) {
        out += text;
        out += '\n';
    };
    line(fmt::format("Native ROM view - round {}", to_string(stage)));
    line(fmt::format("Part record ${:06x}: {}", part.address, hex_list<std::uint16_t>(part.words, 4)));
    auto [vx, vy] = autoscroll_velocity(autoscroll);
    // The VDP $0B value shown is bits 8..10 of runtime_flags, which come unchanged from part word
    // 4.
    line(fmt::format("Parts: {}; special mode {}; mode flags ${:04x}; runtime flags ${:04x} ({}, VDP $0B={:02x}); "
                     "autoscroll ${:04x} velocity ({}, {})",
                     part_count, to_string(special_mode), mode_flags, runtime_flags, to_string(orientation),
                     (runtime_flags >> 8) & 7, autoscroll, vx, vy));
    line(fmt::format(
        "Camera start {}, player start {}, exit {}, bounds CameraBounds {{ x: ({}, {}), y: ({}, {}), stride: {} }}",
        point(part.camera_start), point(part.player_start), point(part.exit), camera_bounds.x_min, camera_bounds.x_max,
        camera_bounds.y_min, camera_bounds.y_max, camera_bounds.stride));
    line(fmt::format("Layout {}: {}x{} pixels; metatiles ${:06x}..${:06x} ({}); collision ${:06x}..${:06x}",
                     layout_text(layout_source), width_px(), height_px(), metatile_span.first, metatile_span.second,
                     metatiles.size(), collision_span.first, collision_span.second));
    line(fmt::format("Routines: scroll ${:04x}, plane B ${:04x}, palette ${:04x}, animation ${:06x}, scenery ${:06x}",
                     routines.scroll_routine, routines.plane_b_routine, routines.palette_routine,
                     routines.tile_animation_routine, routines.scenery_routine));
    line(fmt::format("Palettes ${:06x}: IDs {}", palette_entry, hex_list<std::uint8_t>(palette_ids, 2)));
    for (auto const& group : art_groups) {
        line(fmt::format("{} {}: ROM ${:06x}..${:06x}, tiles ${:03x}..${:03x} ({}), remap={}, missing bytes={}",
                         to_string(group.kind), group.name, group.start, group.end, group.first_tile,
                         group.first_tile + group.tile_count, group.tile_count, group.remap, group.missing_bytes));
    }
    for (auto const& map : plane_b_maps) {
        line(fmt::format("Plane B map ${:06x} {}: {}x{} stream ${:06x}..${:06x}, {} placements", map.address,
                         to_string(map.kind), map.width, map.height, map.stream_start, map.stream_end,
                         map.placements.size()));
    }
    if (plane_b_note)
        line(fmt::format("Plane B: {}", *plane_b_note));
    // The boss line appears only when load found one of the three boss-plane kinds.
    if (boss_planes) {
        if (auto const* corridor = std::get_if<CorridorPlanes>(&*boss_planes))
            line(fmt::format("Boss planes: 3-3 corridor {} cells, Hydra head {} cells",
                             corridor->corridor.written_cells(), corridor->head.written_cells()));
        else if (auto const* hull = std::get_if<HullPlanes>(&*boss_planes))
            line(
                fmt::format("Boss planes: 4-3 gunboat hull {} cells on a cleared plane A", hull->hull.written_cells()));
        else if (auto const* mech = std::get_if<MechPlanes>(&*boss_planes))
            line(fmt::format("Boss planes: 5-3 mech body {} cells, post-fade palettes", mech->mech.written_cells()));
    }
    // Object records print as a list of hex lists.
    std::string records = "[";
    for (std::size_t i = 0; i < object_records.size(); ++i) {
        if (i)
            records += ", ";
        records += hex_list<std::uint16_t>(object_records[i], 4);
    }
    records += "]";
    line(fmt::format("Object records {}; {} spawn records", records, spawn_records.size()));
    return out;
}

} // namespace quillon::stage
