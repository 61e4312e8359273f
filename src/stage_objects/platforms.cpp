// Platforms that carry the player: shuttles, lifts, falling, path, sinking,
// crumbling, floating, drifting and collapsing platforms.

#include "stage_objects/device_kinds.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stage_objects::device_kinds {

// Bit 0 of param keeps the shuttle idle until the player first touches it, and bit 7 holds the
// direction. A param of 256 or more moves it along y instead of x.
bool shuttle(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    d.vx = d.vy = 0;
    std::uint8_t contact = read_contact(d);
    if (contact && (d.param & 1)) {
        d.param &= ~1u;
        request_sound(p.objects.tables, p.outcome, SOUND_START);
    }
    if (d.param & 1)
        return true;
    bool vertical = d.param >= 256;
    std::int32_t pos = vertical ? d.y : d.x;
    std::int32_t lo = vertical ? d.y_min : d.x_min;
    std::int32_t hi = vertical ? d.y_max : d.x_max;
    // The direction flips whenever the position is outside [lo, hi). With x_min 100 and x_max 200,
    // reaching x = 200 reverses it. The hi bound is exclusive.
    if (pos < lo || pos >= hi)
        d.param ^= 0x80;
    std::int32_t s = (d.param & 0x80) ? -0xC000 : 0xC000;
    if (vertical) {
        d.vy = s;
        if (contact && feet_below(c, d) < 11)
            carry(c, d, s);
    } else {
        d.vx = s;
        if (contact && feet_below(c, d) < 17) {
            // A horizontal carry moves the player's x directly by s / 256 with wrapping
            // arithmetic, and asks carry for no vertical move.
            c.player.x = std::int32_t(std::uint32_t(c.player.x) + std::uint32_t(s / 256));
            carry(c, d, 0);
        }
    }
    return true;
}

// Bit 0 of param waits for the player's touch, and bit 7 marks the top as reached. While the
// player is uncontrollable the lift neither moves nor changes state.
bool lift(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    d.vy = 0;
    bool held = uncontrollable(c);
    std::int32_t speed = 0;
    std::int32_t py = player_py(c);
    if (!held) {
        if (d.param & 0x80) {
            speed = 0;
        } else if (d.param & 1) {
            if (d.contact) {
                // 0xFF7E clears bits 0 and 7 together, starting the climb.
                d.param &= 0xFF7E;
                p.outcome.lift_started = 1;
                request_sound(p.objects.tables, p.outcome, SOUND_START);
                d.last_player_y = py;
                // base_y stores the lift's height relative to the camera plus 128. It can later be
                // re-placed after the camera moves.
                d.base_y = d.y - c.camera_y + 128;
            }
            return true;
        } else if (d.y > d.y_min) {
            d.vy = speed = -0x8000;
            // If the player's y jumped by more than 255 since the last tick, the lift is re-placed
            // from its camera-relative base_y.
            if (std::llabs(std::int64_t(py) - d.last_player_y) > 255)
                d.y = d.base_y + c.camera_y - 128;
            d.last_player_y = py;
            d.base_y = d.y - c.camera_y + 128;
        } else {
            d.param |= 0x80;
            request_sound(p.objects.tables, p.outcome, SOUND_STOP);
        }
    }
    if (read_contact(d) && feet_below(c, d) <= 16) {
        carry(c, d, speed);
        std::int32_t px = player_px(c);
        std::int32_t feet = player_py(c);
        // When the cell 64 above the feet is solid, animations 0 to 4 move up by 7 and a ceiling
        // squeeze is reported. If the cell 48 above is also solid and the player is controllable,
        // the player is crushed.
        if (assets::LAYER0_SOLID_CODES.contains(c.terrain.cell_code(px, feet - 64))) {
            auto& anim = c.player.animation.anim;
            if (std::uint64_t(anim) <= 4)
                anim = Anim(std::uint64_t(anim) + 7);
            p.outcome.ceiling_squeeze = 1;
            if (!held && assets::LAYER0_SOLID_CODES.contains(c.terrain.cell_code(px, feet - 48)))
                crush(c, p.outcome);
        }
    }
    return true;
}

