/*
 * Each riding tick builds a Ride that binds the SpecialState, the rider view, the combat link and
 * the animation tables, then runs its steps in a fixed order: stance, scroll, hits, cues, steering
 * memory, kick, view clamp, horizontal move, board launch, buttons, vertical move, then animation
 * and player update. Steps pass results through Ride's flags (hit, kick_hit, kick_ended, launched,
 * wait_started, jump_started, landed), so reordering them changes behaviour; for example
 * move_vertically skips the launch countdown on the tick buttons started it. tick_dying reuses the
 * stance, scroll, cue, view and spray steps but drops steering and buttons and only falls to the
 * ground or water line. RideCues::tick decides when the cue sound plays.
 */
#include "riding/state.h"

#include "input/input.h"
#include "section_combat/weapons.h"

#include <algorithm>

namespace quillon::riding {
namespace {

using input::Button;
using input::button_bit;
using player_animation::Anim;
using player_animation::PlayerTables;
using player_animation::id;

// Speeds are 8.8 pixels per tick; gravity adds 52 to vy on each tick without a held rise, and any
// vy above FALL_CAP is cut back to FALL_CAPPED before gravity is added.
constexpr std::int32_t GRAVITY = 52;
constexpr std::int32_t FALL_CAP = 1791, FALL_CAPPED = 1740;
constexpr std::int32_t JUMP_SPEED = -1200, HIGH_JUMP_SPEED = -1536, HOP_SPEED = -1024;
constexpr std::int32_t STEER = 448, DASH = 768;
// BOARD_WAIT is the countdown between the jump press and the board launch, HURT_TICKS the length
// of the hurt state, and HURT_TIMER what combat's invulnerability timer is refreshed to while the
// hurt animation shows.
constexpr std::uint8_t BOARD_WAIT = 4, HURT_TICKS = 17, HURT_TIMER = 32;
// Screen x bounds, in pixels from the camera's left edge, that keep_in_view holds the rider
// within.
constexpr std::int32_t VIEW_LEFT = 32, VIEW_RIGHT = 288;

// Animations that count as guarding or striking for combat, over ids 3..35.
constexpr bool stance(std::uint64_t anim)
{
    switch (anim) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 18:
    case 19:
    case 24:
    case 27:
    case 34:
    case 35: return true;
    default: return false;
    }
}

// Animations during which the rider never blinks.
constexpr bool never_blinks(std::uint64_t anim)
{
    return (anim >= 40 && anim <= 47) || anim == 29 || anim == 50 || anim == 54 || anim == 62 || anim >= 64;
}

// Saturates at 255 instead of wrapping; idle_ticks and last_hold start at 255, so a dash needs a
// real release and re-press first.
std::uint8_t count_up(std::uint8_t n) { return n == 255 ? n : static_cast<std::uint8_t>(n + 1); }

// Keeps the sub-pixel of an 8.8 value while setting its whole pixels.
std::int32_t at_pixel(std::int32_t pixels, std::int32_t old) { return pixels * 256 | (old & 0xFF); }

// Ticks an animation lasts, rounded up.
std::uint8_t duration(PlayerTables const& tables, std::uint64_t anim)
{
    // Frame count times 256 divided by the per-tick speed, rounded up and capped at 255; e.g. 3
    // frames at speed 100 give (768 + 99) / 100 = 8 ticks. An unknown id or a zero speed gives 0.
    if (anim >= tables.animations.size())
        return 0;
    auto const& def = tables.animations[anim];
    std::uint64_t n = def.frames ? def.frames->size() : 0;
    if (def.speed == 0)
        return 0;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>((n * 256 + def.speed - 1) / def.speed, 255));
}

// A FightStart signal among this tick's combat signals stops the auto scroll.
bool stops_auto_run(std::vector<game_types::GameSignal> const& signals)
{
    return std::ranges::any_of(signals,
                               [](auto const& s) { return std::holds_alternative<game_types::signal::FightStart>(s); });
}

