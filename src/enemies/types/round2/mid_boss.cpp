// Type $1C, round 2's mid-boss: it rides in on a kite (a second instance of
// the same type), jumps off, and fights in a loop of runs, leaps that drop
// guards and attack jumps with a strike; its defeat ends in blasts and the
// stage clear.

#include "core/fixed.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/states.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round2 {

using combat::AmbientKind;

namespace mid_boss {
namespace {

constexpr std::uint8_t PLAYER_EFFECT_DEFEAT = 6;
constexpr std::uint8_t CLASS_DAMAGE_NO_CONTACT = 4;

class MidBoss final : public EnemyHandler {
public:
    explicit MidBoss(Enemy1CParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy1C $15308 (+ kite $157D2)"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const& state = slot.type_state.read<State>();
        auto const phase = phase_of<Phase>(slot);
        bool const open = state.vulnerable && state.is_kite == 0 && phase >= Phase::StartRun && phase < Phase::Hurt;
        return open ? CLASS_DAMAGE_NO_CONTACT : CLASS_IMMUNE;
    }

    // Each tick takes one of two paths. A kite instance only runs its carrier flight. The rider
    // takes stun and pending hits, then may be forced into Knock. Its own weapon objects are
    // switched off once they pass weapon_floor. It then steps its phases, lays its afterimages,
    // and sets the vulnerable flag that hit_class reads on the next hit test.
    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        auto& state = slot.type_state.as<State>();
        if (state.is_kite == 1)
            return update_kite(ctx, slot, state);

        raise_stun(slot);
        take_pending_hit(ctx, slot);
        // The forced Knock applies only below Hurt, so the hurt and defeat phases are never cut
        // short by the handoff.
        if (ctx.view().tick_handoff == ctx.instances().current_index() && phase_of<Phase>(slot) < Phase::Hurt) {
            ctx.sounds().push_back(m_p.knock_sound);
            set_phase(slot, Phase::Knock);
        }
        // Weapons are matched by parent index and mapping, which strike sets when it spawns them.
        // The int64 compare keeps a negative y from being read as a large unsigned value.
        for (auto& object : ctx.combat_objects()) {
            if (object.parent == ctx.instances().current_index() && object.mapping == m_p.weapon_mapping
                && std::int64_t { object.y } > m_p.weapon_floor)
                object.active = 0;
        }
        // A phase that hands over with Flow::Again lets the next phase act in the same tick. For
        // example, CallKite goes straight on into Ride.
        while (step(ctx, slot, state) == Flow::Again) { }
        lay_trail(ctx, slot, state);
        // Computed after the step, so it reflects this tick's phase and position. The phase test
        // compares raw phase numbers. The x test allows up to vulnerable_dx past camera_x, widened
        // to int64 so the sum cannot overflow.
        state.vulnerable = slot.phase >= m_p.vulnerable_phase
            && std::int64_t { slot.x } <= std::int64_t { ctx.view().camera_x } + m_p.vulnerable_dx;
    }

private:
    Enemy1CParams m_p;

    // held is true only while the rider slot is live and its state still says kite_attached. When
    // spawn_kite or the defeat clears that flag, carrier_step is told the kite is no longer held.
    // The kite finishes once carrier_step reports Left.
    void update_kite(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        bool held = false;
        if (slot.parent && *slot.parent < ctx.instances().parents().size()) {
            auto const& rider = ctx.instances().parents()[*slot.parent];
            auto const* ridden = rider.type_state.find<State>();
            held = rider.live != 0 && ridden != nullptr && ridden->kite_attached == 1;
        }
        if (carrier_step(m_p.kite, ctx, slot, state.carrier, held) == CarrierReport::Left)
            finish(slot);
    }

    // True when the landing line was passed: the instance stands on it.
    static bool landed(EnemySlot& slot, std::uint32_t line)
    {
        if (std::int64_t { slot.y } <= line)
            return false;
        slot.y = as_i32(line);
        slot.stun = 0;
        slot.vy = slot.ax = slot.ay = 0;
        return true;
    }

    std::int32_t random_time(EnemyCtx const& ctx, std::uint16_t mask, std::uint32_t time) const
    {
        // The random word is masked and then added to the base time. For example, mask 0x3F and
        // time 60 give a countdown from 60 to 123.
        return add32(ctx.random().word() & mask, time);
    }