bool falling_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::uint8_t contact = read_contact(d);
    // Only a player standing on it starts the drop, but any player on it shakes it.
    if (state_of<FallingState>(d) == FallingState::Waiting) {
        // A drop starts only while the player stands, crouches or runs within 16 of the surface.
        if (!contact || feet_below(c, d) > 16)
            return true;
        Anim const anim = c.player.animation.anim;
        if (anim == Anim::Stand || anim == Anim::Crouch || anim == Anim::Run) {
            set_state(d, FallingState::Dropping);
            d.counter = 96;
        }
    }
    if (d.timer > 0) {
        d.timer -= 1;
        // While timer is above 0, x toggles bit 0 on ticks where timer's bit 1 is clear, which
        // shakes it.
        if ((d.timer & 2) == 0)
            d.x ^= 1;
        if (contact && feet_below(c, d) <= 16)
            carry(c, d, d.vy);
        return true;
    }
    d.ay = 0x1000;
    // After the drop is set up, counter 96 reaches 0 on the 96th call, removing the platform. A
    // counter already at 0 restarts at 95.
    d.counter = d.counter == 0 ? 95 : d.counter - 1;
    if (d.counter == 0)
        return false;
    if (contact && feet_below(c, d) <= 16)
        carry(c, d, d.vy);
    return true;
}

static std::int32_t sign_of(std::int32_t v) { return (v > 0) - (v < 0); }

static void start_path(Pass& p, StageDevice& d)
{
    // Each tick flips bits 0 and 8 of the frame, and movement starts when timer reaches exactly 0.
    d.frame ^= 0x101;
    d.timer -= 1;
    if (d.timer == 0) {
        request_sound(p.objects.tables, p.outcome, SOUND_START);
        set_state(d, PathState::Moving);
        d.step = 0;
    }
}

// A step lasts until both its counts have run out; its speeds hold until the next one.
static void follow_path(Pass& p, StageDevice& d)
{
    d.timer = std::max(d.timer - 1, 0);
    d.counter = std::max(d.counter - 1, 0);
    if (d.timer != 0 || d.counter != 0)
        return;
    // param's low two bits choose the step list. Reading past its end acts like the (0, 0) pair
    // that ends the path.
    auto const& list = p.objects.tables.step_lists[d.param & 3];
    StepPair pair = d.step < list.size() ? list[d.step] : StepPair {};
    d.step += 1;
    if (pair.first == 0 && pair.second == 0) {
        set_state(d, PathState::Ending);
        d.timer = 64;
        return;
    }
    // Each byte is signed: its size is a tick count and its sign a direction at 65536 per tick.
    // For (0xFD, 4): timer 3, vx -65536, counter 4, vy 65536, and the step lasts 4 ticks.
    std::int32_t a = std::int8_t(pair.first), b = std::int8_t(pair.second);
    d.timer = std::abs(a);
    d.counter = std::abs(b);
    d.vx = sign_of(a) * 65536;
    d.vy = sign_of(b) * 65536;
}

// False once the platform has gone; its record may come back.
static bool end_path(Pass& p, StageDevice& d)
{
    // Motion stops while the frame flickers. When timer reaches 0 the platform is made inactive
    // and removed.
    d.vx = d.vy = d.ax = d.ay = 0;
    d.frame ^= 0x101;
    d.timer -= 1;
    if (d.timer != 0)
        return true;
    clear_active(p.objects, d);
    return false;
}

bool path_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    switch (state_of<PathState>(d)) {
    case PathState::Starting: start_path(p, d); break;
    case PathState::Moving: follow_path(p, d); break;
    case PathState::Unstarted:
    case PathState::Ending:
        if (!end_path(p, d))
            return false;
        break;
    }
    if (read_contact(d) && feet_below(c, d) <= 16) {
        // The player moves horizontally by vx / 256, and carry handles the vertical part.
        c.player.x = std::int32_t(std::uint32_t(c.player.x) + std::uint32_t(d.vx / 256));
        carry(c, d, d.vy);
    }
    return true;
}

bool sinking_column(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    // A column whose y has passed 639 is removed.
    if (d.y > 639)
        return false;
    std::uint8_t contact = read_contact(d);
    bool near = std::int64_t(player_py(c)) - d.y + 128 < 16;
    // The column carries with an extra offset of 128, matching the 128 in the nearness test.
    auto column_carry = [&] { carry(c, d, d.vy, 128); };
    switch (state_of<ColumnState>(d)) {
    case ColumnState::Standing: {
        if (!contact || !near)
            return true;
        Anim const anim = c.player.animation.anim;
        if (anim == Anim::Crouch || anim == Anim::Stand) {
            set_state(d, ColumnState::Sinking);
            request_sound(p.objects.tables, p.outcome, SOUND_START);
            d.ay = 0x400;
        }
        column_carry();
        return true;
    }
    case ColumnState::Sinking:
        d.ay = 0x400;
        if (near && contact)
            column_carry();
        return true;
    }
    return true;
}

