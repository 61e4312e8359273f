// Type $DC, the turret: a base that blinks when the player comes near, aims
// its barrel (a one-tick effect drawn every tick in one of 24 directions),
// fires a shell and ejects a casing. Destroyed, it is blown into the air,
// spins trailing debris and bursts on the ground.

#include "enemies/types/round7/turret.h"

#include "enemies/types/forest/forest.h"
#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"

#include <cstdlib>

namespace quillon::enemies::types::round7::turret {

namespace {

// The direction's sine and its widened cosine, from the combat sine table.
struct Bearing {
    std::int64_t s = 0;
    std::int64_t c = 0; // (c >> 2) + 4c
};

// Looks up the angle word for aim_code, with 0 for a code outside the table. The cosine is the
// sine a quarter turn on, at w+0x100. The widened value is 4.25 times it, so c 1000 gives
// 250+4000=4250.
Bearing bearing(TurretParams const& p, EnemyCtx const& ctx, std::int32_t aim_code)
{
    auto const w = aim_code >= 0 && aim_code < static_cast<std::int32_t>(p.direction_angles.size())
        ? std::uint32_t { p.direction_angles[static_cast<std::size_t>(aim_code)] }
        : 0u;
    auto const c = std::int64_t { sine_at(ctx.tables(), w + 0x100) };
    return { sine_at(ctx.tables(), w), (c >> 2) + 4 * c };
}

// The params are read-only. Per-slot progress lives in the phase and in the State kept in
// slot.type_state.
class Turret final : public EnemyHandler {
public:
    explicit Turret(TurretParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "EnemyDC $1A146"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.base_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const phase = phase_of<Phase>(slot);
        // Open to damage from Idle through Reloading. Setup, Destroyed and later phases are
        // immune.
        return phase != Phase::Setup && phase < Phase::Destroyed ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, record.flags, terrain);
    }

private:
    TurretParams m_p;

    // Armed: the barrel shows.
    static bool armed(EnemySlot const& slot) { return phase_of<Phase>(slot) < Phase::Destroyed; }

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags,
              assets::CollisionMap const& terrain) const
    {
        // The wreck is moved before the visibility test, and falling checks off_screen itself.
        if (phase_of<Phase>(slot) >= Phase::Falling) {
            falling(ctx, slot, state, terrain);
            return;
        }
        // Off screen or deeper than visible_depth below camera_y, no timer runs. The barrel is
        // still pushed because its effect lasts only one tick.
        if (slot.off_screen != 0
            || std::int64_t { slot.y } > std::int64_t { ctx.view().camera_y } + m_p.visible_depth) {
            // A pending hit waits until the turret is in view.
            if (armed(slot))
                push_barrel(ctx, slot, state, flags);
            return;
        }
        take_pending_hit(ctx, slot);
        // Past Destroyed but before Falling, the phases left are Hurt and 0x18. Both return at
        // once to the phase before.
        if (phase_of<Phase>(slot) > Phase::Destroyed) {
            // Hurts cost no time.
            slot.phase = slot.prev_phase;
            if (armed(slot))
                push_barrel(ctx, slot, state, flags);
            return;
        }
        if (phase_of<Phase>(slot) == Phase::Destroyed) {
            blow_up(ctx, slot, state, terrain);
            return;
        }
        aim_and_fire(ctx, slot, state);
        // The barrel is drawn only while the slot is still live after this tick's step.
        if (slot.live())
            push_barrel(ctx, slot, state, flags);
    }

