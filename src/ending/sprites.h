#pragma once

// Sprite-table helpers shared by the cliff and the credits scene.

#include "core/result.h"
#include "rom/image.h"
#include "rom/reader.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::ending {

using SatEntry = std::array<std::uint16_t, 4>;
using Sat = std::array<SatEntry, vdp::Vdp::SPRITE_COUNT>;

// The long naming the table of the ending's art pointers.
inline constexpr std::uint64_t ART_POINTERS = 0x80028;
inline constexpr std::uint64_t FIXED_SPRITES = 0x103BA;
inline constexpr unsigned FIXED_SPRITE_COUNT = 6;
// The placement code has room for this many pieces of one mapping.
inline constexpr std::size_t MAX_MAPPING_PIECES = 74;

Result<std::array<SatEntry, FIXED_SPRITE_COUNT>> read_fixed_sprites(rom::RomBytes rom);
// The mapping's pieces; a mapping longer than the placement code allows is refused.
Result<std::vector<rom::SpritePiece>> read_pieces(rom::RomBytes rom, std::uint16_t mapping);

// Entries 6.. cleared, 0..5 the fixed sprites.
void reset_sprites(Sat& sat, std::array<SatEntry, FIXED_SPRITE_COUNT> const& fixed);

// Fills entries from 6 on, each linking to the next; stops quietly when the table is full.
class SpriteFill {
public:
    explicit SpriteFill(Sat& sat)
        : m_sat(sat)
    {
    }
    void add(rom::SpritePiece const& piece, std::int32_t x, std::int32_t y, std::uint16_t attribute_add);
    // Clears the last filled entry's link.
    void finish();
    unsigned next() const { return m_next; }

private:
    Sat& m_sat;
    unsigned m_next = FIXED_SPRITE_COUNT;
};

} // namespace quillon::ending
