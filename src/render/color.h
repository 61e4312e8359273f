#pragma once

// Colours, CRAM palettes, tiles and the palette references that draw calls name.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace quillon::render {

struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend constexpr bool operator==(Color, Color) = default;
};

inline constexpr Color BLACK { 0, 0, 0 };

// Sixteen colours, indexed by a 4-bit colour index.
using Palette = std::array<Color, 16>;

// A CRAM word (0000 BBB0 GGG0 RRR0) as a colour; each 3-bit level L becomes L * 255 / 7.
Color lumora_color(uint16_t word);
// One CRAM line of sixteen words.
Palette cram_palette(std::span<uint16_t const, 16> words);
// Four CRAM lines of sixteen words each.
std::array<Palette, 4> cram_palettes(std::span<uint16_t const, 64> words);

// One 8x8 tile of 4-bit colour indices in the console's format: row r is bytes 4r..4r+3,
// even columns in the high nibble. Always already decompressed.
struct Tile {
    std::array<uint8_t, 32> bytes {};

    constexpr uint8_t index(unsigned column, unsigned row) const
    {
        uint8_t byte = bytes[(row & 7) * 4 + ((column & 7) >> 1)];
        return (column & 1) ? (byte & 0x0F) : (byte >> 4);
    }
    friend constexpr bool operator==(Tile const&, Tile const&) = default;
};

// Row `row` of a tile's bytes as eight colour indices, screen column c in bits 4c..4c+3; mirrored reads the
// row right to left.
constexpr uint32_t tile_row_indices(std::array<uint8_t, 32> const& bytes, unsigned row, bool mirrored)
{
    uint8_t const* at = bytes.data() + (row & 7) * 4;
    // Big-endian with column 0 in the top nibble: already mirrored.
    uint32_t const packed = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
    if (mirrored)
        return packed;
    uint32_t const swapped = ((packed & 0x0F0F0F0F) << 4) | ((packed >> 4) & 0x0F0F0F0F);
    return (swapped >> 24) | ((swapped >> 8) & 0xFF00) | ((swapped << 8) & 0xFF0000) | (swapped << 24);
}

struct Flip {
    bool x = false; // mirror left-right
    bool y = false; // mirror top-bottom
    friend constexpr bool operator==(Flip, Flip) = default;
};

// How a draw call names a palette: a CRAM line (whose pixels follow CRAM changes to that line)
// or a palette of the program's own that no CRAM change reaches.
class PaletteRef {
public:
    struct Cram {
        uint8_t line = 0; // 0..3
        Palette colors {};
    };
    struct Fixed {
        Palette colors {};
    };

    PaletteRef()
        : m_kind(Fixed {})
    {
    }
    PaletteRef(Cram cram)
        : m_kind(cram)
    {
    }
    PaletteRef(Fixed fixed)
        : m_kind(fixed)
    {
    }
    // A plain palette is a fixed reference.
    PaletteRef(Palette const& colors)
        : m_kind(Fixed { colors })
    {
    }

    static PaletteRef cram(uint8_t line, Palette const& colors) { return Cram { line, colors }; }
    static PaletteRef fixed(Palette const& colors) { return Fixed { colors }; }

    bool is_cram() const { return std::holds_alternative<Cram>(m_kind); }
    // The CRAM line, or none for a fixed palette.
    std::optional<uint8_t> cram_line() const
    {
        if (auto const* cram = std::get_if<Cram>(&m_kind))
            return cram->line;
        return std::nullopt;
    }
    Palette const& colors() const
    {
        if (auto const* cram = std::get_if<Cram>(&m_kind))
            return cram->colors;
        return std::get<Fixed>(m_kind).colors;
    }
    friend bool operator==(PaletteRef const& a, PaletteRef const& b)
    {
        return a.cram_line() == b.cram_line() && a.colors() == b.colors();
    }

private:
    std::variant<Cram, Fixed> m_kind;
};

// The four palettes that bits 13-14 of a tile attribute word select.
using Lines = std::array<PaletteRef, 4>;
// The Cram references of lines 0..3 over four palettes.
Lines cram_lines(std::array<Palette, 4> const& palettes);

// A CRAM line written during the frame: from display line `line` down, CRAM line `cram_line` holds `colors`.
struct CramChange {
    uint32_t line = 0;
    uint8_t cram_line = 0;
    Palette colors {};
};

// A palette interned in a frame; valid until the frame's next clear or bake.
struct Slot {
    uint32_t index = 0;
    friend constexpr bool operator==(Slot, Slot) = default;
};

} // namespace quillon::render
