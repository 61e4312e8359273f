/*
 * Builds and replays a frame's sprite table. Between begin_sprite_table and end_sprite_table,
 * sprite, sprite_art and overlay_rect only record entries, cells and rectangles into m_sat;
 * outside that window they draw at once. end_sprite_table walks the entries in link order with one
 * SpriteMask per display line and gives each sprite hidden on some line a block of per-line flags.
 * draw_sprite_table then draws a range of entries in recorded order, skipping hidden tile rows and
 * placing each overlay by its recorded position. draw_mapping turns a mapping's pieces into such
 * sprites.
 */
#include "render/sat.h"

#include "render/frame.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quillon::render {

uint16_t HwSprite::sat_x() const
{
    // The table's X is nine bits wide; 128 is the display's left edge.
    uint16_t const value = uint16_t((uint32_t(x) + 128u) & 511u);
    // Only Object sprites are moved off table X 0, so they never arm a line mask: for x = -128 or
    // x = 384, (x + 128) & 511 is 0 and an Object reports 1, while Exact and Scenery keep 0.
    if (value == 0 && writer == SatWriter::Object)
        return 1;
    return value;
}

namespace {

// first_cell and cell_count index m_sat.cells; layer stays 0 here and the callers set it.
SpriteTable::Entry sat_entry(HwSprite const& sprite, PaletteRef const& palette, bool high, uint32_t end,
                             size_t first_cell, size_t cell_count)
{
    SpriteTable::Entry entry;
    entry.sprite = sprite;
    entry.colors = palette.colors();
    entry.cram = palette.cram_line();
    entry.high = high;
    entry.end = end;
    entry.first_cell = uint32_t(first_cell);
    entry.cell_count = uint32_t(cell_count);
    return entry;
}

} // namespace

void Frame::begin_sprite_table()
{
    // reset also clears recording, so recording must be switched on after it.
    m_sat.reset();
    m_sat.recording = true;
}

void Frame::sprite(HwSprite const& sprite, PaletteRef const& palette, std::span<SpriteCell const> cells)
{
    // first_cell is the cell count before this sprite's cells are appended, so its cells follow
    // contiguously.
    if (m_sat.recording) {
        m_sat.entries.push_back(sat_entry(sprite, palette, m_marking, m_end, m_sat.cells.size(), cells.size()));
        m_sat.entries.back().layer = m_sprite_layer;
        for (auto const& cell : cells)
            m_sat.cells.push_back({ cell.tile, cell.x, cell.y, cell.flip, nullptr });
        return;
    }
    // Outside recording every cell is drawn at once with all eight rows enabled (0xFF).
    Slot const s = slot(palette);
    for (auto const& cell : cells)
        tile_rows_with_art(cell.tile, s, cell.x, cell.y, cell.flip, 0xFF, nullptr);
}

void Frame::sprite_art(HwSprite const& sprite, PaletteRef const& palette, std::span<SpriteCellArt const> cells)
{
    if (m_sat.recording) {
        m_sat.entries.push_back(sat_entry(sprite, palette, m_marking, m_end, m_sat.cells.size(), cells.size()));
        m_sat.entries.back().layer = m_sprite_layer;
        for (auto const& cell : cells)
            m_sat.cells.push_back({ cell.cell.tile, cell.cell.x, cell.cell.y, cell.cell.flip, cell.art });
        return;
    }
    Slot const s = slot(palette);
    for (auto const& cell : cells)
        tile_rows_with_art(cell.cell.tile, s, cell.cell.x, cell.cell.y, cell.cell.flip, 0xFF, cell.art.get());
}

void Frame::end_sprite_table()
{
    m_sat.recording = false;
    std::array<SpriteMask, HEIGHT> masks {};
    auto step = [&](SpriteTable::Entry& entry) {
        HwSprite const& sprite = entry.sprite;
        uint16_t const sat_x = sprite.sat_x();
        // The clip end is a pixel offset; dividing by m_width gives the first line it no longer
        // reaches, so lines past the clip neither arm nor test a mask.
        int64_t const bottom = std::min<int64_t>(int64_t(sprite.y) + 8 * int64_t(sprite.height), entry.end / m_width);
        for (int64_t line = std::max<int64_t>(sprite.y, 0); line < std::min<int64_t>(bottom, HEIGHT); ++line) {
            // Example: linked A at table X 200, then B at X 0, then C at X 150 on one line: A arms
            // the line, B sets masked, and B and C both report hidden.
            if (masks[size_t(line)].next(sat_x))
                continue;
            // The 8 * height bytes are allocated, all 255, only at the first hidden line; sprites
            // never masked keep no block and draw in full.
            if (!entry.rows) {
                entry.rows = uint32_t(m_sat.rows.size());
                m_sat.rows.resize(m_sat.rows.size() + 8 * size_t(sprite.height), 255);
            }
            m_sat.rows[*entry.rows + size_t(line - sprite.y)] = 0;
        }
    };
    // Link order: the last recorded sprite first, scenery after everything else.
    for (size_t k = m_sat.entries.size(); k-- > 0;)
        if (m_sat.entries[k].sprite.writer != SatWriter::Scenery)
            step(m_sat.entries[k]);
    // Scenery runs through the masks after every other entry, so an X-0 sprite anywhere masks
    // scenery on its lines.
    for (size_t k = m_sat.entries.size(); k-- > 0;)
        if (m_sat.entries[k].sprite.writer == SatWriter::Scenery)
            step(m_sat.entries[k]);
}