    Flow step(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: enter_fight(ctx, slot); return Flow::Done;
        case Phase::CallKite:
            spawn_kite(ctx, slot, state);
            state.frame = 1;
            set_phase(slot, Phase::Ride);
            return Flow::Again;
        case Phase::Ride: ride(ctx, slot, state); return Flow::Done;
        case Phase::Dismount:
            // The instance keeps falling from its dismount jump until it passes arrival_y. Only
            // then does it start the landing slide toward RunOff.
            if (!landed(slot, m_p.arrival_y))
                return Flow::Done;
            slot.vx = m_p.landing_vx;
            slot.ax = m_p.landing_ax;
            set_phase(slot, Phase::RunOff);
            return Flow::Again;
        case Phase::RunOff: run_off(slot, state); return Flow::Done;
        case Phase::Wait:
            // lowered on state.frame counts the wait that run_off set from wait_time. A negative
            // result starts the fight loop.
            if (lowered(state.frame) < 0)
                set_phase(slot, Phase::StartRun);
            return Flow::Done;
        case Phase::StartRun: start_run(ctx, slot, state); return Flow::Again;
        case Phase::Run: run(slot, state); return Flow::Done;
        case Phase::Leap: return leap(ctx, slot, state);
        case Phase::LandedRun:
            return wait_off_screen(ctx, slot, state, m_p.return_mask, m_p.return_time, Phase::Return);
        case Phase::Return:
            // Return and Rest wait out the countdown that wait_off_screen drew. Each then turns
            // the fighter around by flipping facing_left.
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            slot.facing_left ^= 1;
            slot.vx = with_upper(slot.vx, m_p.turn_vx);
            set_phase(slot, Phase::Approach);
            return Flow::Done;
        case Phase::Approach: approach(ctx, slot, state); return Flow::Done;
        case Phase::Attack:
            // Once the attack countdown is spent the apex pose is shown. The strike comes once
            // signs_differ reports that vy and ay share a sign.
            if (lowered(state.countdown) < 0)
                slot.box_id = m_p.apex_pose;
            if (!signs_differ(slot.vy, slot.ay))
                strike(ctx, slot);
            return Flow::Done;
        case Phase::Strike: return land(slot, Phase::LandedSlide, Flow::Again);
        case Phase::LandedSlide: return wait_off_screen(ctx, slot, state, m_p.rest_mask, m_p.rest_time, Phase::Rest);
        case Phase::Rest:
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            slot.facing_left ^= 1;
            set_phase(slot, Phase::StartRun);
            return Flow::Done;
        case Phase::Knock: knock(slot); return Flow::Again;
        case Phase::Knocked:
            // The spin pose is only set once vy and ay no longer differ in sign. land then waits
            // for ground_y and moves to LandedSlide.
            if (signs_differ(slot.vy, slot.ay))
                return Flow::Done;
            slot.box_id = m_p.spin_poses[(slot.stun >> 3) & 3];
            return land(slot, Phase::LandedSlide, Flow::Done);
        case Phase::Hurt: hurt(ctx, slot); return Flow::Done;
        // The phases after Hurt (Defeat, Blasts, Pause and Clear) all fall through to defeat_step.
        default: return defeat_step(ctx, slot, state);
        }
    }

    // The defeat: it flies back through blasts, vanishes, and the stage clears.
    Flow defeat_step(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Requested on every tick of every defeat phase, not only when the defeat begins.
        ctx.requests().set_player_effect(PLAYER_EFFECT_DEFEAT);
        switch (phase_of<Phase>(slot)) {
        case Phase::Defeat:
            state.defeated = 1;
            // Clearing kite_attached makes the kite's held test fail, so a kite still in flight is
            // released.
            state.kite_attached = 0;
            slot.stun = 0;
            slot.vy = slot.ax = slot.ay = 0;
            slot.vx = m_p.defeat_vx;
            slot.box_id = m_p.defeat_pose;
            state.frame = as_i32(m_p.defeat_time);
            set_phase(slot, Phase::Blasts);
            return Flow::Again;
        case Phase::Blasts: blast(ctx, slot, state); return Flow::Done;
        case Phase::Pause:
            if (lowered(state.frame) >= 0)
                return Flow::Done;
            state.frame = as_i32(m_p.clear_time);
            set_phase(slot, Phase::Clear);
            ctx.sounds().push_back(m_p.clear_sound);
            return Flow::Done;
        default:
            // Clear: when clear_time runs out, the stage-clear signal is pushed and the instance
            // finishes.
            if (lowered(state.frame) >= 0)
                return Flow::Done;
            push_stage_clear_signal(ctx);
            finish(slot);
            return Flow::Done;
        }
    }

