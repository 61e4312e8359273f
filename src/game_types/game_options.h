#pragma once

#include <cstdint>

namespace quillon::game_types {

// The five options a run starts with; shared by the menus, the game, the
// settings file (which never stores `invincible`) and the save files.
struct GameOptions {
    bool infinite = false; // infinite shurikens
    bool invincible = false;
    uint8_t level = 0;     // 0..3
    uint8_t shurikens = 0; // stock row 0..8; 8 means melee only
    uint8_t control = 0;   // control scheme 0..5

    friend constexpr bool operator==(GameOptions const&, GameOptions const&) = default;
};

} // namespace quillon::game_types