bool crumbling_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::uint8_t contact = read_contact(d);
    // Once crumbling it keeps counting down even after the player leaves.
    if (state_of<CrumbleState>(d) == CrumbleState::Whole && !contact)
        return true;
    set_state(d, CrumbleState::Crumbling);
    // When the timer runs out, block debris is spawned at the platform and the platform is
    // removed.
    if (d.timer <= 0) {
        spawn_block_debris(p.objects, d.x, d.y, d.layer, c.camera_x, c.camera_y, p.outcome.sounds);
        return false;
    }
    d.timer -= 1;
    if (contact && feet_below(c, d) < 16)
        c.player.y = std::int32_t(std::uint32_t(d.y) << 8);
    return true;
}

bool float_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::uint8_t contact = read_contact(d);
    // With contact it moves down at timer speed, otherwise up at the same speed. The speed drops
    // to 0 at y_min going up, or at y_max going down when timer is non-zero.
    d.vy = contact ? d.timer : std::int32_t(0u - std::uint32_t(d.timer));
    if ((d.vy < 0 && d.y <= d.y_min) || (d.vy >= 0 && d.timer != 0 && d.y >= d.y_max))
        d.vy = 0;
    // Only platforms whose param high byte is 2 bob and play the float sound.
    bool bobs = (d.param >> 8) == 2;
    if (contact) {
        if (state_of<FloatState>(d) == FloatState::Free && bobs) {
            set_state(d, FloatState::Ridden);
            request_sound(p.objects.tables, p.outcome, SOUND_FLOAT);
        }
        // counter is added to the feet distance and passed to carry as an extra offset.
        if (std::int64_t(feet_below(c, d)) + d.counter <= 15)
            carry(c, d, d.vy, d.counter);
    } else {
        set_state(d, FloatState::Free);
        if (d.vy == 0 && bobs) {
            static constexpr std::int32_t BOB[] = { 0, 1, 2, 1 };
            // At rest without a rider, y follows 0, 1, 2, 1 over the low two bits of anim_counter,
            // and y_min moves with it.
            d.y = d.y_min = d.base_y + BOB[c.anim_counter & 3];
        }
    }
    return true;
}

bool drift_platform(Pass& p, StageDevice& d)
{
    if (d.off_screen)
        return false;
    // The low 16 bits of param, read as signed, set the speed. 0xFFFE gives -2 * 4096 = -8192.
    d.vy = std::int16_t(d.param) * 4096;
    // Only a contact value of exactly 1 carries the player.
    if (read_contact(d) == 1 && feet_below(p.context, d) <= 16)
        carry(p.context, d, d.vy);
    return true;
}

// It shakes until its timer runs out, then stops holding the player and plays out its last frames.
static void collapse(StageDevice& d)
{
    if (d.timer > 0) {
        d.timer -= 1;
        // x toggles bit 1 on ticks where timer's low two bits are clear.
        if ((d.timer & 3) == 0)
            d.x ^= 2;
    }
    if (d.timer != 0)
        return;
    d.solid = 0;
    if (d.counter > 0) {
        d.counter = std::max(d.counter - 16, 0);
        // The frame is 291 plus counter >> 8, as counter drops by 16 per tick. From 512, counter
        // 496 shows 292, and 240 (after 17 ticks) shows 291.
        d.frame = std::uint16_t((d.counter >> 8) + 291);
    }
}

bool collapsing_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    if (state_of<CollapseState>(d) == CollapseState::Collapsing)
        collapse(d);
    // Feet within 15 start the collapse and snap the player onto it each tick. Once solid is
    // cleared, contact may no longer register.
    if (read_contact(d) && feet_below(c, d) <= 15) {
        set_state(d, CollapseState::Collapsing);
        c.player.y = std::int32_t(std::uint32_t(d.y) << 8);
    }
    return true;
}

} // namespace quillon::stage_objects::device_kinds
