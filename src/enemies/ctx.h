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
#include <utility>
#include <vector>

namespace quillon::enemies {

class EnemyCtx;
class TickDriver;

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

// The player, the camera and the game's values of one tick as the handlers
// see them. The combat step builds it before the first dispatch; handlers
// only read it (the grabber alone carries the player: EnemyCtx::carry_player).
struct TickView {
    std::optional<std::uint64_t> player_anim; // the player's animation id
    // The instance whose hostile object last hurt the player, as the player's hits recorded it.
    std::optional<std::uint64_t> tick_handoff;
    std::vector<AttackPoint> player_attacks; // where the player's attacks are this tick
    std::int32_t player_x = 0;               // the player, or the weapons' fixed origin while riding sets one
    std::int32_t player_y = 0;
    std::int32_t camera_x = 0; // the top left corner of the 320-pixel picture
    std::int32_t camera_y = 0;
    std::int32_t view_left = 0; // the edges of the visible window, relative to camera_x
    std::int32_t view_right = 320;
    // The box of the player's sprite; none while the box is off or the player is on the back layer.
    std::optional<combat::HitBox> player_box;
    std::uint32_t player_input = 0; // held in the low 16 bits, pressed in the high 16
    std::uint8_t no_score = 0;      // the context's enemy_tick_byte: while set, defeats add no score
    std::uint8_t player_airborne = 0;
    std::uint8_t player_facing = 0;                 // 1: facing left
    std::array<std::uint8_t, 2> enemy_tick_word {}; // low byte: the camera has settled on the arena
    std::uint8_t enemy_tick_flag = 0;               // a value 0..3 the game stores for the handlers
    std::uint8_t projectile_damage = 0;             // the power of the enemies' stars
    std::uint8_t sound_event_16 = 0;                // the sound id of game event 16: an enemy's throw
    std::uint8_t difficulty = 0;                    // the game options' level 0..3: a boss's per-level parameters

    bool operator==(TickView const&) const = default;
};

// The instances as the dispatch shows them to a handler: which one it is
// dispatching, a snapshot of every slot, and how many are live. Only the
// dispatch changes them.
class Instances {
public:
    std::uint64_t current_index() const { return m_current_index; }
    // The spawn flags of the record being dispatched.
    std::uint16_t current_flags() const { return m_current_flags; }
    // The layer of the instance being dispatched (0 without a snapshot).
    std::uint8_t current_layer() const;
    std::vector<ParentSnapshot> const& parents() const { return m_parents; }
    // The snapshot of the instance that queued the slot; none for a placed one.
    ParentSnapshot const* parent_of(EnemySlot const& slot) const;
    // Live non-boss instances, the extra ones of this tick not counted until added.
    std::uint64_t live_count() const { return m_live_count; }
    std::vector<SpawnedEnemy> const& extra_spawns() const { return m_extra_spawns; }

private:
    friend class TickDriver;
    friend SpawnedEnemy* spawn_extra_enemy(EnemyCtx& ctx, std::uint16_t type, std::int32_t x, std::int32_t y);

    std::vector<SpawnedEnemy> m_extra_spawns;
    std::vector<ParentSnapshot> m_parents;
    std::uint64_t m_live_count = 0;
    std::uint64_t m_current_index = 0;
    std::uint16_t m_current_flags = 0;
};

// Counts some types keep across ticks in the combat context's enemy_tick_bytes.
struct TypeCounters {
    std::uint8_t& type_fc_count; // extra instances of type $FC spawned and not yet gone
    // The byte after type_fc_count: round 3's rock budget. None: the budget is not kept.
    std::uint8_t* rock_budget = nullptr;
};

// What handlers ask of the player's hit resolution, which runs after the dispatch.
class PlayerRequests {
public:
    // A kind of effect on the player (3, 5, 6, 10 and 11 are used); the last one set holds.
    std::uint8_t player_effect() const { return m_player_effect; }
    void set_player_effect(std::uint8_t kind) { m_player_effect = kind; }
    // The player counts as touched this tick, with this damage.
    bool forced_contact() const { return m_forced_contact != 0; }
    std::uint8_t forced_contact_damage() const { return m_forced_contact_damage; }
    void force_contact(std::uint8_t damage)
    {
        m_forced_contact = 1;
        m_forced_contact_damage = damage;
    }
    std::optional<std::uint32_t> player_event() const { return m_player_event; }
    void set_player_event(std::uint32_t event) { m_player_event = event; }
    // A boss whose hull the player stands on unhurt leaves -2..1 here for the game.
    std::optional<std::int8_t> deck_contact() const { return m_deck_contact; }
    void set_deck_contact(std::int8_t value) { m_deck_contact = value; }

private:
    friend class TickDriver;

