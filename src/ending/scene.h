#pragma once

// The credits scene that closes the ending: a scrolling floor, a wavy
// background, the runner, and the credits rolling up through a window in the
// middle of the screen.

#include "core/result.h"
#include "ending/sprites.h"
#include "rom/image.h"
#include "rom/reader.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quillon::ending {

inline constexpr std::uint32_t SCENE_PALETTE_SET = 71;
inline constexpr std::uint64_t FLOOR_PATTERN_END = 0x10DD7;
inline constexpr std::uint64_t ROLL_PALETTE = 0x42B42;
inline constexpr std::uint64_t CREDIT_FONT_ART = 0x3A000;
inline constexpr std::uint16_t RUNNER_MAPPING = 938; // 938..941, eight renders each
inline constexpr std::size_t CREDIT_CELLS = 19;
// Plane A holds this many credit lines before it wraps onto the first.
inline constexpr std::uint32_t CREDIT_ROWS_HELD = 32;
// Display lines that show the credits; the rest show plane A's other half.
inline constexpr int WINDOW_FIRST = 33;
inline constexpr int WINDOW_LAST = 189;
inline constexpr std::int32_t RUNNER_Y = 162;

class EndingScene {
public:
    // Fails when a read fails; the ending keeps its cliff then.
    static Result<EndingScene> setup(rom::RomBytes rom, std::span<std::vector<std::uint8_t> const> credit_lines);

    void render(std::uint32_t visible_lines, std::uint32_t roll_offset, bool fade, std::uint32_t runner_x);

    vdp::Vdp const& screen() const { return m_screen; }
    std::uint32_t frame() const { return m_frame; }
    std::uint32_t lines_written() const { return m_lines_written; }

private:
    EndingScene() = default;
    void place_credit_line(std::uint32_t line);

    vdp::Vdp m_screen;
    std::vector<std::vector<std::uint16_t>> m_credit_words;
    std::array<std::vector<rom::SpritePiece>, 4> m_runner;
    std::vector<std::uint16_t> m_sine;
    std::array<std::uint16_t, 16> m_roll_palette {};
    std::array<SatEntry, FIXED_SPRITE_COUNT> m_fixed {};
    std::uint32_t m_lines_written = 0;
    std::uint32_t m_frame = 0;
    std::int32_t m_wave = 0;
};

} // namespace quillon::ending
