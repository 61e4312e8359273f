#pragma once

// Round 1's forest: the ninja ($14), the komuso ($24), the hopper ($44), the
// samurai ($B4) and the samurai leader ($B8), the round's mid-boss. One set of
// parameters serves the five types; the handler tells them apart by the type
// code of the spawn record it is handed.

#include "core/result.h"
#include "enemies/types/forest/params.h"
#include "enemies/handler.h"
#include "enemies/registry.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace quillon::enemies::types::forest {

inline constexpr std::uint16_t NINJA = 0x14;
inline constexpr std::uint16_t KOMUSO = 0x24;
inline constexpr std::uint16_t HOPPER = 0x44;
inline constexpr std::uint16_t SAMURAI = 0xB4;
inline constexpr std::uint16_t LEADER = 0xB8;

// States of the forest's types beyond the common ones.
inline constexpr std::uint8_t STATE_HIDDEN = 1;
inline constexpr std::uint8_t STATE_THROWING = 3;
inline constexpr std::uint8_t STATE_CROUCHING = 4; // the samurai rests in it, the hopper leaves
inline constexpr std::uint8_t STATE_AIRBORNE = 5;

// What every instance of the five types reads; immutable once built.
struct ForestData {
    ForestParams params;
    std::set<std::uint64_t> round6_ninja_entries; // spawn entries of round 6's ninjas
};

// The label of a type code: the code's distance from $14, rotated right by 4 bits, picks it.
std::string forest_label(std::uint16_t type);

class ForestHandler final : public EnemyHandler {
public:
    // `type` only picks the label; the spawn record's type picks the behaviour.
    ForestHandler(std::shared_ptr<ForestData const> data, std::uint16_t type)
        : m_data(std::move(data))
        , m_type(type)
    {
    }

    std::string name() const override { return forest_label(m_type); }
    std::uint16_t box_id(std::uint16_t type) const override;
    void activate(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record) const override;
    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    void update_defeated(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                         assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const override;
    bool engine_motion() const override { return false; }

    ForestData const& data() const { return *m_data; }

private:
    std::shared_ptr<ForestData const> m_data;
    std::uint16_t m_type;
};

// Registers the forest handler for its five type codes (codes past the registry's end get none). Every
// round's registration runs for every part; the forest's does not depend on which.
Result<void> register_round1_handlers(rom::RomBytes rom, stage::StageId part, HandlerRegistry& registry);

} // namespace quillon::enemies::types::forest
