#pragma once

// Name tables and the cartridge's plane maps: rectangles of name-table words
// copied into video memory at the addresses the maps name.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::stage {

inline constexpr std::uint16_t PLANE_A_BASE = 0xC000;
inline constexpr std::uint16_t PLANE_B_BASE = 0xE000;
inline constexpr std::size_t PLANE_CELLS = 64 * 64;
// One name-table row is 64 cells of two bytes of video memory.
inline constexpr std::uint32_t PLANE_ROW_BYTES = 128;

struct NameTablePlane {
    std::vector<std::optional<std::uint16_t>> cells = std::vector<std::optional<std::uint16_t>>(PLANE_CELLS);
    std::uint16_t base = PLANE_A_BASE;

    static NameTablePlane make(std::uint16_t base);
    std::size_t written_cells() const;
    // Writes one cell at a video address; start_valid is false for an odd start address.
    Result<void> write(std::uint32_t address, std::uint16_t value, bool start_valid = true);

    bool operator==(NameTablePlane const&) const = default;
};

std::string outside_plane(std::uint32_t address);

// The video processor's write command: address bits 14-15 in bits 0-1, bits 0-13 in bits 16-29.
inline std::uint32_t video_address(std::uint32_t command)
{
    return ((command & 3u) << 14) | ((command >> 16) & 0x3FFFu);
}
// Bit 16 is the address's lowest bit; a name-table write must start even.
inline bool video_address_even(std::uint32_t command) { return (command & 0x10000u) == 0; }

enum class MapSource : std::uint8_t { Compressed = 0, Raw = 1, Indirect = 2 };
char const* to_string(MapSource source);

struct Placement {
    std::uint32_t command = 0;
    std::uint16_t flags = 0;

    bool operator==(Placement const&) const = default;
};

struct PlaneMap {
    std::vector<Placement> placements;
    std::vector<std::uint16_t> cells; // width x height, row by row
    std::uint64_t address = 0;
    std::uint64_t stream_start = 0;
    std::uint64_t stream_end = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint16_t attribute = 0;
    MapSource kind = MapSource::Compressed;

    bool operator==(PlaneMap const&) const = default;
};

Result<PlaneMap> decode_plane_map(rom::RomBytes rom, std::uint64_t header, MapSource kind);
Result<void> write_plane_map(PlaneMap const& map, NameTablePlane& plane);

} // namespace quillon::stage
