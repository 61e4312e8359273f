#pragma once

// Round 3's enemy handlers, each built around its parameter record, and the
// registration that reads the records and stores the handlers.

#include "core/result.h"
#include "enemies/handler.h"
#include "enemies/registry.h"
#include "enemies/types/round3/params.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <memory>

namespace quillon::enemies::types::round3 {

std::shared_ptr<EnemyHandler const> make_flier(FlierParams params);
std::shared_ptr<EnemyHandler const> make_spitter(SpitterParams params);
std::shared_ptr<EnemyHandler const> make_rock(EnemyA4Params params);
std::shared_ptr<EnemyHandler const> make_crawler(EnemyA8Params params);
std::shared_ptr<EnemyHandler const> make_collapse(CollapseParams params);
std::shared_ptr<EnemyHandler const> make_grabber(EnemyCCParams params);
std::shared_ptr<EnemyHandler const> make_critter(EnemyFCParams params);

// Runs for every part, whatever its round; the first failing load ends it with its message.
Result<void> register_round3_handlers(rom::RomBytes rom, stage::StageId id, HandlerRegistry& registry);

} // namespace quillon::enemies::types::round3
