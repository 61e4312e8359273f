#pragma once

// pack.json: the records of an art pack's manifest, its strict reader and its pretty writer, and the text form
// of a tile. The records are plain data, also built in memory by the template exporter and the benchmark.

#include "core/result.h"
#include "json/record.h"
#include "render/color.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::art_pack {

using Rgb = std::array<uint8_t, 3>;
using Rgba = std::array<uint8_t, 4>;
using SheetPalette = std::array<Rgb, 16>;

// One 8x8 area of a sheet showing one tile on one palette line.
struct Cell {
    std::string tile; // 64 hex digits, as written
    uint8_t line = 0;
    uint64_t x = 0;
    uint64_t y = 0;
    bool flip_x = false;
    bool flip_y = false;
    std::optional<std::vector<Rgba>> baseline; // the cell's look before painting, stored orientation
    friend bool operator==(Cell const&, Cell const&) = default;
};

// One PNG carrying tile art.
struct Sheet {
    std::string file;
    uint64_t width = 0; // native pixels
    uint64_t height = 0;
    std::array<SheetPalette, 4> palettes {};
    std::vector<Cell> cells;
    friend bool operator==(Sheet const&, Sheet const&) = default;
};

// One PNG carrying whole player frames.
struct PlayerSheet {
    std::string file;
    uint64_t width = 0;
    uint64_t height = 0;
    int32_t left = 0; // frame-local x of the sheet's left column
    int32_t top = 0;
    std::vector<uint64_t> frames;
    SheetPalette palette {};
    friend bool operator==(PlayerSheet const&, PlayerSheet const&) = default;
};

struct Manifest {
    uint32_t version = 1;
    std::string name;
    std::vector<Sheet> sheets;
    std::vector<PlayerSheet> player_frames;
    friend bool operator==(Manifest const&, Manifest const&) = default;
};

constexpr json::Shape json_shape(Cell const&) { return { "struct Cell" }; }
constexpr json::Shape json_shape(Sheet const&) { return { "struct Sheet" }; }
constexpr json::Shape json_shape(PlayerSheet const&) { return { "struct PlayerSheet" }; }
constexpr json::Shape json_shape(Manifest const&) { return { "struct Manifest" }; }

template <typename Io>
void walk(Io& io, Cell& c)
{
    io.field("tile", c.tile, json::Key::Required);
    io.field("line", c.line, json::Key::Required);
    io.field("x", c.x, json::Key::Required);
    io.field("y", c.y, json::Key::Required);
    io.field("flip_x", c.flip_x);
    io.field("flip_y", c.flip_y);
    io.field("baseline", c.baseline, json::Key::OmitEmpty);
}

template <typename Io>
void walk(Io& io, Sheet& s)
{
    io.field("file", s.file, json::Key::Required);
    io.field("width", s.width, json::Key::Required);
    io.field("height", s.height, json::Key::Required);
    io.field("palettes", s.palettes, json::Key::Required);
    io.field("cells", s.cells, json::Key::Required);
}

template <typename Io>
void walk(Io& io, PlayerSheet& s)
{
    io.field("file", s.file, json::Key::Required);
    io.field("width", s.width, json::Key::Required);
    io.field("height", s.height, json::Key::Required);
    io.field("left", s.left, json::Key::Required);
    io.field("top", s.top, json::Key::Required);
    io.field("frames", s.frames, json::Key::Required);
    io.field("palette", s.palette, json::Key::Required);
}

template <typename Io>
void walk(Io& io, Manifest& m)
{
    io.field("version", m.version, json::Key::Required);
    io.field("name", m.name, json::Key::Required);
    io.field("sheets", m.sheets);
    io.field("player_frames", m.player_frames, json::Key::OmitEmpty);
}

// pack.json's text as a manifest, or the reader's message with its position.
Result<Manifest> parse_manifest(std::string_view text);
// The manifest as pretty JSON, without a final line break.
std::string write_manifest(Manifest const& manifest);

// The 32 bytes that 64 hex digits spell, either case.
Result<render::Tile> parse_tile_hex(std::string_view text);
// The tile as 64 lower-case hex digits.
std::string tile_hex(render::Tile const& tile);

render::Palette to_palette(SheetPalette const& colors);
SheetPalette from_palette(render::Palette const& palette);

} // namespace quillon::art_pack