// One riding tick's inputs and what its steps hand each other.
struct Ride {
    SpecialState& s;
    player::Rider rider;
    section_combat::ContextCombatLink& combat;
    PlayerTables const& tables;
    std::uint16_t held, pressed;
    RideOutcome out {};
    // Steering of this tick, -1, 0 or 1, set by remember_direction.
    std::int32_t d = 0;
    std::uint64_t b = 0; // animation offset: 0 horseback, 8 board
    // The rider's animation at the start of the tick, before count_down_and_animate replaces it.
    std::uint64_t previous_anim = 0;
    // Set by earlier steps of the tick for the later ones; they start false on each tick.
    bool hit = false, kick_hit = false, kick_ended = false, paused = false, launched = false;
    bool wait_started = false, jump_started = false, landed = false;

    bool holds(Button button) const { return held & button_bit(button); }
    bool presses(Button button) const { return pressed & button_bit(button); }
    std::int32_t px() const { return rider.x() >> 8; }
    std::int32_t py() const { return rider.y() >> 8; }
    // Added to horizontal motion so the rider keeps pace with the auto-scrolling camera.
    std::int32_t auto_speed() const { return s.auto_run ? s.scroll_speed : 0; }
    bool attacking() const { return s.attack_ticks != 0; }
    std::int32_t jump_speed() const { return rider.high_jump() ? HIGH_JUMP_SPEED : JUMP_SPEED; }

    // Combat sees the rider's stance as it sees the player's in normal play.
    void publish_stance(bool down_held)
    {
        // Runs before anything moves, so combat sees the animation left by the previous tick;
        // settle may later be set to GRAVITY by fly or zeroed on a hit.
        s.settle = 52;
        auto const anim = id(rider.animation().anim);
        combat.player_anim() = anim;
        combat.player_frame() = rider.animation().frame;
        combat.player_block().down_held = down_held;
        combat.player_block().guarding = anim >= 3 && anim <= 35 && stance(anim);
        // Frame index is anim_pos >> 8, so the attack window is only frame 2 of animations 20, 53
        // and 60, and the low sweep the first five frames (1280 = 5 * 256) of animation 29.
        s.attack_window = (anim == 20 || anim == 53 || anim == 60) && (rider.animation().anim_pos >> 8) == 2;
        s.low_sweep = anim == 29 && rider.animation().anim_pos < 1280;
        // Blinking takes every other tick while the invulnerability timer is above 4.
        s.blink = combat.invulnerable_timer() > 4 && rider.tick_count() % 2 == 0 && !combat.cast_blocked()
            && !never_blinks(anim);
    }

    void scroll()
    {
        // The first tick leaves scroll_x as loaded, so the camera starts where the load placed it.
        if (s.first_tick)
            s.first_tick = 0;
        else if (s.auto_run)
            s.scroll_x += s.scroll_speed;
        rider.camera_x() = s.scroll_x >> 8;
        combat.riding() = s.surf ? section_combat::RIDING_BOARD : section_combat::RIDING_HORSE;
        // run_speed is published 256 times finer than the 8.8 scroll speed.
        combat.player_block().run_speed = s.auto_run ? s.scroll_speed * 256 : 0;
    }

    // False when the rider died: the tick ends there.
    bool resolve_hits()
    {
        auto result = combat.resolve_rider_hits(px(), py(), rider.camera_x(), rider.camera_y());
        out.sounds = std::move(result.sounds);
        out.signals = std::move(result.signals);
        // A hurt with zero damage does not count as a hit.
        hit = result.killed || (result.hurt && result.hit_damage != 0);
        out.hit = hit;
        if (stops_auto_run(out.signals))
            s.auto_run = 0;
        // On a kill all motion stops and the tick returns at once, with died set and no movement
        // or animation.
        if (result.killed) {
            out.died = 1;
            s.vx = s.vy = 0;
            rider.vx() = rider.vy() = 0;
            return false;
        }
        // The player effect is the forced control code; 6 holds the rider.
        if (result.player_effect == 6)
            s.pause_move = 1;
        // A dive kick that struck something bounces.
        kick_hit = s.kicking && (result.weapon_flags & 1);
        if (s.kicking)
            s.jump_held = 0;
        // A pending launch is consumed every tick but applied only on the board, where it cancels
        // any jump wait, attack, hurt, kick or hop.
        if (s.surf && s.launch) {
            s.launch_speed = *s.launch;
            s.launch_request = 1;
            s.jump_delay = s.attack_ticks = s.hurt_ticks = 0;
            s.kick_pos = 0;
            s.hop_request = s.kicking = s.pause_move = 0;
        }
        s.launch.reset();
        // A hit cancels all jump, kick and attack state and starts the hurt countdown;
        // move_vertically then skips flight for this tick.
        if (hit) {
            s.vy = 0;
            s.kick_pos = 0;
            s.jump_held = s.hop_request = s.launch_request = s.kicking = 0;
            s.jump_delay = s.hold_ticks = s.attack_ticks = 0;
            s.hurt_ticks = HURT_TICKS;
        }
        return true;
    }

