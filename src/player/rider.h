#pragma once

// The player as the riding modes move him, lent to the riding tick for one call.

#include "player/player.h"

#include <cstdint>

namespace quillon::player {

// What the riding tick reads and moves of the player: position and motion (8.8), the animation it shows,
// the camera its scroll sets, the flags it hands on, and what it only reads (the camera's height, the jump
// ninjutsu's high jump, the alternate stance, the crouch).
class Rider {
public:
    explicit Rider(Player& player)
        : m_player(player)
    {
    }

    std::int32_t& x() const { return m_player.x; }
    std::int32_t& y() const { return m_player.y; }
    std::int32_t& vx() const { return m_player.vx; }
    std::int32_t& vy() const { return m_player.vy; }
    std::int32_t& settle() const { return m_player.settle; }
    std::int32_t& camera_x() const { return m_player.camera_x; }
    player_animation::PlayerAnimation& animation() const { return m_player.animation; }
    std::uint64_t& tick_count() const { return m_player.tick_count; }
    std::uint8_t& on_ground() const { return m_player.on_ground; }
    std::uint8_t& facing_left() const { return m_player.facing_left; }
    std::uint8_t& moved() const { return m_player.moved; }
    std::uint8_t& squat_started() const { return m_player.squat_started; }

    std::int32_t camera_y() const { return m_player.camera_y; }
    bool high_jump() const { return m_player.high_jump != 0; }
    bool alt_stance() const { return m_player.alt_stance != 0; }
    bool down_held() const { return m_player.down_held != 0; }

private:
    Player& m_player;
};

} // namespace quillon::player
