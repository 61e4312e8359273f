#pragma once

// Readers of operands that exist only inside the cartridge's 68000 code. Each
// checks the instruction word in front of its operand first, so an image whose
// code moved fails the load with the routine's name instead of reading junk.

#include "core/result.h"
#include "rom/image.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace quillon::bosses {

// Instruction words the checks expect.
namespace op {
inline constexpr std::uint16_t ANDI_W_D0
    = 0x0240,
    SUBI_W_D0 = 0x0440, SUBI_W_D16_A6 = 0x046E, ADDI_W_D0 = 0x0640, ADDI_W_D1 = 0x0641, BTST_D16_A0 = 0x0828,
    EORI_L_D5 = 0x0A85, CMPI_W_D0 = 0x0C40, CMPI_W_D16_A0 = 0x0C68, MOVE_B_D16_A3 = 0x177C, MOVE_L_D16_A0 = 0x217C,
    MOVE_L_D16_A1 = 0x237C, MOVE_W_D16_A1 = 0x337C, MOVE_W_D16_A6 = 0x3D7C, LEA_PC_A0 = 0x41FA, LEA_PC_A1 = 0x43FA,
    LEA_ABS_A5 = 0x4BF9, JMP_PC_INDEX = 0x4EFB, ADDQ_W_8_A1 = 0x5049, ADDQ_W_4_D0 = 0x5840, MOVEQ_1E_D0 = 0x701E,
    MOVEQ_24_D0 = 0x7024, MOVEQ_2B_D0 = 0x702B, MOVEQ_0B_D1 = 0x720B, MOVEQ_17_D1 = 0x7217, MOVE_W_D0_D16_A6 = 0x3D40;
} // namespace op

Result<void> check_code_word(rom::RomBytes rom, std::uint64_t position, std::uint16_t expected, std::string_view name);
// MOVEQ #n,Dn of any data register; n sign-extended.
Result<std::int32_t> read_moveq_operand(rom::RomBytes rom, std::uint64_t position);
// Bits 9..11 of the word, 0 standing for 8; the opcode is not checked.
Result<std::int32_t> read_quick_count(rom::RomBytes rom, std::uint64_t position);
// The quick count of any word, as read_quick_count takes it.
std::int32_t quick_count(std::uint16_t word);
// A call of the burn routine: (CMPI immediate, LEA target).
Result<std::pair<std::int32_t, std::int32_t>> read_burn_call(rom::RomBytes rom, std::uint64_t position);
// The halves of MOVE.L #imm,($40,A0) at base + 26: (high, low).
Result<std::pair<std::int32_t, std::int32_t>> read_hull_offsets(rom::RomBytes rom, std::uint64_t base);

// MOVEQ #n,D0 only.
inline bool is_moveq_d0(std::uint16_t word) { return (word & 0xFF00) == 0x7000; }
inline bool is_lsl_w_d0(std::uint16_t word) { return (word & 0xF1FF) == 0xE148; }
inline bool is_cram_write(std::uint32_t command) { return (command & 0xC00000F0u) == 0xC0000000u; }

} // namespace quillon::bosses