    void aim_and_fire(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Setup:
            slot.hurt_phase = std::to_underlying(Phase::Hurt);
            slot.defeat_phase = std::to_underlying(Phase::Destroyed);
            slot.stun = 0;
            state.recoil_dx = 0;
            state.recoil_dy = 0;
            stop(slot);
            // Aims once at setup, so the barrel has a valid direction before any alert.
            state.aim_code = aim(m_p, ctx, slot);
            set_phase(slot, Phase::Idle);
            [[fallthrough]];
        case Phase::Idle:
            slot.box_id = m_p.base_frame;
            // Alert needs both distances under alert_range, a square window around the turret.
            if (std::llabs(std::int64_t { ctx.view().player_x } - slot.x) < m_p.alert_range
                && std::llabs(std::int64_t { ctx.view().player_y } - slot.y) < m_p.alert_range) {
                state.countdown = as_i32(m_p.alert_time);
                set_phase(slot, Phase::Alert);
            }
            return;
        case Phase::Alert:
            slot.box_id = static_cast<std::uint16_t>(m_p.alert_frame + ((slot.stun & 8) != 0 ? 1 : 0));
            // Aim tracks the player through Alert. AboutToFire keeps the last aim, so the shot
            // goes where the barrel pointed at the end of Alert.
            state.aim_code = aim(m_p, ctx, slot);
            if (step_down(state.countdown) < 0) {
                state.countdown = as_i32(m_p.fire_delay);
                set_phase(slot, Phase::AboutToFire);
                slot.box_id = m_p.alert_frame;
            }
            return;
        case Phase::AboutToFire:
            if (step_down(state.countdown) >= 0)
                return;
            fire(ctx, slot, state);
            set_phase(slot, Phase::Reloading);
            state.countdown = as_i32(m_p.reload_time - 1u);
            // A reload countdown that comes out negative finishes the reload on the firing tick
            // itself.
            if (state.countdown < 0)
                reloaded(ctx, slot, state);
            return;
        case Phase::Reloading:
            if (step_down(state.countdown) < 0)
                reloaded(ctx, slot, state);
            return;
        // Any other phase value is treated like a hurt and undone.
        default: slot.phase = slot.prev_phase; return;
        }
    }

    // Blown into the air from where the barrel was.
    void blow_up(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        // The burst marks the base, then the wreck starts from the barrel's kicked position.
        spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
        slot.x = add32(slot.x, state.recoil_dx);
        slot.y = add32(slot.y, state.recoil_dy);
        // The push runs away from the player in proportion to distance, using wrapping unsigned
        // math. x 300 with the player at 280 gives 20*256 = 5120.
        slot.vx = as_i32((static_cast<std::uint32_t>(slot.x) - static_cast<std::uint32_t>(ctx.view().player_x)) * 256u);
        slot.vy = as_i32(m_p.fall_vy);
        slot.ax = 0;
        slot.ay = as_i32(m_p.fall_gravity);
        slot.x_frac = slot.y_frac = 0;
        state.spin = 0;
        slot.drawn_in_front = 1;
        set_phase(slot, Phase::Falling);
        falling(ctx, slot, state, terrain);
    }

    void fire(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        auto const [s, c] = bearing(m_p, ctx, state.aim_code);
        // The muzzle sits at (12c)>>16 across and (48s)>>16 down. The velocity is 3c by 12s. Since
        // c is 4.25 times the cosine, that is about 12.75 cos against 12 sin.
        auto shell = types::hostile_object(add32(slot.x, (12 * c) >> 16), add32(slot.y, (48 * s) >> 16), m_p.shot_frame,
                                           m_p.shot_power, false);
        // The shell records the turret's own instance index as its parent.
        shell.parent = ctx.instances().current_index();
        shell.vx = static_cast<std::int32_t>(3 * c);
        shell.vy = static_cast<std::int32_t>(12 * s);
        shell.flip = shell.vx < 0 ? 1 : 0;
        // A shell that fails to spawn causes no kick and no sound.
        if (!spawn_combat_object(ctx, std::move(shell), OBJECT_LIMIT))
            return;
        // The kick points against the shot. The arithmetic shift rounds negative results down.
        state.recoil_dx = static_cast<std::int32_t>((-2 * c) >> 16);
        state.recoil_dy = static_cast<std::int32_t>((-8 * s) >> 16);
        queue_sound_near(ctx, slot.x, slot.y, m_p.shot_sound);
    }

    void reloaded(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        auto const distance = std::llabs(std::int64_t { ctx.view().player_x } - slot.x);
        // Bit 1 of the horizontal distance picks the puff's variant.
        spawn_table_puff(ctx, slot.x, slot.y, (distance & 2) != 0, 0);
        // Puts the barrel back at the base for Idle.
        state.recoil_dx = 0;
        state.recoil_dy = 0;
        set_phase(slot, Phase::Idle);
    }

    void push_barrel(EnemyCtx& ctx, EnemySlot const& slot, State const& state, std::uint16_t flags) const
    {
        combat::AmbientObject o;
        o.x = add32(slot.x, state.recoil_dx);
        o.y = add32(slot.y, state.recoil_dy);
        // The one-tick timer is why push_barrel runs every tick the turret is armed.
        o.timer = 1;
        o.mapping = static_cast<std::uint16_t>(m_p.barrel_frame + state.aim_code);
        // The low 15 bits come from the type's art base. Spawn flag 0x4000 sets the top bit.
        o.attr = static_cast<std::uint16_t>((types::object_art_base(ctx, TYPE_DC) & 0x7FFFu)
                                            + ((flags & 0x4000u) != 0 ? 0x8000u : 0u));
        o.kind = combat::AmbientKind::BouncingPiece;
        o.layer = slot.layer;
        push_ambient_object(ctx, o);
    }

    void falling(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        if (slot.off_screen != 0) {
            finish(slot);
            return;
        }
        // Debris comes on every other stun tick at a random angle of 0 to 0x3FF. vx is 8c +
        // 2(c>>2), about 8.5c, and vy is 8s.
        if ((slot.stun & 1) == 0) {
            auto const a = ctx.random().step_slow() & 0x3FFu;
            auto const s = sine_at(ctx.tables(), a);
            auto const c = static_cast<std::uint32_t>(sine_at(ctx.tables(), a + 256));
            Motion motion;
            motion.vx = as_i32(8u * c + 2u * static_cast<std::uint32_t>(static_cast<std::int32_t>(c) >> 2));
            motion.vy = as_i32(8u * static_cast<std::uint32_t>(s));
            motion.ay = m_p.debris_gravity;
            // The first new index is kept so that only the debris just spawned takes the wreck's
            // layer.
            auto const first = ctx.ambient().size();
            spawn_motion_frames(ctx, slot.x, slot.y, motion, static_cast<std::uint16_t>((slot.layer & 1u) << 15), 0,
                                m_p.debris_frames, 1);
            for (auto i = first; i < ctx.ambient().size(); ++i)
                ctx.ambient()[i].layer = slot.layer;
        }
        // The spin counts down and wraps to spin_frames. The wreck cycles through barrel frames
        // from barrel_frame to barrel_frame+spin_frames.
        if (step_down(state.spin) < 0)
            state.spin = m_p.spin_frames;
        slot.box_id = static_cast<std::uint16_t>(m_p.barrel_frame + state.spin);
        // The solid test is made for the wreck's layer. Landing bursts and removes it.
        if (terrain.is_solid_for(slot.x, slot.y, slot.layer != 0)) {
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            finish(slot);
        }
    }
};

} // namespace

