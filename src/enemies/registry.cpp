#include "enemies/registry.h"

#include "core/fixed.h"

namespace quillon::enemies {

namespace {

bool is_pair_type(std::uint16_t type) { return type == 0x8C || type == 0x90; }

} // namespace

void HandlerRegistry::register_handler(std::uint16_t type, std::shared_ptr<EnemyHandler const> handler)
{
    auto const index = static_cast<std::size_t>(type / 4);
    if (index < ENTRIES) m_entries[index] = std::move(handler);
}

EnemyHandler const* HandlerRegistry::find(std::uint16_t type) const
{
    if (type == combat::BOSS_TYPE) return m_boss.get();
    if (type % 4 != 0 || type / 4 >= ENTRIES) return nullptr;
    return m_entries[type / 4].get();
}

std::uint8_t fallback_hit_class(std::uint16_t type)
{
    switch (type) {
    case 0x0C: case 0x60: case 0x68: case 0x70: case 0xDC: case 0xF0: return 4;
    case 0x8C: case 0x90: return 5;
    case 0x94: case 0xEC: return 6;
    default: return CLASS_DAMAGE;
    }
}

std::uint8_t HandlerRegistry::hit_class(std::uint16_t type, EnemySlot const& slot, std::uint8_t power) const
{
    if (auto const* handler = find(type)) {
        auto const answer = handler->hit_class(slot, type, power);
        if (is_pair_type(type)) return answer == 0 ? 0 : 5;
        if (answer != CLASS_DAMAGE) return answer;
    } else if (slot.state == STATE_HURT) {
        return is_pair_type(type) ? 5 : 1;
    }
    return fallback_hit_class(type);
}

bool HandlerRegistry::contact_follow_up(std::uint16_t type) const
{
    auto const* handler = find(type);
    return handler != nullptr && handler->contact_follow_up(type);
}

EnemySlot make_enemy_slot(combat::SpawnRecord const& record, std::uint64_t index, HandlerRegistry const& registry)
{
    EnemySlot slot;
    slot.spawn_index = index;
    slot.x = slot.home_x = record.x;
    slot.y = slot.home_y = record.y;
    auto const* handler = registry.find(record.type);
    slot.box_id = handler != nullptr ? handler->box_id(record.type) : record.mapping_id;
    slot.health = static_cast<std::uint16_t>(record.health_minus_1 + 1u);
    return slot;
}

namespace {

// Adds the velocity and the carried fraction; the fraction keeps the low 16 bits.
void integrate(std::int32_t& position, std::uint16_t& fraction, std::int32_t velocity)
{
    auto const sum = static_cast<std::int64_t>(velocity) + fraction;
    position = wrap32(static_cast<std::int64_t>(position) + floor_div(sum, std::int64_t { 65536 }));
    fraction = static_cast<std::uint16_t>(sum & 0xFFFF);
}

} // namespace

void motion_step(EnemySlot& slot, std::int32_t camera_x, std::int32_t camera_y, std::int32_t view_left,
                 std::int32_t view_right)
{
    slot.vy = saturate<std::int32_t>(static_cast<std::int64_t>(slot.vy) + slot.ay);
    slot.vx = saturate<std::int32_t>(static_cast<std::int64_t>(slot.vx) + slot.ax);
    integrate(slot.x, slot.x_frac, slot.vx);
    integrate(slot.y, slot.y_frac, slot.vy);
    auto const x = static_cast<std::int64_t>(slot.x);
    auto const dy = static_cast<std::int64_t>(camera_y) + 112 - slot.y;
    slot.off_screen = x <= static_cast<std::int64_t>(camera_x) + view_left - 96
            || x >= static_cast<std::int64_t>(camera_x) + view_right + 96 || dy >= 256 || dy <= -256;
}

} // namespace quillon::enemies
