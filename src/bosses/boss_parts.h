#pragma once

// The handlers of the boss parts (types $78 and $7C), registered for every
// section part whatever its round, after the rounds' own registrations.

#include "core/result.h"
#include "enemies/registry.h"
#include "rom/image.h"
#include "stage/parts.h"

namespace quillon::bosses {

Result<void> register_boss_part_handlers(rom::RomBytes rom, stage::StageId id, enemies::HandlerRegistry& registry);

} // namespace quillon::bosses