    void sound_cues()
    {
        if (s.cues.tick(rider.camera_x()))
            out.sounds.push_back(s.cue_sound);
    }

    // Direction memory for the double tap that dashes.
    void remember_direction()
    {
        // Right minus left, so holding both steers nowhere.
        d = (holds(Button::Right) ? 1 : 0) - (holds(Button::Left) ? 1 : 0);
        // When a held direction changes, its hold length is kept in last_hold and the idle count
        // restarts. E.g. right held 5 ticks, released 3, pressed again: last_hold 5 and idle_ticks
        // 3, both at most 7, so move_horizontally dashes.
        if (d != s.dir) {
            if (s.dir != 0) {
                s.last_hold = s.dir_ticks;
                s.idle_ticks = 0;
            }
            if (d != 0)
                s.dir_ticks = 0;
            s.dir = d;
        }
        if (d == 0)
            s.idle_ticks = count_up(s.idle_ticks);
        else
            s.dir_ticks = count_up(s.dir_ticks);
    }

    void end_or_hold_kick()
    {
        // A kick ends on landing, or on the board once kick_pos passes 0x5FF.
        if (s.kicking && (!s.airborne || (s.surf && s.kick_pos > 0x5FF))) {
            s.kicking = 0;
            s.kick_pos = 0;
            s.launch_speed = 0;
            kick_ended = true;
        }
        if (!s.kicking)
            return;
        // While falling the pose is pinned: kick_pos is set back to 0x200 here and advanced by 64
        // later in the tick, so it stays at 0x240.
        if (s.vy >= 0 && s.kick_pos >= 0x200)
            s.kick_pos = 0x200;
        // The bounce sets the whole part of vy to -4 pixels and keeps its sub-pixel; -1024 has a
        // zero low byte.
        if (kick_hit)
            s.vy = -1024 | (s.vy & 0xFF);
    }

    void keep_in_view(std::int32_t left, std::int32_t right)
    {
        // Runs before this tick's horizontal move, so that move can carry the rider past an edge
        // until the next tick.
        std::int32_t screen_x = px() - rider.camera_x();
        if (screen_x > right)
            rider.x() = at_pixel(rider.camera_x() + right, rider.x());
        else if (screen_x < left)
            rider.x() = at_pixel(rider.camera_x() + left, rider.x());
    }

    void move_horizontally()
    {
        // pause_move lasts one tick and is cleared here; a paused kick still keeps pace with the
        // scroll.
        paused = s.hurt_ticks || s.pause_move;
        if (paused) {
            s.vx = s.kicking ? auto_speed() : 0;
            s.pause_move = 0;
        } else if (kick_ended) {
            s.vx = auto_speed();
        } else if (s.kicking) {
            // After a kick hit vx keeps its previous value; otherwise the whole part is 3 pixels
            // forward while falling or -1 while rising, plus the scroll.
            if (!kick_hit)
                s.vx = at_pixel(s.vy >= 0 ? 3 : -1, s.vx) + auto_speed();
        } else if (!s.airborne && !s.jump_delay && !attacking() && !s.launch_request) {
            // On the ground STEER is 1.75 and DASH 3 pixels a tick; a dash goes only to the right
            // and not while crouched on the board.
            bool dash = d > 0 && s.last_hold <= 7 && s.idle_ticks <= 7;
            bool crouched = s.surf && holds(Button::Down);
            s.vx = (dash && !crouched ? DASH : STEER) * d + auto_speed();
        } else {
            // While rising from a launch already made, launch_speed scaled by 256 adds forward
            // speed.
            bool rising = s.airborne && s.vy < 0 && !s.launch_request;
            s.vx = STEER * d + (rising ? s.launch_speed * 256 : 0) + auto_speed();
        }
        rider.x() += s.vx;
    }

