// Types $3C and $6C, which only make others: $3C releases a falling
// projectile each time the camera passes one of its x thresholds, $6C sends
// a number of further enemies (skimmers) into the view, one per period.

#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"

namespace quillon::enemies::types::round4 {

namespace {

// Releases one projectile each time the camera's x passes the next threshold, keeping the count in
// the slot's emitter::State, and finishes once every threshold is used; its hit class is always
// CLASS_IMMUNE.
class Emitter final : public EnemyHandler {
public:
    explicit Emitter(EmitterParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy3C $168DA"; }
    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }

    // At most one projectile is released per tick, so if the camera jumps past several thresholds
    // at once, the rest follow on later ticks.
    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        using emitter::Phase;
        settle_landed_projectiles(ctx, m_p.landing);
        auto& state = slot.type_state.as<emitter::State>();
        if (phase_of<Phase>(slot) == Phase::Start) {
            state.released = 0;
            set_phase(slot, Phase::Releasing);
        }
        // The count is read before raise, so the finish test below sees the old value. With
        // thresholds {100, 200}, the tick that releases at 200 leaves the count at 2 but this copy
        // at 1, so it finishes a tick later. An empty list finishes on the first tick.
        auto const released = static_cast<std::size_t>(state.released);
        if (released < m_p.thresholds.size() && m_p.thresholds[released] < ctx.view().camera_x) {
            release(ctx);
            raise(state.released);
        }
        if (released >= m_p.thresholds.size())
            finish(slot);
    }

private:
    EmitterParams m_p;

    // Spawns at a fixed offset from the camera on layer_word. Above surface_y it falls with a
    // random horizontal speed; otherwise it takes the next mapping and an x_step of -8.
    void release(EnemyCtx& ctx) const
    {
        auto const x = add32(ctx.view().camera_x, m_p.spawn_dx);
        auto const y = add32(ctx.view().camera_y, m_p.spawn_dy);
        auto object = landing_shot(ctx, x, y, m_p.landing);
        object.mapping = m_p.mapping;
        // Compared in 64 bits so neither operand's type can wrap the test.
        if (std::int64_t { y } < std::int64_t { m_p.landing.surface_y }) {
            // The mask keeps the speed in 0..0x7FFF, never negative.
            object.vx = ctx.random().step_slow() & 0x7FFF;
            spawn_combat_object_on_layer(ctx, std::move(object), m_p.layer_word, OBJECT_LIMIT);
            return;
        }
        // Already on the line: it drifts away at once.
        object.mapping = static_cast<std::uint16_t>(m_p.mapping + 1u);
        object.x_step = -8;
        // The landing effect follows only a spawn that succeeded, so none appears for a projectile
        // the object limit refused.
        if (spawn_combat_object_on_layer(ctx, std::move(object), m_p.layer_word, OBJECT_LIMIT))
            push_landing_effect(ctx, m_p.landing, x, y);
    }
};

// Sends skimmers one at a time. The low four bits of remaining give how many, and bit 4 picks the
// second spawn type and the alternating offsets; its hit class is always CLASS_IMMUNE.
class Spawner final : public KeepsSpawnFlags<spawner::State, &spawner::State::remaining> {
public:
    explicit Spawner(SpawnerParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy6C $173B2"; }
    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        settle_landed_projectiles(ctx, m_p.landing);
        auto& state = slot.type_state.as<spawner::State>();
        run_phase(ctx, slot, state, record);
    }

private:
    SpawnerParams m_p;

    void run_phase(EnemyCtx& ctx, EnemySlot& slot, spawner::State& state, combat::SpawnRecord const& record) const
    {
        using spawner::Phase;
        // Start, Reload and Wait can all run in one tick, since each block falls through to the
        // next.
        if (phase_of<Phase>(slot) == Phase::Start) {
            stop(slot);
            slot.facing_left = 1;
            // mode is 2 when bit 4 of remaining is set, else 0. For example, remaining 0x13 gives
            // mode 2 and, after the mask below, three skimmers.
            state.mode = (state.remaining >> 3) & 2;
            set_phase(slot, Phase::Reload);
        }
        if (phase_of<Phase>(slot) == Phase::Reload) {
            // Each Reload costs a tick before the countdown restarts. With period 10 the first
            // skimmer leaves 10 ticks after Start and the next 11 ticks later; period 0 sends one
            // on the Start tick itself.
            slot.stun = m_p.period;
            state.remaining &= 15;
            if (state.remaining == 0)
                return finish(slot);
            set_phase(slot, Phase::Wait);
        }
        if (phase_of<Phase>(slot) != Phase::Wait)
            return;
        if (slot.stun != 0) {
            --slot.stun;
            return;
        }
        // Back in Reload, the mask and the zero test decide whether another skimmer follows.
        auto const remaining = lower(state.remaining);
        set_phase(slot, Phase::Reload);
        send(ctx, state.mode != 0, remaining, slot.age, record);
    }

    // One more skimmer into the view, its bob starting at the count still to come.
    void send(EnemyCtx& ctx, bool mode, std::int32_t remaining, std::uint64_t age,
              combat::SpawnRecord const& record) const
    {
        // With mode set, spawn_types[1] and the y offset at index 2 or 3 are used, alternating
        // with the spawner's age parity; otherwise the offset is indexed by the count's low four
        // bits.
        auto const type = m_p.spawn_types[mode ? 1 : 0];
        auto const dy = m_p.offsets_y[mode ? ((age & 1u) | 2u) : static_cast<std::uint32_t>(remaining) & 15u];
        auto* spawned
            = spawn_extra_enemy(ctx, type, add32(ctx.view().camera_x, m_p.spawn_dx), add32(ctx.view().camera_y, dy));
        // If no enemy could be made this one is skipped, though the count has already gone down.
        if (spawned == nullptr)
            return;
        auto& enemy = spawned->slot;
        enemy.vx = m_p.spawn_vx;
        enemy.attr_override = art_with_layer(ctx, TYPE_SHOOTER);
        enemy.facing_left = 1;
        enemy.box_id = m_p.spawn_box;
        // Health is one more than the spawn record's stored value.
        enemy.health = static_cast<std::uint16_t>(record.health_minus_1 + 1u);
        auto& skimmer = enemy.type_state.as<skimmer::State>();
        skimmer.bob_angle = remaining;
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_emitter(EmitterParams params)
{
    return std::make_shared<Emitter const>(std::move(params));
}

std::shared_ptr<EnemyHandler const> make_spawner(SpawnerParams params)
{
    return std::make_shared<Spawner const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
