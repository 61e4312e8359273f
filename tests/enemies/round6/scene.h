#pragma once

// A round-6 handler over the round-3 scene: an enemy context of local lists,
// a terrain the test draws (a floor from y 200 down by default), and the
// fixture's parameters.

#include "../round3/scene.h"
#include "enemies/types/round6/handlers.h"
#include "enemies/types/round6/states.h"
#include "combat/karura_particles.h"

namespace quillon::enemies::types::round6::test {

using round2::test::live_slot;
using round2::test::loaded;
using Scene = round3::test::Scene;

} // namespace quillon::enemies::types::round6::test
