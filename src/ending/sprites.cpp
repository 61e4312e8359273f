/*
 * Builds the sprite attribute table for the ending scenes. reset_sprites clears the table and puts
 * the fixed entries at the front. A SpriteFill then appends mapping pieces after them, each entry
 * linking to the next index, and finish ends the chain. Calls must come in that order.
 */
#include "ending/sprites.h"

#include <fmt/format.h>

namespace quillon::ending {

Result<std::array<SatEntry, FIXED_SPRITE_COUNT>> read_fixed_sprites(rom::RomBytes rom)
{
    std::array<SatEntry, FIXED_SPRITE_COUNT> fixed {};
    for (unsigned k = 0; k < FIXED_SPRITE_COUNT; ++k)
        fixed[k] = TRY(rom::read_words<4>(rom, FIXED_SPRITES + 8 * k));
    return fixed;
}

Result<std::vector<rom::SpritePiece>> read_pieces(rom::RomBytes rom, std::uint16_t mapping)
{
    auto read = TRY(rom::read_sprite_mapping(rom, mapping));
    if (read.pieces.size() > MAX_MAPPING_PIECES)
        return fail(fmt::format("sprite mapping {} has {} pieces, at most {} fit", mapping, read.pieces.size(),
                                MAX_MAPPING_PIECES));
    return std::move(read.pieces);
}

void reset_sprites(Sat& sat, std::array<SatEntry, FIXED_SPRITE_COUNT> const& fixed)
{
    sat.fill(SatEntry {});
    std::copy(fixed.begin(), fixed.end(), sat.begin());
}

void SpriteFill::add(rom::SpritePiece const& piece, std::int32_t x, std::int32_t y, std::uint16_t attribute_add)
{
    // Once the table is full, further pieces are dropped without error.
    if (m_next >= vdp::Vdp::SPRITE_COUNT)
        return;
    auto const link = static_cast<std::uint16_t>(m_next + 1);
    // Positions get 128 added and are masked to 9 bits: y = 162 with y_offset -8 gives 282. Width
    // 2 and height 3 give size bits 0x600 in word 1, beside the link in its low byte.
    m_sat[m_next] = SatEntry {
        static_cast<std::uint16_t>((piece.y_offset + y + 128) & 0x1FF),
        static_cast<std::uint16_t>((piece.width - 1) << 10 | (piece.height - 1) << 8 | (link & 0xFF)),
        static_cast<std::uint16_t>(piece.attributes + attribute_add),
        static_cast<std::uint16_t>((piece.x_offset + x + 128) & 0x1FF),
    };
    ++m_next;
}

void SpriteFill::finish()
{
    // Only acts when a piece was added. It zeroes the last entry's link so the chain ends there,
    // and with no pieces the fixed entries keep their own links.
    if (m_next > FIXED_SPRITE_COUNT)
        m_sat[m_next - 1][1] &= 0xFF00;
}

} // namespace quillon::ending
