/*
 * Gathers the functions that fill a section part's handler registry, and decides from the round's
 * boss record whether a part gets a boss handler and boss art. handler_registrations hands out a
 * fixed list whose last entry is register_section_boss, so the boss is set after every enemy type
 * and boss part handler has registered. Both boss functions first ask combat::section_boss_record
 * and do nothing when it reports no boss. A failed read passes out through TRY.
 */
#include "bosses/content.h"

#include "bosses/boss7.h"
#include "bosses/boss_parts.h"
#include "bosses/factory.h"
#include "combat/boss_record.h"
#include "enemies/types/forest/forest.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round3/handlers.h"
#include "enemies/types/round4/handlers.h"
#include "enemies/types/round5/handlers.h"
#include "enemies/types/round6/handlers.h"
#include "enemies/types/round7/handlers.h"

#include <array>

namespace quillon::bosses {

namespace {

// Every one runs for every part, whatever its round.
constexpr std::array<enemies::Registration, 9> REGISTRATIONS {
    enemies::types::forest::register_round1_handlers,
    enemies::types::round2::register_round2_handlers,
    enemies::types::round3::register_round3_handlers,
    enemies::types::round4::register_round4_handlers,
    enemies::types::round5::register_round5_handlers,
    enemies::types::round6::register_round6_handlers,
    enemies::types::round7::register_round7_handlers,
    register_boss_part_handlers,
    register_section_boss,
};

} // namespace

// Returns the constant array as Registrations, so every call gives the same nine entries in the
// same order.
enemies::Registrations handler_registrations() { return REGISTRATIONS; }

Result<void> register_section_boss(rom::RomBytes rom, stage::StageId id, enemies::HandlerRegistry& registry)
{
    // A record read that fails returns the error before the registry is touched. Without a record
    // the registry keeps whatever boss it already had.
    if (TRY(combat::section_boss_record(rom, id)))
        registry.set_boss(TRY(boss_handler_for_round(rom, id, id.round_index())));
    return {};
}

Result<std::span<std::uint8_t const>> boss_art_requests(rom::RomBytes rom, stage::StageId id)
{
    if (!TRY(combat::section_boss_record(rom, id)))
        return std::span<std::uint8_t const> {};
    // Only the final boss (round indices 6 and 7) loads art of its own.
    std::uint64_t const round = id.round_index();
    // These are the same two indices that boss_handler_for_round maps to the final boss handler,
    // so that boss's handler and its art go together.
    if (round == 6 || round == 7)
        return std::span<std::uint8_t const>(BOSS7_ART_GROUPS);
    return std::span<std::uint8_t const> {};
}

} // namespace quillon::bosses
