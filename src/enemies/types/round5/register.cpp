/*
 * Registers the commando under TYPE_10, then the bomb thrower under TYPE_28, ignoring the stage
 * id; a failing bomb-thrower load returns after the commando is already registered.
 */
#include "enemies/types/round5/handlers.h"

#include "enemies/types/round5/shared.h"

namespace quillon::enemies::types::round5 {

Result<void> register_round5_handlers(rom::RomBytes rom, stage::StageId, HandlerRegistry& registry)
{
    registry.register_handler(TYPE_10, make_commando(TRY(load_commando_params(rom))));
    registry.register_handler(TYPE_28, make_bomb_thrower(TRY(load_enemy28_params(rom))));
    return {};
}

} // namespace quillon::enemies::types::round5
