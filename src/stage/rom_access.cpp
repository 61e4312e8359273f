/*
 * Thin wrappers over the ROM module's pointer reader and its two decompressors. Each decompressor
 * call passes rom::UNPACK_LIMIT and repacks the result as the unpacked bytes plus the ROM position
 * just past the packed data.
 */
#include "stage/rom_access.h"

#include "rom/decompress.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

namespace quillon::stage {

Result<std::uint64_t> read_pointer(rom::RomBytes rom, std::uint64_t position) { return rom_regions::read_pointer(rom, position); }

Result<Unpacked> unpack_flag(rom::RomBytes rom, std::uint64_t position)
{
    auto unpacked = TRY(rom::unpack_flag_lz(rom, position, rom::UNPACK_LIMIT));
    return Unpacked { std::move(unpacked.bytes), unpacked.end };
}

Result<Unpacked> unpack_descriptor(rom::RomBytes rom, std::uint64_t position)
{
    auto unpacked = TRY(rom::unpack_descriptor_lz(rom, position, rom::UNPACK_LIMIT));
    return Unpacked { std::move(unpacked.bytes), unpacked.end };
}

} // namespace quillon::stage
