/*
 * Builds the fixture's title picture into a fresh VDP by running the front loaders in a fixed
 * order. The first loader error is passed back unchanged through TRY.
 */
#include "test_screen.h"

#include "front_vdp/loaders.h"
#include "front_vdp/logo.h"
#include "rom/reader.h"

#include <algorithm>

namespace quillon::front_vdp {

Result<vdp::Vdp> build_test_screen(rom::RomBytes rom)
{
    vdp::Vdp vdp;
    vdp.cram = TRY(read_palette_set(rom, 2));
    TRY(load_1bpp_font_art(vdp, rom, 0x3A000, 0, 11));
    TRY(load_flag_lz_tiles(vdp, rom, TRY(read_bank_pointer(rom, 0, 0)), 64));
    TRY(place_logo_map(vdp, rom));
    TRY(load_descriptor_lz_tile_block(vdp, rom, TRY(read_bank_pointer(rom, 36, 12))));
    TRY(read_logo_map(vdp.vram, rom, 0x4000));

    std::array<uint8_t, 128> characters {};
    // The 128-byte font map is checked for length before it is copied, so a short image fails here
    // with its own message.
    if (!rom::has_bytes(rom, FONT_MAP, characters.size()))
        return fail("font map truncated");
    std::copy_n(rom.begin() + FONT_MAP, characters.size(), characters.begin());
    TRY(write_text_record(vdp.vram, characters, rom, 0x9080));
    TRY(write_text_record(vdp.vram, characters, rom, 0x90B8));

    auto logo = TRY(animate_logo(rom, 0, 0));
    // Logo records go first in the sprite table and the star sprites right after them, so the
    // first star lands at record 6.
    std::copy(logo.records.begin(), logo.records.end(), vdp.sat.begin());
    std::copy(logo.sprites.begin(), logo.sprites.end(), vdp.sat.begin() + logo.records.size());
    return vdp;
}

} // namespace quillon::front_vdp
