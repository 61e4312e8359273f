// What a tick sets up before and between the dispatches: the handlers' view
// of the context, and the extra instances handlers asked for.

#include "section_combat/step.h"

#include "section_combat/projectiles.h"
#include "section_combat/weapons.h"

#include <algorithm>
#include <utility>

namespace quillon::section_combat {

namespace {

// With bit 0 of the fixed origin flag set, the handlers see fixed origin 0 (the one swing.cpp uses
// for kicks) in place of the player's position.
std::pair<std::int32_t, std::int32_t> ctx_player_position(Weapons const& context, std::int32_t x, std::int32_t y)
{
    if (context.fixed_weapon_origin.flag & 1)
        return context.fixed_weapon_origin.origins[0];
    return { x, y };
}

// Gathers every point the player attacks from: each non-hostile combat object, each thrown star
// with its coordinates shifted down 16 bits, and the swing origin on the player's layer while the
// swing is in any state but none.
std::vector<enemies::AttackPoint> attack_points(CombatContext const& context, std::int32_t x, std::int32_t y,
                                                bool facing_left)
{
    std::vector<enemies::AttackPoint> points;
    for (auto const& object : context.objects().combat_objects) {
        if (object.hostile == 0)
            points.push_back({ object.x, object.y, object.layer });
    }
    for (auto const& star : context.weapons().thrown_stars)
        points.push_back({ star.x >> 16, star.y >> 16, star.layer });
    if (context.weapons().swing.state != SWING_NONE) {
        auto const [px, py] = swing_origin(context, context.weapons().swing.kind, x, y, facing_left);
        points.push_back({ px, py, context.weapons().player_block.player_layer });
    }
    return points;
}

} // namespace

std::uint16_t player_mapping(CombatContext const& context)
{
    auto const frame = context.tick().player_frame;
    // A frame past the end of the table gives mapping 0.
    return frame < context.data().player_mappings.size() ? context.data().player_mappings[frame] : 0;
}

combat::HitBox player_hit_box(CombatContext const& context, std::int32_t x, std::int32_t y, bool facing_left)
{
    return combat::mapping_box_at(context.data().mappings, player_mapping(context), x, y,
                                  facing_left ? combat::Facing::Left : combat::Facing::Right);
}

// Built from the slot's position, facing, box id, explicit box and attribute override.
combat::HitBox slot_hit_box(combat::MappingTable const& mappings, enemies::EnemySlot const& slot)
{
    return combat::object_hit_box(mappings,
                                  { slot.x, slot.y, slot.facing_left ? combat::Facing::Left : combat::Facing::Right,
                                    slot.box_id, slot.explicit_box, slot.attr_override });
}

namespace {

// Only type_fc_count is set here, from enemy_tick_bytes[0]. make_enemy_ctx alone points
// rock_budget at enemy_tick_bytes[1]; enemy_ctx_over leaves it at its default.
enemies::CtxLists ctx_lists(CombatContext& context, std::vector<std::uint8_t>& sounds,
                            std::vector<enemies::TargetBox>& targets)
{
    return {
        .aux_list = targets,
        .tables = context.data().tables,
        .mappings = context.data().mappings,
        .object_art_bases = context.data().object_art_bases,
        .ambient = context.objects().ambient_objects,
        .combat_objects = context.objects().combat_objects,
        .free_ids = context.objects().free_ids,
        .random = context.tick().random,
        .sounds = sounds,
        .score = context.run().score,
        .counters = { .type_fc_count = context.tick().enemy_tick_bytes[0] },
    };
}

// Facing is passed to the handlers as 0 (right) or 1 (left).
enemies::TickView placed_view(std::int32_t player_x, std::int32_t player_y, bool facing_left, std::int32_t camera_x,
                              std::int32_t camera_y)
{
    return { .player_x = player_x,
             .player_y = player_y,
             .camera_x = camera_x,
             .camera_y = camera_y,
             .player_facing = static_cast<std::uint8_t>(facing_left) };
}

} // namespace

// A bare context: it uses the caller's targets list and player position as given, with no
// fixed-origin swap, no filled view, no snapshots and no live count.
enemies::EnemyCtx enemy_ctx_over(CombatContext& context, std::vector<std::uint8_t>& sounds,
                                 std::vector<enemies::TargetBox>& targets, std::int32_t player_x, std::int32_t player_y,
                                 bool facing_left, std::int32_t camera_x, std::int32_t camera_y)
{
    return enemies::EnemyCtx(ctx_lists(context, sounds, targets),
                             placed_view(player_x, player_y, facing_left, camera_x, camera_y));
}

namespace {

// What the handlers see of the tick beyond the player's place and the camera.
void fill_view(CombatContext& context, enemies::TickView& view, std::int32_t camera_x, bool facing_left)
{
    // The handlers see the window relative to the camera.
    auto const window = view_window(context.tick(), camera_x);
    view.player_anim = context.weapons().player_anim;
    // The handoff is taken and left empty, so it reaches only one view.
    view.tick_handoff = std::exchange(context.hand_overs().tick_handoff, std::nullopt);
    // Uses the view's player position, which make_enemy_ctx may already have replaced with the
    // fixed origin.
    view.player_attacks = attack_points(context, view.player_x, view.player_y, facing_left);
    // Subtracted in 64 bits before narrowing; a window left edge of 1000 with the camera at 960
    // gives 40.
    view.view_left = static_cast<std::int32_t>(std::int64_t { window.left } - camera_x);
    view.view_right = static_cast<std::int32_t>(std::int64_t { window.right } - camera_x);
    view.player_input = context.tick().player_input;
    view.no_score = context.tick().enemy_tick_byte;
    view.player_airborne = context.weapons().player_block.airborne;
    // Split low byte first: 0x1234 gives {0x34, 0x12}.
    view.enemy_tick_word = { static_cast<std::uint8_t>(context.tick().enemy_tick_word),
                             static_cast<std::uint8_t>(context.tick().enemy_tick_word >> 8) };
    view.enemy_tick_flag = context.tick().enemy_tick_flag;
    view.projectile_damage = context.tick().projectile_damage;
    view.sound_event_16 = context.tick().sound_event_16;
    // Keeps the low two bits, so 6 reads as 2.
    view.difficulty = static_cast<std::uint8_t>(context.run().difficulty & 3);
    // The player box is filled only when player_box_off is 0 and the player is on layer 0;
    // otherwise the view keeps its default box.
    if (context.tick().player_box_off == 0 && context.weapons().player_block.player_layer == 0)
        view.player_box = player_hit_box(context, view.player_x, view.player_y, facing_left);
}

} // namespace

// The order is: build the context at the possibly fixed player position, wrap it in a driver, fill
// the view, refresh the snapshots from the slots, set the live count, then return the context.
enemies::EnemyCtx make_enemy_ctx(CombatContext& context, std::vector<std::uint8_t>& sounds, std::int32_t player_x,
                                 std::int32_t player_y, bool facing_left, std::int32_t camera_x, std::int32_t camera_y)
{
    auto const [x, y] = ctx_player_position(context.weapons(), player_x, player_y);
    auto lists = ctx_lists(context, sounds, context.hand_overs().aux_list);
    lists.counters.rock_budget = &context.tick().enemy_tick_bytes[1];
    enemies::EnemyCtx ctx(lists, placed_view(x, y, facing_left, camera_x, camera_y));
    enemies::TickDriver driver(ctx);
    fill_view(context, driver.view(), camera_x, facing_left);
    driver.refresh_snapshots(context.objects().slots);
    std::uint64_t live = 0;
    // Counts live slots whose spawn record exists and is not a boss. A slot whose spawn_index
    // falls outside the records is not counted.
    for (auto const& slot : context.objects().slots) {
        if (slot.live() && slot.spawn_index < context.objects().spawn_records.size()
            && context.objects().spawn_records[slot.spawn_index].type != combat::BOSS_TYPE)
            ++live;
    }
    driver.set_live_count(live);
    return ctx;
}

// Each queued spawn either reuses a free slot together with its record, or appends a new slot and
// record. Each spawn placed adds its slot index to the result.
std::vector<std::size_t> add_spawned_enemies(combat::CombatRomTables const& tables,
                                             std::vector<enemies::EnemySlot>& slots,
                                             std::vector<combat::SpawnRecord>& records,
                                             std::vector<enemies::SpawnedEnemy> const& queued)
{
    std::vector<std::size_t> added;
    for (auto const& spawned : queued) {
        auto const type = spawned.type;
        // Parameters are indexed by type / 4, so type 0x18 reads entry 6. A type past the table is
        // skipped and adds nothing to the result.
        if (type / 4u >= tables.type_params.size())
            continue;
        auto const& params = tables.type_params[type / 4u];
        combat::SpawnRecord record;
        record.routine = params.routine;
        record.score_bcd = params.score_bcd;
        record.contact_damage = params.contact_damage;
        record.health_minus_1 = params.health_minus_1;
        // Supported object types get mapping 0 rather than the table's mapping.
        record.mapping_id = combat::is_supported_object_type(type) ? 0 : params.mapping_id;
        record.x = spawned.slot.x;
        record.y = spawned.slot.y;
        record.flags = 0x8000;
        record.type = type;

        // A slot can be reused only if it is free, its record exists, and that record's
        // entry_address is 0.
        auto const reusable = [&](enemies::EnemySlot const& slot) {
            return slot.free() && slot.spawn_index < records.size() && records[slot.spawn_index].entry_address == 0;
        };
        // Equals slots.size() when no slot can be reused.
        auto const index = static_cast<std::size_t>(std::ranges::find_if(slots, reusable) - slots.begin());
        // The reused slot keeps its old spawn_index, so it stays paired with the record just
        // overwritten.
        if (index < slots.size()) {
            records[slots[index].spawn_index] = record;
            auto const spawn_index = slots[index].spawn_index;
            slots[index] = spawned.slot;
            slots[index].spawn_index = spawn_index;
        } else {
            records.push_back(record);
            slots.push_back(spawned.slot);
            slots.back().spawn_index = records.size() - 1;
        }
        // When the spawn was appended, index equals the old slots.size(), which is the pushed
        // slot's position. With 5 slots and none reusable, both the index and the new slot are 5.
        added.push_back(index);
    }
    return added;
}

} // namespace quillon::section_combat
