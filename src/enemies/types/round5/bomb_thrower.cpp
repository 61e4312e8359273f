// Type $28, round 5's bomb thrower: it stands and lobs bombs at the player,
// faster the farther away the player is; a bomb that ends on solid ground
// bursts into three pieces of fire. Defeated, it is knocked up, comes apart
// and bursts. It leaves quietly while the commando enters.

#include "enemies/types/round5/handlers.h"
#include "enemies/types/round5/shared.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::enemies::types::round5 {

namespace bomb_thrower {
namespace {

// The age at which the fuse sound is queued, once per bomb, while the bomb is tracked.
constexpr std::uint16_t FUSE_AGE = 10;
// How far below the bomb's last position the ground is looked for.
constexpr std::int32_t GROUND_PROBES[] = { 16, 8 };

// Lowers a countdown; true once it has gone below 0.
bool run_out(std::int32_t& countdown)
{
    // A countdown of n reports true on the (n + 1)th call: 0 becomes -1 and reports true at once.
    countdown = add32(countdown, -1);
    return countdown < 0;
}

class BombThrower final : public EnemyHandler {
public:
    explicit BombThrower(Enemy28Params params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy28 $160C2"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        // The thrower is immune in Setup and while bit 0 of off_screen is set.
        return phase_of<Phase>(slot) == Phase::Setup || (slot.off_screen & 1u) != 0 ? CLASS_IMMUNE : CLASS_DAMAGE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        // While a live commando is entering, every thrower ends on its next update, before its
        // bomb is checked.
        if (commando_entering(ctx))
            return finish(slot);
        auto& state = slot.type_state.as<State>();
        // The bomb is tracked on every update, so a bomb landing while the thrower is off screen
        // still bursts. The thrower itself acts only on screen, in Setup, or while its defeat
        // runs.
        track_bomb(ctx, state, terrain);
        if (slot.off_screen == 0 || phase_of<Phase>(slot) == Phase::Setup || slot.defeat_running != 0) {
            raise_stun(slot);
            take_pending_hit(ctx, slot);
            act(ctx, slot, state, record);
        }
    }

private:
    Enemy28Params m_p;

    static bool commando_entering(EnemyCtx const& ctx)
    {
        // The commando is seen only through the parent snapshots: a live one whose state is
        // commando::State with entering set.
        return std::ranges::any_of(ctx.instances().parents(), [](ParentSnapshot const& parent) {
            auto const* commando = parent.type_state.find<commando::State>();
            return parent.live != 0 && commando != nullptr && commando->entering;
        });
    }

    void track_bomb(EnemyCtx& ctx, State& state, assets::CollisionMap const& terrain) const
    {
        // The first active object owned by this thrower with the bomb frame stands for its bomb;
        // its position is kept on each update while it exists.
        for (auto const& object : ctx.combat_objects()) {
            if (object.parent != ctx.instances().current_index() || object.mapping != m_p.bomb.bomb_frame
                || object.active == 0)
                continue;
            state.bomb_seen = true;
            state.bomb_x = object.x;
            state.bomb_y = object.y;
            if (object.age == FUSE_AGE)
                queue_table_sound(ctx, m_p.bomb.fuse_sound);
            return;
        }
        // bomb_seen makes the ground check run once, on the first update the bomb is gone. It uses
        // the last kept position, since the object no longer shows up.
        if (!state.bomb_seen)
            return;
        state.bomb_seen = false;
        auto const x = state.bomb_x;
        auto const y = state.bomb_y;
        // Solid ground 16 pixels below is tried first, then 8. With neither, the bomb vanishes
        // without fire.
        for (auto dy : GROUND_PROBES) {
            if (terrain.is_solid(x, add32(y, dy)))
                return spawn_fire(ctx, x, y);
        }
    }

    void spawn_fire(EnemyCtx& ctx, std::int32_t x, std::int32_t y) const
    {
        auto const& bomb = m_p.bomb;
        // The fire starts from the bomb's y rounded down to a multiple of 16 plus fire_y: y 0x123
        // gives 0x120 + fire_y.
        auto const fire_y = add32(static_cast<std::int32_t>(static_cast<std::uint32_t>(y) & ~15u), bomb.fire_y);
        // Pieces are made from the last angle to the first. A failed spawn stops the loop, so the
        // remaining pieces are not made.
        for (auto i = bomb.fire_angles.size(); i-- > 0;) {
            auto const angle = std::uint32_t { bomb.fire_angles[i] };
            auto const s = sine_at(ctx.tables(), angle);
            auto const c = sine_at(ctx.tables(), angle + 0x100);
            combat::CombatObject fire;
            fire.sway = combat::Sway { bomb.fire_frames, x, 0 };
            fire.x = x;
            fire.y = fire_y;
            // Half the cosine rounded down to an even value, plus eight times it.
            fire.vx = add32((c >> 1) & ~1, std::int64_t { c } * 8);
            // For the vx above, c = 10 gives 4 + 80 = 84 and c = -10 gives -6 - 80 = -86, since
            // the right shift rounds toward negative.
            fire.vy = s * 16;
            fire.ay = as_i32(bomb.fire_gravity);
            fire.lifetime = combat::UNLIMITED_LIFETIME;
            fire.hostile = 1;
            fire.active = 1;
            fire.deflected = 1;
            fire.power = bomb.fire_power;
            if (!spawn_combat_object(ctx, std::move(fire), OBJECT_LIMIT))
                return;
        }
    }