    // hold is the budget of held-rise ticks, which fly uses only on the board.
    void take_off(std::int32_t vy, std::uint8_t hold)
    {
        s.vy = vy;
        s.airborne = 1;
        s.air_ticks = 0;
        s.jump_delay = 0;
        s.hold_ticks = hold;
        s.hop_request = 0;
    }

    void launch_board()
    {
        // Fires when the jump wait has counted down to 1 or a launch is pending. Press on tick T
        // sets 4, move_vertically counts 3, 2, 1 on T+1 to T+3, and the launch happens on T+4.
        if (!s.surf || (s.jump_delay != 1 && !s.launch_request))
            return;
        take_off(jump_speed(), 11);
        s.jump_held = 1;
        s.launch_request = 0;
        launched = true;
    }

    void cast()
    {
        // The kind cast here later picks animation 68 or 72 plus the kind.
        if (rider.high_jump() || !combat.may_cast())
            return;
        out.cast = combat.ninjutsu_kind();
        combat.record_cast(out.cast);
    }

    // Combat takes the rider's flight as it was before a kick's dive.
    std::uint8_t spawn_attack(std::uint8_t kind, bool airborne, std::int32_t vy)
    {
        // The airborne state and vy captured before strike_or_kick changed them are what combat
        // gets.
        return combat.spawn_player_attack(kind, px(), py(), false, airborne, vy).result;
    }

    void strike_or_kick()
    {
        bool const airborne = s.airborne;
        std::int32_t const vy = s.vy;
        bool const down_only = holds(Button::Down) && !holds(Button::Up);
        // Down without up in the air, or during the board's launch wait, asks for a dive kick; vy
        // is raised to at least 512 even when no kick spawns.
        if (down_only && (s.airborne || (s.surf && s.jump_delay))) {
            s.vy = std::max(s.vy, 512);
            if (spawn_attack(4, airborne, vy) != section_combat::ATTACK_NOTHING) {
                s.jump_delay = 0;
                s.kicking = 1;
                s.kick_pos = 0;
            }
        } else {
            // Kind 9 on the board, 8 on horseback; a star picks the throw animation, and
            // attack_ticks spans the chosen animation, so attacking() lasts exactly as long as it
            // shows.
            auto result = spawn_attack(s.surf ? 9 : 8, airborne, vy);
            if (result != section_combat::ATTACK_NOTHING) {
                if (result == section_combat::ATTACK_STAR)
                    s.ride_anim = s.surf ? id(Anim::BoardThrow) : id(Anim::RideThrow);
                else if (rider.alt_stance())
                    s.ride_anim = s.surf ? id(Anim::BoardStrikeAlt) : id(Anim::RideStrikeAlt);
                else
                    s.ride_anim = s.surf ? id(Anim::BoardStrike) : id(Anim::RideStrike);
                s.jump_delay = 0;
                s.attack_ticks = duration(tables, s.ride_anim);
                if (s.ride_anim == id(Anim::BoardStrikeAlt) && s.board_pin)
                    push_riding_effect(combat.ambient(), px(), py());
            }
        }
        // Weapon sounds are moved into the outcome and cleared so the next tick does not repeat
        // them.
        out.sounds.insert(out.sounds.end(), combat.weapon_sounds().begin(), combat.weapon_sounds().end());
        combat.weapon_sounds().clear();
    }

    void jump()
    {
        s.attack_ticks = 0;
        out.sounds.push_back(s.jump_sound);
        if (s.surf) {
            s.jump_delay = BOARD_WAIT; // the launch follows four ticks later
            wait_started = true;
            return;
        }
        // The horse leaves at once; its held rise counts air ticks instead of hold_ticks.
        take_off(jump_speed(), 0);
        s.jump_held = 1;
        jump_started = true;
    }

    // One of cast, strike or kick, and jump a tick.
    void buttons()
    {
        // pause_cast is set when an attack ends and blocks cast and strike on the following tick
        // only. At most one button acts a tick, A before B before C.
        bool const cast_paused = s.pause_cast;
        s.pause_cast = 0;
        bool const busy = attacking() || s.hurt_ticks || s.kicking;
        if (presses(Button::A)) {
            if (!busy && !cast_paused)
                cast();
        } else if (presses(Button::B)) {
            if (!busy && !cast_paused)
                strike_or_kick();
        } else if (presses(Button::C)) {
            // A jump cannot start while the previous tick still showed the jump animation, which
            // the board shows on its landing tick.
            if (!s.hurt_ticks && !s.airborne && !s.jump_delay && !s.kicking && !s.hop_request && !s.launch_request
                && previous_anim != id(Anim::RideJump) + b)
                jump();
        }
    }

