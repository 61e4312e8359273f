// Types $60 and $70, the skimmers: they fly in above the surface line with a
// shadow on it and a trail of puffs and splashes; $60 hovers back and forth
// dropping projectiles, $70 makes passes firing shots that land on the line.
// Defeated, both leave a husk, fall to the line and burst.

#include "core/fixed.h"
#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round4 {

namespace skimmer {
namespace {

using combat::AmbientKind;
using combat::AmbientObject;

// Attribute used in the defeat steps when the slot carries no attribute override.
constexpr std::uint16_t NO_ART = 0x2300;
constexpr std::int32_t HUSK_TICKS = 240;
constexpr std::int32_t DEBRIS_TICKS = 120;
constexpr std::int32_t PUFF_TICKS = 40;
constexpr std::int32_t PUFF_AY = 0x1800;

// A bouncing ambient piece at (x, y) with the given mapping and no motion; each caller sets its
// own velocity, gravity, timer and attribute.
AmbientObject piece_at(std::int32_t x, std::int32_t y, std::uint16_t mapping)
{
    AmbientObject object;
    object.x = x;
    object.y = y;
    object.mapping = mapping;
    object.kind = AmbientKind::BouncingPiece;
    return object;
}

// A deflected hit counts as no hit, so the skimmer keeps bobbing and its phase continues.
bool no_hit_taken(std::uint8_t taken) { return taken == HIT_NONE || taken == HIT_DEFLECTED; }

// From here on the trail is cut: the dropper's fall, the shooter's husk and the leaving phases of both.
constexpr std::uint16_t FIRST_PHASE_WITHOUT_TRAIL = 32;
// draw_extras reads both variants' phases as DropperPhase and compares them with Wait, so the two
// enums must agree on that value.
static_assert(DropperPhase::Wait == static_cast<DropperPhase>(ShooterPhase::Wait));

// One handler serves both skimmers, chosen by the variant: each runs its own phase program, but
// they share the bobbing, hits, husk, fall, burst, trail and shadow code. Per-instance data lives
// in the slot's type_state as State.
class Skimmer final : public EnemyHandler {
public:
    // m_hurt_phase is the variant's first hit phase; the later defeat steps are offsets from it.
    explicit Skimmer(SkimmerParams params)
        : m_p(std::move(params))
        , m_dropper(m_p.variant != 0)
        , m_hurt_phase(m_dropper ? static_cast<std::uint16_t>(DropperPhase::Hurt)
                                 : static_cast<std::uint16_t>(ShooterPhase::Hurt))
    {
    }

    std::string name() const override { return m_dropper ? "Enemy60 $17BB0" : "Enemy70 $17470"; }

    // Only the dropper's Hover and Return phases, and the shooter's Pass, Turn and Back, can be
    // damaged; entering, waiting, leaving and every defeat step are immune.
    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        if (m_dropper) {
            auto const phase = phase_of<DropperPhase>(slot);
            return phase == DropperPhase::Hover || phase == DropperPhase::Return ? CLASS_DAMAGE : CLASS_IMMUNE;
        }
        auto const phase = phase_of<ShooterPhase>(slot);
        bool const open = phase == ShooterPhase::Pass || phase == ShooterPhase::Turn || phase == ShooterPhase::Back;
        return open ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    // Each tick: the stun counter rises, landed shots and floating husks are settled, and the
    // phase program runs. A false result means the phase is a hit step, which defeat_sequence
    // handles. The trail from before the program (t0) lets splash see whether it changed this
    // tick. Extras are drawn only while the slot is still live.
    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        settle_landed_projectiles(ctx, m_p.landing);
        float_husks(ctx);
        auto& state = slot.type_state.as<State>();
        auto const t0 = state.trail;
        if (!(m_dropper ? drop_program(ctx, slot, state) : shot_program(ctx, slot, state)))
            defeat_sequence(ctx, slot, state);
        splash(ctx, slot, state, t0);
        if (slot.live())
            draw_extras(ctx, slot, state);
    }

private:
    SkimmerParams m_p;
    bool m_dropper;
    std::uint16_t m_hurt_phase;

    // The slot's attribute override wins when one is set; otherwise the type's art base is used.
    std::uint16_t attribute_base(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        return slot.attr_override.value_or(object_art_base(ctx, m_dropper ? TYPE_DROPPER : TYPE_SHOOTER));
    }

