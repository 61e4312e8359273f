#pragma once

// The handlers of a section part: every round's registrations in round order,
// then the boss parts, then the part's own boss.

#include "core/result.h"
#include "enemies/registry.h"
#include "rom/image.h"
#include "stage/parts.h"

namespace quillon::section_combat {

// The first error of a registration, the boss record or the boss handler ends the build.
Result<enemies::HandlerRegistry> build_handler_registry(rom::RomBytes rom, stage::StageId id);

} // namespace quillon::section_combat