    // Gravity, the held rise and landing on `line` (8.8), which moved by `line_moved` this tick.
    void fly(std::int32_t line, std::int32_t line_moved)
    {
        // Once dropped, jump_held is not regained in this flight, since only jump and launch_board
        // set it.
        bool const busy_in_air = (attacking() || s.kicking || s.hurt_ticks) && s.air_ticks > 0;
        if (!holds(Button::C) || busy_in_air)
            s.jump_held = 0;
        if (s.vy > FALL_CAP)
            s.vy = FALL_CAPPED;
        bool held_rise = false;
        if (s.surf) {
            // On the board a held rise lasts while rising and hold_ticks remain, spending one a
            // tick; on horseback it covers air ticks 1 to 11. A held rise skips gravity.
            held_rise = s.jump_held && s.vy < 0 && s.hold_ticks > 0;
            if (held_rise)
                s.hold_ticks -= 1;
        } else {
            held_rise = s.jump_held && s.air_ticks >= 1 && s.air_ticks <= 11;
        }
        if (!held_rise) {
            s.vy += GRAVITY;
            s.settle = GRAVITY;
        }
        s.air_ticks += 1;
        // line_moved carries the rider with the swell of the water line.
        rider.y() += s.vy + line_moved;
        // The board also lands at zero vertical speed, the horse only when moving down.
        bool const down = s.surf ? s.vy >= 0 : s.vy > 0;
        if (down && rider.y() >= line) {
            rider.y() = line;
            s.airborne = 0;
            s.vy = 0;
            s.launch_speed = 0;
            // Landing pauses the next tick's horizontal move unless a kick is on; the kick then
            // ends through kick_ended.
            s.pause_move = !s.kicking;
            landed = true;
        }
    }

    // bob_phase / 32 picks the bob entry, one per tick since the phase gains 32 a tick; 65536 / 32
    // is a multiple of 64, so the wrap of the phase is seamless.
    std::int32_t water_line() const { return s.ground_y + s.bob[(s.bob_phase / 32) & 63] * 256; }

    void move_vertically()
    {
        if (hit)
            s.settle = 0;
        if (!s.surf) {
            if (s.airborne && !hit)
                fly(s.ground_y, 0);
            return;
        }
        std::int32_t const before = water_line();
        s.bob_phase = static_cast<std::uint16_t>(s.bob_phase + 32);
        std::int32_t const water = water_line();
        // A pending hop on the board takes off with a 25-tick hold budget, but not on the tick of
        // a launch.
        if (s.hop_request && !s.airborne && !launched) {
            take_off(HOP_SPEED, 25);
            s.jump_held = 0;
            jump_started = true;
        } else {
            // The wait set this tick by jump is not counted down until the next tick.
            if (s.jump_delay && !wait_started)
                s.jump_delay -= 1;
            if (!s.airborne)
                rider.y() = water;
        }
        if (s.airborne && !hit)
            fly(water, water - before);
    }

    std::uint64_t choose_animation() const
    {
        // Priority: cast, hurt, kick, attack, jump or wait, then plain riding; b shifts the shared
        // ids to the board's.
        if (out.cast != NO_CAST)
            return (s.surf ? 72 : 68) + out.cast;
        if (s.hurt_ticks)
            return id(Anim::RideHurt) + b;
        if (s.kicking)
            return s.surf ? id(Anim::BoardKick) : id(Anim::RideKick);
        if (attacking())
            return s.ride_anim;
        if (s.airborne || s.jump_delay || (s.surf && landed))
            return id(Anim::RideJump) + b;
        return id(Anim::Ride) + b;
    }

