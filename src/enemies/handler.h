#pragma once

// The behaviour of one or more object types. One handler object per type,
// built with the section's combat context from the parameters the cartridge
// holds for the type, shared by every instance of it; all per-instance state
// lives in the instance's slot.

#include "assets/collision_map.h"
#include "combat/spawn_list.h"
#include "enemies/instance.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::enemies {

class EnemyCtx;

// A sprite piece a handler adds to the game's sprite table beside its mapping.
// A stage object still to come (a scheduled pickup) carries its speed, kind and variant.
struct ExtraPiece {
    std::int32_t x = 0; // world pixels of the piece's top left corner
    std::int32_t y = 0;
    std::uint16_t attributes = 0; // the sprite attribute word
    std::uint8_t width = 1;       // in 8-pixel cells
    std::uint8_t height = 1;
    std::int32_t speed = 0; // 16.16 pixels per tick
    std::uint8_t pickup_kind = 0;
    std::uint8_t pickup_variant = 0; // 1: flagged; the look-ahead leaves 255 out

    bool operator==(ExtraPiece const&) const = default;
};

// Hit classes: what an applied attack does, and whether the instance can touch the player.
inline constexpr std::uint8_t CLASS_IMMUNE = 0;
inline constexpr std::uint8_t CLASS_DAMAGE = 3;

class EnemyHandler {
public:
    virtual ~EnemyHandler() = default;

    // "Enemy04 $12FD8", for the spawn record report.
    virtual std::string name() const = 0;
    virtual std::uint16_t box_id(std::uint16_t type) const;
    virtual void activate(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record) const;
    virtual void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                        assets::CollisionMap const& terrain) const = 0;
    // scroll_x and scroll_step are the camera's x and its step per tick, in 1/256 pixel.
    virtual std::vector<ExtraPiece> extra_pieces(EnemySlot const& slot, combat::SpawnRecord const& record,
                                                 std::int32_t scroll_x, std::int32_t scroll_step) const;
    virtual void update_defeated(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                                 assets::CollisionMap const& terrain) const;
    virtual std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const;
    virtual std::uint16_t screen_attack_damage(std::uint16_t type, std::uint16_t damage) const;
    // The dispatch integrates the instance's velocity after each step.
    virtual bool engine_motion() const;
    // Types the combat draws without a port of their own get an outline marker.
    virtual bool draws_marker() const;
    virtual bool awards_score(EnemyCtx const& ctx, std::uint16_t type, combat::SpawnRecord const& record) const;
    virtual bool contact_follow_up(std::uint16_t type) const;
    virtual bool player_contact() const;
};

// The stage's terrain as an instance on one of the two collision layers sees it.
class TerrainView final : public assets::CollisionMap {
public:
    TerrainView(assets::CollisionMap const& inner, std::uint8_t layer)
        : m_inner(inner)
        , m_layer(layer)
    {
    }

    std::uint32_t width_px() const override;
    std::uint32_t height_px() const override;
    bool is_solid(std::int32_t x, std::int32_t y) const override;
    bool is_solid_for(std::int32_t x, std::int32_t y, bool flag) const override;
    std::uint8_t cell_code(std::int32_t x, std::int32_t y) const override;
    std::uint8_t collision_code(std::int32_t x, std::int32_t y) const override;
    bool reserved_query(std::int32_t x, std::int32_t y) const override;
    bool is_blocking(std::int32_t x, std::int32_t y) const override;
    bool is_floor(std::int32_t x, std::int32_t y, std::int32_t direction) const override;
    bool wall_kind(std::int32_t x, std::int32_t y) const override;
    bool floor_kind(std::int32_t x, std::int32_t y, std::int32_t direction) const override;
    bool is_code5(std::int32_t x, std::int32_t y) const override;
    std::optional<std::uint8_t> block_at(std::int32_t x, std::int32_t y) const override;

    // The floor's kind as handlers read it: 0 no floor, $100 or $101 through
    // the floor codes (the low bit clear on code 8), 1 through code 13.
    std::uint16_t floor_kind_value(std::int32_t x, std::int32_t y, std::int32_t direction) const;

private:
    assets::CollisionMap const& m_inner;
    std::uint8_t m_layer;
};

} // namespace quillon::enemies
