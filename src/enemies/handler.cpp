/*
 * Gives the defaults every enemy handler inherits and the terrain view handlers query. TerrainView
 * wraps the stage's collision map for an instance on one of the two collision layers. It keeps
 * only the low four bits of each cell code and answers solidity, blocking, wall and floor
 * questions from the collision-map code sets. The default handler methods send a type with no
 * overrides down the registry's generic paths.
 */
#include "enemies/handler.h"

#include "assets/collision_map.h"

namespace quillon::enemies {

// make_enemy_slot takes a handler's box id over the record's mapping id, so a handler that keeps
// this default starts with box 0.
std::uint16_t EnemyHandler::box_id(std::uint16_t) const { return 0; }

void EnemyHandler::activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const&) const { slot.state = STATE_ACTIVE; }

std::vector<ExtraPiece> EnemyHandler::extra_pieces(EnemySlot const&, combat::SpawnRecord const&, std::int32_t,
                                                   std::int32_t) const
{
    return {};
}

// Unless overridden, a defeated instance keeps running its ordinary update.
void EnemyHandler::update_defeated(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                                   assets::CollisionMap const& terrain) const
{
    update(ctx, slot, record, terrain);
}

// CLASS_DAMAGE makes the registry use the type's fallback hit class.
std::uint8_t EnemyHandler::hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const { return CLASS_DAMAGE; }

std::uint16_t EnemyHandler::screen_attack_damage(std::uint16_t, std::uint16_t damage) const { return damage; }

bool EnemyHandler::engine_motion() const { return true; }

bool EnemyHandler::draws_marker() const { return false; }

bool EnemyHandler::awards_score(EnemyCtx const&, std::uint16_t, combat::SpawnRecord const&) const { return true; }

bool EnemyHandler::contact_follow_up(std::uint16_t) const { return false; }

bool EnemyHandler::player_contact() const { return true; }

std::uint32_t TerrainView::width_px() const { return m_inner.width_px(); }
std::uint32_t TerrainView::height_px() const { return m_inner.height_px(); }

// The inner map picks the code set from the layer flag.
bool TerrainView::is_solid(std::int32_t x, std::int32_t y) const { return m_inner.is_solid_for(x, y, m_layer != 0); }

bool TerrainView::is_solid_for(std::int32_t x, std::int32_t y, bool flag) const
{
    auto const code = cell_code(x, y);
    return (flag ? assets::LAYER1_SOLID_CODES : assets::LAYER0_SOLID_CODES).contains(code);
}

// Only the low nibble counts: an inner code of 0x2D reads as 13.
std::uint8_t TerrainView::cell_code(std::int32_t x, std::int32_t y) const { return m_inner.cell_code(x, y) & 15; }

std::uint8_t TerrainView::collision_code(std::int32_t x, std::int32_t y) const { return cell_code(x, y); }

bool TerrainView::reserved_query(std::int32_t, std::int32_t) const { return false; }

bool TerrainView::is_blocking(std::int32_t x, std::int32_t y) const
{
    return assets::ENEMY_BLOCKING_CODES.contains(assets::fold_code(cell_code(x, y)));
}

// The floor codes give 0x101 and code 8 gives 0x100. A folded 9 is floor only when direction is
// positive, and a folded 13 only when it is negative, giving 1. is_floor and floor_kind both
// reduce this to non-zero.
std::uint16_t TerrainView::floor_kind_value(std::int32_t x, std::int32_t y, std::int32_t direction) const
{
    auto const code = cell_code(x, y);
    auto const m = assets::fold_code(code);
    if (assets::SOLID_CODES.contains(m) || (m == 9 && direction > 0))
        return code != 8 ? 0x101 : 0x100;
    if (m == 13 && direction < 0)
        return 1;
    return 0;
}

bool TerrainView::is_floor(std::int32_t x, std::int32_t y, std::int32_t direction) const
{
    return floor_kind_value(x, y, direction) != 0;
}

bool TerrainView::wall_kind(std::int32_t x, std::int32_t y) const
{
    return assets::ENEMY_WALL_CODES.contains(cell_code(x, y));
}

bool TerrainView::floor_kind(std::int32_t x, std::int32_t y, std::int32_t direction) const
{
    return floor_kind_value(x, y, direction) != 0;
}

bool TerrainView::is_code5(std::int32_t x, std::int32_t y) const { return cell_code(x, y) == 5; }

std::optional<std::uint8_t> TerrainView::block_at(std::int32_t, std::int32_t) const { return std::nullopt; }

} // namespace quillon::enemies