    void show(std::uint64_t anim)
    {
        // riding_frame's frame stands, except that on the board a plain landing, or a riding pose
        // while settling, is overridden.
        std::uint64_t frame = riding_frame(tables, s, rider.down_held(), d);
        rider.animation().frame = frame;
        if (!s.surf)
            return;
        bool const plain = out.cast == NO_CAST && !s.hurt_ticks && !s.kicking && !attacking();
        bool const settling
            = paused || kick_ended || (previous_anim == id(Anim::BoardJump) && !s.airborne && !s.jump_delay);
        bool const riding_pose = anim == id(Anim::Board) || (anim == id(Anim::BoardJump) && !s.jump_delay);
        if (landed && plain)
            frame = 187;
        else if (settling && riding_pose)
            frame = s.airborne ? 187 : 183;
        rider.animation().frame = frame;
    }

    void count_down_and_animate(std::uint64_t anim)
    {
        // The end of an attack pauses movement and casting for one tick; the end of a hurt pauses
        // movement.
        if (s.attack_ticks && --s.attack_ticks == 0)
            s.pause_move = s.pause_cast = 1;
        if (s.hurt_ticks && --s.hurt_ticks == 0)
            s.pause_move = 1;
        // The timer is refreshed on every hurt tick, so it only counts down once the hurt ends.
        if (anim == id(Anim::RideHurt) + b)
            combat.invulnerable_timer() = HURT_TIMER;
        auto& a = rider.animation();
        bool const changed = id(a.anim) != anim;
        a.anim = static_cast<Anim>(anim);
        // A kick's pose follows kick_pos, a cast runs through the tables from its start when newly
        // chosen, and the board's jump shows the wait: a delay of 4 gives 64, 1 gives 256, none
        // 320.
        if (s.kicking) {
            s.kick_pos = static_cast<std::uint16_t>(s.kick_pos + 64);
            a.anim_pos = s.kick_pos;
        } else if (out.cast != NO_CAST) {
            if (changed) {
                a.anim_pos = 0;
                a.finished = 0;
            }
            player_animation::tick(tables, a, {});
        } else if (s.surf && anim == id(Anim::BoardJump)) {
            a.anim_pos = s.jump_delay ? static_cast<std::uint16_t>((5 - s.jump_delay) * 64) : 320;
        } else {
            a.anim_pos = 0;
        }
    }

    void update_player()
    {
        rider.vx() = s.vx;
        // The player view gets no vertical speed while casting.
        rider.vy() = out.cast != NO_CAST ? 0 : s.vy;
        rider.settle() = s.settle;
        rider.on_ground() = !s.airborne;
        rider.facing_left() = 0;
        rider.moved() = holds(Button::Left) != holds(Button::Right);
        rider.squat_started() = jump_started || launched;
        rider.tick_count() += 1;
        if (s.surf)
            return;
        // On the ground gallop resets once bits 3 and 4 are both set, e.g. at 24, giving frames
        // 144 to 149 for four ticks each; larger counts left by a flight show 144 until a reset.
        if (!s.airborne) {
            if ((s.gallop & 0x18) == 0x18)
                s.gallop = 0;
            s.mount_frame = s.gallop / 4 >= 6 ? 144 : 144 + s.gallop / 4;
        } else {
            // Whole-pixel vertical speed picks the airborne frame, e.g. vy -300 gives -2 and frame
            // 160, vy -200 gives -1 and frame 161.
            std::int32_t speed = s.vy >> 8;
            s.mount_frame = speed < -1 ? 160 : (speed > 0 ? 162 : 161);
        }
        s.gallop = static_cast<std::uint16_t>(s.gallop + 1);
    }

    void spray()
    {
        // With the default mask of 7 a drop leaves every eighth tick, only while on the water and
        // not casting.
        if (!s.surf || s.airborne || (s.spray.mask & rider.tick_count()) != 0 || out.cast != NO_CAST)
            return;
        combat::AmbientObject drop;
        drop.kind = combat::AmbientKind::FallingDrop;
        drop.x = px() + s.spray.dx;
        drop.y = py() + s.spray.dy;
        // 16.16: four pixels a tick upwards plus the spray speed.
        drop.vy = -4 * 0x10000 - s.spray.speed;
        drop.attr = s.spray.attr;
        drop.timer = s.spray.timer;
        combat.ambient().push_back(drop);
    }
};

} // namespace

