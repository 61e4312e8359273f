#pragma once

// Round 7's enemy handlers, each built around its parameter record, and the
// registration that reads the records and stores the handlers.

#include "core/result.h"
#include "enemies/handler.h"
#include "enemies/registry.h"
#include "enemies/types/round7/params.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <memory>

namespace quillon::enemies::types::round7 {

inline constexpr std::uint16_t TYPE_50 = 0x50;
inline constexpr std::uint16_t TYPE_C4 = 0xC4;
inline constexpr std::uint16_t TYPE_DC = 0xDC;
inline constexpr std::uint16_t TYPE_E8 = 0xE8;
inline constexpr std::uint16_t TYPE_EC = 0xEC;
inline constexpr std::uint16_t TYPE_F0 = 0xF0;

std::shared_ptr<EnemyHandler const> make_swooper(SwooperParams params);
std::shared_ptr<EnemyHandler const> make_crawler(CrawlerParams params);
std::shared_ptr<EnemyHandler const> make_recoil_gun(RecoilGunParams params);
std::shared_ptr<EnemyHandler const> make_turret(TurretParams params);
std::shared_ptr<EnemyHandler const> make_emitter(EmitterParams params);
std::shared_ptr<EnemyHandler const> make_cannon(CannonParams params);

// Runs for every part, whatever its round; the first failing load ends it with its message,
// the types before it staying registered.
Result<void> register_round7_handlers(rom::RomBytes rom, stage::StageId id, HandlerRegistry& registry);

} // namespace quillon::enemies::types::round7