// Returns an angle on a 256-step circle: 0 along +x, 64 along +y, 128 along -x, 192 along -y.
// Axis-aligned targets skip the table.
std::uint8_t aim_angle(combat::CombatRomTables const& tables, std::int64_t tx, std::int64_t ty)
{
    if (ty == 0)
        return tx >= 0 ? 0 : 128;
    if (tx == 0)
        return ty > 0 ? 64 : 192;
    // The slope |ty|/|tx| is scaled by 256, so tx 100 and ty 100 give 256.
    auto const scaled = std::llabs(ty) * 256;
    auto const q = scaled / std::llabs(tx);
    // A quotient too wide for the divide leaves the dividend's low word.
    auto const v = q < 65536 ? q : (scaled & 0xFFFF);
    std::size_t lo = 0;
    std::size_t hi = tables.tangent_table.size() - 1;
    // Narrows lo and hi until they are adjacent, keeping lo at the last entry tested as at most v.
    // lo is the angle within the first quadrant.
    while (hi - lo != 1) {
        auto const mid = (lo + hi) / 2;
        if (tables.tangent_table[mid] <= v)
            lo = mid;
        else
            hi = mid;
    }
    auto a = static_cast<std::uint32_t>(lo);
    // Opposite signs mirror the angle to 256-lo. A negative tx then adds 128. Together, tx<0 and
    // ty>0 give 128-lo, both negative give 128+lo, and tx>0 with ty<0 gives 256-lo.
    if ((tx < 0) != (ty < 0))
        a = (0u - a) & 255u;
    if (tx < 0)
        a = (a + 128u) & 255u;
    return static_cast<std::uint8_t>(a);
}

std::int32_t aim(TurretParams const& params, EnemyCtx const& ctx, EnemySlot const& slot)
{
    auto const tx = std::int64_t { ctx.view().player_x } - slot.x;
    // The target point is aim_dy off the player's y.
    auto const ty = std::int64_t { ctx.view().player_y } + params.aim_dy - slot.y;
    // Shifting by 3 splits the circle into 32 sectors of 8 steps each. Angle 64, straight down,
    // reads direction_codes[8].
    return params.direction_codes[aim_angle(ctx.tables(), tx, ty) >> 3];
}

} // namespace quillon::enemies::types::round7::turret

namespace quillon::enemies::types::round7 {

std::shared_ptr<EnemyHandler const> make_turret(TurretParams params)
{
    return std::make_shared<turret::Turret const>(std::move(params));
}

} // namespace quillon::enemies::types::round7
