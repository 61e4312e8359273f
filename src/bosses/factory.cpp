#include "bosses/factory.h"

#include "combat/boss_record.h"

#include <fmt/format.h>

namespace quillon::bosses {

Result<BossHandler> boss_handler_for_round(rom::RomBytes, stage::StageId, std::uint64_t round_index)
{
    if (round_index >= combat::BOSS_ROUND_INDICES)
        return fail(fmt::format("no boss handler for round index {}", round_index));
    return BossHandler {};
}

} // namespace quillon::bosses
