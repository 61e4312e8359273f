/*
 * Declarations for loading a stage's tile art and palettes, with the fixed cartridge addresses the
 * loaders start from.
 */
#pragma once

// The stage's tile image, filled group by group from compressed art, the
// part's object and spawn records, and its four palette lines.

#include "core/result.h"
#include "rom/image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillon::stage {

struct StageData;

enum class ArtGroupKind : std::uint8_t { Background = 0, Foreground = 1, Object = 2, Boss = 3 };
char const* to_string(ArtGroupKind kind);

// One installed run of tiles: start is the header for background and foreground or the compressed
// data for object and boss art, end is where unpacking stopped, missing_bytes is the zero-filled
// shortfall, and remap says whether remap_art_rows ran on it.
struct ArtGroup {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t first_tile = 0;
    std::uint64_t tile_count = 0;
    std::uint64_t missing_bytes = 0;
    bool remap = false;
    ArtGroupKind kind = ArtGroupKind::Background;

    bool operator==(ArtGroup const&) const = default;
};

// These five hold pointers and are each read through rom_regions::read_pointer; the palette
// addresses below are read directly.
inline constexpr std::uint64_t BACKGROUND_ART_TABLE = 0x80014;
inline constexpr std::uint64_t FOREGROUND_ART_TABLE = 0x80010;
inline constexpr std::uint64_t OBJECT_ART_LISTS = 0x80008;
inline constexpr std::uint64_t OBJECT_ART_RECORDS = 0x80004;
inline constexpr std::uint64_t BOSS_ART_TABLE = 0x8000C;
inline constexpr std::uint64_t PALETTE_SETS = 0x43042;
inline constexpr std::uint64_t BOSS_PALETTE_SETS = 0x43202;
inline constexpr std::uint64_t PALETTE_LINES = 0x42062;
inline constexpr std::uint64_t PALETTE_REMAP_ROWS = 0x42DA2;
inline constexpr std::uint64_t PALETTE_B4_B8 = 0x42FD2;
inline constexpr std::uint64_t PALETTE_F8 = 0x43012;

Result<void> load_stage_art(StageData& data, rom::RomBytes rom);
Result<void> load_boss_art(StageData& data, rom::RomBytes rom, std::uint64_t index);
Result<void> install_art_group(StageData& data, ArtGroup group, std::span<std::uint8_t const> bytes);
// Rewrites in place; length is clamped to the span.
void remap_art_rows(std::span<std::uint8_t> bytes, std::size_t length);
Result<void> load_stage_palettes(StageData& data, rom::RomBytes rom);

} // namespace quillon::stage
