#pragma once

// The frame's recorded sprite table: sprites recorded back to front, linked front to back, with the
// console's X-zero line masks, per-sprite priority and line clip, but none of its per-line limits.

#include "render/color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillon::render {

struct Replacement;
class Frame;

// The routine that writes a sprite into the table.
enum class SatWriter : uint8_t {
    Object,  // a table X of 0 becomes 1, so an object never masks by accident
    Exact,   // written at its X: at X 0 it masks the sprites after it on its lines
    Scenery, // linked after every other entry, so behind all objects
};

struct HwSprite {
    int32_t x = 0;      // screen X of the top left corner
    int32_t y = 0;      // display line of the top edge
    uint8_t width = 1;  // in 8-pixel cells
    uint8_t height = 1; // in 8-pixel cells
    SatWriter writer = SatWriter::Object;

    // The nine-bit X the table holds; 128 is the display's left edge.
    uint16_t sat_x() const;
};

struct SpriteCell {
    Tile tile;
    int32_t x = 0;
    int32_t y = 0;
    Flip flip;
};

struct SpriteCellArt {
    SpriteCell cell;
    std::shared_ptr<Replacement const> art;
};

// X-zero masking on one display line while the table is walked in link order.
struct SpriteMask {
    bool armed = false;
    bool masked = false;

    // Whether the next sprite (with this table X) is visible on the line.
    bool next(uint16_t sat_x)
    {
        if (sat_x != 0)
            armed = true;
        else if (armed)
            masked = true;
        return !masked;
    }
};

struct SpriteTable {
    struct Entry {
        HwSprite sprite;
        Palette colors {};
        std::optional<uint8_t> cram;
        bool high = false;
        uint8_t layer = 0; // the frame's sprite layer when recorded
        uint32_t end = 0;  // the frame's clip end when recorded
        uint32_t first_cell = 0;
        uint32_t cell_count = 0;
        std::optional<uint32_t> rows; // start of its row visibility block
    };
    struct Cell {
        Tile tile;
        int32_t x = 0;
        int32_t y = 0;
        Flip flip;
        std::shared_ptr<Replacement const> art;
    };
    struct Overlay {
        uint32_t after = 0;
        int32_t x = 0, y = 0, w = 0, h = 0;
        Color color;
    };

    bool recording = false;
    std::vector<Entry> entries;
    std::vector<Cell> cells;
    std::vector<uint8_t> rows; // 8 * height bytes per masked sprite: 255 shown, 0 hidden
    std::vector<Overlay> overlays;

    // Empties the table and stops recording.
    void reset()
    {
        recording = false;
        entries.clear();
        cells.clear();
        rows.clear();
        overlays.clear();
    }
};

// A mapping piece as the ROM's sprite mappings give it.
struct MappingPiece {
    uint8_t width = 1;
    uint8_t height = 1;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t attributes = 0;
};

// Where mapped cells take their tiles from; none leaves the cell out.
class TileSource {
public:
    virtual ~TileSource() = default;
    virtual std::optional<Tile> tile(uint32_t number) const = 0;
};

// Records (or draws) the sprites of one sprite mapping for an object at (x, y).
void draw_mapping(Frame& frame, std::span<MappingPiece const> pieces, Lines const& lines, uint16_t base, int32_t x,
                  int32_t y, bool facing, SatWriter writer, TileSource const& tiles);

} // namespace quillon::render
