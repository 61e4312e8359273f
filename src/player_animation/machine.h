#pragma once

// The player's animation id is his state: the choice of the next animation
// from the flags of a tick, the action of the tick and the frame step.

#include "player_animation/anim.h"
#include "player_animation/tables.h"

#include <cstdint>

namespace quillon::player_animation {

struct PlayerAnimation {
    Anim anim = Anim::Stand;
    std::uint64_t frame = 1;
    std::uint16_t anim_pos = 0; // 8.8, high byte = frame index
    std::uint8_t fall_mark = 2;
    std::uint8_t finished = 0;
    std::uint8_t loop28 = 0;

    bool operator==(PlayerAnimation const&) const = default;
};

struct AnimInput {
    std::uint64_t cast = 0;
    std::uint64_t cast_kind = 0;
    std::uint64_t new_hit = 0;
    Anim hit_anim = Anim::Id0;
    std::int32_t vy = 0;
    std::int32_t dir = 0;
    std::uint8_t on_ground = 0, squat_started = 0, dir_pressed = 0, run_active = 0, crouch_wanted = 0, down_held = 0,
                 guard_held = 0, attack_pressed = 0, any_pressed = 0, pushed_back = 0, ceiling_contact = 0,
                 hang_blocked = 0, hanging = 0, dropping_through = 0, head_contact = 0, edge_support = 0,
                 wall_blocked = 0, blocked_standing = 0, soft_landing = 0, alt_stance = 0;
    std::uint8_t attack_result = 2;
    std::uint8_t hang_action = 2;
    std::uint8_t forced_transition = 255;
};

void choose_next_animation(PlayerTables const& tables, PlayerAnimation& a, AnimInput const& in);
void apply_action_animation(PlayerAnimation& a, AnimInput const& in);
// Choose, act, landing and wall rules, then step; returns the frame id shown.
std::uint64_t tick(PlayerTables const& tables, PlayerAnimation& a, AnimInput const& in);

} // namespace quillon::player_animation
