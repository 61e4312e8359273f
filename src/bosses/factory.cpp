/*
 * Maps a round index to a boss handler that is built anew on each call, each one loaded from the
 * cartridge by its round's own loader.
 */
#include "bosses/factory.h"

#include "bosses/round1/boss1.h"
#include "bosses/round2/boss2.h"
#include "bosses/round3/hydra.h"
#include "bosses/round5/boss5.h"
#include "bosses/round6/boss6.h"
#include "bosses/round4/boss4.h"
#include "bosses/round7/boss7.h"
#include "combat/boss_record.h"

#include <fmt/format.h>

namespace quillon::bosses {

Result<BossHandler> boss_handler_for_round(rom::RomBytes rom, stage::StageId, std::uint64_t round_index)
{
    // An index at or past combat::BOSS_ROUND_INDICES fails with the index in the message rather
    // than giving an empty handler.
    if (round_index >= combat::BOSS_ROUND_INDICES)
        return fail(fmt::format("no boss handler for round index {}", round_index));
    if (round_index == 0)
        return new_boss1_handler(rom);
    if (round_index == 1)
        return new_boss2_handler(rom);
    if (round_index == 2)
        return new_hydra_handler(rom);
    if (round_index == 3)
        return new_boss4_handler(rom);
    if (round_index == 4)
        return load_boss5(rom);
    if (round_index == 5)
        return new_boss6_handler(rom);
    // Indices 6 and 7 build the same final boss handler, in step with boss_art_requests.
    if (round_index == 6 || round_index == 7)
        return new_boss7_handler(rom);
    return BossHandler {};
}

} // namespace quillon::bosses
