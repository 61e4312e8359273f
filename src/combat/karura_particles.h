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

inline constexpr std::uint8_t KIND_KARURA_BURST = kind_byte(AmbientKind::KaruraBurst);
inline constexpr std::uint8_t KIND_KARURA_FLUTTER = kind_byte(AmbientKind::KaruraFlutter);
inline constexpr std::uint8_t KIND_KARURA_SPARK = kind_byte(AmbientKind::KaruraSpark);

struct ParticleStep {
    bool lives = false;
    std::uint16_t mapping = 0;

    bool operator==(ParticleStep const&) const = default;
};

// Called after the object's age was raised.
ParticleStep karura_particle_update(KaruraParticleData const& data, AmbientObject& object,
                                    assets::CollisionMap const& terrain, Random& random);

} // namespace quillon::combat
