#pragma once

// Round 4's enemy handlers, each built around its parameter record, and the
// registration that reads the records and stores the handlers.

#include "combat/rom_tables.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "enemies/registry.h"
#include "enemies/types/round4/params.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <memory>

namespace quillon::enemies::types::round4 {

inline constexpr std::uint16_t TYPE_GUARD = 0x18;
inline constexpr std::uint16_t TYPE_FLAMER = 0x30;
inline constexpr std::uint16_t TYPE_CIRCLER = 0x38;
inline constexpr std::uint16_t TYPE_EMITTER = 0x3C;
inline constexpr std::uint16_t TYPE_DROPPER = 0x60;
inline constexpr std::uint16_t TYPE_VENT = 0x68;
inline constexpr std::uint16_t TYPE_SPAWNER = 0x6C;
inline constexpr std::uint16_t TYPE_SHOOTER = 0x70;
inline constexpr std::uint16_t TYPE_WALKER = 0xE4;

std::shared_ptr<EnemyHandler const> make_guard(GuardParams params);
std::shared_ptr<EnemyHandler const> make_flamer(FlamerParams params);
std::shared_ptr<EnemyHandler const> make_circler(CirclerParams params);
std::shared_ptr<EnemyHandler const> make_emitter(EmitterParams params);
std::shared_ptr<EnemyHandler const> make_skimmer(SkimmerParams params);
std::shared_ptr<EnemyHandler const> make_vent(VentParams params);
std::shared_ptr<EnemyHandler const> make_spawner(SpawnerParams params);
std::shared_ptr<EnemyHandler const> make_walker(WalkerParams params);

// The 8-bit direction (0 right, 64 down, 128 left, 192 up) of (dx, dy), its slope
// found by halving the combat tables' tangent table.
std::uint8_t bomb_direction(combat::CombatRomTables const& tables, std::int32_t dx, std::int32_t dy);

// Runs for every part, whatever its round; the first failing read ends it with its message.
Result<void> register_round4_handlers(rom::RomBytes rom, stage::StageId id, HandlerRegistry& registry);

} // namespace quillon::enemies::types::round4
