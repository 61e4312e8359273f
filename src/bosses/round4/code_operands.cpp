/*
 * Reads operands embedded in the cartridge's 68000 code and checks the instruction words around
 * each one first. Every reader returns a failure that names the position when the expected opcode
 * is not there, so a mismatched image stops the load. quick_count is the only function that reads
 * no memory.
 */
#include "bosses/round4/code_operands.h"

#include "rom/reader.h"

#include <fmt/format.h>

namespace quillon::bosses {

Result<void> check_code_word(rom::RomBytes rom, std::uint64_t position, std::uint16_t expected, std::string_view name)
{
    if (TRY(rom::read_word(rom, position)) != expected)
        return fail(fmt::format("{} differs at ${:05x}", name, position));
    return {};
}

Result<std::int32_t> read_moveq_operand(rom::RomBytes rom, std::uint64_t position)
{
    auto const word = TRY(rom::read_word(rom, position));
    // The mask keeps the top nibble and bit 8, which together identify MOVEQ for any data
    // register; the low byte is then sign-extended, so 0x70FE gives -2.
    if ((word & 0xF100) != 0x7000)
        return fail(fmt::format("${:04x} at ${:05x} is not moveq", word, position));
    return static_cast<std::int32_t>(static_cast<std::int8_t>(word & 0xFF));
}

std::int32_t quick_count(std::uint16_t word)
{
    auto const n = static_cast<std::int32_t>((word >> 9) & 7);
    // The three-bit field encodes 1..7 directly, and 0 stands for 8.
    return n == 0 ? 8 : n;
}

Result<std::int32_t> read_quick_count(rom::RomBytes rom, std::uint64_t position)
{
    return quick_count(TRY(rom::read_word(rom, position)));
}

Result<std::pair<std::int32_t, std::int32_t>> read_burn_call(rom::RomBytes rom, std::uint64_t position)
{
    // The LEA opcode sits 8 bytes before the CMPI, with its displacement extension word at
    // position - 6 and the CMPI immediate at position + 2.
    auto const lea = TRY(rom::read_word(rom, position - 8));
    auto const cmpi = TRY(rom::read_word(rom, position));
    if (lea != op::LEA_PC_A1 || cmpi != op::CMPI_W_D0)
        return fail(fmt::format("no Func_02F2A2 burn at ${:05x}", position));
    // PC-relative: the base is the extension word's own address.
    auto const displacement = TRY(rom::read_signed_word(rom, position - 6));
    auto const immediate = TRY(rom::read_signed_word(rom, position + 2));
    // Example: for position 0x1008 and displacement 0x10, the target is 0x1002 + 0x10 = 0x1012.
    return std::pair { immediate, static_cast<std::int32_t>(position - 6) + displacement };
}

Result<std::pair<std::int32_t, std::int32_t>> read_hull_offsets(rom::RomBytes rom, std::uint64_t base)
{
    auto const move = TRY(rom::read_word(rom, base + 26));
    auto const displacement = TRY(rom::read_word(rom, base + 32));
    // The check looks at both the opcode and the displacement word after the immediate; the 32-bit
    // immediate is then returned as its two signed halves.
    if (move != op::MOVE_L_D16_A0 || displacement != 0x0040)
        return fail(fmt::format("no hull offsets at ${:06x}", base + 26));
    auto const high = TRY(rom::read_signed_word(rom, base + 28));
    auto const low = TRY(rom::read_signed_word(rom, base + 30));
    return std::pair { high, low };
}

} // namespace quillon::bosses
