#pragma once

// Round 5's enemy handlers, each built around its parameter record, and the
// registration that reads the records and stores the handlers.

#include "core/result.h"
#include "enemies/handler.h"
#include "enemies/registry.h"
#include "enemies/types/round5/params.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <memory>

namespace quillon::enemies::types::round5 {

std::shared_ptr<EnemyHandler const> make_commando(CommandoParams params);
std::shared_ptr<EnemyHandler const> make_bomb_thrower(Enemy28Params params);

// Runs for every part, whatever its round; the first failing load ends it with its message.
Result<void> register_round5_handlers(rom::RomBytes rom, stage::StageId id, HandlerRegistry& registry);

} // namespace quillon::enemies::types::round5
