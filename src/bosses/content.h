#pragma once

// Every registration of the game's enemy types and bosses, in the order a
// section part's handlers are built: rounds 1 to 7, then the boss parts, then
// the part's own boss.

#include "enemies/registry.h"

namespace quillon::bosses {

enemies::Registrations handler_registrations();

// The part's boss, when the round's boss record names one.
Result<void> register_section_boss(rom::RomBytes rom, stage::StageId id, enemies::HandlerRegistry& registry);

} // namespace quillon::bosses
