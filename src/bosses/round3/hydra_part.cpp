// Type $78, the Hydra's parts: four body parts that follow the Hydra one tick
// late (they read the snapshot taken before its update) and lend its neck and
// head their hit boxes, and the flames that fly free leaving a sprite a tick.

#include "bosses/round3/hydra_tick.h"

namespace quillon::bosses {

namespace {

using enemies::EnemyCtx;
using enemies::EnemySlot;
using hydra::ONE;
using hydra::whole;

constexpr std::uint16_t HEAD_FLIP = 0x0800;
constexpr std::uint8_t SNAPSHOT_GONE_LAYER = 2;

combat::BoxOffset box_offset(MappingBox const& box)
{
    return { box.dx, box.dy, static_cast<std::int32_t>(box.half_width), static_cast<std::int32_t>(box.half_height) };
}

void remove(EnemySlot& slot)
{
    slot.state = enemies::STATE_DEFEATED;
    slot.defeat_running = 0;
    slot.box_id = 0;
    slot.vx = slot.vy = slot.ax = slot.ay = 0;
}

void fly(HydraPartParams const& p, EnemyCtx& ctx, EnemySlot& slot)
{
    slot.vx = add_saturating(slot.vx, slot.ax);
    slot.vy = add_saturating(slot.vy, slot.ay);
    advance_axis(slot.x, slot.x_frac, slot.vx);
    advance_axis(slot.y, slot.y_frac, slot.vy);

    auto& own = slot.type_state.as<HydraPartState>();
    auto const timer = own.flight_timer = wrap32(std::int64_t { own.flight_timer } - 1);
    // Over the scenery while the flight lasts, then behind it.
    std::uint8_t const layer = timer >= 0 ? 1 : 0;
    slot.layer = layer;
    if (slot.attr_override)
        slot.attr_override = static_cast<std::uint16_t>((*slot.attr_override & 0x7FFF) | (layer << 15));

    if (own.hidden || hydra::outside_view(ctx, slot.x, slot.y)) {
        remove(slot);
        return;
    }
    // The flame's sprite, on the layer of its flight.
    enemies::push_combat_object(ctx, hydra::one_tick_object(p.flame.mapping, slot.x, slot.y, p.flame.contact));
    ctx.combat_objects().back().layer = layer;
}

void follow(HydraPartParams const& p, EnemyCtx const& ctx, EnemySlot& slot, HydraWork const& w, std::uint32_t mode)
{
    auto zone = [&](HydraObjectRecord const& record, MappingBox const& box) {
        slot.x = hydra::add(whole(w.body_x), record.dx);
        slot.y = hydra::add(hydra::add(whole(w.body_y), hydra::BODY_TO_SLOT_Y), record.dy);
        slot.explicit_box = box_offset(box);
        slot.box_id = 0;
    };
    switch (mode) {
    case part_mode::ZONE_A: zone(p.part_a, p.part_a_box); break;
    case part_mode::ZONE_B: zone(p.part_b, p.part_b_box); break;
    case part_mode::BREATH_ORIGIN: {
        auto const a = (w.wave_phase / 2u) & 1023u;
        slot.x = wrap32((std::int64_t { w.body_x } + std::int64_t { p.breath_origin.dx } * ONE
                         - hydra::mouth_sway(ctx, w.wave_phase))
                        >> 16);
        slot.y = wrap32((std::int64_t { w.body_y } + (std::int64_t { w.lift } + p.breath_origin.dy) * ONE
                         + std::int64_t { hydra::sine(ctx, a) } * 4 + 0x1100000)
                        >> 16);
        slot.box_id = p.breath_origin.mapping;
        slot.attr_override = p.breath_origin.attribute;
        slot.explicit_box.reset();
        break;
    }
    default:
        if (w.head_state == head_state::HIDDEN) {
            slot.box_id = 0;
            slot.explicit_box.reset();
            break;
        }
        slot.x = whole(w.head_x);
        slot.y = whole(w.head_y);
        slot.box_id = p.head_mapping;
        slot.attr_override = static_cast<std::uint16_t>(p.head.attribute & ~HEAD_FLIP);
        // The head faces the way its record says; the attribute word above has that bit cleared.
        slot.facing_left = (p.head.attribute & HEAD_FLIP) != 0 ? 1 : 0;
        slot.explicit_box = box_offset(p.head_box);
        break;
    }
}

// The Hydra's state as the tick's snapshot shows it; none once it has gone.
HydraWork const* body_of(EnemyCtx const& ctx, EnemySlot const& slot)
{
    if (!slot.parent || *slot.parent >= ctx.instances().parents().size())
        return nullptr;
    auto const& parent = ctx.instances().parents()[*slot.parent];
    if (parent.live == 0 || parent.layer == SNAPSHOT_GONE_LAYER)
        return nullptr;
    return parent.type_state.find<HydraWork>();
}

} // namespace

template <>
void HydraPartHandler::update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                              assets::CollisionMap const&) const
{
    auto const mode = slot.type_state.as<HydraPartState>().mode;
    if (mode == part_mode::FLAME) {
        fly(m_params, ctx, slot);
        return;
    }
    auto const* hydra = body_of(ctx, slot);
    if (hydra == nullptr) {
        remove(slot);
        return;
    }
    enemies::take_pending_hit(ctx, slot);
    follow(m_params, ctx, slot, *hydra, mode);
}

template <>
std::uint8_t HydraPartHandler::hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const
{
    switch (slot.type_state.read<HydraPartState>().mode) {
    case part_mode::ZONE_A:
    case part_mode::ZONE_B: return 2;
    case part_mode::HEAD: return slot.explicit_box ? 1 : 0;
    case part_mode::FLAME: return 8;
    default: return 0;
    }
}

} // namespace quillon::bosses