    void enter_fight(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.stun = 0;
        stop(slot);
        ctx.signals().push_back(game_types::signal::FightStart {});
        // The params hold seven palette words, so this sets entries 9 through 15 in order.
        for (std::size_t i = 0; i < m_p.palette.size(); ++i)
            push_palette_signal(ctx,
                                game_types::palette::SetEntry { m_p.palette[i], 1, static_cast<std::uint8_t>(9 + i) });
        // The override comes from type 08's attribute word, and later afterimages and sparks take
        // it over.
        slot.attr_override = type_attr_word(ctx, TYPE_08);
        set_phase(slot, Phase::CallKite);
        ctx.sounds().push_back(m_p.music);
    }

    // Runs off the screen after landing, then waits there with its afterimages on.
    void run_off(EnemySlot& slot, State& state) const
    {
        // Bit 2 of stun swaps between run_pose and run_pose+1 every four ticks while it runs off.
        slot.box_id = static_cast<std::uint16_t>(m_p.run_pose + ((slot.stun >> 2) & 1u));
        if (slot.off_screen == 0)
            return;
        slot.stun = 0;
        stop(slot);
        state.frame = as_i32(m_p.wait_time);
        state.defeated = 0;
        // From here on, hits send the instance to Hurt and defeat sends it to Defeat. Before this
        // point those phase fields were left as they were.
        slot.hurt_phase = phase_number(Phase::Hurt);
        slot.defeat_phase = phase_number(Phase::Defeat);
        slot.facing_left = 0;
        // A nonzero trail turns on lay_trail, which stays on for the rest of the fight.
        state.trail = 1;
        set_phase(slot, Phase::Wait);
    }

    void start_run(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        slot.vx = with_upper(0, slot.vx >> 16);
        slot.vy = with_upper(0, slot.vy >> 16);
        slot.ay = 0;
        // A random pause before the leap, drawn from pause_mask and pause_time.
        state.countdown = random_time(ctx, m_p.pause_mask, m_p.pause_time);
        slot.vx = m_p.run_vx;
        state.frame = 0;
        set_phase(slot, Phase::Run);
    }

    void run(EnemySlot& slot, State& state) const
    {
        animate(slot, state);
        if (lowered(state.countdown) >= 0)
            return;
        slot.vx = with_upper(slot.vx, m_p.leap_v[0]);
        slot.vy = with_upper(slot.vy, m_p.leap_v[1]);
        slot.ay = m_p.leap_gravity;
        slot.box_id = m_p.leap_pose;
        // Guards drop while guards_left is still at least zero. A guard_count of 2 therefore
        // allows drops at 2, 1 and 0, three in all.
        state.guards_left = as_i32(m_p.guard_count);
        state.countdown = as_i32(m_p.drop_delay);
        set_phase(slot, Phase::Leap);
    }

    // Spins and drops a guard every sixteen ticks once its delay is over.
    Flow leap(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (lowered(state.countdown) < 0) {
            // The counter goes down even when spawn_extra_enemy refuses the guard.
            if ((slot.stun & 15) == 0 && state.guards_left >= 0) {
                drop_guard(ctx, slot);
                state.guards_left = state.guards_left - 1;
            }
            // Bits 3 and 4 of stun step through the four spin poses, one every eight ticks.
            slot.box_id = m_p.spin_poses[(slot.stun >> 3) & 3];
        }
        // Both the spinning and any guard drops stop when ground_y is passed. The instance then
        // runs on toward LandedRun.
        if (!landed(slot, m_p.ground_y))
            return Flow::Done;
        slot.vx = m_p.run_vx;
        set_phase(slot, Phase::LandedRun);
        return Flow::Again;
    }

    // Runs until off the screen, then stands there for a random time.
    Flow wait_off_screen(EnemyCtx const& ctx, EnemySlot& slot, State& state, std::uint16_t mask, std::uint32_t time,
                         Phase next) const
    {
        animate(slot, state);
        if (slot.off_screen == 0)
            return Flow::Done;
        slot.stun = 0;
        stop(slot);
        state.countdown = random_time(ctx, mask, time);
        set_phase(slot, next);
        return Flow::Again;
    }

