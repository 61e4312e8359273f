/*
 * Reads each round-4 enemy type's parameters from the ROM and registers one handler per type. The
 * landing parameters are loaded first and passed to every type that fires landing shots. The
 * vent's fields and lists are loaded in two separate steps before its handler is registered. TRY
 * returns the first failed load's error from the function; handlers registered before that failure
 * stay in the registry.
 */
#include "enemies/types/round4/handlers.h"

namespace quillon::enemies::types::round4 {

Result<void> register_round4_handlers(rom::RomBytes rom, stage::StageId, HandlerRegistry& registry)
{
    // Loaded once and passed to the guard, emitter, both skimmers and spawner, so all of them
    // share one surface line and projectile mapping.
    auto const landing = TRY(load_landing_params(rom));
    auto guard = TRY(load_guard_params(rom, landing));
    auto vent = TRY(load_vent_fields(rom));
    guard.escort = TRY(load_escort_params(rom));
    registry.register_handler(TYPE_GUARD, make_guard(std::move(guard)));
    registry.register_handler(TYPE_FLAMER, make_flamer(TRY(load_flamer_params(rom))));
    registry.register_handler(TYPE_CIRCLER, make_circler(TRY(load_circler_params(rom))));
    registry.register_handler(TYPE_EMITTER, make_emitter(TRY(load_emitter_params(rom, landing))));
    // The skimmer handler treats any nonzero variant as the dropper and 0 as the shooter, so one
    // factory serves both types.
    registry.register_handler(TYPE_DROPPER, make_skimmer(TRY(load_skimmer_params(rom, 1, landing))));
    // Fills the lists into the vent fields loaded earlier; the vent is moved into its handler only
    // after this step succeeds.
    TRY(load_vent_lists(rom, vent));
    registry.register_handler(TYPE_VENT, make_vent(std::move(vent)));
    registry.register_handler(TYPE_SPAWNER, make_spawner(TRY(load_spawner_params(rom, landing))));
    registry.register_handler(TYPE_SHOOTER, make_skimmer(TRY(load_skimmer_params(rom, 0, landing))));
    registry.register_handler(TYPE_WALKER, make_walker(TRY(load_walker_params(rom))));
    return {};
}

} // namespace quillon::enemies::types::round4
