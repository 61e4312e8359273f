#pragma once

// The drip effect's data: its 16-byte table, the operands of the routine that
// uses it and the sprite mappings of its drops, each checked to load.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>

namespace quillon::combat {

struct DripFrame {
    std::uint16_t mapping = 0;
    std::uint8_t all_high = 0; // every piece has the priority bit

    bool operator==(DripFrame const&) const = default;
};

struct DropFrame {
    std::uint16_t mapping = 0;
    std::uint16_t value = 0;
    std::uint8_t all_high = 0;

    bool operator==(DropFrame const&) const = default;
};

struct DripSpot {
    std::uint16_t mapping = 0;
    std::uint16_t value = 0;

    bool operator==(DripSpot const&) const = default;
};

struct DripTable {
    std::array<DripFrame, 8> frame_list {};
    std::array<DropFrame, 4> drop_frames {};
    std::int32_t op_9194 = 0, op_91a0 = 0;
    std::uint16_t op_9278 = 0;
    std::int32_t op_927c = 0;
    std::array<std::uint16_t, 4> op_923a {};
    std::int32_t op_932c = 0, op_9344 = 0;
    std::array<std::uint8_t, 16> drip_bytes {};
    std::uint16_t op_9440 = 0;
    std::int32_t op_9444 = 0;
    std::array<std::uint16_t, 8> op_93fc {};
    std::array<DripSpot, 12> spots {};
    std::uint64_t op_2177c = 0;
    std::int32_t op_21796 = 0;
    std::uint32_t quick_217a0 = 0;
    std::int32_t op_217a8 = 0;
    std::uint32_t op_91be = 0;
    std::uint16_t op_9254 = 0, op_9258 = 0;
    std::int32_t op_92e8 = 0;
    std::uint16_t op_941c = 0, op_9420 = 0;
    std::int32_t op_9454 = 0;
    std::int32_t op_22d9c = 0;
    std::uint32_t op_22d52 = 0;
    std::int32_t op_22e4e = 0;
    std::uint16_t op_9174 = 0, op_91aa = 0;
    std::array<std::uint16_t, 4> op_91ce {};
    std::uint16_t op_9472 = 0;

    bool operator==(DripTable const&) const = default;
};

inline constexpr std::uint64_t DRIP_BYTES = 0x9358;
inline constexpr std::uint64_t DRIP_BYTES_END = 0x9367; // last byte

Result<DripTable> load_drip_table(rom::RomBytes rom);

// The quick operand of an ADDQ/SUBQ/MOVEQ-style instruction word: bits 9..11, where 0 stands for 8.
inline std::uint32_t quick_operand(std::uint16_t instruction)
{
    std::uint32_t data = (instruction >> 9) & 7;
    return data == 0 ? 8 : data;
}

} // namespace quillon::combat
