// Type $A8, the crawler: it creeps around the edges of the terrain one pixel
// a tick, turning at corners by probing the collision map at twelve points
// ahead of it, and drops away blinking when defeated.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"

#include <algorithm>

namespace quillon::enemies::types::round3 {

namespace {

using Cycle = Word<0>;
using BlinkLeft = Word<1>;
using BlinkOn = Word<2>;
using StartLeft = Word<3>;

constexpr std::uint16_t RIGHT = 1;
constexpr std::uint16_t LEFT = 2;
constexpr std::uint16_t DOWN = 3;
constexpr std::uint16_t UP = 4;
constexpr std::uint16_t DROP = 5;

// Replaces the whole-pixel half, keeping the fraction.
void set_vx(EnemySlot& slot, std::int32_t n) { slot.vx = with_upper(slot.vx, n); }
void set_vy(EnemySlot& slot, std::int32_t n) { slot.vy = with_upper(slot.vy, n); }

class Crawler final : public EnemyHandler {
public:
    explicit Crawler(EnemyA8Params params)
        : m_p(params) { }

    std::string name() const override { return "EnemyA8 $19064"; }

    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const& record) const override
    {
        slot.state = STATE_ACTIVE;
        StartLeft::set(slot, record.flags & 1);
    }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase >= RIGHT && slot.phase <= UP ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    bool contact_follow_up(std::uint16_t) const override { return true; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        animate(ctx, slot);
        switch (slot.phase) {
        case 0:
            slot.box_id = m_p.crawl_box;
            Cycle::set(slot, 0);
            stop(slot);
            slot.y &= ~7;
            slot.y = add32(slot.y, 8 - (terrain.is_solid(slot.x, add32(slot.y, -8)) ? 1 : 0));
            slot.defeat_phase = m_p.defeat_phase;
            slot.phase = static_cast<std::uint16_t>(1 + (StartLeft::get(slot) != 0 ? 1 : 0));
            return;
        case RIGHT:
        case LEFT: along_floor(slot, terrain); return;
        case DOWN:
        case UP: along_wall(slot, terrain); return;
        case DROP: {
            slot.vx = slot.vy = slot.ax = 0;
            slot.ay = as_i32(m_p.fall_gravity);
            slot.phase = 6;
            BlinkOn::set(slot, 1);
            slot.box_id = 0;
            // A length of 0 would blink for ever: it counts as 1.
            BlinkLeft::set(slot, as_i32(std::max(m_p.blink_ticks, 1u) - 1u));
            if (BlinkLeft::get(slot) == 0) finish(slot);
            return;
        }
        default:
            BlinkOn::set(slot, BlinkOn::get(slot) != 0 ? 0 : 1);
            slot.box_id = BlinkOn::get(slot) == 1 ? 0 : m_p.crawl_box;
            if (BlinkLeft::lower(slot) == 0) finish(slot);
            return;
        }
    }

private:
    EnemyA8Params m_p;

    void animate(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        auto cycle = static_cast<std::uint32_t>(Cycle::get(slot)) + m_p.cycle_step;
        if (cycle == m_p.cycle_end) cycle = 0;
        Cycle::set(slot, as_i32(cycle));
        auto const art = ctx.object_art_bases.find(TYPE_A8);
        if (art != ctx.object_art_bases.end()) slot.attr_override = static_cast<std::uint16_t>(art->second + cycle);
    }

    // Probe k ahead of the motion: its offsets take the signs of the velocity (0 counts as positive).
    bool probe(EnemySlot const& slot, assets::CollisionMap const& terrain, std::size_t k) const
    {
        auto const& [a, b] = m_p.probes[k];
        auto const sx = slot.vx < 0 ? -1 : 1;
        auto const sy = slot.vy < 0 ? -1 : 1;
        return terrain.is_solid(add32(slot.x, std::int64_t { a } * sx), add32(slot.y, std::int64_t { b } * sy));
    }

    void turn(EnemySlot& slot, std::uint16_t phase) const
    {
        slot.phase = phase;
        set_vx(slot, phase == RIGHT ? 1 : phase == LEFT ? -1 : 0);
        set_vy(slot, phase == DOWN ? 1 : phase == UP ? -1 : 0);
    }

    void along_floor(EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        std::int32_t const d = slot.phase == RIGHT ? 1 : -1;
        set_vx(slot, d);
        set_vy(slot, 0);
        auto const& p0 = m_p.probes[0];
        if (terrain.is_solid(add32(slot.x, std::int64_t { d } * p0[0]), add32(slot.y, p0[1]))) {
            if (probe(slot, terrain, 4)) turn(slot, DOWN);
        } else if (probe(slot, terrain, 1)) {
            if (probe(slot, terrain, 5)) turn(slot, UP);
        } else if (probe(slot, terrain, 2)) {
            turn(slot, UP);
        } else if (probe(slot, terrain, 3)) {
            turn(slot, DOWN);
        }
    }

    void along_wall(EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        std::int32_t const d = slot.phase == DOWN ? 1 : -1;
        set_vx(slot, 0);
        set_vy(slot, d);
        auto const& p6 = m_p.probes[6];
        if (terrain.is_solid(add32(slot.x, p6[0]), add32(slot.y, std::int64_t { d } * p6[1]))) {
            if (probe(slot, terrain, 10)) turn(slot, RIGHT);
        } else if (probe(slot, terrain, 7)) {
            if (probe(slot, terrain, 11)) turn(slot, LEFT);
        } else if (probe(slot, terrain, 8)) {
            turn(slot, LEFT);
        } else if (probe(slot, terrain, 9)) {
            turn(slot, RIGHT);
        }
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_crawler(EnemyA8Params params)
{
    return std::make_shared<Crawler const>(params);
}

} // namespace quillon::enemies::types::round3
