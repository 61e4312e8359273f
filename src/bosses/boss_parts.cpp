#include "bosses/boss_parts.h"

namespace quillon::bosses {

// Each boss part type is listed here once its boss exists; until then the
// type has no handler and the dispatch gives it the minimal behaviour.
Result<void> register_boss_part_handlers(rom::RomBytes, stage::StageId, enemies::HandlerRegistry&)
{
    return {};
}

} // namespace quillon::bosses
