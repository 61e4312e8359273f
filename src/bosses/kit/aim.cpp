/*
 * Reads the slope-to-angle table from the cartridge, turns a slope into a quarter-turn angle, then
 * places that angle in the target's quadrant.
 */
#include "bosses/kit/aim.h"

#include "rom/reader.h"

namespace quillon::bosses {

Result<AngleTable> read_angle_table(rom::RomBytes rom)
{
    AngleTable table {};
    // Any byte that cannot be read fails the whole table.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = TRY(rom::read_byte(rom, ANGLE_TABLE + i));
    return table;
}

std::uint8_t slope_angle(AngleTable const& table, std::uint32_t numerator, std::uint16_t dx, std::uint16_t dy)
{
    if (dx == 0)
        return 32;
    if (dy == 0)
        return 0;
    // Example: numerator 48 over dx 12 gives q 4, so the angle is table[4]. Numerator 2000 over dx
    // 10 gives q 200, which is past the table and between 163 and 255, so the result is 30.
    auto q = numerator / dx;
    if (q >= 0x10000)
        q = numerator & 0xFFFF;
    // Past the table the slope is steep enough for a few coarse steps.
    if (q < table.size())
        return table[q];
    if (q < 81)
        return 27;
    if (q < 108)
        return 28;
    if (q < 163)
        return 29;
    if (q < 256)
        return 30;
    return 31;
}

std::uint8_t quadrant_angle(std::uint8_t angle, bool target_above, bool target_left)
{
    // Above and to the left mirrors the angle about 64. Below and to the right gives 128 − angle.
    if (target_above)
        return static_cast<std::uint8_t>(target_left ? 64 - angle : angle);
    return static_cast<std::uint8_t>(target_left ? angle + 64 : 128 - angle);
}

} // namespace quillon::bosses
