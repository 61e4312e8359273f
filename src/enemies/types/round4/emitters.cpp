// Types $3C and $6C, which only make others: $3C releases a falling
// projectile each time the camera passes one of its x thresholds, $6C sends
// a number of further enemies (skimmers) into the view, one per period.

#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"

namespace quillon::enemies::types::round4 {

namespace {

using Released = Word<0>;
using Remaining = Word<0>;
using Mode = Word<1>;
using SkimmerBobPhase = Word<1>;

class Emitter final : public EnemyHandler {
public:
    explicit Emitter(Enemy3CParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy3C $168DA"; }
    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        settle_landed_projectiles(ctx, m_p.landing);
        if (slot.phase == 0) {
            Released::set(slot, 0);
            slot.phase = 4;
        }
        auto const released = static_cast<std::size_t>(Released::get(slot));
        if (released >= m_p.thresholds.size()) return finish(slot);
        if (m_p.thresholds[released] >= ctx.camera_x) return;
        release(ctx);
        Released::raise(slot);
    }

private:
    Enemy3CParams m_p;

    void release(EnemyCtx& ctx) const
    {
        auto const x = add32(ctx.camera_x, m_p.spawn_dx);
        auto const y = add32(ctx.camera_y, m_p.spawn_dy);
        auto object = landing_shot(ctx, x, y, m_p.landing);
        object.mapping = m_p.mapping;
        if (std::int64_t { y } < std::int64_t { m_p.landing.surface_y }) {
            object.vx = ctx.random.step_slow() & 0x7FFF;
            spawn_combat_object_on_layer(ctx, std::move(object), m_p.layer_word, OBJECT_LIMIT);
            return;
        }
        // Already on the line: it drifts away at once.
        object.mapping = static_cast<std::uint16_t>(m_p.mapping + 1u);
        object.x_step = -8;
        if (spawn_combat_object_on_layer(ctx, std::move(object), m_p.layer_word, OBJECT_LIMIT))
            push_landing_effect(ctx, m_p.landing, x, y);
    }
};

class Spawner final : public KeepsSpawnFlags<Remaining> {
public:
    explicit Spawner(Enemy6CParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy6C $173B2"; }
    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        settle_landed_projectiles(ctx, m_p.landing);
        if (slot.phase == 0) {
            stop(slot);
            slot.facing_left = 1;
            Mode::set(slot, (Remaining::get(slot) >> 3) & 2);
            slot.phase = 4;
        }
        if (slot.phase == 4) {
            slot.stun = m_p.period;
            Remaining::set(slot, Remaining::get(slot) & 15);
            if (Remaining::get(slot) == 0) return finish(slot);
            slot.phase = 8;
        }
        if (slot.phase != 8) return;
        if (slot.stun != 0) {
            --slot.stun;
            return;
        }
        auto const remaining = Remaining::lower(slot);
        slot.phase = 4;
        bool const mode = Mode::get(slot) != 0;
        auto const type = m_p.spawn_types[mode ? 1 : 0];
        auto const dy = m_p.offsets_y[mode ? ((slot.age & 1u) | 2u) : static_cast<std::uint32_t>(remaining) & 15u];
        auto* spawned = spawn_extra_enemy(ctx, type, add32(ctx.camera_x, m_p.spawn_dx), add32(ctx.camera_y, dy));
        if (spawned == nullptr) return;
        auto& enemy = spawned->slot;
        enemy.vx = m_p.spawn_vx;
        enemy.attr_override = art_with_layer(ctx, TYPE_SHOOTER);
        enemy.facing_left = 1;
        enemy.box_id = m_p.spawn_box;
        enemy.health = static_cast<std::uint16_t>(record.health_minus_1 + 1u);
        SkimmerBobPhase::set(enemy, remaining);
    }

private:
    Enemy6CParams m_p;
};

} // namespace

std::shared_ptr<EnemyHandler const> make_emitter(Enemy3CParams params)
{
    return std::make_shared<Emitter const>(std::move(params));
}

std::shared_ptr<EnemyHandler const> make_spawner(Enemy6CParams params)
{
    return std::make_shared<Spawner const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