    // A random tick count from base to base + mask. For example, mask 0x3F with base 60 gives 60
    // to 123.
    std::int32_t wait_draw(EnemyCtx& ctx, std::uint32_t mask, std::uint32_t base) const
    {
        return as_i32((ctx.random().step_slow() & mask) + base);
    }

    // The angle advances by bob_step and wraps at 16 bits. The y position moves by 2.125 times the
    // cosine, so the height swings up and down around its path.
    void bob(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        auto const angle = (static_cast<std::uint32_t>(state.bob_angle) + m_p.bob_step) & 0xFFFFu;
        state.bob_angle = as_i32(angle);
        types::advance(slot.y, slot.y_frac, times_2_125(cosine(ctx, angle)));
    }

    // Takes the pending hit and bobs; false when a hurt or a defeat has changed the phase.
    bool bob_unless_hit(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (!no_hit_taken(take_pending_hit(ctx, slot)))
            return false;
        bob(ctx, slot, state);
        return true;
    }

    // A husk still under gravity (ay nonzero) that reaches the line loses its vertical motion and
    // drifts at float_vx. Clearing ay also keeps it from matching this check again.
    void float_husks(EnemyCtx& ctx) const
    {
        for (auto& a : ctx.ambient()) {
            if (a.kind != AmbientKind::BouncingPiece || a.mapping != m_p.husk_mapping || a.ay == 0)
                continue;
            if (std::int64_t { a.y } < std::int64_t { m_p.surface_y })
                continue;
            a.vx = m_p.float_vx;
            a.vy = a.ax = a.ay = 0;
            a.x_frac = a.y_frac = 0;
        }
    }

    // The shadow starts 16 below the skimmer; draw_extras keeps it there until the Wait phase.
    void start(EnemyCtx const& ctx, EnemySlot const& slot, State& state) const
    {
        state.shadow = true;
        state.shadow_y = add32(slot.y, 16);
        state.art_attr = attribute_base(ctx, slot);
    }

    // The drop falls at drop_speed, and its lifetime is the fall rounded up, so it lasts until the
    // line. For example, y = 150 with surface 200 and speed 8 gives (50 + 7) / 8 = 7 ticks. Both
    // the fall and the divisor are kept at least 1.
    void drop(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        auto const x = add32(slot.x, m_p.drop_dx);
        auto const y = add32(slot.y, m_p.drop_dy);
        auto object = round4_object(x, y, m_p.drop_mapping, m_p.drop_power);
        object.x_step = m_p.drop_step;
        object.vy = whole(m_p.drop_speed);
        auto const fall = std::max<std::int64_t>(std::int64_t { m_p.surface_y } - y, 1);
        object.lifetime = static_cast<std::uint16_t>((fall + m_p.drop_speed - 1) / std::max(m_p.drop_speed, 1));
        object.deflected = 1;
        // If the spawn is refused, there is no sound or puff, and the burst count is left
        // unchanged.
        if (!spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT))
            return;
        queue_table_sound(ctx, m_p.drop_sound_index);
        // A puff only when shots is even before the decrement, so every other drop.
        if ((state.shots & 1) == 0) {
            auto puff = piece_at(x, y, m_p.puff_mapping);
            // vx is between 1.0 and just under 1.5 forward; ORing 0xFFFD0000 into vy makes it
            // between -3 and just under -2.5, upward.
            puff.vx = as_i32((ctx.random().step_slow() & 0x7FFFu) | 0x10000u);
            puff.vy = as_i32((ctx.random().step_slow() & 0x7FFFu) | 0xFFFD0000u);
            puff.ay = PUFF_AY;
            puff.timer = PUFF_TICKS;
            puff.flicker = 1;
            push_ambient_object(ctx, puff);
        }
        // shots counts the drops left in a burst; once it drops below zero, the pause begins.
        if (lower(state.shots) >= 0)
            return;
        // A drop_pause of 0 wraps to -1 here, so the burst is refilled at once and there is no
        // pause.
        state.timer = as_i32(m_p.drop_pause - 1u);
        if (state.timer < 0)
            state.shots = as_i32(m_p.drop_count);
    }

    void hover_to(EnemySlot& slot) const
    {
        slot.vx = as_i32(m_p.hover_vx);
        set_phase(slot, DropperPhase::Hover);
    }

