#pragma once

// The riding modes: on horseback (2-1) and on the surf board (4-1, 4-3) the
// riding tick replaces the player's own, with the motion state kept here.

#include "core/result.h"
#include "game_types/game_signal.h"
#include "player_animation/tables.h"
#include "combat/objects.h"
#include "player/rider.h"
#include "section_combat/player_link.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::riding {

inline constexpr std::uint8_t KIND_SURF = 0;
inline constexpr std::uint8_t KIND_HORSE = 1;
inline constexpr std::uint8_t KIND_NONE = 2;

inline constexpr std::uint64_t HORSE_JUMP_SOUND = 0x5BA6;
inline constexpr std::uint64_t SURF_JUMP_SOUND = 0x5DC6;
inline constexpr std::uint64_t CUE_SOUND = 0x5C06;
inline constexpr std::uint64_t CUE_POSITIONS_LOW = 0x377BC;  // selectors 0 and 1
inline constexpr std::uint64_t CUE_POSITIONS_HIGH = 0x377C4; // any other selector
inline constexpr std::size_t MAX_ACTIVE_CUES = 32;

struct Cue {
    std::int32_t life = 0;
    std::uint16_t age = 0;

    bool operator==(Cue const&) const = default;
};

// Warning cues: the scroll positions (pixels) at which one starts, and the running ones.
struct RideCues {
    std::vector<std::uint32_t> positions;
    std::vector<Cue> active; // at most MAX_ACTIVE_CUES
    std::size_t next = 0;

    // Camera's left edge in pixels; true when the cue sound is due this tick.
    bool tick(std::int32_t left);

    bool operator==(RideCues const&) const = default;
};

// The board's fall-away while the rider dies.
struct SurfFall {
    std::uint16_t start = 0;               // $26CF0
    std::int32_t a = 0, b = 0;             // $26CF8, $26D00
    std::int32_t shift_a = 0, shift_b = 0; // quick counts of the instructions at $26D54, $26D5E
    std::int32_t gravity = 0;              // $21AE0
    std::int32_t bytes = 0;                // the byte at $26CF5, the byte at $26D05 in bits 16..23
    std::int32_t speed = 0;                // $26D1A
    std::uint16_t word_a = 0, word_b = 0;  // $26CD4, $26CE2

    bool operator==(SurfFall const&) const = default;
};

// The horse's fall-away while the rider dies.
struct HorseFall {
    std::int32_t gravity = 0;                         // $21AE0 + $21AF8
    std::uint16_t count = 0, shifted_count = 0;       // the byte at $26D99, plus the quick count at $26DA0
    std::int32_t lift = 0;                            // -$1ED6 * 16384
    std::int32_t speed = 0;                           // $26DB6
    std::uint16_t word_a = 0, word_b = 0, word_c = 0; // $26D96, $26D9C, $26DCE

    bool operator==(HorseFall const&) const = default;
};

// The board's spray: what the cartridge keeps with combat, which the combat context here does not hold.
struct BoardSpray {
    std::uint16_t mask = 7; // a drop on ticks whose count has none of these bits
    std::int32_t dx = -16, dy = 0;
    std::int32_t speed = 0; // 16.16, added to the 4 px a tick upwards
    std::uint16_t attr = 0;
    std::int32_t timer = 15; // the drop's life

    bool operator==(BoardSpray const&) const = default;
};

struct BoardPin {
    std::uint64_t anim = 0;
    std::int16_t value = 0;

    bool operator==(BoardPin const&) const = default;
};

inline constexpr std::uint8_t NO_CAST = 255;

// What a riding tick hands back to the game.
struct RideOutcome {
    std::vector<std::uint8_t> sounds;
    std::vector<game_types::GameSignal> signals; // combat's of this tick
    std::uint8_t died = 0;
    std::uint8_t hit = 0;
    std::uint8_t cast = NO_CAST; // the ninjutsu kind cast this tick
};

struct SpecialState {
    std::uint8_t kind = KIND_NONE;
    std::uint64_t mount_frame = 144;
    std::uint16_t gallop = 0;
    std::uint64_t fall_params_set = 0;
    SurfFall surf_fall;
    std::uint64_t board_pin = 0;
    std::uint64_t board_pin_anim = 0;
    std::int16_t board_pin_value = 0;
    RideCues cues;
    std::array<std::int32_t, 64> bob {};
    std::uint64_t ride_anim = 0;
    std::int32_t dir = 0;
    std::uint8_t dir_ticks = 0, idle_ticks = 255, last_hold = 255;
    std::uint32_t horse_fall_set = 0;
    HorseFall horse_fall;
    std::int32_t scroll_x = 0, scroll_speed = 0; // 8.8
    std::int32_t ground_y = 0;                   // 8.8
    std::int32_t vy = 0, settle = 52, air_ticks = 0, launch_speed = 0, vx = 0;
    std::uint16_t kick_pos = 0, bob_phase = 0;
    std::uint8_t surf = 0, auto_run = 0, first_tick = 1;
    std::uint8_t airborne = 0, jump_held = 0, hop_request = 0, launch_request = 0, kicking = 0, pause_move = 0,
                 pause_cast = 0;
    std::uint8_t jump_delay = 0, hold_ticks = 0, attack_ticks = 0, hurt_ticks = 0;
    std::uint8_t jump_sound = 0, cue_sound = 0;

    // What the riding tick hands combat beyond its context: the stance marks with no member there, the
    // blink of the tick, a launch for the board (set by the game's own sources), and the spray.
    std::uint8_t attack_window = 0, low_sweep = 0, blink = 0;
    std::optional<std::int32_t> launch;
    BoardSpray spray;
    // The animations the load built, shared; the ticks do nothing without them.
    std::shared_ptr<player_animation::PlayerTables const> tables;

    // In place of the player's tick on the riding stages, and while the rider dies. Combat is seen through
    // the player's link: the rider's hits, attacks and casts, what he publishes for combat's step, and the
    // cast block, which also stops the blink.
    RideOutcome tick(std::uint16_t held, std::uint16_t pressed, player::Rider rider,
                     section_combat::ContextCombatLink& combat);
    RideOutcome tick_dying(std::uint16_t held, std::uint16_t pressed, player::Rider rider,
                           section_combat::ContextCombatLink& combat);

    bool operator==(SpecialState const&) const = default;
};

// A slash effect of the board strike: one ambient object at (x, y).
void push_riding_effect(std::vector<combat::AmbientObject>& ambient, std::int32_t x, std::int32_t y);

// The riding state of a stage, kind none where it has no riding mode or the
// cartridge lacks its tables; a rider is seated on the ground, facing right. Fails only when the player
// animations are missing.
Result<SpecialState> load_special_mode(rom::RomBytes rom, stage::StageId id, stage::PartRecord const& part,
                                       player::Rider rider);

Result<SurfFall> read_surf_fall(rom::RomBytes rom);
Result<HorseFall> read_horse_fall(rom::RomBytes rom);
Result<BoardPin> read_board_pin(rom::RomBytes rom);
Result<std::vector<std::uint32_t>> read_cue_positions(rom::RomBytes rom, std::uint64_t selector);

// The frame the rider shows; d is the steering (-1, 0, 1), down_held the player's crouch.
std::uint64_t riding_frame(player_animation::PlayerTables const& tables, SpecialState const& state, bool down_held,
                           std::int32_t d);

} // namespace quillon::riding
