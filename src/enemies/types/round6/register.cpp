/*
 * Builds each round-6 handler from parameters read out of the ROM and registers it under its type
 * code. The two shuttle types share one factory with different parameter sets, and the stage id is
 * not used.
 */
#include "enemies/types/round6/handlers.h"

namespace quillon::enemies::types::round6 {

Result<void> register_round6_handlers(rom::RomBytes rom, stage::StageId, HandlerRegistry& registry)
{
    registry.register_handler(TYPE_8C, make_shuttle(TRY(load_shuttle_params(rom, SHUTTLE_8C))));
    registry.register_handler(TYPE_90, make_shuttle(TRY(load_shuttle_params(rom, SHUTTLE_90))));
    registry.register_handler(TYPE_9C, make_runner(TRY(load_runner_params(rom))));
    registry.register_handler(TYPE_C8, make_dart_trap(TRY(load_dart_trap_params(rom))));
    registry.register_handler(TYPE_F8, make_karura(TRY(load_karura_params(rom))));
    return {};
}

} // namespace quillon::enemies::types::round6