    void act(EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Setup:
            slot.stun = 0;
            stop(slot);
            slot.defeat_phase = m_p.defeat_phase;
            // Bit 0 of the spawn record's flags sets the facing.
            slot.facing_left = static_cast<std::uint8_t>(record.flags & 1u);
            slot.box_id = m_p.release_frame;
            set_phase(slot, Phase::Waiting);
            // Each fallthrough runs the next phase's check in the same update, so an aim_time of 0
            // throws on the update the aim began.
            [[fallthrough]];
        case Phase::Waiting:
            // It waits while stun has any of wait_mask's bits set, so aiming begins only when
            // those bits come round clear.
            if ((slot.stun & m_p.wait_mask) != 0)
                return;
            slot.box_id = m_p.ready_frame;
            state.countdown = as_i32(m_p.aim_time);
            set_phase(slot, Phase::Aiming);
            [[fallthrough]];
        case Phase::Aiming:
            if (!run_out(state.countdown))
                return;
            throw_bomb(ctx, slot);
            slot.box_id = m_p.release_frame;
            state.countdown = as_i32(m_p.throw_hold);
            set_phase(slot, Phase::Thrown);
            [[fallthrough]];
        case Phase::Thrown:
            if (!run_out(state.countdown))
                return;
            slot.box_id = m_p.ready_frame;
            state.countdown = as_i32(m_p.rest_time);
            set_phase(slot, Phase::Waiting);
            return;
        // The defeat knocks it with fall_vx as given when the player is to its left, negated
        // otherwise. It bursts its pieces and counts fall_time down; the default case carries the
        // fall on.
        case Phase::Defeated:
            slot.box_id = m_p.defeat_frame;
            slot.vy = as_i32(m_p.fall_vy);
            slot.ay = as_i32(m_p.fall_gravity);
            slot.vx = ctx.view().player_x < slot.x ? as_i32(m_p.fall_vx) : neg32(as_i32(m_p.fall_vx));
            state.fall_countdown = as_i32(m_p.fall_time);
            set_phase(slot, Phase::Falling);
            round2::burst_pieces(m_p.pieces, ctx, slot, TYPE_28);
            [[fallthrough]];
        default:
            if (!run_out(state.fall_countdown))
                return;
            spawn_shatter(ctx, slot.x, slot.y);
            finish(slot);
            return;
        }
    }

    // The farther the player (modulo 512 pixels), the faster the bomb.
    void throw_bomb(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const& bomb = m_p.bomb;
        // throw_offsets is picked by bit 0 of facing_left.
        auto const& from = bomb.throw_offsets[slot.facing_left & 1u];
        // The distance wraps every 512 pixels: a player 600 pixels away counts as 88, for a speed
        // of 88 * 256 + from.speed.
        auto const distance
            = static_cast<std::uint32_t>(std::llabs(std::int64_t { ctx.view().player_x } - slot.x)) & 0x1FFu;
        auto const speed = as_i32(distance * 256u + from.speed);
        combat::CombatObject object;
        object.parent = ctx.instances().current_index();
        object.box_mode = combat::BoxMode::PreviousPose;
        object.x = add32(slot.x, from.dx);
        object.y = add32(slot.y, from.dy);
        object.vx = slot.facing_left != 0 ? neg32(speed) : speed;
        object.vy = as_i32(bomb.bomb_vy);
        object.ay = as_i32(bomb.bomb_gravity);
        object.mapping = bomb.bomb_frame;
        object.lifetime = combat::UNLIMITED_LIFETIME;
        object.hostile = 1;
        object.active = 1;
        object.power = bomb.bomb_power;
        // The throw sound plays only for a bomb that was spawned and is near the camera.
        if (spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT)
            && near_camera(slot.x, slot.y, ctx.view().camera_x, ctx.view().camera_y))
            queue_table_sound(ctx, bomb.throw_sound);
    }
};

} // namespace
} // namespace bomb_thrower

std::shared_ptr<EnemyHandler const> make_bomb_thrower(Enemy28Params params)
{
    return std::make_shared<bomb_thrower::BombThrower const>(std::move(params));
}

} // namespace quillon::enemies::types::round5
