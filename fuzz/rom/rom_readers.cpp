// The input is laid over the image from the sprite mapping table on, so the
// mapping offsets, pieces and lists all come from it; its first bytes pick
// positions for the list readers.
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <vector>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 8)
        return 0;
    // Zeros below the table, the input from it on; kept between runs.
    static std::vector<std::uint8_t> image;
    image.resize(rom::SPRITE_MAPPING_TABLE);
    image.insert(image.end(), data, data + size);
    rom::RomBytes rom(image);

    std::uint16_t first = static_cast<std::uint16_t>(data[0] << 8 | data[1]) % 1024;
    for (std::uint16_t n = first; n < first + 8; ++n)
        (void)rom::read_sprite_mapping(rom, n);

    std::uint64_t p = rom::SPRITE_MAPPING_TABLE + (static_cast<std::uint64_t>(data[2] << 8 | data[3]) % (size + 4));
    std::uint64_t b = rom::SPRITE_MAPPING_TABLE + (static_cast<std::uint64_t>(data[4] << 8 | data[5]) % (size + 4));
    (void)rom::read_frame_list(rom, p, b);
    (void)rom::read_entry_list(rom, p);
    (void)rom::read_word_sequence(rom, p);
    (void)rom::read_offsets_record(rom, b);
    (void)rom::read_words<16>(rom, p);
    (void)rom::read_long_pair_and_word(rom, p, b, p + b);
    (void)rom_regions::read_pointer(rom, p);
    // Far positions must fail cleanly, including ones whose end overflows.
    (void)rom::read_frame_list(rom, UINT64_MAX - (data[6] & 3), UINT64_MAX - (data[7] & 3));
    (void)rom::read_entry_list(rom, UINT64_MAX - (data[6] & 7));
    return 0;
}
