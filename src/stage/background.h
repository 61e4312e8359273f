#pragma once

#include "stage/boss_planes.h"
#include "stage/data.h"

#include <optional>

namespace quillon::stage {

// The planes a scene draws instead of the stage's own: the boss planes, or
// the 6-3 picture built from the layout.
std::optional<BackgroundPlanes> build_background_planes(StageData const& data);

} // namespace quillon::stage
