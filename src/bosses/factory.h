#pragma once

// The boss handler of a round index, built anew for every section registry.

#include "core/result.h"
#include "enemies/handler.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <cstdint>
#include <memory>

namespace quillon::bosses {

using BossHandler = std::shared_ptr<enemies::EnemyHandler const>;

// Indices 0..7 (6 and 7 share the final boss); a round whose boss is not built
// yet gives no handler, and its boss part loads without a boss instance.
Result<BossHandler> boss_handler_for_round(rom::RomBytes rom, stage::StageId id, std::uint64_t round_index);

} // namespace quillon::bosses
