/*
 * Registers the six round-7 enemy types, each handler built from parameters loaded from the ROM. A
 * load that fails makes TRY return its error early, so the types registered after it are left out.
 */
#include "enemies/types/round7/handlers.h"

namespace quillon::enemies::types::round7 {

Result<void> register_round7_handlers(rom::RomBytes rom, stage::StageId, HandlerRegistry& registry)
{
    registry.register_handler(TYPE_50, make_swooper(TRY(load_swooper_params(rom))));
    registry.register_handler(TYPE_C4, make_crawler(TRY(load_crawler_params(rom))));
    registry.register_handler(TYPE_DC, make_turret(TRY(load_turret_params(rom))));
    registry.register_handler(TYPE_E8, make_emitter(TRY(load_emitter_params(rom))));
    registry.register_handler(TYPE_EC, make_recoil_gun(TRY(load_recoil_gun_params(rom))));
    registry.register_handler(TYPE_F0, make_cannon(TRY(load_cannon_params(rom))));
    return {};
}

} // namespace quillon::enemies::types::round7
