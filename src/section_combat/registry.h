#pragma once

// The handlers of a section part, built by the registrations the caller hands
// over (the game's types and bosses), in their order.

#include "core/result.h"
#include "enemies/registry.h"
#include "rom/image.h"
#include "stage/parts.h"

namespace quillon::section_combat {

// The first error of a registration ends the build.
Result<enemies::HandlerRegistry> build_handler_registry(rom::RomBytes rom, stage::StageId id,
                                                        enemies::Registrations registrations);

} // namespace quillon::section_combat
