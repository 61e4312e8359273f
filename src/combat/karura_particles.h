#pragma once

// The update rule of Karura's ambient particles: its defeat burst, its
// flutter particles and the sparks of its fall. The ambient update moves a
// living particle as usual.

#include "assets/collision_map.h"
#include "combat/objects.h"
#include "combat/random.h"
#include "combat/rom_tables.h"

#include <cstdint>

namespace quillon::combat {

struct ParticleStep {
    bool lives = false;
    std::uint16_t mapping = 0;

    bool operator==(ParticleStep const&) const = default;
};

// Called after the object's age was raised.
ParticleStep karura_particle_update(KaruraParticleData const& data, AmbientObject& object,
                                    assets::CollisionMap const& terrain, Random& random);

} // namespace quillon::combat
