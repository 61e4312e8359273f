#pragma once

// Every registration of the game's enemy types and bosses, in the order a
// section part's handlers are built: rounds 1 to 7, then the boss parts, then
// the part's own boss.

#include "enemies/registry.h"

#include <cstdint>
#include <span>

namespace quillon::bosses {

enemies::Registrations handler_registrations();

// The part's boss, when the round's boss record names one.
Result<void> register_section_boss(rom::RomBytes rom, stage::StageId id, enemies::HandlerRegistry& registry);

// The boss art groups the part's boss asks the game to load during its fight, in the order it asks: the game
// loads them once with the stage, so that the fight never meets art the cartridge cannot give.
Result<std::span<std::uint8_t const>> boss_art_requests(rom::RomBytes rom, stage::StageId id);

} // namespace quillon::bosses
