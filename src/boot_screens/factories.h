#pragma once

// The boot screens leave through the scene factory. They hold the builders
// shared with the run that made them; the builders reach back to the shared
// record weakly, so the entry's handle is what keeps it alive.

#include "modes/factory.h"

#include <cstdint>
#include <memory>

namespace quillon::boot_screens {

using Scenes = std::shared_ptr<modes::SceneBuilders const>;

// Fills the start-up logo, intro and story rows of `builders`.
void add_boot_screens(std::shared_ptr<modes::SceneBuilders> const& builders);

// The factory's answer for `request`, or none (a screen this build lacks) when there are no builders.
std::optional<modes::Transition> leave_to(Scenes const& scenes, modes::SceneContext const& context,
                                          std::uint8_t request);

} // namespace quillon::boot_screens