void Frame::draw_sprite_table(uint32_t first, uint32_t end)
{
    bool const marking = m_marking;
    uint32_t const clip = m_end;
    auto overlays_after = [&](uint32_t after) {
        for (auto const& overlay : m_sat.overlays)
            if (overlay.after == after)
                rect(overlay.x, overlay.y, overlay.w, overlay.h, overlay.color);
    };
    // Overlays recorded before any sprite have after 0, so only a range starting at entry 0 draws
    // them.
    if (first == 0)
        overlays_after(0);
    end = std::min<uint32_t>(end, uint32_t(m_sat.entries.size()));
    for (uint32_t k = first; k < end; ++k) {
        SpriteTable::Entry const& entry = m_sat.entries[k];
        Slot const s
            = entry.cram ? slot(PaletteRef::cram(*entry.cram, entry.colors)) : slot(PaletteRef::fixed(entry.colors));
        mark_high_sprites(entry.high);
        // Each entry draws under the marking and clip end it was recorded with; both are put back
        // at 341.
        m_end = entry.end;
        uint32_t const span = 8 * uint32_t(entry.sprite.height);
        for (uint32_t c = entry.first_cell; c < entry.first_cell + entry.cell_count; ++c) {
            SpriteTable::Cell const& cell = m_sat.cells[c];
            uint8_t rows = 0xFF;
            // Bit dy enables tile row dy. Example: sprite y = 100, height 2 (span 16), cell y =
            // 108: dy = 3 reads offset 11; offsets outside 0..15 stay shown.
            if (entry.rows) {
                rows = 0;
                for (int32_t dy = 0; dy < 8; ++dy) {
                    int64_t const offset = int64_t(cell.y) + dy - entry.sprite.y;
                    bool const hidden
                        = offset >= 0 && offset < int64_t(span) && m_sat.rows[*entry.rows + size_t(offset)] == 0;
                    if (!hidden)
                        rows |= uint8_t(1u << dy);
                }
            }
            if (rows != 0)
                tile_rows_with_art(cell.tile, s, cell.x, cell.y, cell.flip, rows, cell.art.get());
        }
        // Restored before the overlays so they, and the next entry, start from the caller's state.
        m_marking = marking;
        m_end = clip;
        overlays_after(k + 1);
    }
}

void Frame::overlay_rect(int32_t x, int32_t y, int32_t w, int32_t h, Color color)
{
    if (m_sat.recording) {
        // after counts the entries recorded so far, so the rectangle is drawn right after that
        // many entries.
        m_sat.overlays.push_back({ uint32_t(m_sat.entries.size()), x, y, w, h, color });
        return;
    }
    rect(x, y, w, h, color);
}

void draw_mapping(Frame& frame, std::span<MappingPiece const> pieces, Lines const& lines, uint16_t base, int32_t x,
                  int32_t y, bool facing, SatWriter writer, TileSource const& tiles)
{
    // Only Object mappings are culled: a base of 0xFFFF makes them Exact and skips the cull,
    // otherwise x 96 or more pixels outside the view or y 256 or more from 112 drops the mapping.
    if (writer == SatWriter::Object) {
        if (base == 0xFFFF) {
            writer = SatWriter::Exact;
        } else {
            // A margin of 96 pixels beyond either side of the visible view.
            int64_t const left = -int64_t(frame.origin_x()) - 96;
            int64_t const right = int64_t(frame.width()) - frame.origin_x() + 96;
            if (x <= left || x >= right || std::abs(int64_t(y) - 112) >= 256)
                return;
        }
    }
    // With bit 12 of base set, each piece is mirrored vertically: a piece at y = 0, height 2,
    // starts at y - 16.
    bool const flip_object_y = (base & 0x1000) != 0;
    std::array<SpriteCellArt, 16> cells;
    for (size_t p = pieces.size(); p-- > 0;) {
        MappingPiece const& piece = pieces[p];
        // Clamping to 1..4 each way keeps a piece at most 16 cells, the size of cells.
        uint8_t const width = std::clamp<uint8_t>(piece.width, 1, 4);
        uint8_t const height = std::clamp<uint8_t>(piece.height, 1, 4);
        uint16_t const attribute = uint16_t(base + piece.attributes);
        int64_t const dy = flip_object_y ? -(int64_t(piece.y) + 8 * height) : int64_t(piece.y);
        int64_t const sx = facing ? int64_t(x) - (8 * width + int64_t(piece.x)) : int64_t(x) + piece.x;
        HwSprite sprite { int32_t(sx), int32_t(int64_t(y) + dy), width, height, writer };
        bool const hflip = (attribute & 0x0800) != 0;
        bool const vflip = (attribute & 0x1000) != 0;
        size_t count = 0;
        for (uint32_t c = 0; c < width; ++c) {
            for (uint32_t r = 0; r < height; ++r) {
                // Tiles run down each column first: width 2, height 3 puts column 1, row 2 at the
                // attribute's tile + 5. A missing tile leaves its cell out but the sprite keeps
                // its full size.
                auto tile = tiles.tile(uint32_t(attribute & 0x7FF) + c * height + r);
                if (!tile)
                    continue;
                uint32_t const g = hflip ? width - 1 - c : c;
                int64_t const cx = facing ? int64_t(x) - (int64_t(piece.x) + 8 * g) - 8 : int64_t(x) + piece.x + 8 * g;
                uint32_t const row = vflip ? height - 1 - r : r;
                cells[count++]
                    = { { *tile, int32_t(cx), int32_t(int64_t(y) + dy + 8 * row), { hflip != facing, vflip } },
                        nullptr };
            }
        }
        frame.sprite_art(sprite, lines[(attribute >> 13) & 3], std::span(cells.data(), count));
    }
}

} // namespace quillon::render
