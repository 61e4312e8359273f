/*
 * Implements the player's combat link over the shared combat context, reading and writing its run,
 * weapon and hand-over state; only the cast block lives in the link itself. may_cast gates casting
 * and record_cast books it, while spawn_player_attack hands over the jump state before delegating
 * to the section's spawner.
 */
#include "section_combat/player_link.h"

#include "section_combat/weapons.h"

#include <algorithm>

namespace quillon::section_combat {

inline constexpr std::uint8_t MIJIN = 3; // costs no stock

std::uint16_t ContextCombatLink::health() const { return m_context.run().health; }

void ContextCombatLink::set_health(std::uint16_t value)
{
    // Health is stored in one byte, so larger values clamp rather than wrap; e.g. 300 stores 255.
    m_context.run().health = static_cast<std::uint8_t>(std::min<std::uint16_t>(value, 0xFF));
}

bool ContextCombatLink::invincible() const { return m_context.run().invincible != 0; }

bool ContextCombatLink::dead() const { return m_context.run().player_dead != 0; }

void ContextCombatLink::mark_dead()
{
    m_context.run().player_dead = 1;
    // A death clears the cast block, leaving may_cast gated by the dead flag.
    m_cast_blocked = false;
}

bool ContextCombatLink::may_cast() const
{
    return m_context.run().player_dead == 0 && m_context.weapons().ninjutsu_stock != 0 && !m_cast_blocked;
}

std::uint8_t ContextCombatLink::ninjutsu_kind() const { return m_context.weapons().ninjutsu_byte; }

void ContextCombatLink::record_cast(std::uint8_t kind)
{
    // The stock never drops below zero; a cast at zero stock is still counted below.
    if (kind != MIJIN && m_context.weapons().ninjutsu_stock != 0)
        m_context.weapons().ninjutsu_stock -= 1;
    // The cast counter is a byte and wraps from 255 to 0.
    m_context.weapons().ninjutsu_bytes[0] = static_cast<std::uint8_t>(m_context.weapons().ninjutsu_bytes[0] + 1);
    if (kind == MIJIN)
        m_context.weapons().ninjutsu_bytes[1] = 1;
}

player::AttackSpawn ContextCombatLink::spawn_player_attack(std::uint8_t kind, std::int32_t x, std::int32_t y,
                                                           bool facing_left, bool airborne, std::int32_t vy)
{
    // The throw's height follows the jump: the player hands over his state first.
    m_context.weapons().player_block.airborne = airborne ? 1 : 0;
    m_context.weapons().player_block.vertical_speed = vy;
    // These snapshots decide the second field: the attack counts as spawned when a shuriken was
    // spent or the hand-over attack count rose.
    auto const shurikens = m_context.run().shurikens;
    auto const attacks = m_context.hand_overs().attack_count;
    auto const result = section_combat::spawn_player_attack(m_context, kind, x, y, facing_left);
    return { result, m_context.run().shurikens < shurikens || m_context.hand_overs().attack_count > attacks };
}

} // namespace quillon::section_combat
