#pragma once

// The update rule of the ambient kinds 14 to 16, the particles of Karura:
// its defeat burst (14), its flutter particles (15) and the sparks of its
// fall (16). The ambient update moves a living particle as usual.

#include "assets/collision_map.h"
#include "combat/objects.h"
#include "combat/random.h"
#include "combat/rom_tables.h"

#include <cstdint>

namespace quillon::combat {

inline constexpr std::uint8_t KIND_KARURA_BURST = 14;
inline constexpr std::uint8_t KIND_KARURA_FLUTTER = 15;
inline constexpr std::uint8_t KIND_KARURA_SPARK = 16;

struct ParticleStep {
    bool lives = false;
    std::uint16_t mapping = 0;

    bool operator==(ParticleStep const&) const = default;
};

// Called after the object's age was raised.
ParticleStep karura_particle_update(Data0379f4 const& data, AmbientObject& object,
                                    assets::CollisionMap const& terrain, Random& random);

} // namespace quillon::combat
