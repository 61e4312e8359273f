#include "enemies/round7/handlers.h"

namespace quillon::enemies::round7 {

Result<void> register_round7_handlers(rom::RomBytes rom, stage::StageId, HandlerRegistry& registry)
{
    registry.register_handler(TYPE_50, make_swooper(TRY(load_swooper_params(rom))));
    registry.register_handler(TYPE_C4, make_crawler(TRY(load_crawler_params(rom))));
    // The turret, the beam emitter and the recoiling gun have no handler yet: their
    // records are still read so that a short image fails here as it will then.
    TRY(load_turret_params(rom));
    TRY(load_emitter_params(rom));
    TRY(load_recoil_gun_params(rom));
    registry.register_handler(TYPE_F0, make_cannon(TRY(load_cannon_params(rom))));
    return {};
}

} // namespace quillon::enemies::round7
