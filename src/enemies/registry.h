#pragma once

// The handler of every object type of a section part, and the one step of
// one instance: waking a dormant record in the spawn window, running its
// handler, integrating its motion, scoring its defeat, and the minimal
// behaviour of a type without a handler.

#include "assets/collision_map.h"
#include "combat/spawn_list.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "enemies/instance.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace quillon::enemies {

class EnemyCtx;

// At most this many live non-boss instances.
inline constexpr std::uint64_t MAX_LIVE_INSTANCES = 12;

class HandlerRegistry {
public:
    static constexpr std::size_t ENTRIES = 64; // entry n serves type code 4n

    // A code of 256 or more is ignored.
    void register_handler(std::uint16_t type, std::shared_ptr<EnemyHandler const> handler);
    void set_boss(std::shared_ptr<EnemyHandler const> handler) { m_boss = std::move(handler); }

    // 256 is the boss; codes that are not multiples of 4 have none.
    EnemyHandler const* find(std::uint16_t type) const;
    bool has_boss() const { return m_boss != nullptr; }

    std::uint8_t hit_class(std::uint16_t type, EnemySlot const& slot, std::uint8_t power) const;
    bool contact_follow_up(std::uint16_t type) const;

    // One step of one instance; ctx.instances().current_index() must hold the slot's index.
    void dispatch(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record, std::uint64_t tick_count,
                  assets::CollisionMap const& terrain) const;

    bool operator==(HandlerRegistry const&) const = default;

private:
    std::array<std::shared_ptr<EnemyHandler const>, ENTRIES> m_entries {};
    std::shared_ptr<EnemyHandler const> m_boss;
};

// What registers the handlers of some types for a section part; the first error ends the build. The types
// and bosses hand their registrations to the combat, which runs them in the order given.
using Registration = Result<void> (*)(rom::RomBytes rom, stage::StageId id, HandlerRegistry& registry);
using Registrations = std::span<Registration const>;

// The class a type falls back on when its handler answers 3 or it has none.
std::uint8_t fallback_hit_class(std::uint16_t type);

// The slot a spawn record starts with (dormant).
EnemySlot make_enemy_slot(combat::SpawnRecord const& record, std::uint64_t index, HandlerRegistry const& registry);

// The velocity integration of a live instance and its off-screen test.
void motion_step(EnemySlot& slot, std::int32_t camera_x, std::int32_t camera_y, std::int32_t view_left,
                 std::int32_t view_right);

} // namespace quillon::enemies
