#include "bosses/boss_parts.h"

#include "bosses/round3/hydra.h"
#include "bosses/round5/boss5.h"

namespace quillon::bosses {

// Each boss part type is listed here once its boss exists; until then the
// type has no handler and the dispatch gives it the minimal behaviour.
Result<void> register_boss_part_handlers(rom::RomBytes rom, stage::StageId, enemies::HandlerRegistry& registry)
{
    registry.register_handler(HYDRA_PART_TYPE, TRY(new_hydra_part_handler(rom)));
    TRY(new_boss5_parts_handler(rom, registry));
    return {};
}

} // namespace quillon::bosses
