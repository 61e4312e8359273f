#include "section_combat/registry.h"

#include "bosses/boss_parts.h"
#include "bosses/factory.h"
#include "combat/boss_record.h"
#include "enemies/forest/forest.h"
#include "enemies/round2/handlers.h"
#include "enemies/round3/handlers.h"
#include "enemies/round4/handlers.h"
#include "enemies/round5/handlers.h"
#include "enemies/round6/handlers.h"
#include "enemies/round7/handlers.h"

#include <array>

namespace quillon::section_combat {

namespace {

using Registration = Result<void> (*)(rom::RomBytes, stage::StageId, enemies::HandlerRegistry&);

// Rounds 1 to 7 in round order, then the boss parts ($78 and $7C). Every one
// runs for every part, whatever its round; each is listed here once it exists.
constexpr std::array<Registration, 7> REGISTRATIONS {
    enemies::forest::register_round1_handlers,
    enemies::round2::register_round2_handlers,
    enemies::round3::register_round3_handlers,
    enemies::round4::register_round4_handlers,
    enemies::round5::register_round5_handlers,
    enemies::round6::register_round6_handlers,
    enemies::round7::register_round7_handlers,
};

} // namespace

Result<enemies::HandlerRegistry> build_handler_registry(rom::RomBytes rom, stage::StageId id)
{
    enemies::HandlerRegistry registry;
    for (auto registration : REGISTRATIONS)
        TRY(registration(rom, id, registry));
    TRY(bosses::register_boss_part_handlers(rom, id, registry));
    if (TRY(combat::section_boss_record(rom, id)))
        registry.set_boss(TRY(bosses::boss_handler_for_round(rom, id, id.round_index())));
    return registry;
}

} // namespace quillon::section_combat