    std::optional<std::uint32_t> m_player_event;
    std::optional<std::int8_t> m_deck_contact;
    std::uint8_t m_player_effect = 0;
    std::uint8_t m_forced_contact = 0;
    std::uint8_t m_forced_contact_damage = 0;
};

// The lists and tables of the combat context that the handlers of a tick work on.
struct CtxLists {
    std::vector<TargetBox>& aux_list; // boxes handlers register for the player's attack pass
    combat::CombatRomTables const& tables;
    combat::MappingTable const& mappings;
    std::map<std::uint16_t, std::uint16_t> const& object_art_bases;
    std::vector<combat::AmbientObject>& ambient;
    std::vector<combat::CombatObject>& combat_objects;
    std::vector<std::uint16_t>& free_ids;
    combat::Random& random;
    std::vector<std::uint8_t>& sounds; // the tick's sound ids
    std::uint32_t& score;
    TypeCounters counters;
};

// What a handler is given of the fights for one tick, as narrow ports: the
// tick's view and the instances (read only), the cartridge's tables, the
// random word, the object lists it adds to, the counters some types share,
// and the queues to the game (signals, sounds) and to the player's hits.
// The references point into the combat context, which outlives the tick;
// nothing here holds a reference into a list that grows during the tick.
class EnemyCtx {
public:
    explicit EnemyCtx(CtxLists lists, TickView view = {})
        : m_lists(lists)
        , m_view(std::move(view))
    {
    }

    TickView const& view() const { return m_view; }
    Instances const& instances() const { return m_instances; }

    combat::CombatRomTables const& tables() const { return m_lists.tables; }
    combat::MappingTable const& mappings() const { return m_lists.mappings; }
    std::map<std::uint16_t, std::uint16_t> const& object_art_bases() const { return m_lists.object_art_bases; }

    combat::Random& random() { return m_lists.random; }
    combat::Random const& random() const { return m_lists.random; }
    std::vector<combat::AmbientObject>& ambient() { return m_lists.ambient; }
    std::vector<combat::AmbientObject> const& ambient() const { return m_lists.ambient; }
    std::vector<combat::CombatObject>& combat_objects() { return m_lists.combat_objects; }
    std::vector<combat::CombatObject> const& combat_objects() const { return m_lists.combat_objects; }
    // Ids a combat object gives back when it goes, for the next spawn_combat_object.
    std::vector<std::uint16_t>& free_ids() { return m_lists.free_ids; }
    std::vector<TargetBox>& aux_list() { return m_lists.aux_list; }
    TypeCounters& counters() { return m_lists.counters; }
    TypeCounters const& counters() const { return m_lists.counters; }

    std::vector<game_types::GameSignal>& signals() { return m_signals; }
    std::vector<game_types::GameSignal> const& signals() const { return m_signals; }
    std::vector<std::uint8_t>& sounds() { return m_lists.sounds; }
    PlayerRequests& requests() { return m_requests; }
    PlayerRequests const& requests() const { return m_requests; }

    // The grabber holds the player: the handlers after it see the player, and its box, at (x, y).
    void carry_player(std::int32_t x, std::int32_t y);

private:
    friend class TickDriver;
    friend SpawnedEnemy* spawn_extra_enemy(EnemyCtx& ctx, std::uint16_t type, std::int32_t x, std::int32_t y);

    CtxLists m_lists;
    TickView m_view;
    Instances m_instances;
    PlayerRequests m_requests;
    std::vector<game_types::GameSignal> m_signals;
};

// What the tick that runs the handlers does to their context between
// dispatches, and what it takes out at the end; handlers are never given one.
// Tests that stand in for the combat step drive a context through it too.
class TickDriver {
public:
    explicit TickDriver(EnemyCtx& ctx)
        : m_ctx(ctx)
    {
    }

    TickView& view() { return m_ctx.m_view; }
    void set_current(std::uint64_t index, std::uint16_t flags);
    void set_current_index(std::uint64_t index) { m_ctx.m_instances.m_current_index = index; }
    void set_current_flags(std::uint16_t flags) { m_ctx.m_instances.m_current_flags = flags; }
    void set_live_count(std::uint64_t count) { m_ctx.m_instances.m_live_count = count; }
    void add_live(std::uint64_t count) { m_ctx.m_instances.m_live_count += count; }
    std::vector<ParentSnapshot>& parents() { return m_ctx.m_instances.m_parents; }
    void refresh_snapshot(std::vector<EnemySlot> const& slots, std::size_t index);
    void refresh_snapshots(std::vector<EnemySlot> const& slots);
    std::vector<SpawnedEnemy>& extra_spawns() { return m_ctx.m_instances.m_extra_spawns; }
    std::vector<SpawnedEnemy> take_extra_spawns() { return std::exchange(m_ctx.m_instances.m_extra_spawns, {}); }
    PlayerRequests& requests() { return m_ctx.m_requests; }
    void clear_player_effect() { m_ctx.m_requests.m_player_effect = 0; }
    // Adds a defeat's points unless no_score is set; the score holds at its largest value.
    void award(std::uint32_t points);
    std::uint32_t score() const { return m_ctx.m_lists.score; }

private:
    EnemyCtx& m_ctx;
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