// One cue at most starts a tick, once the camera's left edge plus 416 reaches the next position,
// so positions must ascend. When MAX_ACTIVE_CUES are running the position is consumed without a
// cue.
bool RideCues::tick(std::int32_t left)
{
    if (next < positions.size() && std::int64_t { left } + 416 >= std::int64_t { positions[next] }) {
        ++next;
        if (active.size() < MAX_ACTIVE_CUES)
            active.push_back({ 160, 0 });
    }
    // Each cue lives 161 ticks; the sound is due while any cue's age mod 16 is 11 to 14, four
    // ticks in every sixteen.
    bool due = false;
    for (Cue& cue : active) {
        std::uint16_t phase = cue.age % 16;
        due = due || (phase >= 11 && phase <= 14);
        cue.age = static_cast<std::uint16_t>(cue.age + 1);
        cue.life -= 1;
    }
    std::erase_if(active, [](Cue const& cue) { return cue.life < 0; });
    return due;
}

void push_riding_effect(std::vector<combat::AmbientObject>& ambient, std::int32_t x, std::int32_t y)
{
    combat::AmbientObject slash;
    slash.kind = combat::AmbientKind::RidingTrail;
    slash.x = x;
    slash.y = y;
    ambient.push_back(slash);
}

RideOutcome SpecialState::tick(std::uint16_t held, std::uint16_t pressed, player::Rider rider,
                               section_combat::ContextCombatLink& combat)
{
    // Without a riding mode or tables nothing moves and the outcome is empty.
    if (kind == KIND_NONE || !tables)
        return {};
    Ride r { *this, rider, combat, *tables, held, pressed };
    r.b = surf ? 8 : 0;
    r.previous_anim = id(rider.animation().anim);
    r.publish_stance(r.holds(Button::Down));
    r.scroll();
    // On death the remaining steps are skipped.
    if (!r.resolve_hits())
        return std::move(r.out);
    r.sound_cues();
    r.remember_direction();
    r.end_or_hold_kick();
    r.keep_in_view(VIEW_LEFT, VIEW_RIGHT);
    r.move_horizontally();
    r.launch_board();
    r.buttons();
    r.move_vertically();
    std::uint64_t const anim = r.choose_animation();
    r.show(anim);
    r.count_down_and_animate(anim);
    r.update_player();
    r.spray();
    return std::move(r.out);
}

RideOutcome SpecialState::tick_dying(std::uint16_t held, std::uint16_t pressed, player::Rider rider,
                                     section_combat::ContextCombatLink& combat)
{
    if (kind == KIND_NONE || !tables)
        return {};
    Ride r { *this, rider, combat, *tables, held, pressed };
    // Horizontal motion stops and buttons are ignored; the jump wait, attack, hurt and kick state
    // is cleared on every tick.
    vx = 0;
    r.publish_stance(false);
    r.scroll();
    auto result = combat.resolve_rider_hits(r.px(), r.py(), rider.camera_x(), rider.camera_y());
    r.out.sounds = std::move(result.sounds);
    r.out.signals = std::move(result.signals);
    if (stops_auto_run(r.out.signals))
        auto_run = 0;
    r.sound_cues();
    // Only the left edge is kept, so the rider may drift off to the right.
    r.keep_in_view(VIEW_LEFT, INT32_MAX);
    attack_ticks = hurt_ticks = jump_delay = 0;
    kicking = hop_request = 0;
    kick_pos = 0;
    std::int32_t line = ground_y;
    if (surf) {
        bob_phase = static_cast<std::uint16_t>(bob_phase + 32);
        line = r.water_line();
    }
    if (!airborne) {
        rider.y() = line;
    } else {
        if (vy > FALL_CAP)
            vy = FALL_CAPPED;
        vy += GRAVITY;
        rider.y() += vy;
        // Landing waits until vy, after gravity, is above -GRAVITY, so a rider still rising fast
        // passes through the line.
        if (vy > -GRAVITY && rider.y() >= line) {
            rider.y() = line;
            airborne = 0;
            vy = 0;
        }
    }
    player_animation::tick(r.tables, rider.animation(), {});
    rider.vx() = 0;
    rider.vy() = vy;
    rider.settle() = settle;
    rider.on_ground() = !airborne;
    rider.moved() = 0;
    rider.squat_started() = 0;
    rider.tick_count() += 1;
    r.spray();
    return std::move(r.out);
}

} // namespace quillon::riding
