/*
 * Builds each of round 2's nine enemy handlers from parameters read off the cartridge and
 * registers it under its type code.
 */
#include "enemies/types/round2/handlers.h"

namespace quillon::enemies::types::round2 {

// The stage id is ignored. The loaders run in the order listed, and a failed one returns its error
// from here.
Result<void> register_round2_handlers(rom::RomBytes rom, stage::StageId, HandlerRegistry& registry)
{
    registry.register_handler(0x04, make_walking_thrower(TRY(load_enemy04_params(rom))));
    registry.register_handler(0x08, make_runner_sender(TRY(load_enemy08_params(rom))));
    registry.register_handler(0x0C, make_runner(TRY(load_enemy0c_params(rom))));
    registry.register_handler(0x1C, make_mid_boss(TRY(load_enemy1c_params(rom))));
    // Type $94's set comes from load_enemy94_params as GuardParams.
    registry.register_handler(0x94, make_guard(TRY(load_enemy94_params(rom))));
    registry.register_handler(0x2C, make_standing_thrower(TRY(load_enemy2c_params(rom))));
    registry.register_handler(0x40, make_pickup_scheduler(TRY(load_pickup_scheduler(rom))));
    registry.register_handler(0xB0, make_gun_post(TRY(load_enemyb0_params(rom))));
    registry.register_handler(0xE0, make_kusarigama(TRY(load_kusarigama_params(rom))));
    return {};
}

} // namespace quillon::enemies::types::round2
