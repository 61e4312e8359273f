/*
 * Turns a palette routine address into a PaletteEffect. Only addresses listed in KNOWN are
 * accepted. Each accepted routine gets a copy of the ROM palette tables and a sound byte, and some
 * also get colour cycles.
 */
#include "stage/palette_fx.h"

#include "rom/reader.h"

#include <algorithm>
#include <fmt/format.h>

namespace quillon::stage {

namespace {

// The fields are, in order: first CRAM index, end, mask and reverse.
constexpr PaletteCycle CYCLES_0C5C[] = { { 44, 48, 7, 0 }, { 60, 64, 3, 0 } };
constexpr PaletteCycle CYCLES_0FA6[] = { { 45, 48, 7, 1 } };
constexpr PaletteCycle CYCLES_10C4[] = { { 42, 45, 7, 1 }, { 45, 48, 3, 0 } };
constexpr PaletteCycle CYCLES_10EA[] = { { 45, 48, 7, 1 }, { 60, 64, 3, 1 } };
constexpr PaletteCycle CYCLES_11E0[] = { { 44, 48, 7, 0 } };

// Lists the accepted routines; those without a case in the switch get an empty cycles span.
constexpr std::uint16_t KNOWN[] = { 0x0A00, 0x0BC8, 0x0C5C, 0x0D38, 0x0FA6, 0x1036, 0x106C,
                                    0x10A2, 0x10C4, 0x10EA, 0x1120, 0x114C, 0x11E0, 0x12B0 };

} // namespace

Result<PaletteEffect> interpret_palette_routine(rom::RomBytes rom, std::uint16_t routine)
{
    if (std::find(std::begin(KNOWN), std::end(KNOWN), routine) == std::end(KNOWN))
        return fail(fmt::format("palette routine ${:04x} is not interpreted", routine));
    // The lightning's sound row index sits inside the tables at $0E75.
    std::uint8_t sound_row = TRY(rom::read_byte(rom, 0x0E75));
    if (rom.size() < PALETTE_TABLES_END)
        return fail("short palette tables");
    PaletteEffect effect;
    effect.routine = routine;
    effect.tables.assign(rom.begin() + PALETTE_TABLES, rom.begin() + PALETTE_TABLES_END);
    // The sound byte comes from a 16-byte row chosen by the byte at $0E75.
    effect.sound = TRY(rom::read_byte(rom, 0x5B56 + 16u * sound_row));
    switch (routine) {
    // The cycles span points at namespace-scope arrays, so it stays valid for the life of the
    // program.
    case 0x0C5C: effect.cycles = CYCLES_0C5C; break;
    case 0x0FA6:
    case 0x1036:
    // These three routines share one cycle set.
    case 0x106C: effect.cycles = CYCLES_0FA6; break;
    case 0x10C4: effect.cycles = CYCLES_10C4; break;
    case 0x10EA: effect.cycles = CYCLES_10EA; break;
    case 0x11E0: effect.cycles = CYCLES_11E0; break;
    default: break;
    }
    return effect;
}

} // namespace quillon::stage
