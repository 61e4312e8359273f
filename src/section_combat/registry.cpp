/*
 * Builds a section part's handler registry by running each registration the caller passes, in
 * order, against one shared registry.
 */
#include "section_combat/registry.h"

namespace quillon::section_combat {

Result<enemies::HandlerRegistry> build_handler_registry(rom::RomBytes rom, stage::StageId id,
                                                        enemies::Registrations registrations)
{
    enemies::HandlerRegistry registry;
    for (auto registration : registrations)
        TRY(registration(rom, id, registry));
    return registry;
}

} // namespace quillon::section_combat
