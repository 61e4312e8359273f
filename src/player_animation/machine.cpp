#include "player_animation/machine.h"

#include <algorithm>

namespace quillon::player_animation {

bool is_uncontrollable(std::uint64_t anim)
{
    switch (anim) {
    case 30: case 41: case 42: case 43: case 46: case 54: case 62: return true;
    default: return false;
    }
}

namespace {

void set(PlayerAnimation& a, std::uint64_t anim, std::uint16_t pos)
{
    a.anim = anim;
    a.anim_pos = pos;
    a.finished = 0;
    a.loop28 = 0;
}

std::uint16_t stance_pos(AnimInput const& in) { return in.alt_stance ? 256 : 0; }

// Keeps the counters of a looping state: the position restarts only on a new press.
void keep(PlayerAnimation& a, std::uint64_t anim, AnimInput const& in)
{
    a.anim = anim;
    if (in.dir_pressed)
        a.anim_pos = 0;
}

bool airborne(AnimInput const& in) { return !in.on_ground && !in.edge_support; }

void fall(PlayerAnimation& a, AnimInput const& in)
{
    if (in.vy < 0) {
        set(a, 16, 256);
    } else {
        set(a, 16, 768);
        a.fall_mark = 1;
    }
}

void ground_case(PlayerAnimation& a, AnimInput const& in)
{
    std::uint8_t was = a.loop28;
    a.loop28 = 0;
    if (was == 1 && a.anim == 28)
        set(a, 28, 0);
    else if (in.crouch_wanted)
        set(a, 8, 0);
    else
        set(a, 1, stance_pos(in));
}

void settle(PlayerAnimation& a, AnimInput const& in)
{
    a.fall_mark = 0;
    if (in.hanging)
        set(a, 32, 0);
    else if (in.on_ground || in.edge_support)
        ground_case(a, in);
    else
        fall(a, in);
}

void generic(PlayerAnimation& a, AnimInput const& in)
{
    if (airborne(in)) {
        fall(a, in);
        return;
    }
    if (a.anim == 8 || a.anim == 9) {
        if (in.crouch_wanted) {
            if (in.dir != 0)
                keep(a, 9, in);
            else
                set(a, 8, 0);
        } else {
            a.fall_mark = 0;
            if (in.hanging)
                set(a, 32, 0);
            else
                set(a, 1, stance_pos(in));
        }
        return;
    }
    if (a.anim == 28) {
        if (in.run_active) {
            a.loop28 = 1;
            return;
        }
        a.fall_mark = 0;
        if (in.hanging)
            set(a, 32, 0);
        else if (a.loop28 == 1)
            set(a, 28, 0);
        else if (in.crouch_wanted)
            set(a, 8, 0);
        else
            set(a, 1, stance_pos(in));
        return;
    }
    if (in.crouch_wanted) {
        set(a, 8, 0);
    } else if (in.run_active) {
        set(a, 28, 0);
        a.loop28 = 1;
    } else if (in.dir != 0) {
        keep(a, in.alt_stance ? 26 : 2, in);
    } else {
        settle(a, in);
    }
}

} // namespace

void choose_next_animation(PlayerTables const& tables, PlayerAnimation& a, AnimInput const& in)
{
    if (is_uncontrollable(a.anim))
        return;
    if (in.new_hit)
        set(a, in.hit_anim, 0);
    std::uint16_t index = a.anim_pos >> 8;
    switch (a.anim) {
    case 3: case 4: case 27:
        if (airborne(in)) {
            fall(a, in);
        } else if (!in.guard_held) {
            settle(a, in);
        } else if (!in.alt_stance) {
            if (in.pushed_back) set(a, 4, 0);
            else if (in.down_held) set(a, 10, 0);
            else if (in.dir != 0) keep(a, 4, in);
            else set(a, 3, 0);
        } else {
            if (in.pushed_back) set(a, 27, 0);
            else if (in.down_held) set(a, 10, 256);
            else if (in.dir != 0) keep(a, 27, in);
            else set(a, 3, 256);
        }
        break;
    case 5: case 24:
        if (a.finished) settle(a, in);
        else if (a.anim == 5 && in.attack_pressed) a.anim = 24;
        break;
    case 6: case 7: case 18: case 19: case 22:
        if (a.finished) {
            settle(a, in);
        } else if (in.on_ground) {
            if (a.anim == 18) a.anim = 5;
            else if (a.anim == 19) a.anim = 6;
            else if (a.anim == 22) a.anim = 7;
        }
        break;
    case 10: case 11: case 15:
        if (airborne(in)) {
            fall(a, in);
        } else if (in.guard_held) {
            if (in.pushed_back) {
                a.anim = 10;
            } else if (in.down_held || in.head_contact) {
                if (in.dir != 0) keep(a, 11 + 4 * in.alt_stance, in);
                else set(a, 10, stance_pos(in));
            } else {
                set(a, 3, stance_pos(in));
            }
        } else {
            set(a, 8, 0);
        }
        break;
    case 12: case 13: case 14:
        if (a.finished) set(a, 8, 0);
        break;
    case 16:
        if (!a.finished) {
            if (a.anim_pos > 256) {
                if (in.vy < 0) a.anim_pos = 256;
                else if (airborne(in)) a.anim_pos = 768;
                else if (a.anim_pos < 1024) a.anim_pos = 1024;
            }
        } else {
            settle(a, in); // the airborne or wall-kick animation finished
        }
        break;
    case 17: case 29: case 40: case 44: case 47:
        if (a.finished) {
            if (in.on_ground) set(a, 8, 0);
            else settle(a, in);
        }
        break;
    case 20: {
        bool go_on = (!in.wall_blocked && !a.finished)
            || (in.wall_blocked && in.ceiling_contact && !a.finished && a.anim_pos < 256);
        if (!go_on || in.on_ground)
            settle(a, in);
        else if (in.vy >= 0 && index == 2)
            a.anim_pos = 512;
        break;
    }
    case 25:
        if (a.finished) {
            settle(a, in); // the airborne or wall-kick animation finished
        } else if (in.on_ground) {
            a.anim_pos = std::max<std::uint16_t>(a.anim_pos, 768);
        } else if (a.anim_pos >= 257) {
            if (in.wall_blocked) {
                a.anim = 16;
                a.anim_pos = in.vy < 0 ? 256 : 768;
            } else {
                a.anim_pos = in.vy < 0 ? 256 : 512;
            }
        }
        break;
    case 32:
        if (in.ceiling_contact) {
            if ((a.anim_pos & 0xFF) == 0) {
                if (in.hang_blocked) a.anim_pos = static_cast<std::uint16_t>(tables.hang_stop_frames[index & 7] << 8);
                else if (a.anim_pos == 1792) a.anim_pos = 256;
            }
        } else if (in.edge_support) {
            a.fall_mark = 0;
            if (in.hanging) set(a, 32, 0);
            else ground_case(a, in);
        } else {
            fall(a, in);
        }
        break;
    case 34: case 35: case 36:
        if (a.finished) set(a, 32, 0);
        break;
    case 37: case 38: case 39: case 45:
        if (a.finished) settle(a, in);
        break;
    default:
        if (a.anim >= 64) {
            if (a.finished) settle(a, in);
        } else {
            generic(a, in);
        }
        break;
    }
    switch (in.forced_transition) {
    case 0: set(a, 17, 0); break;
    case 1: set(a, 25, 0); break;
    case 2: set(a, 32, 0); break;
    default: break;
    }
}

void apply_action_animation(PlayerAnimation& a, AnimInput const& in)
{
    if (is_uncontrollable(a.anim))
        return;
    if (in.cast) {
        set(a, 64 + (in.cast_kind & 3), 0);
        return;
    }
    if (in.attack_result == 2) {
        if (in.hang_action == 0) set(a, 16, 768);
        else if (in.hang_action == 1) set(a, 16, 256);
        else if (in.dropping_through) set(a, 16, 768);
        else if (in.squat_started && a.anim != 40 && a.anim != 43 && a.anim != 47) set(a, 16, 0);
        else if (in.guard_held && !in.any_pressed) {
            switch (a.anim) {
            case 1: set(a, 3, stance_pos(in)); break;
            case 2: set(a, in.alt_stance ? 27 : 4, 0); break;
            case 8: set(a, 10, stance_pos(in)); break;
            case 9: set(a, 11 + 4 * in.alt_stance, 0); break;
            case 26: set(a, 27, 0); break;
            default: break;
            }
        }
        return;
    }
    bool first = in.attack_result == 0;
    bool air = !in.on_ground;
    std::uint64_t next = a.anim;
    switch (a.anim) {
    case 0: case 1: case 2: case 3: case 4: case 26: case 27: next = first ? 5 + in.alt_stance : 7; break;
    case 8: case 9: case 10: case 11: case 15: next = first ? 12 + in.alt_stance : 14; break;
    case 16: next = air && in.down_held ? 20 : first ? 18 + in.alt_stance : 22; break;
    case 25: next = air && in.down_held ? 20 : first ? 37 + in.alt_stance : 39; break;
    case 22: if (air) next = first ? 18 + in.alt_stance : 22; break;
    case 28: next = 29; break;
    case 32: next = first ? 34 + in.alt_stance : 36; break;
    default: return;
    }
    if (a.anim == 22 && !air)
        return;
    set(a, next, 0);
}

std::uint64_t tick(PlayerTables const& tables, PlayerAnimation& a, AnimInput const& in)
{
    a.fall_mark = 2;
    choose_next_animation(tables, a, in);
    apply_action_animation(a, in);
    if (a.anim == 16 && in.soft_landing && a.anim_pos >= 256) {
        a.fall_mark = 0;
        if (in.run_active) {
            a.anim = 28, a.anim_pos = 0, a.loop28 = 1;
        } else {
            a.anim = in.down_held ? 8 : 1;
            a.anim_pos = in.down_held ? 0 : stance_pos(in);
            a.loop28 = 0;
        }
        a.finished = 0;
    }
    if (in.blocked_standing && a.loop28 == 1)
        set(a, 2, 0);
    // Ids outside the table cannot come from the rules; an empty table shows frame 0.
    if (a.anim >= tables.animations.size() || !tables.animations[a.anim].frames)
        return a.frame;
    auto const& def = tables.animations[a.anim];
    std::size_t n = def.frames->size();
    if (n == 0)
        return a.frame;
    if (static_cast<std::size_t>(a.anim_pos >> 8) >= n)
        a.anim_pos = 0;
    a.frame = (*def.frames)[a.anim_pos >> 8];
    a.anim_pos = static_cast<std::uint16_t>(a.anim_pos + def.speed);
    a.finished = static_cast<std::size_t>(a.anim_pos >> 8) >= n;
    return a.frame;
}

} // namespace quillon::player_animation
