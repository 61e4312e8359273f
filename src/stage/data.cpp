/*
 * Loads one stage part from the cartridge into a StageData. StageData::load reads the part record
 * and derives mode and orientation flags from it, then reads the camera bounds. It builds the
 * block layout from either a repeated pattern or an RLE stream, then reads metatiles, collision,
 * routines, boss planes, art, palettes and plane B maps. Plane A overlays and the final boss arena
 * are written by separate functions into the same StageData. The layout edit methods record each
 * replaced block so undo_edits can restore it, and the pixel size methods derive the long side
 * from the layout length.
 */
#include "stage/data.h"

#include "rom/reader.h"
#include "stage/plane_b.h"
#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <fmt/format.h>

namespace quillon::stage {

char const* to_string(Orientation orientation)
{
    // Any value other than Vertical prints as Horizontal.
    return orientation == Orientation::Vertical ? "Vertical" : "Horizontal";
}

char const* to_string(SpecialMode mode)
{
    switch (mode) {
    case SpecialMode::Normal: return "Normal";
    case SpecialMode::Horse: return "Horse";
    case SpecialMode::Surf: return "Surf";
    case SpecialMode::BossArena: return "BossArena";
    }
    // Reached only for a value outside the four enumerators, which then prints as Normal.
    return "Normal";
}

Result<CameraBounds> read_camera_bounds(rom::RomBytes rom, PartRecord const& part)
{
    // The low two bits of the view flags pick one of four 16-byte records; view flags 6 gives 6 &
    // 3 = 2, the record at the table plus 32.
    std::uint64_t record = CAMERA_BOUNDS_TABLE + 16u * (part.view_flags & 3);
    auto const& w = part.words;
    CameraBounds bounds;
    bounds.x_min = TRY(rom::read_signed_word(rom, record));
    // A nonzero part word 11 overrides the table's right bound.
    bounds.x_max = w[11] != 0 ? static_cast<std::int16_t>(w[11]) : TRY(rom::read_signed_word(rom, record + 2));
    // In a boss arena with a nonzero word 12 the vertical range collapses to that single value;
    // otherwise the top comes from the table and the bottom from part word 8.
    if ((part.mode_flags & MODE_BOSS_ARENA) && w[12] != 0) {
        bounds.y_min = bounds.y_max = static_cast<std::int16_t>(w[12]);
    } else {
        bounds.y_min = TRY(rom::read_signed_word(rom, record + 4));
        bounds.y_max = static_cast<std::int16_t>(w[8]);
    }
    // Load rejects any stride other than LAYOUT_STRIDE.
    bounds.stride = TRY(rom::read_word(rom, record + 12));
    return bounds;
}

// Reads two-byte pairs (count, value) until the pair FF FF. A count other than FF repeats the
// value count + 1 times, so 03 07 gives four 07 bytes. FF n copies the next n bytes literally,
// with n = 0 meaning 256. Output stops at LAYOUT_LIMIT bytes with truncated set, and end is then
// the read position reached rather than the stream's end.
Result<RleLayout> decode_layout_rle(rom::RomBytes rom, std::uint64_t start)
{
    RleLayout layout;
    std::uint64_t at = start;
    while (true) {
        std::uint8_t c = TRY(rom::read_byte(rom, at));
        std::uint8_t v = TRY(rom::read_byte(rom, at + 1));
        at += 2;
        if (c != 0xFF) {
            for (unsigned i = 0; i <= c; ++i) {
                if (layout.bytes.size() >= LAYOUT_LIMIT) {
                    layout.truncated = true;
                    layout.end = at;
                    return layout;
                }
                layout.bytes.push_back(v);
            }
        } else if (v == 0xFF) {
            layout.end = at;
            return layout;
        } else {
            unsigned n = v == 0 ? 256 : v;
            for (unsigned i = 0; i < n; ++i) {
                if (layout.bytes.size() >= LAYOUT_LIMIT) {
                    layout.truncated = true;
                    layout.end = at;
                    return layout;
                }
                layout.bytes.push_back(TRY(rom::read_byte(rom, at)));
                ++at;
            }
        }
    }
}

// Checks run in priority order: the boss arena bit wins, Surf needs both 0x80 and 0x100, and 0x80
// alone gives Horse, so 0x100 alone gives Normal.
static SpecialMode special_mode_of(std::uint16_t mode_flags)
{
    if (mode_flags & MODE_BOSS_ARENA)
        return SpecialMode::BossArena;
    if ((mode_flags & 0x180) == 0x180)
        return SpecialMode::Surf;
    if (mode_flags & 0x80)
        return SpecialMode::Horse;
    return SpecialMode::Normal;
}

static std::uint16_t runtime_flags_of(std::uint16_t w4, std::uint16_t w7)
{
    // Keeps the bits of word 4 under 0x8FCF and places bits 0..2 of word 7 at bits 12..14. Bit 4
    // of word 7 goes to bit 5 and bit 8 of word 7 goes to bit 4. write_plane_a_overlay tests bit 5
    // of the result.
    return static_cast<std::uint16_t>((w4 & 0x8FCF) | ((w7 & 7) << 12) | ((w7 & 0x10) << 1) | ((w7 >> 4) & 0x10));
}

Result<StageData> StageData::load(rom::RomBytes rom, StageId stage)
{
    std::string id = to_string(stage);
    auto parts = TRY(read_stage_parts(rom, stage.round_index(), stage.substage_index()));
    // The parts were found, so both indices are table rows.
    auto const r = static_cast<std::uint64_t>(stage.round_index()),
               s = static_cast<std::uint64_t>(stage.substage_index());
    // The part index is checked against the count the ROM gives for this substage, which
    // read_stage_parts limits to 1..8.
    if (stage.part >= parts.size())
        return fail(fmt::format("{}: substage has {} parts", id, parts.size()));

    StageData data;
    data.stage = stage;
    data.part_count = parts.size();
    data.part = parts[stage.part];
    auto const& w = data.part.words;

    // The plane B plan is read first because it decides whether the layout is a repeated pattern,
    // and which maps and overlays are drawn at the end.
    PlaneBPlan plan = TRY(classify_plane_b_routine(rom, stage, w[7]));

    data.mode_flags = w[7];
    data.special_mode = special_mode_of(w[7]);
    // Bit 0 of word 4 picks the orientation, which decides which side block_index, width_px and
    // height_px fix at 512 pixels.
    data.orientation = (w[4] & 1) ? Orientation::Vertical : Orientation::Horizontal;
    data.runtime_flags = runtime_flags_of(w[4], w[7]);
    data.autoscroll = w[13];

    data.camera_bounds = TRY(read_camera_bounds(rom, data.part));
    // block_index assumes lines of exactly LAYOUT_STRIDE blocks, so any other stride is refused.
    if (data.camera_bounds.stride != LAYOUT_STRIDE)
        return fail(fmt::format("{}: unsupported layout stride {}", id, data.camera_bounds.stride));

    // A pattern layout copies the same rows bytes to the start of each of the 256 lines of a full
    // LAYOUT_LIMIT layout; when rows is under 32, the rest of each line stays metatile 0.
    if (plan.pattern) {
        auto [start, rows] = *plan.pattern;
        if (!rom::has_bytes(rom, start, rows))
            return fail("short layout pattern");
        data.layout.assign(LAYOUT_LIMIT, 0);
        for (std::size_t line = 0; line < LAYOUT_LIMIT / LAYOUT_STRIDE; ++line)
            std::copy_n(rom.begin() + start, rows, data.layout.begin() + line * LAYOUT_STRIDE);
        data.layout_source = PatternSource { start, rows };
    } else {
        auto rle = TRY(decode_layout_rle(rom, data.part.layout_address));
        data.layout = std::move(rle.bytes);
        data.layout_source = RleSource { data.part.layout_address, rle.end, rle.truncated };
    }
    // Only an RLE layout can fail here, since its length is whatever the stream decodes to; a
    // pattern layout is always LAYOUT_LIMIT bytes.
    if (data.layout.size() % LAYOUT_STRIDE != 0)
        return fail(fmt::format("{}: incomplete layout line", id));

    // The metatile index has 16 bytes per round and 4 per substage; each entry points at a pair of
    // pointers bounding the metatile data.
    std::uint64_t entry = TRY(rom_regions::read_pointer(rom, METATILE_TABLE + 16 * r + 4 * s));
    std::uint64_t start = TRY(rom_regions::read_pointer(rom, entry));
    std::uint64_t end = TRY(rom_regions::read_pointer(rom, entry + 4));
    // At most 2048 bytes, so at most 256 metatiles of 8 bytes, one for each value a layout byte
    // can hold.
    if (!(start <= end && end - start <= 2048))
        return fail(fmt::format("{}: invalid metatile table", id));
    // Rounds up, so a span of 20 bytes yields (20 + 7) / 8 = 3 metatiles, and the last one is read
    // past end.
    std::uint64_t count = (end - start + 7) / 8;
    data.metatiles.reserve(count);
    for (std::uint64_t m = 0; m < count; ++m)
        data.metatiles.push_back(TRY(rom::read_words<4>(rom, start + 8 * m)));
    data.metatile_span = { start, end };
    // Every layout byte must name a loaded metatile, so later drawing can index metatiles without
    // a check.
    for (std::uint8_t block : data.layout) {
        if (block >= data.metatiles.size())
            return fail(fmt::format("{}: layout references unknown metatile", id));
    }

    // The 256-byte collision table starts at the metatiles' end pointer.
    if (!rom::has_bytes(rom, end, 256))
        return fail("short collision table");
    std::copy_n(rom.begin() + end, 256, data.collision.begin());
    data.collision_span = { end, end + 256 };

    data.routines = TRY(stage_routines(rom, r, s));
    data.plane_b_routine = data.routines.plane_b_routine;

    // Boss planes take the stage's round and substage numbers, not the row indices r and s used by
    // the table reads.
    data.boss_planes = TRY(load_boss_planes(rom, stage.round, stage.substage));
    data.scroll_rule = TRY(classify_scroll_routine(data.routines.scroll_routine, stage.part));

    TRY(load_stage_art(data, rom));
    TRY(load_stage_palettes(data, rom));

    // Each plane B map is drawn into data.plane_b in plan order and kept for describe.
    for (auto const& ref : plan.maps) {
        PlaneMap map = TRY(decode_plane_map(rom, ref.header, ref.kind));
        TRY(write_plane_map(map, data.plane_b));
        data.plane_b_maps.push_back(std::move(map));
    }
    data.plane_b_note = plan.note;

    // Runs last because it tests runtime_flags, which is set above.
    TRY(write_plane_a_overlay(data, rom, plan.overlays));
    return data;
}

std::uint32_t StageData::width_px() const
{
    if (orientation == Orientation::Vertical)
        return 512;
    // Each 32-byte line is 16 pixels long, so the long side is size / 32 * 16 = size / 2; 8192
    // bytes give 4096 pixels. The mask rounds down to a multiple of 16.
    return static_cast<std::uint32_t>((layout.size() / 2) & ~std::size_t { 15 });
}

std::uint32_t StageData::height_px() const
{
    if (orientation == Orientation::Horizontal)
        return 512;
    return static_cast<std::uint32_t>((layout.size() / 2) & ~std::size_t { 15 });
}

void StageData::edit_block(std::int32_t x, std::int32_t y, std::uint8_t metatile)
{
    // Negative or out-of-layout coordinates leave both the layout and edits unchanged.
    auto index = block_index(x, y);
    if (!index)
        return;
    // Only the first edit at an index is recorded, so editing a block twice and then undoing
    // restores the original byte, not the middle value.
    bool recorded
        = std::any_of(edits.begin(), edits.end(), [&](LayoutEdit const& edit) { return edit.index == *index; });
    if (!recorded)
        edits.push_back({ *index, layout[*index] });
    layout[*index] = metatile;
}

void StageData::undo_edits()
{
    for (auto const& edit : edits) {
        // Indices past the current layout are skipped, in case the layout has since been replaced
        // by a shorter one.
        if (edit.index < layout.size())
            layout[edit.index] = edit.previous;
    }
    edits.clear();
}

Result<void> write_plane_a_overlay(StageData& data, rom::RomBytes rom, std::vector<OverlayRecord> const& overlays)
{
    // Overlays are drawn only when runtime flag 0x20 (bit 4 of mode word 7) is set and overlays
    // exist; otherwise plane_a_overlay keeps its old value.
    if (!(data.runtime_flags & 0x20) || overlays.empty())
        return {};
    // Built in a local plane and moved in only after every overlay succeeds, so a failure leaves
    // data untouched.
    NameTablePlane plane = NameTablePlane::make(PLANE_A_BASE);
    for (auto const& overlay : overlays) {
        auto unpacked = TRY(rom::unpack_flag_lz(rom, overlay.source, rom::UNPACK_LIMIT));
        // The unpacked bytes form a width by height grid of tile bytes, row after row.
        if (unpacked.bytes.size() < overlay.width * overlay.height)
            return fail("short plane A overlay");
        // The same grid is stamped again at each of the overlay's addresses.
        for (std::uint32_t h : overlay.addresses) {
            for (std::uint64_t l = 0; l < overlay.height; ++l) {
                for (std::uint64_t q = 0; q < overlay.width; ++q) {
                    std::uint8_t m = unpacked.bytes[overlay.width * l + q];
                    // Cell (q, l) lands PLANE_ROW_BYTES per row and 2 bytes per column from the
                    // address, and the stored word is the byte plus the overlay attribute.
                    auto t = static_cast<std::uint32_t>(h + PLANE_ROW_BYTES * l + 2 * q);
                    // The last argument is true when the destination address h is even.
                    TRY(plane.write(t, static_cast<std::uint16_t>(m + overlay.attribute), (h & 1) == 0));
                }
            }
        }
    }
    data.plane_a_overlay = std::move(plane);
    return {};
}

Result<void> write_final_boss_arena(StageData& data, rom::RomBytes rom)
{
    PlaneMap arena = TRY(decode_plane_map(rom, 0x406FA, MapSource::Compressed));
    // The reflection below reads 14 rows of 20 cells.
    if (arena.width * arena.height < 20 * 14)
        return fail("final boss arena map is smaller than 20x14 cells");
    // The arena map is drawn normally first, and then its first 14 rows of 20 cells are drawn
    // again as the reflection.
    NameTablePlane plane_a = NameTablePlane::make(PLANE_A_BASE);
    TRY(write_plane_map(arena, plane_a));
    for (std::uint32_t h = 0; h < 14; ++h) {
        for (std::uint32_t i = 0; i < 20; ++i) {
            // $5200: palette line 2, vertical flip, tiles from $200; rows go up from $C680.
            auto value = static_cast<std::uint16_t>(arena.cells[20 * h + i] + 0x5200);
            // Row h goes to $C680 - 128 h, so row 0 sits at $C680 and row 13 at $C000, which
            // stacks the rows upside down.
            TRY(plane_a.write(0xC680 - 128 * h + 2 * i, value));
        }
    }
    // The floor map replaces data.plane_b outright, discarding the cells load drew from
    // plane_b_maps, though that list itself is kept.
    PlaneMap floor = TRY(decode_plane_map(rom, 0x40780, MapSource::Compressed));
    NameTablePlane plane_b = NameTablePlane::make(PLANE_B_BASE);
    TRY(write_plane_map(floor, plane_b));
    std::array<std::uint16_t, 16> line {};
    for (std::size_t k = 0; k < 16; ++k)
        line[k] = TRY(rom::read_word(rom, 0x34F6 + 2 * k));
    // The planes and palette are stored only after every read has succeeded.
    data.plane_a_overlay = std::move(plane_a);
    data.plane_b = std::move(plane_b);
    data.palettes[2] = line;
    return {};
}

} // namespace quillon::stage
