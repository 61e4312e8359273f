#pragma once

// What a handler sees of the fights during one tick: the camera and view
// window, the player, snapshots of every instance, and the lists it adds to.
// The references point into the combat context, which outlives the tick;
// nothing here holds a reference into a list that grows during the tick.

#include "combat/hit_boxes.h"
#include "combat/objects.h"
#include "combat/random.h"
#include "combat/rom_tables.h"
#include "enemies/instance.h"
#include "game_types/game_signal.h"
#include "game_types/palette_op.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillon::enemies {

// How a handler sees another instance, above all the one that created it.
struct ParentSnapshot {
    TypeState type_state;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t live = 0;
    std::uint8_t facing_left = 0;
    std::uint8_t layer = 0;

    bool operator==(ParentSnapshot const&) const = default;
};

ParentSnapshot snapshot_of(EnemySlot const& slot);

// A box a handler registers for the tick's attack pass.
enum class TargetKind : std::uint64_t { WeakPoint = 0, Guard = 1 };

struct TargetBox {
    TargetKind kind = TargetKind::WeakPoint;
    std::uint64_t slot = 0;
    combat::HitBox box;
    std::uint8_t layer = 0;

    bool operator==(TargetBox const&) const = default;
};

// Where one of the player's attacks is this tick.
struct AttackPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t layer = 0;

    bool operator==(AttackPoint const&) const = default;
};

struct EnemyCtx {
    std::optional<std::uint64_t> player_anim;
    std::optional<std::uint64_t> tick_handoff; // the instance whose object last hurt the player
    std::vector<SpawnedEnemy> extra_spawns;
    std::vector<ParentSnapshot> parents;
    std::vector<game_types::GameSignal> signals;
    std::optional<std::uint32_t> player_event;
    std::vector<TargetBox>& aux_list;
    combat::CombatRomTables const& tables;
    combat::MappingTable const& mappings;
    std::map<std::uint16_t, std::uint16_t> const& object_art_bases;
    std::vector<combat::AmbientObject>& ambient;
    std::vector<combat::CombatObject>& combat_objects;
    std::vector<std::uint16_t>& free_ids;
    combat::Random& random;
    std::vector<std::uint8_t>& sounds;
    std::uint32_t& score;
    std::vector<AttackPoint> player_attacks;
    std::uint8_t& type_fc_count;
    // The byte after type_fc_count in the combat context: round 3's rock budget. None: the budget is not kept.
    std::uint8_t* rock_budget = nullptr;
    std::uint64_t live_count = 0;
    std::int32_t player_x = 0;
    std::int32_t player_y = 0;
    std::int32_t camera_x = 0;
    std::int32_t camera_y = 0;
    std::int32_t view_left = 0;
    std::int32_t view_right = 320;
    std::uint64_t current_index = 0;
    std::int32_t target_x = 0;
    std::int32_t target_y = 0;
    std::optional<combat::HitBox> player_box;
    std::uint32_t player_input = 0; // held in the low 16 bits, pressed in the high 16
    std::uint8_t forced_contact = 0;
    std::uint8_t forced_contact_damage = 0;
    std::uint16_t current_flags = 0;
    std::uint8_t no_score = 0;
    std::uint8_t player_airborne = 0;
    std::uint8_t player_facing = 0; // 1: facing left
    std::array<std::uint8_t, 2> enemy_tick_word {}; // low byte: the camera has settled on the arena
    std::uint8_t player_effect = 0;
    std::uint8_t enemy_tick_flag = 0;
    std::uint8_t projectile_damage = 0;
    std::uint8_t sound_event_16 = 0;
    // The game options' level 0..3, which picks a boss's per-level parameters.
    std::uint8_t difficulty = 0;
    // Set by a boss whose hull the player stands on unhurt (-2..1); none otherwise.
    std::optional<std::int8_t> deck_contact;

    // The layer of the instance being dispatched (0 without a snapshot).
    std::uint8_t current_layer() const;
};

// What the last tick's hits did to the instance: the value taken (0, 1, 2 or 255).
std::uint8_t take_pending_hit(EnemyCtx& ctx, EnemySlot& slot);
void spawn_hit_effect(EnemyCtx& ctx, EnemySlot const& slot, bool defeat);

// Queued live; the pointer stays valid until the next call that queues. None at the limits.
SpawnedEnemy* spawn_extra_enemy(EnemyCtx& ctx, std::uint16_t type, std::int32_t x, std::int32_t y);
bool spawn_combat_object(EnemyCtx& ctx, combat::CombatObject object, std::size_t limit);
bool spawn_combat_object_on_layer(EnemyCtx& ctx, combat::CombatObject object, std::uint16_t attr, std::size_t limit);
void push_combat_object(EnemyCtx& ctx, combat::CombatObject object);
void spawn_child_object(EnemyCtx& ctx, std::uint8_t power, bool side, std::int32_t x_from);
void push_ambient_object(EnemyCtx& ctx, combat::AmbientObject const& object);

void push_stage_clear_signal(EnemyCtx& ctx);
void push_palette_signal(EnemyCtx& ctx, game_types::PaletteOp const& op);
void push_palette_load_signal(EnemyCtx& ctx, std::uint8_t line, std::array<std::uint8_t, 32> const& colours);
void push_palette_value_signal(EnemyCtx& ctx, std::uint8_t value8, std::uint16_t value16);
void push_palette_line_signal(EnemyCtx& ctx, std::uint8_t line);

void queue_table_sound(EnemyCtx& ctx, std::size_t n);
// Within 352 pixels right of and below the camera's corner; the differences are read as unsigned.
bool near_camera(std::int32_t x, std::int32_t y, std::int32_t camera_x, std::int32_t camera_y);
void queue_sound_near(EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::size_t n);

struct Direction {
    std::int32_t ux = 0; // 16.16, the longer axis at +-1.0
    std::int32_t uy = 0;

    bool operator==(Direction const&) const = default;
};
Direction direction_ratio(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

} // namespace quillon::enemies
