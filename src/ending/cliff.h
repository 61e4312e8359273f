#pragma once

// The picture that opens the ending: a cliff fading in from black, sliding
// into place, flashing white, with drifting particles. Everything it shows is
// a function of the count the ending hands to `step`.

#include "core/result.h"
#include "ending/sprites.h"
#include "rom/image.h"
#include "rom/reader.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::ending {

inline constexpr std::uint32_t CLIFF_PALETTE_SET = 67;
inline constexpr std::uint16_t DRIFTER_MAPPING = 936;
inline constexpr std::uint16_t PARTICLE_MAPPING = 914;
inline constexpr std::uint16_t SPARK_MAPPING = 937;

// Counts of the sequence.
inline constexpr std::uint32_t CLIFF_FADE_IN = 33;
inline constexpr std::uint32_t CLIFF_FULL = 47;
inline constexpr std::uint32_t CLIFF_PAN = 78;
inline constexpr std::uint32_t CLIFF_DRIFT = 334;
inline constexpr std::uint32_t CLIFF_FLASH = 903;
inline constexpr std::uint32_t CLIFF_FLASH_FADE_END = 930;
inline constexpr std::uint32_t CLIFF_RETURN = 1052;
inline constexpr std::uint32_t CLIFF_RETURN_END = 1107;
inline constexpr std::uint32_t CLIFF_TICKS = 1108;

class Cliff {
public:
    static Result<Cliff> create(rom::RomBytes rom);

    void step(std::uint32_t count);

    vdp::Vdp const& screen() const { return m_screen; }
    std::array<std::uint16_t, vdp::Vdp::CRAM_SIZE> const& target_palette() const { return m_target; }

private:
    Cliff() = default;
    void step_palette(std::uint32_t count);
    void place_drift(std::uint32_t count, SpriteFill& fill) const;
    void place_return(std::uint32_t count, SpriteFill& fill) const;

    vdp::Vdp m_screen;
    std::vector<rom::SpritePiece> m_drifter, m_particle, m_spark;
    std::array<std::uint16_t, vdp::Vdp::CRAM_SIZE> m_target {};
    std::array<SatEntry, FIXED_SPRITE_COUNT> m_fixed {};
};

} // namespace quillon::ending
