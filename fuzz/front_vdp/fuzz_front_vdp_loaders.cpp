// Runs every front-screen loader over an arbitrary image, at positions and
// arguments taken from the image's first bytes.

#include "front_vdp/front_screen.h"
#include "front_vdp/loaders.h"
#include "front_vdp/logo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace quillon;
    using namespace quillon::front_vdp;
    // The image is the input itself, so every loader reads only fuzzer bytes.
    rom::RomBytes rom(data, size);
    // Bytes past the end read as 0, so even a short input supplies every argument.
    auto byte = [&](size_t i) -> uint64_t { return i < size ? data[i] : 0; };
    // Positions inside (or just past) the input, so the loaders reach real data.
    auto position = [&](size_t i) -> uint64_t { return size ? (byte(i) << 8 | byte(i + 1)) % (size + 4) : 0; };

    // Static, so video memory carries over from one input to the next.
    static vdp::Vdp vdp;
    (void)load_byte_map(vdp, rom, position(0));
    (void)load_flag_lz_byte_map(vdp, rom, position(2));
    (void)load_flag_lz_word_map(vdp, rom, position(4));
    (void)load_flag_lz_tile_block(vdp, rom, position(6));
    (void)load_descriptor_lz_tile_block(vdp, rom, position(8));
    (void)load_1bpp_font_art(vdp, rom, position(10), uint8_t(byte(12)), uint8_t(byte(13)));
    (void)read_palette_set(rom, uint32_t(byte(14)));
    (void)read_font_map(rom, rom.first(size < 16 ? size : 16));
    (void)read_bank_pointer(rom, position(15), byte(17));
    (void)logo_cell_position(rom, position(18), byte(20), byte(21));
    std::array<uint8_t, 128> characters {};
    (void)write_text_record(vdp.vram, characters, rom, position(22));
    (void)place_logo_map(vdp, rom);
    (void)read_logo_map(vdp.vram, rom, uint16_t(byte(24)));
    (void)animate_logo(rom, int16_t(byte(25)), int16_t(byte(26)));

    FrontScreen screen(uint16_t(byte(27)), uint16_t(byte(28)));
    // Fills up to 64 entries from big-endian byte pairs, stopping at the last full pair. For
    // example, a 5-byte input sets entries 0 and 1 only.
    for (size_t i = 0; i < 64 && 2 * i + 1 < size; ++i)
        screen.palette[i] = uint16_t(data[2 * i] << 8 | data[2 * i + 1]);
    screen.fade_in_step();
    screen.fade_out_step();
    screen.whiten_line(unsigned(byte(29)));
    // The fade runs toward the screen's own target palette, with both numeric arguments taken from
    // input bytes 30 and 31.
    screen.fade_toward(unsigned(byte(30)), screen.target_palette, unsigned(byte(31)));
    return 0;
}
