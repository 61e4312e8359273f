/*
 * Builds a handler for each of seven round-3 enemy types from parameters loaded from the ROM and
 * registers it under the type's number; the stage id is unused, and success returns an empty
 * result.
 */
#include "enemies/types/round3/handlers.h"

namespace quillon::enemies::types::round3 {

Result<void> register_round3_handlers(rom::RomBytes rom, stage::StageId, HandlerRegistry& registry)
{
    registry.register_handler(0x64, make_flier(TRY(load_flier_params(rom))));
    registry.register_handler(0x98, make_spitter(TRY(load_spitter_params(rom))));
    registry.register_handler(0xA4, make_rock(TRY(load_enemy_a4_params(rom))));
    registry.register_handler(0xA8, make_crawler(TRY(load_enemy_a8_params(rom))));
    registry.register_handler(0xC0, make_collapse(TRY(load_collapse_params(rom))));
    registry.register_handler(0xCC, make_grabber(TRY(load_enemy_cc_params(rom))));
    registry.register_handler(0xFC, make_critter(TRY(load_enemy_fc_params(rom))));
    return {};
}

} // namespace quillon::enemies::types::round3
