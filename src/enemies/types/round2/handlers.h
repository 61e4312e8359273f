#pragma once

// Round 2's enemy handlers, each built around its parameter record, and the
// registration that reads the records and stores the handlers.

#include "core/result.h"
#include "enemies/handler.h"
#include "enemies/registry.h"
#include "enemies/types/round2/params.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <memory>

namespace quillon::enemies::types::round2 {

std::shared_ptr<EnemyHandler const> make_walking_thrower(Enemy04Params params);
std::shared_ptr<EnemyHandler const> make_runner_sender(Enemy08Params params);
std::shared_ptr<EnemyHandler const> make_runner(Enemy0CParams params);
std::shared_ptr<EnemyHandler const> make_mid_boss(Enemy1CParams params);
std::shared_ptr<EnemyHandler const> make_guard(GuardParams params);
std::shared_ptr<EnemyHandler const> make_standing_thrower(Enemy2CParams params);
std::shared_ptr<EnemyHandler const> make_pickup_scheduler(PickupScheduler params);
std::shared_ptr<EnemyHandler const> make_gun_post(EnemyB0Params params);
std::shared_ptr<EnemyHandler const> make_kusarigama(KusarigamaParams params);

// Runs for every part, whatever its round; the first failing load ends it with its message.
Result<void> register_round2_handlers(rom::RomBytes rom, stage::StageId id, HandlerRegistry& registry);

} // namespace quillon::enemies::types::round2
