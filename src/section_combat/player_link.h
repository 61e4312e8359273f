#pragma once

// The player's view of combat, over the live combat context: health and death,
// the ninjutsu stock and selection, and starting attacks; and the rider's.

#include "player/links.h"
#include "section_combat/context.h"
#include "section_combat/hits.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::section_combat {

// The context keeps the selected ninjutsu in ninjutsu_byte, the casts in
// ninjutsu_bytes[0] and the mark that kind 3 was cast in ninjutsu_bytes[1].
class ContextCombatLink final : public player::CombatLink {
public:
    explicit ContextCombatLink(CombatContext& context)
        : m_context(context)
    {
    }

    // While set (the game's own state), no ninjutsu may be cast; a death clears it.
    bool cast_blocked() const { return m_cast_blocked; }
    void set_cast_blocked(bool blocked) { m_cast_blocked = blocked; }

    std::uint16_t health() const override;
    void set_health(std::uint16_t value) override;
    bool invincible() const override;
    bool dead() const override;
    void mark_dead() override;
    bool may_cast() const override;
    std::uint8_t ninjutsu_kind() const override;
    void record_cast(std::uint8_t kind) override;
    player::AttackSpawn spawn_player_attack(std::uint8_t kind, std::int32_t x, std::int32_t y, bool facing_left,
                                            bool airborne, std::int32_t vy) override;

    // The rider's side. The hits on a rider at (x, y), who faces right and meets no forced hit.
    CombatOutcome resolve_rider_hits(std::int32_t x, std::int32_t y, std::int32_t camera_x, std::int32_t camera_y)
    {
        return resolve_player_hits(m_context, x, y, false, camera_x, camera_y, ContactHit {});
    }
    // What the rider publishes as combat reads the player's in normal play, the protection timer he keeps,
    // his attacks' sounds to hand on, and the ambient objects his board leaves.
    std::optional<std::uint64_t>& player_anim() { return m_context.weapons().player_anim; }
    std::uint64_t& player_frame() { return m_context.tick().player_frame; }
    PlayerBlock& player_block() { return m_context.weapons().player_block; }
    std::uint8_t& riding() { return m_context.tick().riding; }
    std::uint16_t& invulnerable_timer() { return m_context.run().invulnerable_timer; }
    std::vector<std::uint8_t>& weapon_sounds() { return m_context.weapons().weapon_sounds; }
    std::vector<combat::AmbientObject>& ambient() { return m_context.objects().ambient_objects; }

private:
    CombatContext& m_context;
    bool m_cast_blocked = false;
};

} // namespace quillon::section_combat
