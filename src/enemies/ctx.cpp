/*
 * Carries out what handlers do through an EnemyCtx during a tick, and the TickDriver steps that
 * set the context up between dispatches. The spawn helpers tag objects with the layer of the
 * instance being dispatched. That layer comes from the snapshot at the current index, so the
 * driver must set the index and refresh the snapshots first. Extra enemies wait in m_extra_spawns
 * until the driver takes them. take_pending_hit uses up the hit the previous tick recorded and
 * turns it into a phase change, a spark and sound. direction_ratio gives 16.16 step ratios.
 */
#include "enemies/ctx.h"

#include "core/fixed.h"
#include "enemies/registry.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quillon::enemies {

namespace {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;
using game_types::PaletteOp;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

// The enemy star mappings take the free id as their spin.
constexpr std::uint16_t FIRST_STAR_MAPPING = 859;
constexpr std::uint16_t LAST_STAR_MAPPING = 862;

constexpr std::uint16_t FC_TYPE = 0xFC;
constexpr std::int32_t ONE = 65536; // 1.0 in 16.16

// The layer is the top bit of the attribute: 0x8123 gives 1.
std::uint8_t layer_of_attr(std::uint16_t attr) { return static_cast<std::uint8_t>(attr >> 15); }

// The limit counts every hostile object in the list, not only those of this kind. An id is taken
// from the back of free_ids, or is 0 if none is free, and holds_free_id is set either way.
bool spawn_combat_object_with_layer(EnemyCtx& ctx, CombatObject object, std::uint8_t layer, std::size_t limit)
{
    auto& objects = ctx.combat_objects();
    auto const hostile = std::ranges::count_if(objects, [](CombatObject const& live) { return live.hostile != 0; });
    if (static_cast<std::size_t>(hostile) >= limit)
        return false;
    std::uint16_t id = 0;
    if (auto& free_ids = ctx.free_ids(); !free_ids.empty()) {
        id = free_ids.back();
        free_ids.pop_back();
    }
    if (object.mapping >= FIRST_STAR_MAPPING && object.mapping <= LAST_STAR_MAPPING)
        object.spin = id;
    object.layer = layer;
    object.holds_free_id = 1;
    objects.push_back(std::move(object));
    return true;
}

} // namespace

ParentSnapshot snapshot_of(EnemySlot const& slot)
{
    return { slot.type_state, slot.x, slot.y, static_cast<std::uint8_t>(slot.live()), slot.facing_left, slot.layer };
}

std::uint8_t Instances::current_layer() const
{
    // An index with no snapshot reads as layer 0.
    return m_current_index < m_parents.size() ? m_parents[m_current_index].layer : 0;
}

ParentSnapshot const* Instances::parent_of(EnemySlot const& slot) const
{
    // A placed slot has no parent, and an index past the snapshots also gives none.
    if (!slot.parent || *slot.parent >= m_parents.size())
        return nullptr;
    return &m_parents[*slot.parent];
}

void EnemyCtx::carry_player(std::int32_t x, std::int32_t y)
{
    // The box moves by the same amount as the player. With the player at x 100 and the box at 90,
    // carrying to 120 puts the box at 110.
    if (m_view.player_box) {
        m_view.player_box->x = wrap32(std::int64_t { m_view.player_box->x } + x - m_view.player_x);
        m_view.player_box->y = wrap32(std::int64_t { m_view.player_box->y } + y - m_view.player_y);
    }
    m_view.player_x = x;
    m_view.player_y = y;
}

void TickDriver::set_current(std::uint64_t index, std::uint16_t flags)
{
    m_ctx.m_instances.m_current_index = index;
    m_ctx.m_instances.m_current_flags = flags;
}

void TickDriver::refresh_snapshot(std::vector<EnemySlot> const& slots, std::size_t index)
{
    auto& parents = m_ctx.m_instances.m_parents;
    // refresh_snapshot only updates an existing entry. refresh_snapshots rebuilds one entry per
    // slot, so the indices match the slots.
    if (index < parents.size())
        parents[index] = snapshot_of(slots[index]);
}

void TickDriver::refresh_snapshots(std::vector<EnemySlot> const& slots)
{
    auto& parents = m_ctx.m_instances.m_parents;
    parents.clear();
    for (auto const& slot : slots)
        parents.push_back(snapshot_of(slot));
}

void TickDriver::award(std::uint32_t points)
{
    if (m_ctx.m_view.no_score != 0)
        return;
    auto& score = m_ctx.m_lists.score;
    // The sum is done in 64 bits and clamped: 0xFFFFFFF0 + 0x20 stays 0xFFFFFFFF.
    score = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t { score } + points, 0xFFFFFFFFu));
}

