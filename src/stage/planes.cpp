/*
 * Models a 64 by 64 name table as optional cells, where an empty cell means nothing has written
 * it, and fills it from the cartridge's plane maps. decode_plane_map reads a map header, its
 * placements and a cell stream that is raw, packed, or packed behind one more pointer.
 * write_plane_map then stamps the cells once per placement, at the video address that placement's
 * write command names, mirrored as its flags ask. A write outside the plane fails, so an
 * overrunning map is reported rather than wrapped.
 */
#include "stage/planes.h"

#include "rom/reader.h"
#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::stage {

NameTablePlane NameTablePlane::make(std::uint16_t base)
{
    NameTablePlane plane;
    plane.base = base;
    return plane;
}

std::size_t NameTablePlane::written_cells() const
{
    std::size_t count = 0;
    for (auto const& cell : cells)
        count += cell.has_value();
    return count;
}

std::string outside_plane(std::uint32_t address)
{
    return fmt::format("name-table write outside plane: ${:04x}", address);
}

Result<void> NameTablePlane::write(std::uint32_t address, std::uint16_t value, bool start_valid)
{
    // Cells are two bytes each from base, so with base 0xE000 the address 0xE102 is cell 129, row
    // 2 column 1. Testing address < base first keeps the unsigned subtraction from wrapping.
    if (!start_valid || address < base || (address - base) / 2 >= PLANE_CELLS)
        return fail(outside_plane(address));
    cells[(address - base) / 2] = value;
    return {};
}

char const* to_string(MapSource source)
{
    switch (source) {
    case MapSource::Compressed: return "Compressed";
    case MapSource::Raw: return "Raw";
    case MapSource::Indirect: return "Indirect";
    }
    // Reached only for a value outside the three enumerators.
    return "Compressed";
}

Result<PlaneMap> decode_plane_map(rom::RomBytes rom, std::uint64_t header, MapSource kind)
{
    PlaneMap map;
    map.address = header;
    map.kind = kind;
    map.attribute = TRY(rom::read_word(rom, header));
    // The header holds an attribute word, then width - 1 and height - 1 bytes, a flags byte whose
    // bit 0 selects one-byte cells, and placement count - 1. Six-byte placements follow, each a
    // command long and a flags word. A width byte of 0x1F gives 32 columns, and at least one
    // placement is always read.
    map.width = TRY(rom::read_byte(rom, header + 2)) + 1u;
    map.height = TRY(rom::read_byte(rom, header + 3)) + 1u;
    bool byte_cells = TRY(rom::read_byte(rom, header + 4)) & 1;
    std::uint64_t placements = TRY(rom::read_byte(rom, header + 5)) + 1u;
    for (std::uint64_t i = 0; i < placements; ++i) {
        std::uint64_t at = header + 6 + 6 * i;
        Placement placement;
        placement.command = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, at)));
        placement.flags = TRY(rom::read_word(rom, at + 4));
        map.placements.push_back(placement);
    }
    std::uint64_t stream = header + 6 + 6 * placements;
    // For 32 by 4 word cells this is 256 bytes; any extra unpacked bytes are dropped below.
    std::uint64_t needed = map.width * map.height * (byte_cells ? 1 : 2);
    std::vector<std::uint8_t> bytes;
    if (kind == MapSource::Raw) {
        if (!rom::has_bytes(rom, stream, needed))
            return fail("truncated raw plane map");
        bytes.assign(rom.begin() + stream, rom.begin() + stream + needed);
        map.stream_start = stream;
        map.stream_end = stream + needed;
    } else {
        // For Indirect, the long after the placements points at the packed stream, so stream_start
        // records that target, not a header position.
        if (kind == MapSource::Indirect)
            stream = TRY(rom_regions::read_pointer(rom, stream));
        auto unpacked = TRY(rom::unpack_flag_lz(rom, stream, rom::UNPACK_LIMIT));
        if (unpacked.bytes.size() < needed)
            return fail(fmt::format("short plane map at ${:06x}", header));
        unpacked.bytes.resize(needed);
        bytes = std::move(unpacked.bytes);
        map.stream_start = stream;
        map.stream_end = unpacked.end;
    }
    map.cells.reserve(map.width * map.height);
    for (std::uint64_t i = 0; i < map.width * map.height; ++i) {
        if (byte_cells)
            map.cells.push_back(bytes[i]);
        else
            map.cells.push_back(rom::word_at(bytes, 2 * i));
    }
    return map;
}

Result<void> write_plane_map(PlaneMap const& map, NameTablePlane& plane)
{
    for (auto const& placement : map.placements) {
        std::uint32_t start = video_address(placement.command);
        bool valid = video_address_even(placement.command);
        // When bit 11 or 12 is set, the placement's whole flags word is ORed into the attribute
        // too.
        std::uint16_t attribute = map.attribute | ((placement.flags & 0x1800) ? placement.flags : 0);
        for (std::uint64_t r = 0; r < map.height; ++r) {
            for (std::uint64_t q = 0; q < map.width; ++q) {
                std::uint64_t index;
                // Bit 12 wins over bit 11. With a 3 by 2 map, bit 12 sends row 0 column 0 to cell
                // 5.
                if (placement.flags & 0x1000)
                    index = map.width * map.height - 1 - (r * map.width + q); // whole map reversed
                else if (placement.flags & 0x0800)
                    index = r * map.width + (map.width - 1 - q); // each row mirrored
                else
                    index = r * map.width + q;
                auto address = static_cast<std::uint32_t>(start + PLANE_ROW_BYTES * r + 2 * q);
                // The attribute is added, not ORed, wrapping at 16 bits. If a write fails, the
                // cells already written stay in the plane.
                TRY(plane.write(address, static_cast<std::uint16_t>(map.cells[index] + attribute), valid));
            }
        }
    }
    return {};
}

} // namespace quillon::stage
