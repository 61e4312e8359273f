#pragma once

// Round 2's instances stepped together over the scene's floor.

#include "../world.h"
#include "scene.h"

namespace quillon::enemies::types::round2::test {

using World = enemies::test::World<Scene, register_round2_handlers>;

} // namespace quillon::enemies::types::round2::test
