/*
 * Advances the player one tick: tick_with runs twenty-two numbered stages in order, from forced
 * control, hits and buttons through horizontal and vertical movement against TerrainQuery to the
 * animation and camera. Many fields written on one tick, such as the wall, ceiling and ground
 * codes, jump_hold and no_collide_ticks, are read by the next, so moving a stage changes
 * behaviour. Positions and speeds are fixed point with 256 to a pixel, while terrain probes work
 * in whole pixels. The animation is predicted once without a cast to choose facing, attacks and
 * jumps, then chosen again from the final AnimInput; combat, flags and casts go out through
 * PlayerLinks.
 */
#include "movement/player/player.h"

#include <algorithm>

namespace quillon::movement::player {

using player_animation::AnimInput;
using player_animation::PlayerAnimation;
using player_animation::PlayerTables;
using player_animation::is_uncontrollable;

namespace {

// Positions and speeds are in 1/256 pixel, so x >> 8 is the pixel column.
constexpr std::int32_t PX = 256;
// Added to vy on each airborne tick unless gravity is held off; it is also the settle value the
// position report subtracts.
constexpr std::int32_t GRAVITY = 52;

// Counts up but stops at 255 instead of wrapping to 0.
std::uint8_t sat_inc(std::uint8_t v) { return v == 255 ? 255 : static_cast<std::uint8_t>(v + 1); }

bool in_list(std::uint64_t v, std::initializer_list<std::uint64_t> list)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

bool no_ninjutsu(std::uint64_t a)
{
    return in_list(a, { 5, 6, 7, 12, 13, 14, 18, 19, 20, 22, 24, 29, 34, 35, 36, 37, 38, 39, 40, 44, 45, 47 });
}

// Anim 16 counts only while the predicted animation is at frame 4, anim_pos 1024 to 1279.
bool jumpable(std::uint64_t p, PlayerAnimation const& predicted)
{
    if (p <= 15)
        return true;
    if (p == 16)
        return (predicted.anim_pos >> 8) == 4;
    return in_list(p, { 21, 23, 24, 26, 27, 28, 31 });
}

bool face_by_input(std::uint64_t s) { return in_list(s, { 1, 2, 3, 4, 8, 9, 10, 11, 16, 17, 28, 32 }); }
bool hang_state(std::uint64_t s) { return in_list(s, { 32, 34, 35, 36 }); }
bool empty_for_hands(std::uint8_t c) { return c == 0 || c == 10 || c == 11; }

// Folds several animations onto another for the decision state s; for example 6 decides as 5 and
// 63 as 61, and any other value decides as itself.
std::uint64_t decision_remap(std::uint64_t a)
{
    switch (a) {
    case 6: return 5;
    case 13: return 12;
    case 15: return 11;
    case 19: return 18;
    case 26: return 2;
    case 27: return 4;
    case 35: return 34;
    case 38: return 37;
    case 55: return 52;
    case 63: return 61;
    default: return a;
    }
}

// Knock-down speed in pixels a tick, by anim_pos / 64.
constexpr std::array<std::int32_t, 52> KNOCK_DOWN = { 0, 0, 0, 0, 8, 7, 6, 5, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4,
                                                      4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 2, 2, 2, 2, 2, 2, 2,
                                                      2, 2, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0 };

// One forced control code: the animation it forces, the buttons that replace the player's, and the
// frame past which anim_pos restarts.
struct ForcedRow {
    std::uint8_t code;
    std::uint64_t anim;
    std::uint16_t held, pressed;
    std::uint16_t frame_limit;
};

// For example, code 3 forces anim 2 with RIGHT held, and restarts the animation when it is past
// frame 6.
constexpr std::array<ForcedRow, 6> FORCED = { {
    { 3, 2, button::RIGHT, 0, 6 },
    { 4, 2, button::LEFT, 0, 6 },
    { 5, 1, 0, 0, 2 },
    { 7, 1, 0, button::A, 2 },
    { 8, 1, 0, button::B, 2 },
    { 9, 1, button::C, button::C, 2 },
} };

// Falls back to `missing` when the frame has no entry in the table.
std::int32_t head_offset(PlayerTables const& tables, std::uint64_t frame, std::int32_t missing)
{
    return frame < tables.head_offsets.size() ? tables.head_offsets[frame] : missing;
}

} // namespace

// Takes pixel coordinates; the camera starts 160 pixels up and left of the player, never below 0,
// with y at most 320. For example, (400, 600) gives a camera at (240, 320).
Player Player::make(std::int32_t x, std::int32_t y)
{
    Player p;
    p.x = x * PX;
    p.y = y * PX;
    p.respawn_x = x;
    p.respawn_y = y;
    p.camera_x = x > 160 ? x - 160 : 0;
    p.camera_y = std::min(y > 160 ? y - 160 : 0, 320);
    return p;
}

// Raises the player one pixel at a time, up to n pixels, stopping before the row 57 above the feet
// meets a solid cell at px - 8, px or px + 7.
void lift_into_headroom(Player& p, TerrainQuery& q, std::uint8_t n)
{
    for (std::uint8_t i = 0; i < n; ++i) {
        std::int32_t px = p.x >> 8, row = (p.y >> 8) - 57;
        if (is_solid_block_code(q.code_at(px, row)) || is_solid_block_code(q.code_at(px - 8, row))
            || is_solid_block_code(q.code_at(px + 7, row)))
            return;
        p.y -= PX;
    }
}

PositionReport Player::position_report() const
{
    // On ground code 12 no settle is taken off; otherwise last tick's settle is subtracted from y.
    std::int32_t s = on_ground && ground_code == 12 ? 0 : settle;
    // The previous position is the current one minus this tick's speed.
    return { (x - vx) >> 8, (y - vy) >> 8, x >> 8, (y - s) >> 8 };
}

void Player::tick(std::uint16_t held, std::uint16_t pressed, TerrainQuery& query, PlayerContact const& contact,
                  PlayerLinks& links)
{
    // Uses the tables loaded for the player; tick_with takes them explicitly.
    tick_with(player_animation::loaded_player_tables(), held, pressed, query, contact, links);
}

void Player::tick_with(PlayerTables const& tables, std::uint16_t held, std::uint16_t pressed, TerrainQuery& q,
                       PlayerContact const& contact, PlayerLinks& links)
{
    auto& a = animation;
    // 1. Start and forced control.
    ++tick_count;
    // Terrain events hold only this tick's events.
    terrain_events.clear();
    std::uint8_t forced = contact.forced_control;
    // During an uncontrollable animation, forced control and all buttons are ignored.
    if (is_uncontrollable(a.anim)) {
        forced = 0;
        held = 0;
        pressed = 0;
    }
    forced_code6 = forced == 6;
    // A forced code replaces the buttons and the animation; the FORCED rows have distinct codes,
    // so at most one applies.
    for (auto const& row : FORCED) {
        if (row.code != forced)
            continue;
        if ((a.anim_pos >> 8) > row.frame_limit)
            a.anim_pos = 0;
        a.anim = row.anim;
        a.finished = 0;
        a.loop28 = 0;
        held = row.held;
        pressed = row.pressed;
    }

    // Start-of-tick values, read by later stages after the fields have been overwritten.
    std::int32_t const vy_start = vy;
    std::int32_t const x_start = x;
    std::uint8_t const prev_on_ground = on_ground;
    std::uint8_t const prev_ceiling_contact = ceiling_contact;
    std::uint8_t const prev_wall_blocked = wall_blocked;
    bool const airborne_prev = !prev_on_ground;

    // 2. Hits and hurt scripts.
    bool new_hit = false;
    std::uint64_t hit_anim = 0;
    std::uint64_t s = a.anim;
    bool died = false;
    // With side 2 no new hit starts: anims 44 and 45 carry on, and any other anim decides through
    // decision_remap.
    if (contact.side == 2) {
        if (a.anim == 44) {
            hurt_flag = 1, hurt_value = 64;
        } else if (a.anim == 45) {
            hurt_flag = 1, hurt_value = 96;
            // At set positions of anim 45 the script lifts the player 40 pixels, turns them, and
            // then applies the pending damage with an upward speed.
            if (a.anim_pos == 256)
                y -= 40 * PX;
            if (a.anim_pos == 768)
                facing_left = !facing_left;
            if (a.anim_pos == 1536) {
                vy = -512;
                if (pending_damage > 0) {
                    links.game_flags[2] = 1;
                    links.damage_taken = true;
                    if (links.combat && !links.combat->invincible() && !links.combat->dead()) {
                        std::uint16_t h = links.combat->health();
                        // Health floors at 0, and damage equal to or above health kills; for
                        // example, 3 health with 3 pending leaves 0 and marks death.
                        links.combat->set_health(h > pending_damage ? static_cast<std::uint16_t>(h - pending_damage) : 0);
                        if (h <= pending_damage) {
                            links.combat->mark_dead();
                            // Death switches to anim 46 at position 1536 and clears all motion and
                            // jump state.
                            a.anim = 46, a.anim_pos = 1536, a.finished = 0, a.loop28 = 0;
                            vx = vy = 0;
                            squat = jump_hold = running = run_armed = push_back_ticks = hanging = squatting = squat_started = 0;
                            died = true;
                        }
                    }
                }
            }
            s = died ? 46 : 45;
        } else {
            hurt_flag = 0, hurt_value = 64;
            s = decision_remap(a.anim);
        }
    } else if (contact.forced_control == 1 || contact.forced_control == 2) {
        // Forced control 1 or 2 starts anim 45 with the contact's strength as pending damage;
        // control 1 faces left and knocks right.
        a.anim = 45, a.anim_pos = 0, a.finished = 0, a.loop28 = 0;
        pending_damage = contact.strength;
        facing_left = knock_right = contact.forced_control == 1;
        hanging = squat = jump_hold = running = run_armed = 0;
        hurt_flag = 1, hurt_value = 96;
        s = 45;
    } else {
        if (contact.source_kind == 2)
            facing_left = contact.source_x < (x >> 8);
        was_somersault = a.anim == 17;
        // A hit taken in anim 17 first moves the player 15 pixels down.
        if (was_somersault)
            y += 15 * PX;
        // A fresh hit with strength above 1 takes anim 44; otherwise bit 0 of the side picks 47 or
        // 40.
        if (contact.strength > 1) {
            hurt_flag = 1, hurt_value = 64, hit_anim = 44;
        } else {
            hurt_flag = 0, hurt_value = 64;
            hit_anim = contact.side & 1 ? 47 : 40;
        }
        s = hit_anim;
        new_hit = true;
    }
    // A new hit restarts the position that the later stages read.
    std::uint16_t const pos = new_hit ? 0 : a.anim_pos;
    // busy blocks a B attack: never in the listed free states, for 22 only in the air, for 25 and
    // the hurt anims only while they run, and always otherwise.
    bool busy = true;
    if (died) {
        busy = true;
    } else if (in_list(s, { 0, 1, 2, 3, 4, 8, 9, 10, 11, 16, 17, 23, 28, 31, 32, 33, 48, 51, 56, 59 })) {
        busy = false;
    } else if (s == 22) {
        busy = prev_on_ground;
    } else if (s == 25) {
        busy = !a.finished && prev_on_ground;
    } else if (in_list(s, { 40, 44, 45, 47, 50, 58 })) {
        busy = !a.finished;
    }

    // 3. Buttons.
    auto has = [](std::uint16_t mask, std::uint16_t b) { return (mask & b) != 0; };
    std::int32_t const old_dir = dir;
    last_dir = old_dir;
    // dir is +1, -1 or 0, and it is 0 when both sides are held.
    dir = (has(held, button::RIGHT) ? 1 : 0) - (has(held, button::LEFT) ? 1 : 0);
    dir_pressed = dir != old_dir && has(held, button::LEFT) != has(held, button::RIGHT);
    down_held = has(held, button::DOWN);
    up_held = has(held, button::UP) && !down_held;
    up_pressed = has(pressed, button::UP);
    attack_held = has(held, button::B);
    // With A held, neither B nor C counts as pressed for an attack or a jump.
    attack_pressed = has(pressed, button::B) && !has(held, button::A);
    any_pressed = has(pressed, button::A | button::B | button::C);
    bool const c_pressed = has(pressed, button::C);
    bool const c_held = has(held, button::C);
    bool const jump_press = c_pressed && !has(held, button::A);
    // 255 means no forced transition this tick; the air stage may set 0, 1 or 2.
    forced_transition = 255;
    dropping_through = 0;
    kick_takeoff = 0;
    if (s == 16)
        hanging = 0;
    if (new_hit) {
        if (contact.source_kind == 1 && contact.source_flag) {
            y += 8 * PX;
            vy = 256;
        } else {
            vy = hanging ? 0 : -512;
        }
        hanging = squat = jump_hold = running = run_armed = 0;
    }
    // In states 3, 4, 10 and 11 a push-back lasts 8 ticks per unit; for example, push_back 2
    // leaves 15 ticks after this one.
    if (s == 3 || s == 4 || s == 10 || s == 11) {
        if (contact.push_back != 0) {
            push_back_ticks = static_cast<std::uint8_t>(std::min(8 * std::int32_t { contact.push_back }, 255) - 1);
            pushed_back = 1;
        } else {
            pushed_back = push_back_ticks > 0;
            if (push_back_ticks > 0)
                --push_back_ticks;
        }
        kick_bounce = 0;
    } else {
        push_back_ticks = pushed_back = 0;
        if (s != 20)
            kick_bounce = 0;
    }
    // A kick bounce from the contact is kept until state 20 uses it in the vertical stage.
    kick_bounce |= contact.kick_bounce;

    // 4. Ground at the start.
    std::int32_t px = x >> 8, py = y >> 8;
    bool start_ground = false;
    std::uint8_t start_code = 0;
    bool kick_cancelled = false;
    // While rising or passing through (no_collide_ticks), the player never starts the tick on the
    // ground.
    if (no_collide_ticks > 0 || vy < 0) {
        on_ground = 0;
        ground29 = 0;
    } else {
        auto g = probe_ground(q, px, py);
        on_ground = g.found;
        ground29 = g.found && s == 29 && !a.finished;
        if (g.found) {
            air_move_used = 0;
            start_ground = true;
            // Only the low four bits go into start_code; codes 3 and 4 later shift dx by a pixel.
            start_code = g.code & 15;
        }
    }
    if (s == 25)
        air_move_used = 0;
    // A kick that met a wall last tick is cancelled, unless it also had ceiling contact and is
    // still within its first frame.
    if (s == 20 && prev_wall_blocked && (!prev_ceiling_contact || pos > 255)) {
        kick_bounce = 0;
        kick_cancelled = true;
    }

    // 5. Decision state and the double-tap run.
    if (s == 25 && pos > 256 && airborne_prev && prev_wall_blocked)
        s = 16;
    std::int32_t walk = 0;
    bool run_now = false;
    std::uint8_t const old_dir_ticks = dir_ticks;
    bool const was_running = running || run_armed;
    bool const against = facing_left ? dir >= 0 : dir < 0;
    // Walk speed is 448 a tick. A press toward the facing side arms a run instead, with no walk
    // this tick, when the previous direction was held under 8 ticks, the player stood, and idle
    // lasted under 8 ticks.
    auto normal = [&](bool unchanged) {
        if (!against) {
            if (unchanged) {
                walk = dir * 448;
            } else if (old_dir_ticks < 8 && start_ground && idle_ticks < 8) {
                run_armed = 1;
                walk = 0;
                run_now = true;
            } else {
                walk = dir * 448;
            }
        } else {
            walk = dir * 448;
        }
    };
    // Holding the same direction after an armed or running start runs at 768.
    if (dir != 0 && dir == old_dir) {
        dir_ticks = sat_inc(dir_ticks);
        if (was_running) {
            running = 1, run_armed = 0, walk = dir * 768, run_now = true;
        } else {
            normal(true);
        }
    } else if (dir == 0) {
        if (old_dir != 0)
            idle_ticks = 0;
        idle_ticks = sat_inc(idle_ticks);
        running = run_armed = 0;
    } else {
        dir_ticks = 1;
        if (old_dir != 0)
            idle_ticks = 0;
        if (was_running)
            running = run_armed = 0;
        else
            normal(false);
    }
    bool skip_air = false;
    // A landing in state 16 past its first frame stops the run and skips the air stage.
    if (s == 16 && vy_start >= 0 && prev_on_ground && pos > 256) {
        running = run_armed = 0;
        run_now = false;
        skip_air = true;
    }

    // 6. Air moves and the ceiling grab.
    bool grab_tick = false;
    // States 25, 37 and 39 run while airborne and skip the air moves on the ground.
    if (in_list(s, { 25, 37, 39 })) {
        if (airborne_prev)
            running = 1, run_armed = 0;
        else
            skip_air = true;
    }
    if (!skip_air && airborne_prev) {
        // C pressed in the air in state 16 or 25 past its first frame gives a wall kick when last
        // tick's blocking wall is low, in the held direction and kickable; otherwise it gives one
        // mid-air jump while vertical speed is near zero.
        if (c_pressed && (s == 16 || s == 25) && pos > 256) {
            std::uint8_t wc = fold(wall_code);
            bool kickable = is_solid_block_code(wc) || (wc == 9 && dir > 0) || (wc == 13 && dir < 0);
            if (prev_wall_blocked && px > 16 && wall_low == 1 && wall_dir == dir && kickable) {
                forced_transition = 1;
            } else {
                // The mid-air jump is spent even when vy is too large to take it.
                if (!air_move_used && vy > -368 && vy < 368) {
                    lift_into_headroom(*this, q, 4);
                    vy = -1280;
                    jump_hold = 0;
                    forced_transition = 0;
                }
                air_move_used = 1;
            }
        }
        // A ceiling grab needs up held, last tick's ceiling contact with a ceiling code other than
        // 5 and 7, and an open cell 10 pixels below the 8-pixel grid row; the feet then go 64
        // pixels below that row.
        bool may_grab = in_list(s, { 18, 22, 37, 39 }) || ((s == 16 || s == 25) && pos > 256 && !c_pressed);
        std::uint8_t cc = fold(ceiling_code);
        if (may_grab && !a.finished && prev_ceiling_contact && up_held && in_set(CEILING, cc) && ceiling_code != 5
            && ceiling_code != 7) {
            std::int32_t grid = ceiling_probe_y & ~7;
            std::uint8_t below = q.code_at(x >> 8, grid + 10);
            if (below == 0 || below == 10 || below == 11 || below == 12) {
                y = (grid + 64) * PX;
                vy = 0;
                jump_hold = 0;
                forced_transition = 2;
                grab_tick = true;
            }
        }
    }

    // 7. Hanging.
    std::int32_t hang_speed = 0;
    bool hang_lost = false;
    px = x >> 8, py = y >> 8;
    if (s == 32) {
        // Hanging in state 32 is lost without last tick's ceiling contact, or above the map top.
        hang_lost = !prev_ceiling_contact || y < 0;
        if (!hang_lost) {
            // Snaps y to the nearest multiple of 8; for example, row 101 becomes 104.
            py = (py + 4) & ~7;
            y = py * PX;
            hanging = 1;
            vy = 0;
            if (dir == 0) {
                hang_blocked = 1;
            } else {
                hang_blocked = !empty_for_hands(q.code_at(px + 24 * dir, py - 38));
                if ((pos & 0xFF) == 0 && !hang_blocked) {
                    // On each whole frame the move takes the table distance for that frame, cut at
                    // the first blocked 8-pixel step ahead. For example, a distance of 20 with the
                    // second step blocked moves 16.
                    std::int32_t n = tables.ceiling_moves[(pos >> 8) & 7];
                    if (n > 0) {
                        std::int32_t steps = std::min((n + 7) / 8, 64);
                        for (std::int32_t k = 1; k <= steps; ++k) {
                            if (!empty_for_hands(q.code_at(px + 32 * dir + 8 * (k - 1) * dir, py - 38))) {
                                n = std::min(n, 8 * k);
                                break;
                            }
                        }
                    }
                    // hang_speed becomes dx only when the jump stage leaves hang_action non-zero.
                    hang_speed = n * dir * PX;
                }
            }
        }
    } else if (s == 34 || s == 36) {
        hanging = 1;
        py &= ~7;
        y = py * PX;
        vy = 0;
    }

    // 8. Head and crouch.
    bool const squeeze = ceiling_squeeze;
    // ceiling_squeeze is used up here, so a value set before this tick counts once.
    ceiling_squeeze = 0;
    if (!on_ground && !edge_support) {
        head_contact = 0;
    } else if (squeeze && s <= 63) {
        head_contact = 1;
    } else if (s >= 8 && s <= 11) {
        // Crouching states probe the head row from the frame's head offset, 16 pixels higher, plus
        // the vertical speed.
        std::int32_t row = py + head_offset(tables, a.frame, -54) - 16 + (vy >> 8);
        head_contact = in_set(HEAD, fold(q.code_at(px, row)));
    } else if (s >= 64 && a.finished) {
        head_contact = in_set(HEAD, fold(q.code_at(px, py - 56)));
    } else {
        head_contact = 0;
    }
    // A crouch needs support and no jump squat under way.
    crouch_wanted = (down_held || head_contact) && (on_ground || edge_support) && !squat;
    run_active = run_now && !crouch_wanted;
    squat_started = 0;

    // 9. Prediction and facing.
    std::uint8_t attack_result = 2;
    std::uint8_t hang_act_input = 2;
    auto make_input = [&](bool cast, std::uint8_t cast_kind) {
        AnimInput in;
        in.cast = cast;
        in.cast_kind = cast_kind;
        in.new_hit = new_hit;
        in.hit_anim = hit_anim;
        in.vy = vy_start;
        in.dir = dir;
        in.on_ground = prev_on_ground;
        in.squat_started = squat_started;
        in.dir_pressed = dir_pressed;
        in.run_active = run_active;
        in.crouch_wanted = crouch_wanted;
        in.down_held = down_held;
        in.guard_held = attack_held;
        in.attack_pressed = attack_pressed;
        in.any_pressed = any_pressed;
        in.pushed_back = pushed_back;
        in.ceiling_contact = ceiling_contact;
        in.hang_blocked = hang_blocked;
        in.hanging = hanging;
        in.dropping_through = dropping_through;
        in.head_contact = head_contact;
        in.edge_support = edge_support;
        in.wall_blocked = wall_blocked;
        in.soft_landing = soft_landing;
        in.alt_stance = alt_stance ? 1 : 0;
        in.attack_result = attack_result;
        in.hang_action = hang_act_input;
        in.forced_transition = forced_transition;
        return in;
    };
    // A first prediction, with no cast, gives the animation p that picks facing, the attack kind
    // and whether a jump may start.
    PlayerAnimation predicted = a;
    if (new_hit)
        predicted.anim_pos = 0;
    player_animation::choose_next_animation(tables, predicted, make_input(false, 0));
    std::uint64_t const p = predicted.anim;
    bool const one_dir = has(held, button::LEFT) != has(held, button::RIGHT);
    // Facing follows a single held direction only in the listed states, or in state 22 in the air;
    // a wall kick faces away from the held direction.
    if (((s <= 32 && face_by_input(s)) || (s == 22 && airborne_prev)) && one_dir)
        facing_left = dir < 0;
    if (forced_transition == 1)
        facing_left = dir > 0;
    // A squat survives only while the prediction stays in anim 16.
    if (p != 16)
        squat = 0;

    // 10. Ninjutsu or attack.
    std::uint8_t attack_kind = 255;
    bool cast = false;
    std::uint8_t cast_kind = 0;
    if (has(pressed, button::A)) {
        // No cast happens under forced code 6, high_jump or ninjutsu_lock, or when the predicted
        // anim is 64 or above, listed in no_ninjutsu or uncontrollable. Kinds under 4 also raise
        // flag 1 and are reported as started.
        if (forced != 6 && !high_jump && p < 64 && !no_ninjutsu(p) && !is_uncontrollable(p) && !links.ninjutsu_lock
            && links.combat && links.combat->may_cast()) {
            cast_kind = links.combat->ninjutsu_kind();
            links.combat->record_cast(cast_kind);
            if (cast_kind < 4) {
                links.ninjutsu_started = cast_kind;
                links.game_flags[1] = 1;
            }
            cast = true;
        }
    } else if (has(pressed, button::B) && !busy) {
        bool air = !prev_on_ground;
        std::uint8_t kind = 255;
        // The attack kind follows the predicted animation: down in the air turns 16 and 25 into
        // kind 4, and 22 attacks only in the air.
        if (p <= 4 || p == 26 || p == 27) kind = 0;
        else if ((p >= 8 && p <= 11) || p == 15) kind = 1;
        else if (p == 16) kind = down_held && air ? 4 : 2;
        else if (p == 17) kind = 6;
        else if (p == 22) kind = air ? 2 : 255;
        else if (p == 25) kind = down_held && air ? 4 : 3;
        else if (p == 28) kind = 5;
        else if (p == 32) kind = 7;
        if (kind != 255 && links.combat) {
            auto spawn = links.combat->spawn_player_attack(kind, links.start_x, links.start_y, facing_left, air, vy);
            if (spawn.result == 1 || spawn.hud_changed)
                links.game_flags[0] = 1;
            // A spawn result of 2 keeps no attack kind.
            if (spawn.result != 2) {
                attack_kind = kind;
                attack_result = spawn.result;
            }
        }
    }
    // 2 is no hang action; the jump button sets 0, which moves 8 pixels down, or 1, which jumps up
    // through no-collision ticks.
    hang_action = 2;

    // 11. Jump button.
    bool takeoff = false, squat_just = false, skip_collision = false;
    std::int32_t gravity_word = GRAVITY;
    // A jump press is ignored on a tick with a fresh B press.
    if (jump_press && !(has(pressed, button::B) && !has(held, button::A))) {
        if (hang_state(p)) {
            if (down_held) {
                hang_action = 0;
            } else if (up_held) {
                // Climbing is refused when the ceiling code or the cell 79 pixels above is solid.
                bool sealed = is_solid_block_code(ceiling_code) || is_solid_block_code(q.code_at(px, py - 79));
                if (!sealed) {
                    hang_action = 1;
                    no_collide_ticks = 8;
                    skip_collision = true;
                }
            }
        } else if ((p == 8 || p == 9) && no_collide_ticks == 0 && (!head_contact || s >= 64)) {
            // In predicted state 8 or 9 the press drops through the ground for 13 collision-free
            // ticks, unless the ground is thin ground or the cell below the feet is solid.
            if (!in_set(THIN_GROUND, ground_code) && !is_solid_block_code(q.code_at(px, py + (vy >> 8) + 17))) {
                dropping_through = 1;
                no_collide_ticks = 13;
                skip_collision = true;
            }
        }
        // A jump starts with a squat of 3 ticks; for example, a press on tick 0 counts down on
        // ticks 1 to 3 and takes off on tick 4.
        if (jumpable(p, predicted) && (!head_contact || s >= 64) && !dropping_through && !squat) {
            squat = 1;
            squat_ticks = 3;
            squat_started = 1;
            squat_just = true;
        }
    }
    if (!squat_just) {
        if (squat) {
            if (squat_ticks > 0) {
                --squat_ticks;
            } else {
                squat = 0;
                // jump_hold 11 lets C held keep gravity off for up to 11 rising ticks.
                jump_hold = 11;
                takeoff = true;
            }
        } else if (on_ground) {
            jump_hold = 0;
            gravity_word = 0;
        } else if (vy < 0 && c_held && jump_hold > 0) {
            --jump_hold;
            gravity_word = 0;
        } else if (vy < 0 && !c_held) {
            jump_hold = 0;
        }
    }
    squatting = squat;
    if (squat || takeoff)
        crouch_wanted = 0;
    run_active = run_now && !crouch_wanted;
    if (attack_kind == 5)
        running = run_armed = 0;
    hang_act_input = hang_action;

    // 12. Horizontal speed, chosen anew every tick.
    std::int32_t const sign = facing_left ? -1 : 1;
    bool const squat_held = squat && !squat_just;
    // The default speed is none while squatting, 192 while crouched, and otherwise the walk or run
    // speed.
    std::int32_t const default_dx = squat_held ? 0 : crouch_wanted ? dir * 192 : walk;
    // Kick air speed is 1, 2 or 3 pixels a tick in the facing direction, for a held direction
    // against the facing, none held, or with the facing.
    auto wall_kick_dx = [&]() -> std::int32_t {
        if (on_ground)
            return 0;
        std::int32_t facing_dir = facing_left ? -1 : 1;
        std::int32_t k = dir == 0 ? 2 : dir == facing_dir ? 3 : 1;
        return PX * k * sign;
    };
    bool const done = a.finished && !new_hit;
    std::int32_t dx = 0;
    if (pushed_back) {
        // Push-back moves a pixel a tick against the facing, ahead of any state rule.
        dx = -PX * sign;
    } else if (is_uncontrollable(s) || grab_tick || dropping_through) {
        dx = 0;
    } else {
        switch (s) {
        case 3: case 4: case 10: case 11: dx = dir * 192; break;
        case 5: case 7: case 12: case 14: case 24: case 34: case 36: dx = 0; break;
        case 16: dx = on_ground && !takeoff ? (squat_just ? walk : 0) : default_dx; break;
        case 17: case 18: case 22: dx = done ? 0 : default_dx; break;
        case 20:
            if (done || on_ground || kick_cancelled) dx = 0;
            else dx = vy_start < 0 && !kick_bounce ? -PX * sign : 768 * sign;
            break;
        case 25: dx = pos < 256 ? 0 : wall_kick_dx(); break;
        case 37: case 39: dx = done ? 0 : wall_kick_dx(); break;
        case 29: dx = done ? 0 : (on_ground ? 512 : 768) * sign; break;
        case 32: dx = hang_action != 0 ? hang_speed : 0; break;
        case 40: case 47: dx = done || was_somersault ? 0 : -PX * sign; break;
        case 44: dx = done ? 0 : (pos < 768 ? -768 : -PX) * sign; break;
        case 45: {
            // KNOCK_DOWN is indexed by position / 64, and past its end the speed is 0; for
            // example, pos 300 gives index 4, which is 8 pixels a tick.
            std::size_t i = pos / 64;
            std::int32_t speed = i < KNOCK_DOWN.size() ? KNOCK_DOWN[i] : 0;
            dx = speed * PX * (knock_right ? 1 : -1);
            break;
        }
        default: dx = s < 64 ? default_dx : 0; break;
        }
    }
    // A start on ground codes 3 and 4 adds a pixel right or left; push_x is used once.
    if (start_ground && start_code == 3) dx += PX;
    if (start_ground && start_code == 4) dx -= PX;
    dx += push_x;
    push_x = 0;
    // Hanging with no hang action, ceiling codes 3 and 4 move a pixel left or right, the other way
    // from the ground codes.
    if (hanging && prev_ceiling_contact && hang_action == 2) {
        if (ceiling_code == 3) dx -= PX;
        if (ceiling_code == 4) dx += PX;
    }

    // 13. Horizontal move.
    std::int32_t body = 56;
    // The body height for wall probes is 17, 40 or 56 pixels by the predicted animation, along
    // with the probe heights inside it.
    if (p == 17 || p == 20) body = 17;
    else if (p == 29) body = predicted.anim_pos < 768 ? 56 : 40;
    else if (p >= 8 && p <= 15) body = 40;
    static constexpr std::int32_t H17[] = { 1, 17 }, H40[] = { 1, 24, 40 }, H56[] = { 1, 24, 40, 56 };
    std::span<std::int32_t const> heights = body == 17 ? std::span<std::int32_t const>(H17)
        : body == 40                                   ? std::span<std::int32_t const>(H40)
                                                       : std::span<std::int32_t const>(H56);
    wall_low = 2;
    wall_code15 = 0;
    if (dx != 0) {
        // The probe column is 15 pixels ahead of where the move ends.
        std::int32_t col = ((x + dx) >> 8) + (dx > 0 ? 15 : -15);
        for (std::int32_t h : heights) {
            std::uint8_t c = fold(q.cell(col, py - h));
            if (in_set(WALL, c)) {
                wall_dir = dx > 0 ? 1 : -1;
                wall_code = c;
                // A wall found at height 1 or 24 is low, which a wall kick needs; wall_low 2 means
                // no wall was found.
                wall_low = h == 1 || h == 24 ? 1 : 0;
                wall_code15 = c == 15;
                wall_probe_x = col;
                wall_probe_y = py - h;
                break;
            }
        }
        for (std::int32_t row = py - body; row <= py - 1; ++row) {
            // Any code-12 cell in the body halves the speed; for example, 448 becomes 224.
            if (q.cell(col, row) == 12) {
                dx >>= 1;
                break;
            }
        }
    }
    std::int64_t target = std::int64_t { x } + dx;
    std::int64_t const low = 8 * PX;
    // x stays 8 pixels inside the map, or within 504 pixels in a vertical map; forced code 3 lifts
    // the right limit.
    std::int64_t const high = q.vertical ? 504 * PX : std::int64_t { q.width_px() } * PX - 8 * PX;
    if (forced != 3)
        target = std::min(target, high);
    target = std::max(target, low);
    std::int32_t const new_x = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, INT32_MIN / 2, INT32_MAX / 2));
    std::int32_t const old_px = x >> 8, new_px = new_x >> 8;
    bool blocked = false;
    if (new_px != old_px) {
        std::int32_t step = new_px > old_px ? 1 : -1;
        // Walks pixel by pixel, so a thin wall between the old and new columns is not skipped; one
        // blocked column cancels the whole move.
        for (std::int32_t c = old_px + step;; c += step) {
            std::int32_t col = c + 15 * step;
            for (std::int32_t r = py - 1; r >= py - body && !blocked; --r) {
                std::uint8_t code = fold(q.cell(col, r));
                blocked = in_set(SOLID, code) || (step > 0 ? code == 9 : code == 13);
            }
            if (blocked || c == new_px)
                break;
        }
    }
    if (blocked) {
        wall_blocked = 1;
        running = run_armed = 0;
        // dir_ticks 255 keeps a direction change right after the block from arming a run.
        dir_ticks = 255;
        moved = 0;
    } else {
        moved = new_x != x;
        x = new_x;
        wall_blocked = 0;
    }
    // vx keeps the chosen speed even when the move was blocked.
    vx = dx;
    px = x >> 8;

    // 14. Code-5 scan ahead.
    std::int32_t d = dx != 0 ? (dx > 0 ? 1 : -1) : dir != 0 ? dir : sign;
    bool code5_ahead = false;
    for (std::int32_t row = py - body; row <= py - 1; ++row) {
        if (q.cell(px + 16 * d, row) == 5) {
            code5_ahead = true;
            break;
        }
    }

    // 15. Ground, take-off and vertical actions.
    bool const collision = no_collide_ticks == 0 && !skip_collision;
    bool standing = false;
    bool on_code12 = false;
    if (!collision || vy < 0) {
        on_ground = 0;
    } else {
        auto g = probe_ground(q, px, py);
        on_ground = g.found;
        if (g.found) {
            vy = 0;
            standing = true;
            on_code12 = g.code == 12;
        }
    }
    // On leaving ground without a jump, edge_support tells whether floor still lies at px + 14
    // under the feet; an odd start code keeps the air move.
    if (!standing && start_ground && !takeoff && vy >= 0) {
        edge_support = in_set(FLOOR, fold(q.code_at(px + 14, py + (vy >> 8) + 7)));
        if (!(start_code & 1) && !edge_support)
            air_move_used = 1;
    }
    bool jumped = false;
    if (takeoff) {
        // Take-off speed is -1200, or -1536 with high_jump; standing on code 12 weakens each, to
        // -944 and -1200.
        vy = high_jump ? (on_code12 ? -1200 : -1536) : (on_code12 ? -944 : -1200);
        on_ground = 0;
        jumped = true;
    }
    bool hover = false;
    if (s == 20 && kick_bounce) {
        kick_bounce = 0;
        vy = -1024;
    }
    if (s == 17 && pos == 64)
        lift_into_headroom(*this, q, 4);
    if (s == 25) {
        if (on_ground) {
            vy = 0;
        } else if (pos == 256) {
            kick_takeoff = 1;
            // State 25 takes off at position 256 and hovers before it.
            vy = high_jump ? -1536 : -1200;
            squat = 0;
            jump_hold = 11;
        } else if (pos < 256) {
            vy = 0;
            hover = true;
        }
    }
    if (s == 32 && hang_lost && vy >= 0)
        air_move_used = 1;
    // Hang action 0 drops 8 pixels; 1 jumps at -1344, or -1600 with high_jump, with a shorter hold
    // of 7.
    if (hang_action == 0) {
        y += 8 * PX;
        vy = 0;
        air_move_used = 1;
    } else if (hang_action == 1) {
        vy = high_jump ? -1600 : -1344;
        squat = 0;
        jump_hold = 7;
        air_move_used = 0;
    }
    if (dropping_through) {
        jump_hold = 0;
        air_move_used = 1;
    }
    // Attack kind 4 lifts up to 16 pixels and falls at least at 512; kind 5 hops up.
    if (attack_kind == 4) {
        lift_into_headroom(*this, q, 16);
        vy = std::max(vy, 512);
        jump_hold = 0;
    } else if (attack_kind == 5) {
        vy = -512;
        on_ground = 0;
    } else if (attack_kind != 255) {
        jump_hold = 0;
    }

    // 16. Ceiling.
    bool bumped = false;
    px = x >> 8, py = y >> 8;
    if (collision) {
        // The head row uses the frame's head offset, or -54 on a grab tick, plus the speed and 8
        // more pixels.
        std::int32_t h = grab_tick ? -54 : head_offset(tables, a.frame, -54);
        std::int32_t row = py + h + (vy >> 8) - 8;
        std::uint8_t raw = q.code_at(px, row);
        std::uint8_t c = fold(raw);
        ceiling_code = raw;
        ceiling_contact = in_set(CEILING, c);
        ceiling_probe_y = row;
        if (!on_ground && in_set(CEILING, c) && !in_set(THIN, c)) {
            // A bump asks the animation what comes next and reacts by it: anim 17 undoes this
            // tick's rise, 32 to 47 keep y, and others snap under the ceiling's 8-pixel row and
            // bounce down at a quarter of the speed.
            PlayerAnimation copy = a;
            AnimInput in = make_input(cast, cast_kind);
            player_animation::choose_next_animation(tables, copy, in);
            player_animation::apply_action_animation(copy, in);
            air_move_used = 1;
            if (copy.anim == 17) {
                if (vy < 0)
                    y -= vy;
            } else if (copy.anim >= 32 && copy.anim <= 47) {
            } else if ((vy >> 8) < 2) {
                y = ((((y + vy) >> 8) & ~7) + 9) * PX;
                if (vy < 0 && (!up_held || prev_ceiling_contact))
                    vy = (-vy) >> 2;
            }
            bumped = true;
        }
    } else {
        // Collision-free ticks count down only here.
        if (no_collide_ticks > 0)
            --no_collide_ticks;
        ceiling_contact = 0;
    }

    // 17. Gravity.
    std::int32_t settle_value = GRAVITY;
    std::int32_t const vy_pre = vy;
    if (!on_ground) {
        // A falling speed above 1791 is cut to 1740.
        if (vy > 1791)
            vy = 1740;
        std::int32_t g = GRAVITY;
        // Gravity stays off while rising with C held inside the jump hold, only in states 16 and
        // 25 with no grab, hit or attack.
        bool held_up = gravity_word == 0 && (vy < 0 || bumped || jumped);
        if (held_up)
            g = 0;
        if ((s != 16 && s != 25) || grab_tick || new_hit || attack_result != 2) {
            g = GRAVITY;
            held_up = false;
        }
        if (hover) {
            vy = 0;
            g = 0;
        }
        // settle is what the report takes off y next tick, and it is 0 while held up.
        settle_value = held_up ? 0 : GRAVITY;
        vy += g;
    }

    // 18. Vertical move.
    std::int32_t const r0 = y >> 8;
    if (s != 17 && vy < 0 && collision) {
        // Entering code 15 upward, when two ticks of travel would leave it, records event 3 at the
        // start row.
        if (q.code_at(px, (y + vy) >> 8) == 15 && q.code_at(px, (y + 2 * vy) >> 8) != 15)
            terrain_events.push_back({ px, r0, 3 });
    }
    bool const sinking = on_ground && on_code12;
    std::int32_t const y_before = y;
    y += vy;
    // On code 12 the player sinks by GRAVITY each tick and does not land on code 12 below.
    if (sinking)
        y += GRAVITY;
    std::int32_t const r1 = y >> 8;
    if (collision && r1 >= r0) {
        std::int32_t end = r1;
        // When the move without this tick's gravity ends on the same row r1, that row is probed
        // too.
        if (((y_before + vy_pre) >> 8) == r1 && r1 > r0)
            end = r1 + 1;
        // Probes each row passed, so a fast fall lands on the first floor it crosses.
        for (std::int32_t r = r0; r < end; ++r) {
            auto g = probe_ground(q, px, r);
            if (g.found && (!sinking || g.code != 12)) {
                on_ground = 1;
                vy = 0;
                y = r * PX;
                break;
            }
        }
    }
    py = y >> 8;
    if (on_ground && !sinking) {
        auto g = probe_ground(q, px, py);
        std::int32_t fx = g.found ? g.found_x : px;
        // On a platform the feet go one row lower only on a landing; otherwise floor above the
        // feet raises them to its 8-pixel row, or 2 above it when the row above that is floor too.
        if (g.found && g.code != 12 && q.platform_at(fx, py)) {
            if (airborne_prev)
                y = (py + 1) * PX;
        } else {
            std::uint8_t above = fold(q.code_at(fx, py - 1));
            if (in_set(FLOOR, above) && above != 12) {
                std::int32_t top = py & ~7;
                std::uint8_t higher = fold(q.code_at(fx, top - 1));
                y = (in_set(FLOOR, higher) && higher != 12 ? top - 2 : top) * PX;
            }
        }
        edge_support = 0;
        // A standing y is a whole pixel.
        y &= ~0xFF;
    }
    py = y >> 8;

    // 19. Ground code and landing flag.
    if (on_ground) {
        auto g = probe_ground(q, px, py);
        ground_code = g.found ? g.code : 0;
    } else {
        ground_code = 0;
    }
    // A landing with a starting vy below 1024 is soft.
    soft_landing = vy_start < 1024 && airborne_prev && on_ground;

    // 20. Water, pushes and code 5.
    if (collision && !(vy < 0 && s != 17)) {
        std::uint8_t last = 0;
        std::int32_t const cols[] = { px, px - 14, px + 14 };
        // The feet probe the centre and 14 pixels either side, stopping at the first floor, and
        // hanging probes only the centre; stepping onto code 15 records event 2.
        for (int i = 0; i < (hanging ? 1 : 3); ++i) {
            last = fold(q.code_at(cols[i], py));
            if (in_set(FLOOR, last))
                break;
        }
        std::uint8_t previous = feet_code;
        feet_code = last;
        if (last == 15 && previous != 15)
            terrain_events.push_back({ px, py, 2 });
    }
    // A wall of code 15 with one direction held records event 0 or 1 by direction.
    if (wall_code15 && one_dir)
        terrain_events.push_back({ wall_probe_x, wall_probe_y, static_cast<std::uint8_t>(dir < 0 ? 1 : 0) });
    // code5_overhead is set only when code 5 is at the ceiling and not below or ahead.
    if ((on_ground && ground_code == 5) || code5_ahead) {
        code5_contact = 1;
        code5_overhead = 0;
    } else {
        code5_contact = code5_overhead = ceiling_contact && fold(ceiling_code) == 5;
    }

    // 21. Animation.
    AnimInput in = make_input(cast, cast_kind);
    // The final input adds whether the player stands against a wall.
    in.blocked_standing = on_ground && wall_blocked;
    PlayerAnimation copy = a;
    player_animation::choose_next_animation(tables, copy, in);
    player_animation::apply_action_animation(copy, in);
    // A soft landing into anim 16 past its first frame puts x back where the tick began, if there
    // is ground there.
    if (soft_landing && copy.anim == 16 && copy.anim_pos >= 256 && probe_ground(q, x_start >> 8, py).found) {
        x = x_start;
        vx = 0;
        wall_blocked = 0;
    }
    player_animation::tick(tables, a, in);
    // Pending damage lasts only through anims 45 and 46.
    if (a.anim != 45 && a.anim != 46)
        pending_damage = 0;
    // fall_mark 2 means unset; a 0 or 1 from the animation overwrites air_move_used.
    if (a.fall_mark != 2)
        air_move_used = a.fall_mark;
    a.fall_mark = 2;
    settle = settle_value;

    // 22. Camera.
    follow_camera(held, settle_value);
    // The camera stops 320 pixels short of the map's right end, or at 192 in a vertical map.
    std::int32_t max_x = q.vertical ? 192 : std::max<std::int32_t>(static_cast<std::int32_t>(q.width_px()) - 320, 0);
    camera_x = std::clamp(camera_x, 0, max_x);
}

} // namespace quillon::movement::player