std::uint8_t take_pending_hit(EnemyCtx& ctx, EnemySlot& slot)
{
    // Resetting to HIT_NONE makes each recorded hit act only once.
    auto const taken = std::exchange(slot.pending_hit, HIT_NONE);
    switch (taken) {
    // A hurt hit saves the phase and switches to hurt_phase. A defeat switches phase but leaves
    // the state alone. A deflection only adds a sound and a spark.
    case HIT_HURT:
        spawn_hit_effect(ctx, slot, false);
        slot.prev_phase = slot.phase;
        slot.phase = slot.hurt_phase;
        slot.state = STATE_ACTIVE;
        break;
    case HIT_DEFEATED:
        if (slot.defeat_effect != 0)
            spawn_hit_effect(ctx, slot, true);
        slot.prev_phase = slot.phase;
        slot.phase = slot.defeat_phase;
        break;
    case HIT_DEFLECTED:
        ctx.sounds().push_back(ctx.tables().deflect_sound);
        spawn_hit_effect(ctx, slot, false);
        break;
    default: break;
    }
    return taken;
}

void spawn_hit_effect(EnemyCtx& ctx, EnemySlot const& slot, bool defeat)
{
    // A hit that recorded where it came from leaves its own effect.
    if (slot.hit_from_set != 0)
        return;
    auto const& frames = defeat ? ctx.tables().defeat_spark_frames : ctx.tables().hurt_spark_frames;
    // A table with no spark frames leaves no effect.
    if (frames.empty())
        return;
    AmbientObject effect;
    // Without a known box the spark goes 16 pixels above the slot's position.
    if (slot.explicit_box || ctx.mappings().contains(slot.box_id)) {
        auto const box
            = combat::object_hit_box(ctx.mappings(),
                                     { .x = slot.x,
                                       .y = slot.y,
                                       .facing = slot.facing_left != 0 ? combat::Facing::Left : combat::Facing::Right,
                                       .box_id = slot.box_id,
                                       .explicit_box = slot.explicit_box,
                                       .attr_override = slot.attr_override });
        effect.x = box.x;
        effect.y = box.y;
    } else {
        effect.x = slot.x;
        effect.y = wrap32(static_cast<std::int64_t>(slot.y) - 16);
    }
    // Only the first frame of the list is given to the effect.
    effect.mapping = frames.front();
    effect.kind = defeat ? AmbientKind::DefeatSpark : AmbientKind::HurtSpark;
    ctx.ambient().push_back(effect);
}

SpawnedEnemy* spawn_extra_enemy(EnemyCtx& ctx, std::uint16_t type, std::int32_t x, std::int32_t y)
{
    auto& instances = ctx.m_instances;
    auto const& params = ctx.tables().type_params;
    // The type must be a multiple of 4 and indexes type_params by type / 4, so type 0x10 reads
    // entry 4. Extras already queued this tick count toward the limit together with the live
    // instances.
    if (type % 4 != 0 || instances.m_extra_spawns.size() + instances.m_live_count >= MAX_LIVE_INSTANCES
        || type / 4u >= params.size())
        return nullptr;
    // This count only goes up once every check has passed.
    if (type == FC_TYPE)
        ++ctx.counters().type_fc_count;
    SpawnedEnemy spawned;
    auto& slot = spawned.slot;
    slot.parent = instances.m_current_index;
    slot.x = slot.home_x = x;
    slot.y = slot.home_y = y;
    // Extras start with health_minus_1 + 1 and with the dispatching instance as their parent.
    slot.health = static_cast<std::uint16_t>(params[type / 4u].health_minus_1 + 1u);
    slot.layer = instances.current_layer();
    slot.state = STATE_ACTIVE;
    spawned.type = type;
    instances.m_extra_spawns.push_back(spawned);
    return &instances.m_extra_spawns.back();
}

bool spawn_combat_object(EnemyCtx& ctx, CombatObject object, std::size_t limit)
{
    auto const layer = ctx.instances().current_layer();
    return spawn_combat_object_with_layer(ctx, std::move(object), layer, limit);
}

bool spawn_combat_object_on_layer(EnemyCtx& ctx, CombatObject object, std::uint16_t attr, std::size_t limit)
{
    return spawn_combat_object_with_layer(ctx, std::move(object), layer_of_attr(attr), limit);
}

void push_combat_object(EnemyCtx& ctx, CombatObject object)
{
    // This skips the hostile limit and takes no free id.
    object.layer = ctx.instances().current_layer();
    ctx.combat_objects().push_back(std::move(object));
}

