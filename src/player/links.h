#pragma once

// What the player tick may touch of combat and the game: the combat side
// implements CombatLink; the game session fills PlayerLinks every tick.

#include <array>
#include <cstdint>
#include <optional>

namespace quillon::player {

struct AttackSpawn {
    std::uint8_t result = 2;  // 0 melee strike, 1 thrown weapon, 2 nothing
    bool hud_changed = false; // shuriken count down or attack counter up
};

class CombatLink {
public:
    virtual ~CombatLink() = default;

    virtual std::uint16_t health() const = 0;
    virtual void set_health(std::uint16_t value) = 0;
    virtual bool invincible() const = 0;
    virtual bool dead() const = 0;
    // Sets the dead flag and clears the cast block.
    virtual void mark_dead() = 0;
    // Not finished, ninjutsu stock left, no cast block.
    virtual bool may_cast() const = 0;
    virtual std::uint8_t ninjutsu_kind() const = 0;
    // Stock down unless kind 3, cast counter up, kind 3 sets its flag.
    virtual void record_cast(std::uint8_t kind) = 0;
    virtual AttackSpawn spawn_player_attack(std::uint8_t kind, std::int32_t x, std::int32_t y, bool facing_left,
                                            bool airborne, std::int32_t vy)
        = 0;
};

struct PlayerLinks {
    std::int32_t start_x = 0, start_y = 0; // whole pixels at the start of the tick
    CombatLink* combat = nullptr;
    // 0: the HUD changed; 1: a ninjutsu started; 2: damage was taken.
    std::array<std::uint8_t, 3> game_flags {};
    bool damage_taken = false;
    bool ninjutsu_lock = false;
    // The kind of a ninjutsu cast this tick; the game puts a fresh effect in its slot.
    std::optional<std::uint8_t> ninjutsu_started;
};

} // namespace quillon::player
