#pragma once

// The swing table: what each swing kind sounds like, hurts with, lasts through and strikes with.

#include "section_combat/context.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quillon::section_combat {

inline constexpr std::uint8_t NO_SOUND = 255;

struct SwingShape {
    std::uint16_t duration = 0;
    std::uint16_t sound_tick = 0;
    std::uint8_t swing_sound = NO_SOUND; // event ids
    std::uint8_t damage = 0;
    std::uint8_t hit_sound = 0;
    std::uint8_t weapon = 0;
    std::uint8_t special = 0;
    std::array<std::uint8_t, 2> animations {}; // the player animations it lasts through; a repeat when only one
    // The box: its mapping while active, the active window and the origin's offset from the player.
    std::uint16_t mapping = 0;
    std::uint16_t active_from = 0;
    std::uint16_t active_to = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
};

// In the order of SwingKind.
inline constexpr std::array<SwingShape, SWING_KIND_COUNT> SWING_SHAPES { {
    { 15, 4, 4, 1, 34, 0, 0, { 5, 24 }, 210, 4, 11, 12, -48 },            // Slash
    { 15, 4, 4, 1, 35, 0, 0, { 12, 12 }, 210, 4, 7, 12, -16 },            // CrouchSlash
    { 15, 4, 4, 1, 34, 0, 0, { 18, 37 }, 210, 4, 11, 16, -60 },           // AirSlash
    { 15, 4, NO_SOUND, 1, 36, 1, 0, { 20, 53 }, 213, 4, 7, 12, -8 },      // Kick
    { 32767, 4, NO_SOUND, 1, 36, 1, 1, { 59, 60 }, 215, 0, 32765, 0, 0 }, // BoardKick
    { 31, 20, 37, 3, 38, 0, 0, { 29, 29 }, 211, 20, 27, 4, -8 },          // RunningSlash
    { 15, 4, 4, 1, 34, 0, 0, { 34, 34 }, 210, 4, 7, 20, -40 },            // HangSlash
    { 15, 8, 5, 3, 34, 0, 0, { 6, 6 }, 211, 8, 11, 28, -8 },              // PoweredSlash
    { 15, 4, 5, 3, 34, 0, 0, { 13, 13 }, 214, 4, 7, 12, -8 },             // PoweredCrouchSlash
    { 15, 8, 5, 3, 34, 0, 0, { 19, 38 }, 211, 8, 11, 20, -8 },            // PoweredAirSlash
    { 15, 8, 5, 3, 34, 0, 0, { 35, 35 }, 216, 8, 11, 36, 24 },            // PoweredHangSlash
    { 15, 4, 4, 1, 34, 0, 0, { 52, 52 }, 210, 4, 11, 16, -68 },           // RideSlash
    { 15, 8, 5, 3, 34, 0, 0, { 55, 55 }, 211, 8, 11, 20, -24 },           // PoweredRideSlash
    { 15, 4, 4, 1, 34, 0, 0, { 61, 61 }, 210, 4, 11, 12, -48 },           // BoardSlash
    { 15, 8, 5, 3, 34, 0, 0, { 63, 63 }, 211, 8, 11, 28, -8 },            // PoweredBoardSlash
} };

constexpr SwingShape const& swing_shape(SwingKind kind) { return SWING_SHAPES[std::to_underlying(kind)]; }

} // namespace quillon::section_combat
