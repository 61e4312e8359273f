#pragma once

// Round 6's enemy handlers, each built around its parameter record, and the
// registration that reads the records and stores the handlers.

#include "core/result.h"
#include "enemies/handler.h"
#include "enemies/registry.h"
#include "enemies/types/round6/params.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <memory>

namespace quillon::enemies::types::round6 {

inline constexpr std::uint16_t TYPE_8C = 0x8C;
inline constexpr std::uint16_t TYPE_90 = 0x90;
inline constexpr std::uint16_t TYPE_9C = 0x9C;
inline constexpr std::uint16_t TYPE_C8 = 0xC8;
inline constexpr std::uint16_t TYPE_F8 = 0xF8;

std::shared_ptr<EnemyHandler const> make_shuttle(ShuttleParams params);
std::shared_ptr<EnemyHandler const> make_dart_trap(DartTrapParams params);
std::shared_ptr<EnemyHandler const> make_runner(RunnerParams params);
std::shared_ptr<EnemyHandler const> make_karura(KaruraParams params);

// Runs for every part, whatever its round; the first failing load ends it with its message.
Result<void> register_round6_handlers(rom::RomBytes rom, stage::StageId id, HandlerRegistry& registry);

} // namespace quillon::enemies::types::round6
