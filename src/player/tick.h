#pragma once

// What one player tick carries from step to step. The Player keeps what
// outlives the tick; this holds the rest. Only the player's own sources
// include it.

#include "core/fixed.h"
#include "input/input.h"
#include "player/player.h"

#include <algorithm>
#include <initializer_list>

namespace quillon::player {

using input::Button;
using input::button_bit;
using input::Input;
using player_animation::Anim;

inline constexpr std::int32_t PX = 256;
inline constexpr std::int32_t GRAVITY = 52;

inline bool in_list(Anim anim, std::initializer_list<Anim> list)
{
    return std::find(list.begin(), list.end(), anim) != list.end();
}

inline std::int32_t head_offset(player_animation::PlayerTables const& tables, std::uint64_t frame, std::int32_t missing)
{
    return frame < tables.head_offsets.size() ? tables.head_offsets[frame] : missing;
}

struct Tick {
    Tick(Player const& player, player_animation::PlayerTables const& tables, Input buttons, TerrainQuery& query,
         PlayerContact const& contact, PlayerLinks& links)
        : tables(tables)
        , q(query)
        , contact(contact)
        , links(links)
        , buttons(buttons)
        , vy_start(player.vy)
        , x_start(player.x)
        , prev_on_ground(player.on_ground)
        , prev_ceiling_contact(player.ceiling_contact)
        , prev_wall_blocked(player.wall_blocked)
        , airborne_prev(!player.on_ground)
    {
    }

    player_animation::PlayerTables const& tables;
    TerrainQuery& q;
    PlayerContact const& contact;
    PlayerLinks& links;
    Input buttons;           // after forced control
    std::uint8_t forced = 0; // the contact's forced control code, 0 in an uncontrollable state

    // As the previous tick left them.
    std::int32_t const vy_start, x_start;
    std::uint8_t const prev_on_ground, prev_ceiling_contact, prev_wall_blocked;
    bool const airborne_prev;
    std::int32_t old_dir = 0;
    std::uint8_t old_dir_ticks = 0;

    // The decision state and the position in the animation the tick decides by.
    Anim s = Anim::Stand;
    std::uint16_t pos = 0;
    bool new_hit = false, died = false, busy = true;
    Anim hit_anim = Anim::Id0;

    bool c_pressed = false, c_held = false, jump_press = false, one_dir = false;
    std::int32_t px = 0, py = 0; // whole pixels, refreshed where the steps say

    bool start_ground = false, kick_cancelled = false;
    std::uint8_t start_code = 0;
    std::int32_t walk = 0;
    bool run_now = false, skip_air = false, grab_tick = false;
    std::int32_t hang_speed = 0;
    bool hang_lost = false;

    player_animation::PlayerAnimation predicted;
    Anim p = Anim::Stand; // the predicted next animation
    std::uint8_t attack_result = 2, attack_kind = 255, hang_act_input = 2;
    bool cast = false;
    std::uint8_t cast_kind = 0;

    bool takeoff = false, squat_just = false, skip_collision = false;
    std::int32_t gravity_word = GRAVITY;
    std::int32_t dx = 0, body = 56;
    bool code5_ahead = false;
    bool collision = false, standing = false, on_code12 = false, jumped = false, hover = false, bumped = false;
    bool sinking = false;
    std::int32_t settle_value = GRAVITY, vy_pre = 0;
};

} // namespace quillon::player