void spawn_child_object(EnemyCtx& ctx, std::uint8_t power, bool side, std::int32_t x_from)
{
    // A one-tick hostile object on the player: from the side of x_from, or a body contact.
    CombatObject object;
    // A side hit sits one pixel toward x_from and 10 pixels above the player. A body contact sits
    // 40 pixels below.
    auto dx = 0;
    auto const& view = ctx.view();
    if (side)
        dx = x_from >= view.player_x ? 1 : -1;
    object.x = wrap32(static_cast<std::int64_t>(view.player_x) + dx);
    object.y = wrap32(static_cast<std::int64_t>(view.player_y) + (side ? -10 : 40));
    object.power = power;
    object.mapping = 1;
    object.lifetime = 1;
    object.vx = 1;
    object.hostile = 1;
    object.active = 1;
    object.deflected = 1;
    object.body_contact = side ? 0 : 1;
    object.layer = ctx.instances().current_layer();
    ctx.combat_objects().push_back(std::move(object));
}

void push_ambient_object(EnemyCtx& ctx, AmbientObject const& object) { ctx.ambient().push_back(object); }

void push_stage_clear_signal(EnemyCtx& ctx) { ctx.signals().push_back(signal::StageClear {}); }

void push_palette_signal(EnemyCtx& ctx, PaletteOp const& op) { ctx.signals().push_back(signal::Palette { op }); }

void push_palette_load_signal(EnemyCtx& ctx, std::uint8_t line, std::array<std::uint8_t, 32> const& colours)
{
    // The colour bytes land in the record as they are given.
    palette::Colours words {};
    // Each pair is read low byte first: bytes 0x0E, 0x02 give 0x020E.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(colours[2 * i] | colours[2 * i + 1] << 8);
    push_palette_signal(ctx, palette::FadeTo { words, line });
}

void push_palette_value_signal(EnemyCtx& ctx, std::uint8_t value8, std::uint16_t value16)
{
    // FillLine takes the 16-bit value first, the opposite order of this function's arguments.
    push_palette_signal(ctx, palette::FillLine { value16, value8 });
}

void push_palette_line_signal(EnemyCtx& ctx, std::uint8_t line)
{
    push_palette_signal(ctx, palette::FadeToBase { line });
}

void queue_table_sound(EnemyCtx& ctx, std::size_t n)
{
    // A sound number past the table is ignored.
    if (n < ctx.tables().sound_list.size())
        ctx.sounds().push_back(ctx.tables().sound_list[n]);
}

bool near_camera(std::int32_t x, std::int32_t y, std::int32_t camera_x, std::int32_t camera_y)
{
    // Points left of or above the camera wrap to huge unsigned values and fail the test. camera_x
    // - 1 gives 0xFFFFFFFF, while camera_x + 351 passes.
    auto const dx = static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(camera_x);
    auto const dy = static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(camera_y);
    return dx < 352 && dy < 352;
}

void queue_sound_near(EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::size_t n)
{
    if (near_camera(x, y, ctx.view().camera_x, ctx.view().camera_y))
        queue_table_sound(ctx, n);
}

Direction direction_ratio(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    auto const dx = wrap32(static_cast<std::int64_t>(x1) - x0);
    auto const dy = wrap32(static_cast<std::int64_t>(y1) - y0);
    auto const signed_one = [](std::int32_t d) { return d < 0 ? -ONE : ONE; };
    // A straight axis returns ±1.0 on that axis alone. Equal lengths further down give ±1.0 on
    // both axes.
    if (dx == 0)
        return { 0, signed_one(dy) };
    if (dy == 0)
        return { signed_one(dx), 0 };
    auto const ax = std::llabs(dx);
    auto const ay = std::llabs(dy);
    // The shorter axis over the longer, below 1.0; the cartridge's product was 32 bits wide.
    auto const ratio = [](std::int64_t shorter, std::int64_t longer, std::int32_t sign) {
        auto const product = static_cast<std::int64_t>(wrap32(shorter * ONE));
        auto const value = static_cast<std::int32_t>(std::min<std::int64_t>(product / longer, ONE - 1));
        return sign < 0 ? -value : value;
    };
    if (ax == ay)
        return { signed_one(dx), signed_one(dy) };
    // The longer axis gets ±1.0 and the shorter gets its share of it: dx = 100, dy = -50 give
    // (65536, -32768).
    if (ax > ay)
        return { signed_one(dx), ratio(ay, ax, dy) };
    return { ratio(ax, ay, dx), signed_one(dy) };
}

} // namespace quillon::enemies
