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

// The generator's three particle kinds (blown particles, drips, bubbles) and
// the drop's life: it clings, falls, lands, pauses and spreads.
struct DripTable {
    std::array<DripFrame, 8> frame_list {};
    std::array<DropFrame, 4> drop_frames {};
    std::uint16_t blow_tick_mask = 0; // a blown particle on ticks where this masks to 0
    std::int32_t blow_dx = 0, blow_dy = 0;
    std::uint16_t blow_dy_mask = 0;
    std::uint32_t blow_vx = 0;
    std::uint16_t blow_ay_mask = 0;
    std::uint16_t blow_ay = 0;
    std::uint16_t particle_mapping = 0; // blown particles and drips
    std::uint16_t blow_attr = 0;
    std::uint16_t drip_delay_mask = 0, drip_delay_base = 0;
    std::uint16_t drip_dx_mask = 0;
    std::int32_t drip_dx = 0;
    std::array<std::uint16_t, 4> drop_attrs {}; // clinging, falling, landed, spread
    std::int32_t drop_gravity = 0;
    std::int32_t splash_pause = 0, spread_time = 0;
    std::array<std::uint8_t, 16> drip_bytes {};
    std::uint16_t bubble_delay_mask = 0, bubble_delay_base = 0;
    std::uint16_t bubble_dx_mask = 0;
    std::int32_t bubble_dx = 0;
    std::int32_t bubble_dy = 0;
    std::uint16_t bubble_ay = 0;
    std::array<std::uint16_t, 8> bubble_frames {}; // mapping and attribute, four times
    std::array<DripSpot, 12> spots {};
    std::int32_t splash_life = 0;
    std::uint32_t drift_speed = 0; // the drifting drops' speed beyond 4 pixels a tick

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
