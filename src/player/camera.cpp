/*
 * Moves the camera toward the player each tick. The held buttons first update how long a
 * horizontal and a vertical direction have been held. The player's screen position is then pulled
 * into a band: quickly when far outside it, and by at most 4 pixels across or 2 down a tick when
 * inside. The band narrows to one column or row by facing, attacks, section_camera bits or a
 * long-held up or down.
 */
#include "player/player.h"
#include "player/tick.h"

#include <algorithm>

namespace quillon::player {

namespace {

// The count restarts when the direction gains a bit it did not have, so
// turning from left (all bits) to right keeps it.
void count_direction(std::int32_t now, std::int32_t& stored, std::uint8_t& ticks)
{
    std::uint16_t bits = static_cast<std::uint16_t>(now), old = static_cast<std::uint16_t>(stored);
    if (bits & ~old)
        ticks = 0;
    stored = now;
    // A zero direction leaves the count as it is, and the next press restarts it because every bit
    // is new against zero.
    if (now != 0)
        ticks = saturate<std::uint8_t>(ticks + 1);
}

// The step that brings s into low..high, capped at limit. For example, s=100, low=112 and limit=4
// give -4; inside the band the step is 0.
std::int32_t toward_band(std::int32_t s, std::int32_t low, std::int32_t high, std::int32_t limit)
{
    if (s < low)
        return std::max(s - low, -limit);
    if (s > high)
        return std::min(s - high, limit);
    return 0;
}

} // namespace

void Player::follow_camera(std::uint16_t held, std::int32_t settle_value)
{
    Input const buttons { held, 0 };
    bool left = buttons.is_held(Button::Left), right = buttons.is_held(Button::Right);
    bool up = buttons.is_held(Button::Up), down = buttons.is_held(Button::Down);
    count_direction(std::int32_t { right } - std::int32_t { left }, camera_dir, camera_dir_ticks);
    bool one_vertical = up != down;
    count_direction(one_vertical ? std::int32_t { down } - std::int32_t { up } : 0, camera_vdir, camera_vdir_ticks);
    // Looking up or down needs that button alone.
    constexpr std::uint16_t OTHERS = button_bit(Button::Left) | button_bit(Button::Right) | button_bit(Button::C)
        | button_bit(Button::B) | button_bit(Button::Start) | button_bit(Button::A);
    if (held & OTHERS)
        camera_vdir_ticks = 0;
    // During a cast the direction counts still run, but the camera stays put.
    if (player_animation::is_cast(animation.anim))
        return;

    std::int32_t sx = (x >> 8) - camera_x;
    // On sinking ground the settle amount is not taken off y.
    std::int32_t s = on_ground && ground_code == assets::SINK_CODE ? 0 : settle_value;
    std::int32_t sy = ((y - s) >> 8) - camera_y;

    if (sx < 108) {
        camera_x += std::max(sx - 108, -8);
    } else if (sx > 180) {
        camera_x += std::min(sx - 180, 8);
    } else {
        std::int32_t low = 112, high = 176;
        // Leading pins the band to one column: 112 when looking right, 176 otherwise.
        auto lead = [&] { low = high = look_right ? 112 : 176; };
        if (section_camera & 0x8000) {
            low = high = 144;
        } else if (animation.anim == Anim::DiveKick || animation.anim == Anim::RunAttack) {
            look_right = !facing_left;
            lead();
        } else if (dir == 0) {
        } else if (camera_dir_ticks > 16) {
            look_right = dir > 0;
            lead();
        } else if ((look_right != 0) == (dir > 0)) {
            lead();
        }
        camera_x += toward_band(sx, low, high, 4);
    }

    // Beyond 88..216 the vertical catch-up is whole, with no cap.
    if (sy < 88) {
        camera_y += sy - 88;
    } else if (sy > 216) {
        camera_y += sy - 216;
    } else {
        std::int32_t top = 96, bottom = 208;
        if (on_ground || hanging) {
            // Bits 12 to 14 pick the row at 96 plus 16 each, so 0 gives 96 and 7 gives 208.
            top = bottom = 96 + 16 * ((section_camera >> 12) & 7);
            // Up or down held alone for over 47 ticks moves the row to 208 for up and 96 for down.
            if (one_vertical && !(held & OTHERS) && camera_vdir_ticks > 47)
                top = bottom = up ? 208 : 96;
        }
        camera_y += toward_band(sy, top, bottom, 2);
    }
}

} // namespace quillon::player