    void approach(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        animate(slot, state);
        // dx is widened to int64 before its absolute value is taken. A player at the same distance
        // on either side therefore triggers the attack.
        auto const dx = std::int64_t { ctx.view().player_x } - slot.x;
        if ((dx < 0 ? -dx : dx) >= m_p.attack_range)
            return;
        slot.vx = with_upper(slot.vx, m_p.attack_v[0]);
        slot.vy = with_upper(slot.vy, m_p.attack_v[1]);
        slot.ay = m_p.attack_gravity;
        slot.box_id = m_p.attack_pose;
        state.countdown = as_i32(m_p.attack_time);
        set_phase(slot, Phase::Attack);
        ctx.sounds().push_back(m_p.attack_sound);
    }

    Flow land(EnemySlot& slot, Phase next, Flow then) const
    {
        // Used by Strike and Knocked. The caller chooses whether the next phase runs in the same
        // tick through then.
        if (!landed(slot, m_p.ground_y))
            return Flow::Done;
        slot.vx = m_p.land_vx;
        slot.ax = m_p.land_ax;
        set_phase(slot, next);
        return then;
    }

    void knock(EnemySlot& slot) const
    {
        slot.box_id = m_p.knock_pose;
        slot.vx = with_upper(slot.vx, m_p.knock_v[0]);
        slot.vy = with_upper(slot.vy, m_p.knock_v[1]);
        slot.ax = m_p.knock_ax;
        slot.ay = m_p.knock_gravity;
        set_phase(slot, Phase::Knocked);
    }

    void hurt(EnemyCtx& ctx, EnemySlot& slot) const
    {
        // Hurt lasts one tick. Restoring prev_phase puts the fight back where the hit found it,
        // and only the spark is left behind.
        slot.phase = slot.prev_phase;
        auto spark = ambient(AmbientKind::Blinking, slot.x, slot.y, m_p.hurt_spark_mapping);
        spark.vx = whole(m_p.hurt_spark_vx);
        spark.vy = whole(m_p.hurt_spark_vy);
        spark.ay = m_p.hurt_spark_gravity;
        spark.timer = as_i32(m_p.hurt_spark_word);
        spark.attr = slot.attr_override.value_or(0);
        spark.flip = slot.facing_left;
        spark.counted = 1;
        push_ambient_object(ctx, spark);
    }

    // A blast every eighth tick; after the last it vanishes and pauses.
    void blast(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Blasts come only on ticks where stun is a multiple of 8. Each one counts down
        // state.frame from defeat_time.
        if ((slot.stun & 7) != 0)
            return;
        queue_table_sound(ctx, m_p.blast_sound);
        spawn_debris_spray(ctx, slot.x, slot.y);
        if (lowered(state.frame) >= 0)
            return;
        // After the last blast, y and box_id are zeroed and the override is cleared, so the
        // fighter no longer shows during Pause.
        spawn_explosion_at(ctx, slot.x, slot.y, m_p.defeat_explosion);
        slot.stun = 0;
        slot.box_id = 0;
        stop(slot);
        slot.attr_override = 0;
        slot.y = 0;
        state.frame = as_i32(m_p.defeat_pause);
        set_phase(slot, Phase::Pause);
        queue_table_sound(ctx, m_p.last_blast_sound);
    }

    // A refused kite leaves kite_attached clear; the ride asks again.
    void spawn_kite(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        auto* spawned = spawn_extra_enemy(ctx, TYPE_1C, slot.x, slot.y);
        if (spawned == nullptr)
            return;
        auto& kite = spawned->slot;
        auto& flight = kite.type_state.start(State {});
        flight.is_kite = 1;
        // The rider's instance index ties this kite to its rider. find_kite matches on the same
        // index.
        flight.rider = static_cast<std::uint32_t>(ctx.instances().current_index());
        kite.attr_override = 0;
        start_carrier(m_p.kite, ctx, kite, flight.carrier, m_p.kite_circle_time);
        state.kite_attached = 1;
    }

    // Its kite among the live instances, or none.
    static ParentSnapshot const* find_kite(EnemyCtx const& ctx)
    {
        for (auto const& snapshot : ctx.instances().parents()) {
            if (snapshot.live != 1)
                continue;
            auto const* kite = snapshot.type_state.find<State>();
            if (kite && kite->is_kite == 1 && std::uint64_t { kite->rider } == ctx.instances().current_index())
                return &snapshot;
        }
        return nullptr;
    }

