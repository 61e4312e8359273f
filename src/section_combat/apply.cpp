/*
 * Applies a player attack to one enemy slot, or defers it. apply_hit_to_slot asks the registry for
 * the hit class and takes health for damaging classes, marking the slot hurt or defeated with a
 * BCD score. For hurt and for defeats with an effect it keeps the hit position that later becomes
 * a spark. It also queues the sound and reports the hit in the outcome. defer_hit_to_slot instead
 * stores the attack on the slot under a fresh serial.
 */
#include "section_combat/step.h"

#include <algorithm>

namespace quillon::section_combat {

using enemies::EnemySlot;

std::uint32_t bcd_score(std::uint16_t score_bcd)
{
    std::uint32_t value = 0;
    // Four nibbles are read from high to low as decimal digits, so 0x1250 gives 1250.
    for (int shift = 12; shift >= 0; shift -= 4)
        value = value * 10 + ((score_bcd >> shift) & 15u);
    return value & 0xFFFF;
}

std::uint32_t apply_hit_to_slot(enemies::HandlerRegistry const& registry, std::uint16_t type, std::uint16_t score_bcd,
                                EnemySlot& slot, enemies::Attack const& attack, CombatOutcome& outcome)
{
    slot.hit_this_tick = 1;
    // A source id of 0 leaves the last recorded source unchanged.
    if (attack.source_id != 0)
        slot.last_hit_source = attack.source_id;
    if (slot.fighting()) {
        slot.hit_from_set = 0;
        auto const hit_class = registry.hit_class(type, slot, attack.power);
        // Classes 3, 4 and 6 take damage, and 0, 1, 5, 7 and 8 leave pending_hit as it was. Every
        // other class is deflected.
        switch (hit_class) {
        case 0:
        case 1:
        case 5:
        case 7:
        case 8: break;
        case 3:
        case 4:
        case 6: {
            auto const h = slot.health;
            auto const p = std::uint16_t { attack.power };
            // Damage is capped at health: with power 8, health 9 leaves 1 and is hurt, while
            // health 8 or 5 reaches 0 and is defeated. Class 6 defeats give no defeat effect, and
            // damage_taken stops at 0xFFFF.
            auto const d = std::min(p, h);
            slot.health = static_cast<std::uint16_t>(h - d);
            slot.damage_taken = static_cast<std::uint16_t>(std::min<std::uint32_t>(slot.damage_taken + d, 0xFFFF));
            if (h > p) {
                slot.state = enemies::STATE_HURT;
                slot.pending_hit = enemies::HIT_HURT;
            } else {
                slot.defeat_running = 1;
                slot.defeat_effect = hit_class != 6;
                slot.pending_score = bcd_score(score_bcd);
                slot.state = enemies::STATE_DEFEATED;
                slot.pending_hit = enemies::HIT_DEFEATED;
            }
            if (d > 0) {
                // The hit code is 0 for a thrown attack, 3 for a special one and otherwise weapon
                // + 1.
                auto const code = attack.thrown ? 0 : attack.special ? 3 : static_cast<std::uint8_t>(attack.weapon + 1);
                outcome.hits.push_back({ type, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(h <= p) });
            }
            break;
        }
        default: slot.pending_hit = enemies::HIT_DEFLECTED; break;
        }
    }
    // This switch reads pending_hit whether or not this call set it. The hit position is kept for
    // make_hit_sparks on hurts and on defeats with an effect, and deflected thrown attacks make no
    // sound.
    switch (slot.pending_hit) {
    case enemies::HIT_HURT:
    case enemies::HIT_DEFEATED:
        if (slot.pending_hit == enemies::HIT_HURT || slot.defeat_effect != 0) {
            slot.hit_from_x = attack.from_x;
            slot.hit_from_y = attack.from_y;
            slot.hit_from_kind = slot.pending_hit;
            slot.hit_from_set = 1;
        }
        outcome.sounds.push_back(attack.sound);
        break;
    case enemies::HIT_DEFLECTED:
        if (attack.thrown == 0)
            outcome.sounds.push_back(attack.sound);
        break;
    default: outcome.sounds.push_back(attack.sound); break;
    }
    outcome.weapon_flags |= attack.weapon;
    return attack.weapon;
}

std::uint32_t defer_hit_to_slot(std::uint32_t& attack_id_counter, EnemySlot& slot, enemies::Attack attack)
{
    // The counter is raised first, so from 0 the first deferred attack gets serial 1; the attack
    // is taken by value and stored as a Serial attack.
    attack_id_counter += 1;
    attack.kind = enemies::AttackKind::Serial;
    attack.hit_serial = attack_id_counter;
    slot.pending_attack = attack;
    return attack_id_counter;
}

} // namespace quillon::section_combat
