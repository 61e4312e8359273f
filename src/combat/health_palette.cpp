/*
 * Reads boss health palettes from the cartridge and turns them into palette signals. A palette is
 * 16 colour words (32 bytes). A numbered set is reached through a pointer table whose target holds
 * count minus one and then the palettes, while the collected form goes through a word offset
 * table. The writers append SetLine, FadeTo or Whiten signals to the caller's vector, and
 * flash_health_palette carries its progress across ticks in a caller-held 32-bit state.
 */
#include "combat/health_palette.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"

namespace quillon::combat {
namespace {

using game_types::GameSignal;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

Result<Palette> read_palette(rom::RomBytes rom, std::uint64_t at)
{
    Palette palette {};
    for (std::uint64_t c = 0; c < palette.size(); ++c)
        palette[c] = TRY(rom::read_word(rom, at + 2 * c));
    return palette;
}

constexpr char const* EMPTY = "empty boss health palette";

} // namespace

Result<HealthPalette> read_health_palette(rom::RomBytes rom, std::uint8_t line, std::uint64_t start,
                                          std::uint64_t count)
{
    // Zero palettes is refused, so HealthPalette::at always has a last entry to fall back on.
    if (count == 0)
        return fail(EMPTY);
    HealthPalette health;
    health.line = line;
    for (std::uint64_t i = 0; i < count; ++i)
        health.palettes.push_back(TRY(read_palette(rom, start + 32 * i)));
    return health;
}

Result<HealthPalette> read_health_palette_set(rom::RomBytes rom, std::uint64_t set)
{
    std::uint64_t p = TRY(rom_regions::read_pointer(rom, PALETTE_SETS + 4 * set));
    // The stored word is count minus one: a stored 0 gives one palette, and 0xFFFF gives 65536,
    // because the +1u is done wider than 16 bits.
    std::uint64_t count = TRY(rom::read_word(rom, p)) + 1u;
    return read_health_palette(rom, HEALTH_LINE, p + 2, count);
}

Result<Palette> read_flash_palette(rom::RomBytes rom)
{
    std::uint64_t p = TRY(rom_regions::read_pointer(rom, PALETTE_SETS));
    // Skips the count word and takes only the first palette of set 0.
    return read_palette(rom, p + 2);
}

Result<HealthPalette> collect_health_palette(rom::RomBytes rom, std::uint8_t line, std::uint64_t first,
                                             std::uint64_t end)
{
    // An empty or reversed range is refused, just as a zero count is in read_health_palette.
    if (first >= end)
        return fail(EMPTY);
    HealthPalette health;
    health.line = line;
    for (std::uint64_t i = first; i < end; ++i) {
        // Offsets are in bytes from INDEXED_PALETTES; i=2 reads its offset at INDEXED_OFFSETS+4.
        std::uint64_t offset = TRY(rom::read_word(rom, INDEXED_OFFSETS + 2 * i));
        health.palettes.push_back(TRY(read_palette(rom, INDEXED_PALETTES + offset)));
    }
    return health;
}

void set_health_palette(HealthPalette const& palette, std::vector<GameSignal>& out, std::size_t health_index)
{
    out.push_back(signal::Palette { palette::SetLine { palette.at(health_index), palette.line } });
}

void fade_to_health_palette(HealthPalette const& palette, std::vector<GameSignal>& out, std::size_t health_index)
{
    out.push_back(signal::Palette { palette::FadeTo { palette.at(health_index), palette.line } });
}

void flash_health_palette(Palette const& flash, std::vector<GameSignal>& out, std::uint32_t& state,
                          HealthPalette const& palette, std::size_t health_index)
{
    if (state == 0)
        return;
    // For N=4 starting at state 0x00000004, ticks with done 0, 1 and 2 show flash, health and
    // flash, each adding 0x10000. At done 3, 3+1==4 restores health and zeroes the state. N=1
    // restores on the first tick.
    std::int32_t length = static_cast<std::int32_t>(state & 0xFFFF);
    // The ticks-done count is the high word read as a signed 16-bit value.
    std::int32_t done = static_cast<std::int16_t>(state >> 16);
    if (done + 1 == length) {
        set_health_palette(palette, out, health_index);
        state = 0;
        return;
    }
    if (done % 2 == 0)
        out.push_back(signal::Palette { palette::SetLine { flash, palette.line } });
    else
        set_health_palette(palette, out, health_index);
    state += 0x10000;
}

void whiten_palette_lines(std::vector<GameSignal>& out, std::uint8_t first, std::uint8_t last)
{
    // The counter is unsigned rather than uint8_t, so last=255 ends the loop instead of wrapping
    // forever.
    for (unsigned line = first; line <= last; ++line)
        out.push_back(signal::Palette { palette::Whiten { static_cast<std::uint8_t>(line) } });
}

} // namespace quillon::combat