    // Rides, unseen, until its kite's first circle is over.
    void ride(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        auto const* kite = find_kite(ctx);
        if (kite == nullptr) {
            if (state.kite_attached == 0)
                spawn_kite(ctx, slot, state);
            return;
        }
        // The rider stays aboard until the kite's carrier reaches Circling, a state that
        // start_carrier's circle time leads into.
        if (kite->type_state.find<State>()->carrier.phase < CarrierPhase::Circling)
            return;
        // It dismounts dismount_dx to the left of the kite, at the kite's height, facing left.
        slot.x = add32(kite->x, neg32(m_p.dismount_dx));
        slot.y = kite->y;
        slot.vx = with_upper(slot.vx, m_p.dismount_v[0]);
        slot.vy = with_upper(slot.vy, m_p.dismount_v[1]);
        slot.ay = m_p.dismount_gravity;
        slot.box_id = m_p.dismount_pose;
        slot.facing_left = 1;
        set_phase(slot, Phase::Dismount);
    }

    void drop_guard(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        // The guard spawns guard_dy below the fighter. A refused spawn skips the sound as well.
        auto* spawned = spawn_extra_enemy(ctx, TYPE_94, slot.x, add32(slot.y, m_p.guard_dy));
        if (spawned == nullptr)
            return;
        auto& guard = spawned->slot;
        guard.attr_override = m_p.guard_attr;
        guard.box_id = m_p.guard_pose;
        guard.vy = m_p.guard_vy;
        guard.ay = m_p.guard_gravity;
        queue_table_sound(ctx, m_p.guard_sound);
    }

    // The weapon object starts with the fighter's own new speeds.
    void strike(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.vx = with_upper(slot.vx, m_p.strike_v[0]);
        slot.vy = with_upper(slot.vy, m_p.strike_v[1]);
        slot.ax = m_p.strike_a[0];
        slot.ay = m_p.strike_a[1];
        slot.box_id = m_p.strike_pose;
        set_phase(slot, Phase::Strike);
        auto weapon = hostile_object(add32(slot.x, m_p.weapon_offset[0]), add32(slot.y, m_p.weapon_offset[1]),
                                     m_p.weapon_mapping, m_p.weapon_power, true);
        // The parent index lets update find this weapon again and switch it off past weapon_floor.
        weapon.parent = ctx.instances().current_index();
        weapon.vx = slot.vx;
        weapon.vy = slot.vy;
        weapon.ax = slot.ax;
        weapon.ay = slot.ay;
        spawn_combat_object(ctx, std::move(weapon), OBJECT_LIMIT);
        queue_table_sound(ctx, m_p.strike_sound);
    }

    void animate(EnemySlot& slot, State& state) const
    {
        auto next = state.frame + 1;
        // The frame wraps to 0 at run_frame_count, and a negative frame also resets. With a count
        // of 4, frames go 1, 2, 3, 0.
        if (next < 0 || static_cast<std::uint32_t>(next) >= m_p.run_frame_count)
            next = 0;
        state.frame = next;
        slot.box_id = static_cast<std::uint16_t>(m_p.run_frame_base + static_cast<std::uint32_t>(next));
    }

    // Afterimages: four samples, one taken every other update, one shown each update.
    static void lay_trail(EnemyCtx& ctx, EnemySlot const& slot, State& state)
    {
        // t is read before raised changes the trail, so both the shown slot and the even-tick test
        // use the old value.
        auto const t = state.trail;
        if (t == 0)
            return;
        raised(state.trail);
        auto& images = state.afterimages;
        // t & 3 cycles through the four stored samples, one per update. An empty sample (pose 0)
        // shows nothing.
        auto const& shown = images[static_cast<std::size_t>(t & 3)];
        if (shown.pose != 0) {
            auto image = ambient(AmbientKind::BouncingPiece, shown.x, shown.y, shown.pose);
            image.timer = 1;
            image.attr = slot.attr_override ? static_cast<std::uint16_t>((*slot.attr_override & 0x97FF) | 0x6000)
                                            : std::uint16_t { 0x6000 };
            image.flip = state.trail_facing_left ? 1 : 0;
            image.counted = 1;
            push_ambient_object(ctx, image);
        }
        // On even values of t the oldest sample is dropped and the current position, pose and
        // facing are added at the back.
        if ((t & 1) != 0)
            return;
        std::shift_left(images.begin(), images.end(), 1);
        // Positions are narrowed to int16 when they are stored.
        images.back() = { static_cast<std::int16_t>(slot.x), static_cast<std::int16_t>(slot.y), slot.box_id };
        state.trail_facing_left = slot.facing_left != 0;
    }
};

} // namespace
} // namespace mid_boss

std::shared_ptr<EnemyHandler const> make_mid_boss(Enemy1CParams params)
{
    // The handler is shared and const, and keeps its own moved-in copy of the parameters.
    return std::make_shared<mid_boss::MidBoss const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