    // $60's phases; false for a phase it does not list.
    bool drop_program(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<DropperPhase>(slot)) {
        case DropperPhase::Start: drop_start(ctx, slot, state); return true;
        case DropperPhase::Enter:
            if (signs_differ(slot.vx, slot.ax))
                return true;
            state.trail = 0;
            slot.ax = 0;
            slot.vx = as_i32(m_p.cruise_vx);
            set_phase(slot, DropperPhase::Cruise);
            drop_cruise(ctx, slot, state);
            return true;
        case DropperPhase::Cruise: drop_cruise(ctx, slot, state); return true;
        case DropperPhase::Wait: drop_wait(ctx, slot, state); return true;
        case DropperPhase::Hover: drop_hover(ctx, slot, state); return true;
        case DropperPhase::Return: drop_return(ctx, slot, state); return true;
        case DropperPhase::Leave:
            state.shadow = false;
            set_phase(slot, DropperPhase::Gone);
            return true;
        case DropperPhase::Gone: finish(slot); return true;
        // Hit phases fall here and return false, so update passes them to defeat_sequence.
        default: return false;
        }
    }

    void drop_start(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        on_hits(slot, DropperPhase::Hurt, DropperPhase::Defeat);
        start(ctx, slot, state);
        state.trail = m_p.trail_mapping;
        slot.ax = m_p.enter_ax;
        slot.vx = as_i32(m_p.enter_vx);
        queue_table_sound(ctx, m_p.appear_sound_index);
        set_phase(slot, DropperPhase::Enter);
    }

    // Across the view until it leaves it; then it waits to come back.
    void drop_cruise(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // passes = 1 allows two hover-and-return rounds: the first Return lowers it to 0 and
        // hovers again, and the second lowers it to -1 and leaves.
        if (slot.off_screen == 0)
            return;
        slot.stun = 0;
        stop(slot);
        state.timer = wait_draw(ctx, m_p.wait_mask_c, m_p.wait_base_c);
        state.passes = 1;
        set_phase(slot, DropperPhase::Wait);
    }

    // Off the left edge until its wait runs out; then in at a random height.
    void drop_wait(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // While waiting, it stays pinned 48 left of the camera, so it scrolls along unseen.
        slot.x = add32(ctx.view().camera_x, -48);
        if (lower(state.timer) >= 0)
            return;
        // Comes back in at y_base_c plus a masked random offset, with a full burst ready and the
        // pause timer spent.
        slot.y = as_i32(m_p.y_base_c + (ctx.random().step_slow() & m_p.y_mask_c));
        state.shots = as_i32(m_p.drop_count);
        state.timer = -1;
        // Keeps the low 13 attribute bits, clears bits 13 and 14, and sets bit 15.
        slot.attr_override = static_cast<std::uint16_t>((attribute_base(ctx, slot) & 0x1FFFu) | 0x8000u);
        slot.box_id = m_p.hover_mapping;
        hover_to(slot);
        drop_hover(ctx, slot, state);
    }

    // Dropping while the player is ahead of it, in bursts with pauses between.
    void drop_hover(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // It drops only when a burst is under way, the player is not behind it, and the stun
        // counter's low three bits are zero. While between bursts (shots < 0), it counts the pause
        // down and refills the burst when the pause runs out.
        if (!bob_unless_hit(ctx, slot, state))
            return;
        if (state.shots < 0 || ctx.view().player_x < slot.x) {
            if (state.shots < 0 && lower(state.timer) < 0)
                state.shots = as_i32(m_p.drop_count);
        } else if ((slot.stun & 7u) == 0) {
            drop(ctx, slot, state);
        }
        // It hovers until x passes camera_x + hover_x. It then jumps to camera_x + entry_x and
        // starts its return in the same tick.
        if (std::int64_t { slot.x } <= std::int64_t { ctx.view().camera_x } + m_p.hover_x)
            return;
        slot.stun = 0;
        slot.ay = slot.vy = slot.ax = 0;
        slot.x = add32(ctx.view().camera_x, m_p.entry_x);
        slot.vx = as_i32(m_p.return_vx);
        set_phase(slot, DropperPhase::Return);
        drop_return(ctx, slot, state);
    }

    void drop_return(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // After a hurt or a defeat the pass goes on from the phase it set.
        if (!bob_unless_hit(ctx, slot, state))
            return;
        // It returns until it reaches camera_x + return_x; there the remaining passes decide
        // between another hover and leaving.
        if (std::int64_t { slot.x } > std::int64_t { ctx.view().camera_x } + m_p.return_x)
            return;
        if (lower(state.passes) < 0)
            set_phase(slot, DropperPhase::Leave);
        else
            hover_to(slot);
    }

    // shots serves as a tick counter here: a shot fires when the counter falls below zero, and it
    // then restarts at shot_period. For example, a period of 30 fires every 31 ticks. The counter
    // restarts even when the spawn fails; only the sound depends on success.
    void shot_countdown(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        if (lower(state.shots) >= 0)
            return;
        state.shots = as_i32(m_p.shot_period);
        auto shot = landing_shot(ctx, add32(slot.x, m_p.shot_dx), add32(slot.y, m_p.shot_dy), m_p.landing);
        shot.vx = m_p.shot_velocity[0];
        shot.vy = m_p.shot_velocity[1];
        shot.ay = as_i32(m_p.shot_ay);
        if (spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT))
            queue_table_sound(ctx, m_p.shot_sound_index);
    }

    void start_pass(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.ax = as_i32(m_p.pass_ax);
        state.trail = m_p.trail_mapping;
        queue_table_sound(ctx, m_p.appear_sound_index);
        set_phase(slot, ShooterPhase::Enter);
    }

    // $70's phases; false for a phase it does not list.
    bool shot_program(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<ShooterPhase>(slot)) {
        // A start_ticks of 0 wraps the timer to -1, so the pass begins in the Start tick itself.
        // With 3, the third Delay tick takes the timer below zero.
        case ShooterPhase::Start:
            on_hits(slot, ShooterPhase::Hurt, ShooterPhase::Defeat);
            start(ctx, slot, state);
            state.timer = as_i32(m_p.start_ticks - 1u);
            set_phase(slot, ShooterPhase::Delay);
            if (state.timer < 0)
                start_pass(ctx, slot, state);
            return true;
        case ShooterPhase::Delay:
            if (lower(state.timer) < 0)
                start_pass(ctx, slot, state);
            return true;
        case ShooterPhase::Enter:
            // Once past camera_x + entry_x, it waits off the right edge. Setting passes = 0 gives
            // exactly one turn, because shot_back lowers it to -1 and the next pass then leaves.
            if (std::int64_t { slot.x } <= std::int64_t { ctx.view().camera_x } + m_p.entry_x)
                return true;
            slot.stun = 0;
            stop(slot);
            state.timer = wait_draw(ctx, m_p.wait_mask_a, m_p.wait_base_a);
            state.passes = 0;
            set_phase(slot, ShooterPhase::Wait);
            return true;
        case ShooterPhase::Wait: shot_wait(ctx, slot, state); return true;
        case ShooterPhase::Pass: shot_pass(ctx, slot, state); return true;
        case ShooterPhase::Turn: shot_turn(ctx, slot, state); return true;
        case ShooterPhase::Back: shot_back(ctx, slot, state); return true;
        case ShooterPhase::Leave:
            state.shadow = false;
            set_phase(slot, ShooterPhase::Gone);
            return true;
        case ShooterPhase::Gone: finish(slot); return true;
        default: return false;
        }
    }

    // Off the right edge until its wait runs out; then in at a random height.
    void shot_wait(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.x = add32(ctx.view().camera_x, m_p.entry_x);
        if (lower(state.timer) >= 0)
            return;
        slot.y = as_i32(m_p.y_base_a + (m_p.y_mask_a & ctx.random().step_slow()));
        // Sets bit 15 of its attribute for the pass and keeps the other bits.
        slot.attr_override = static_cast<std::uint16_t>(attribute_base(ctx, slot) | 0x8000u);
        slot.box_id = m_p.fly_mapping;
        slot.vx = as_i32(m_p.fly_vx);
        state.shots = as_i32(m_p.first_shot_delay);
        set_phase(slot, ShooterPhase::Pass);
        shot_pass(ctx, slot, state);
    }

    // Firing until it is past the player; it turns while passes are left, else leaves once off screen.
    void shot_pass(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (!bob_unless_hit(ctx, slot, state))
            return;
        shot_countdown(ctx, slot, state);
        // It keeps flying and firing until x is at or left of player_x + turn_x. With no passes
        // left, it flies on until it is off screen and then leaves.
        if (std::int64_t { slot.x } > std::int64_t { ctx.view().player_x } + m_p.turn_x)
            return;
        if (state.passes >= 0) {
            state.timer = as_i32(m_p.turn_ticks);
            slot.stun = 0;
            stop(slot);
            set_phase(slot, ShooterPhase::Turn);
        } else if (slot.off_screen != 0) {
            set_phase(slot, ShooterPhase::Leave);
        }
    }

    void shot_turn(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // After a hurt or a defeat the turn goes on from the phase it set.
        if (!bob_unless_hit(ctx, slot, state))
            return;
        if (lower(state.timer) >= 0)
            return;
        // Switching the trail makes splash restart its counter and splash position in this tick.
        state.trail = m_p.trail_mapping_2;
        slot.ax = as_i32(m_p.return_ax);
        queue_table_sound(ctx, m_p.appear_sound_index);
        set_phase(slot, ShooterPhase::Back);
    }

    void shot_back(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (!bob_unless_hit(ctx, slot, state))
            return;
        shot_countdown(ctx, slot, state);
        // It comes back until x passes camera_x + back_x, then waits off the edge again with one
        // pass fewer.
        if (std::int64_t { slot.x } <= std::int64_t { ctx.view().camera_x } + m_p.back_x)
            return;
        slot.stun = 0;
        stop(slot);
        state.timer = wait_draw(ctx, m_p.wait_mask_b, m_p.wait_base_b);
        lower(state.passes);
        set_phase(slot, ShooterPhase::Wait);
    }

    // The hit steps follow the variant's Hurt phase in HitStep order, so their phase is Hurt plus
    // the step.
    void enter_hit_step(EnemySlot& slot, HitStep step) const
    {
        slot.phase = static_cast<std::uint16_t>(m_hurt_phase + static_cast<std::uint16_t>(step));
    }

    // Hurt: back to where it was. Defeated: a husk falls away, it falls to the line, and bursts.
    void defeat_sequence(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Recovers the step from the phase offset. Burst and any later offset fall to the default
        // and burst.
        auto const step = static_cast<HitStep>(static_cast<std::uint16_t>(slot.phase - m_hurt_phase));
        auto const a = slot.attr_override.value_or(NO_ART);
        switch (step) {
        case HitStep::Hurt: slot.phase = slot.prev_phase; return;
        case HitStep::Husk: return shed_husk(ctx, slot, a);
        case HitStep::Fall:
            // On even stun counts, puts debris at a random offset of -31 to +32 in x and -3 to +4
            // in y.
            if ((slot.stun & 1u) == 0) {
                auto const r1 = ctx.random().step_slow();
                auto const r2 = ctx.random().step_slow();
                AmbientObject smoke;
                smoke.x = add32(slot.x, std::int64_t { r1 & 63 } - 31);
                smoke.y = add32(slot.y, std::int64_t { r2 & 7 } - 3);
                smoke.kind = AmbientKind::Debris;
                push_ambient_object(ctx, smoke);
            }
            // It keeps falling until y reaches the surface line; there the shadow goes off and it
            // bursts on the next tick.
            if (std::int64_t { slot.y } < std::int64_t { m_p.surface_y })
                return;
            state.shadow = false;
            enter_hit_step(slot, HitStep::Burst);
            return;
        default: burst(ctx, slot, a); return;
        }
    }

    void shed_husk(EnemyCtx& ctx, EnemySlot& slot, std::uint16_t attr) const
    {
        auto husk = piece_at(slot.x, slot.y, m_p.husk_mapping);
        husk.vx = m_p.husk_velocity[0];
        husk.vy = m_p.husk_velocity[1];
        husk.ay = as_i32(m_p.husk_ay);
        husk.timer = HUSK_TICKS;
        // The husk keeps the low 11 attribute bits with bit 13 set. The dropper also sets bits 13
        // and 14 on its own attribute.
        husk.attr = static_cast<std::uint16_t>((attr & 0x7FFu) | 0x2000u);
        husk.flip = slot.facing_left;
        push_ambient_object(ctx, husk);
        if (m_dropper)
            slot.attr_override = static_cast<std::uint16_t>(attr | 0x6000u);
        slot.stun = 0;
        slot.ax = 0;
        slot.vx = m_p.fall_velocity[0];
        slot.vy = m_p.fall_velocity[1];
        slot.ay = as_i32(m_p.fall_ay);
        slot.box_id = m_p.fall_mapping;
        enter_hit_step(slot, HitStep::Fall);
    }

    // One piece per debris angle, with consecutive mappings from debris_mapping. Its vx is 64c
    // plus 4 times c with its low two bits cleared, about 68c: a cosine of 256 gives 17408. Its vy
    // is 16 times the sine. The explosion and finish follow.
    void burst(EnemyCtx& ctx, EnemySlot& slot, std::uint16_t attr) const
    {
        for (std::uint16_t i = 0; i < m_p.debris_angles.size(); ++i) {
            auto const angle = m_p.debris_angles[i];
            auto const c = cosine(ctx, angle);
            auto piece = piece_at(slot.x, slot.y, static_cast<std::uint16_t>(m_p.debris_mapping + i));
            piece.vx = 64 * c + 4 * (c & ~3);
            piece.vy = 16 * sine(ctx, angle);
            piece.ay = as_i32(m_p.debris_ay);
            piece.timer = DEBRIS_TICKS;
            piece.attr = attr;
            piece.flip = slot.facing_left;
            piece.flicker = 1;
            push_ambient_object(ctx, piece);
        }
        spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_b);
        finish(slot);
    }

    // Splashes behind it on the line while its trail is the splashing one.
    void splash(EnemyCtx& ctx, EnemySlot const& slot, State& state, std::int32_t t0) const
    {
        auto const trail = state.trail;
        // A change to a nonzero trail resets the counter to -1 and notes the position, so the
        // first count is 0.
        if (trail != 0 && trail != t0) {
            state.trail_counter = -1;
            state.trail_x = slot.x;
            state.trail_y = slot.y;
        }
        // The counter runs while the old or the new trail is nonzero, so the tick that cuts the
        // trail still counts once.
        if (trail == 0 && t0 == 0)
            return;
        auto const counter = (static_cast<std::uint32_t>(state.trail_counter) + 1u) & 0xFFFFu;
        state.trail_counter = as_i32(counter);
        auto const current = trail != 0 ? trail : t0;
        // With the splashing trail and a mask of 7, a spray appears at counts 0, 8 and 16, at the
        // last trail position shifted by splash_dy.
        if (current == m_p.splash_trail_mapping && (counter & m_p.splash_mask & 0xFFFFu) == 0)
            push_spray(ctx, state.trail_x, add32(state.trail_y, m_p.splash_dy), m_p.splash_value);
    }

    // Its shadow on the line (below itself while it enters) and every other tick a puff of its trail.
    void draw_extras(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        if (state.shadow) {
            // Before Wait, the shadow is drawn 16 below the skimmer with shadow_mapping; from Wait
            // on, it is on the surface line with the mapping one lower. Its one-tick timer makes
            // it redrawn every tick.
            bool const early = phase_of<DropperPhase>(slot) < DropperPhase::Wait;
            auto shadow = piece_at(slot.x, early ? state.shadow_y : as_i32(m_p.surface_y),
                                   static_cast<std::uint16_t>(early ? m_p.shadow_mapping : m_p.shadow_mapping - 1u));
            shadow.attr = static_cast<std::uint16_t>(state.art_attr);
            shadow.timer = 1;
            shadow.flip = slot.facing_left;
            shadow.counted = 1;
            push_ambient_object(ctx, shadow);
        }
        auto const trail = static_cast<std::uint16_t>(state.trail);
        if (trail == 0)
            return;
        // The trail is cut for good once the phase reaches the hit, fall or leaving range, or once
        // the skimmer is right of camera_x + entry_x.
        if (slot.phase >= FIRST_PHASE_WITHOUT_TRAIL
            || std::int64_t { slot.x } > std::int64_t { ctx.view().camera_x } + m_p.entry_x) {
            state.trail = 0;
            return;
        }
        state.trail_x = slot.x;
        state.trail_y = slot.y;
        // splash has already advanced the counter this tick, so a puff appears on odd counts,
        // every other tick.
        if ((state.trail_counter & 1) == 0)
            return;
        auto puff = piece_at(slot.x, slot.y, trail);
        puff.timer = 1;
        push_ambient_object(ctx, puff);
    }
};

} // namespace
} // namespace skimmer

// Each call builds a separate const handler that owns its parameters.
std::shared_ptr<EnemyHandler const> make_skimmer(SkimmerParams params)
{
    return std::make_shared<skimmer::Skimmer const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
