// Type $18, round 4's mid-boss: it enters with its own palette and two escort
// flyers, flies a loop, drops to its line, cruises firing shots, leaves and
// dives back throwing a bomb that bursts toward where the player stood. Its
// health shows in its colours; its defeat ends in explosions and a stage clear.

#include "core/fixed.h"
#include "enemies/types/round4/escort.h"
#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::enemies::types::round4 {

namespace guard {
namespace {

namespace palette = game_types::palette;
namespace signal = game_types::signal;

// Hit classes returned while it shows the guard mapping, and for the tick an attack meets that
// pose.
constexpr std::uint8_t CLASS_GUARDING = 7;
constexpr std::uint8_t CLASS_GUARD_HIT = 1;
constexpr std::uint8_t PALETTE_LINE = 1;
constexpr std::uint8_t FIRST_COLOUR = 2;
constexpr std::uint8_t PLAYER_EFFECT_DEFEAT = 6;
constexpr std::uint16_t MID_BOSS_ART_TYPE = 0x10;

// Ticks the stopped bomb hangs before it bursts.
constexpr std::int32_t BOMB_HOLD_TICKS = 30;
// Angle between the three fragments, in the 1024-step circle the burst uses.
constexpr std::int32_t FRAGMENT_SPREAD = 56;

void push_colours(EnemyCtx& ctx, std::span<std::uint16_t const> colours)
{
    for (std::size_t i = 0; i < colours.size(); ++i)
        push_palette_signal(
            ctx, palette::SetEntry { colours[i], PALETTE_LINE, static_cast<std::uint8_t>(FIRST_COLOUR + i) });
}

} // namespace
} // namespace guard

// The direction from one point to another as an 8-bit angle (0 right, 64 down),
// its slope found by halving the tangent table.
std::uint8_t bomb_direction(combat::CombatRomTables const& tables, std::int32_t dx, std::int32_t dy)
{
    // The axes get exact angles without the table.
    if (dy == 0)
        return dx >= 0 ? 0 : 128;
    if (dx == 0)
        return dy > 0 ? 64 : 192;
    auto const ax = static_cast<std::uint64_t>(std::llabs(std::int64_t { dx }));
    auto const ay = static_cast<std::uint64_t>(std::llabs(std::int64_t { dy }));
    // The slope in 8.8 fixed point: dx 100 and dy 50 give 128.
    auto const quotient = ay * 256 / ax;
    auto const r = static_cast<std::uint16_t>(quotient < 0x10000 ? quotient : ay * 256);
    std::size_t lo = 0;
    std::size_t hi = 63;
    // On a rising table, this finds the last entry not above the slope. mid stays within 1..62, so
    // lo ends in 0..62.
    while (hi - lo > 1) {
        auto const mid = (lo + hi) / 2;
        if (tables.tangent_table[mid] <= r)
            lo = mid;
        else
            hi = mid;
    }
    auto const m = static_cast<std::uint32_t>(lo);
    std::uint32_t t = 0;
    // The first-quadrant angle m is mirrored by quadrant. dx<0, dy<0 with m 32 gives 160; dx>0,
    // dy<0 with m 0 gives 256, which the byte cast makes 0.
    if (dx > 0)
        t = dy > 0 ? m : 256 - m;
    else
        t = dy > 0 ? 128 - m : 128 + m;
    return static_cast<std::uint8_t>(t);
}

namespace guard {
namespace {

// Keeps all its progress in the slot's phase and guard::State. update runs fixed per-tick jobs,
// then as many phases as chain within the tick, then the escorts.
class Guard final : public EnemyHandler {
public:
    explicit Guard(GuardParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy18 $13F3A"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const& state = slot.type_state.read<State>();
        // Immune before Enter and while a flash runs, since flash_ticks is -1 when none does; this
        // relies on the Phase enum's order.
        if (phase_of<Phase>(slot) < Phase::Enter || state.flash_ticks >= 0)
            return CLASS_IMMUNE;
        if (slot.box_id == m_p.guard_mapping)
            return CLASS_GUARDING;
        if (state.guard_hit)
            return CLASS_GUARD_HIT;
        return CLASS_DAMAGE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        auto& state = slot.type_state.as<State>();
        // Set before take_pending_hit, from the attack as it stood, and only while the guard
        // mapping shows; hit_class then answers CLASS_GUARD_HIT.
        state.guard_hit = slot.box_id == m_p.guard_mapping && slot.pending_attack;
        settle_landed_projectiles(ctx, m_p.landing);
        take_pending_hit(ctx, slot);
        // The player effect is requested every tick from Defeat through Clearing.
        if (phase_of<Phase>(slot) >= Phase::Defeat && phase_of<Phase>(slot) <= Phase::Clearing)
            ctx.requests().set_player_effect(PLAYER_EFFECT_DEFEAT);
        flash(ctx, slot, state);
        // wake_phase_first and wake_phase_end are raw phase numbers, with the end excluded.
        if (slot.phase >= m_p.wake_phase_first && slot.phase < m_p.wake_phase_end)
            wake(ctx, slot);
        if (state.bomb != Bomb::None)
            bomb_step(ctx, state);
        // Runs phases until one returns false, so Landed, LineUp and Cruise all happen in one
        // tick.
        while (run_phase(ctx, slot, state)) { }
        // Escorts move after the guard, so a hovering one follows its new position.
        update_escorts(ctx, slot, m_p.escort);
    }

private:
    GuardParams m_p;

    // Its health in its colours, or the flash colour while a hurt's flash lasts.
    void flash(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        auto const timer = state.flash_ticks;
        // No colours are pushed while it is Away or when no flash runs.
        if (phase_of<Phase>(slot) == Phase::Away || timer < 0)
            return;
        // Above zero, all seven entries take the flash colour. At zero, the health colours come
        // back once, and lower then takes the timer below zero, which ends the flash and its
        // immunity.
        if (timer > 0) {
            std::array<std::uint16_t, 7> colours {};
            colours.fill(m_p.flash_colour);
            push_colours(ctx, colours);
        } else {
            // Health 0 and 1 both give index 0 and health 5 gives 4; from 32 up, all use 31.
            auto const h = slot.health == 0 ? 0u : slot.health - 1u;
            auto const p = m_p.palette_by_health[std::min(h, 31u)];
            // A number past the seven palettes changes nothing.
            if (p < m_p.health_palettes.size())
                push_colours(ctx, m_p.health_palettes[p]);
        }
        lower(state.flash_ticks);
    }

    void wake(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        if ((slot.stun & m_p.wake_mask) == 0)
            push_spray(ctx, add32(slot.x, m_p.wake.dx), as_i32(m_p.wake.y), m_p.wake.value);
    }

    void trail_step(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // The spray countdown restarts at spray_period each time it runs below zero.
        if (lower(state.spray_wait) < 0) {
            state.spray_wait = as_i32(m_p.spray_period);
            push_spray(ctx, add32(slot.x, m_p.spray.dx), as_i32(m_p.spray.y), m_p.spray.value);
        }
        // The bob angle steps by 19 per tick, wrapped to 16 bits, and y moves by 2.125 times its
        // cosine.
        auto const bob = (static_cast<std::uint32_t>(state.bob_angle) + 19u) & 0xFFFFu;
        state.bob_angle = as_i32(bob);
        auto const s = cosine(ctx, bob);
        types::advance(slot.y, slot.y_frac, (s >> 3) + 2 * s);
    }

    // The horizontal sway: 4.25 or 2.125 times the cosine, added to the 16.16 x.
    void sway(EnemyCtx const& ctx, EnemySlot& slot, State& state, bool wide) const
    {
        auto const angle = (static_cast<std::uint32_t>(state.sway_angle) + 4u) & 0xFFFFu;
        state.sway_angle = as_i32(angle);
        auto const c = cosine(ctx, angle);
        types::advance(slot.x, slot.x_frac, wide ? times_4_25(c) : times_2_125(c));
    }

    std::int32_t shot_wait(EnemyCtx& ctx) const
    {
        // A wait of shot_base plus random bits under shot_mask.
        return as_i32((ctx.random().step_slow() & m_p.shot_mask) + m_p.shot_base);
    }

    void fire_shot(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto shot = landing_shot(ctx, slot.x, add32(slot.y, m_p.shot_dy), m_p.landing);
        std::int32_t const r = ctx.random().step_slow();
        // The same random value is ORed into both components, so any bit set in shot_velocity
        // stays set.
        shot.vx = m_p.shot_velocity[0] | r;
        shot.vy = m_p.shot_velocity[1] | r;
        shot.ay = m_p.shot_ay;
        if (spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT))
            queue_table_sound(ctx, m_p.shot_sound_index);
    }

    void leave(EnemySlot& slot, Phase next) const
    {
        // The guard mapping makes hit_class answer CLASS_GUARDING while it goes.
        slot.box_id = m_p.guard_mapping;
        slot.ax = m_p.leave_ax;
        set_phase(slot, next);
    }

    void throw_bomb(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        auto bomb = child_object(ctx, add32(slot.x, m_p.throw_dx), add32(slot.y, m_p.throw_dy), m_p.throw_mapping,
                                 m_p.throw_power);
        bomb.vx = bomb.vy = m_p.throw_speed;
        bomb.deflected = 1;
        // If the object limit refuses the bomb, its state stays None and bomb_step never runs for
        // it.
        if (!spawn_combat_object(ctx, std::move(bomb), OBJECT_LIMIT))
            return;
        queue_table_sound(ctx, m_p.throw_sound_index);
        state.bomb = Bomb::Flying;
        // The height it stops at lies 32 to 95 below the camera's y.
        state.hover_height = as_i32((ctx.random().step_slow() & 0x3Fu) + 32u);
    }

    // The bomb is found each tick by owner, active flag and mapping, not kept by index.
    std::optional<std::size_t> find_bomb(EnemyCtx const& ctx) const
    {
        for (std::size_t i = 0; i < ctx.combat_objects().size(); ++i) {
            auto const& o = ctx.combat_objects()[i];
            if (o.parent == ctx.instances().current_index() && o.active != 0 && o.mapping == m_p.throw_mapping)
                return i;
        }
        return std::nullopt;
    }

    // The bomb stops at its height and marks where the player stands; after a while it bursts toward there.
    void bomb_step(EnemyCtx& ctx, State& state) const
    {
        auto const found = find_bomb(ctx);
        // If no bomb is found, for example after it was removed, the bomb's part ends.
        if (!found) {
            state.bomb = Bomb::None;
            return;
        }
        auto& bomb = ctx.combat_objects()[*found];
        if (state.bomb == Bomb::Flying) {
            auto const g = add32(ctx.view().camera_y, state.hover_height);
            // It flies on while its y is greater than that height. On reaching it, it is pinned
            // there with all motion cleared, and the player's position that tick becomes the
            // target.
            if (bomb.y > g)
                return;
            bomb.y = g;
            bomb.vx = bomb.vy = bomb.ax = bomb.ay = 0;
            bomb.x_frac = bomb.y_frac = 0;
            state.target_x = ctx.view().player_x;
            state.target_y = ctx.view().player_y;
            state.hold_ticks = BOMB_HOLD_TICKS;
            state.bomb = Bomb::Holding;
            return;
        }
        if (lower(state.hold_ticks) >= 0)
            return;
        bomb.active = 0;
        auto const bx = bomb.x;
        auto const by = bomb.y;
        auto const t = bomb_direction(ctx.tables(), add32(state.target_x, -std::int64_t { bx }),
                                      add32(state.target_y, -std::int64_t { by }));
        for (int k = -1; k <= 1; ++k) {
            // The 8-bit direction times 4 is the 1024-step angle: t 64 puts the fragments at 200,
            // 256 and 312.
            auto const a = static_cast<std::uint32_t>(4 * t + k * FRAGMENT_SPREAD) & 1023u;
            auto const c = cosine(ctx, a);
            auto fragment = child_object(ctx, bx, by, m_p.burst_mapping, m_p.throw_power);
            // About 17 times the cosine across, with the low two bits dropped from the added part,
            // against 16 times the sine down: c 0x40 gives vx 0x440.
            fragment.vx = 16 * c + (c & ~3);
            fragment.vy = 16 * sine(ctx, a);
            spawn_combat_object(ctx, std::move(fragment), OBJECT_LIMIT);
        }
        spawn_explosion_at(ctx, bx, by, ctx.tables().explosion_a);
        state.bomb = Bomb::None;
    }

    void defeat_children(EnemyCtx& ctx, State& state) const
    {
        // Bombs and fragments are turned off and burst, while landing projectiles just vanish; the
        // explosions are made only once the walk over combat objects is over.
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (auto& o : ctx.combat_objects()) {
            if (o.parent != ctx.instances().current_index() || o.active == 0)
                continue;
            if (o.mapping == m_p.throw_mapping || o.mapping == m_p.burst_mapping) {
                o.active = 0;
                points.emplace_back(o.x, o.y);
            } else if (o.mapping == m_p.landing.projectile_mapping) {
                o.active = 0;
            }
        }
        for (auto const& [x, y] : points)
            spawn_explosion_at(ctx, x, y, ctx.tables().explosion_a);
        state.bomb = Bomb::None;
    }

    // One phase; true when the next phase runs in the same tick.
    bool run_phase(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        // The Start tick does no more; Appear begins on the next tick.
        case Phase::Start: start(ctx, slot, state); return false;
        case Phase::Appear:
            return after_timer(slot, state, Phase::Drift, [&] {
                state.timer = as_i32(m_p.drift_ticks);
                slot.vx = fraction_only(slot.vx);
            });
        case Phase::Drift:
            return after_timer(slot, state, Phase::Flap, [&] {
                slot.ax = m_p.intro_accel[0];
                slot.ay = m_p.intro_accel[1];
            });
        case Phase::Flap: flap(ctx, slot); return false;
        case Phase::Enter: return enter_line(ctx, slot, state);
        case Phase::Descend: return descend(ctx, slot, state);
        case Phase::Land: land(ctx, slot, state); return false;
        // Landed and LineUp both chain, so the tick after landing already cruises.
        case Phase::Landed: set_phase(slot, Phase::LineUp); return true;
        case Phase::LineUp: line_up(ctx, slot, state); return true;
        case Phase::Cruise: cruise(ctx, slot, state); return false;
        case Phase::Leave: return leave_view(ctx, slot, state, Phase::Away);
        case Phase::LeaveAfterDive: return leave_view(ctx, slot, state, Phase::AwayAfterDive);
        case Phase::Away:
            // Away ends its tick even when the timer runs out, so Return starts on the next.
            after_timer(slot, state, Phase::Return, [&] { slot.vx = minus_one_plus_fraction(slot.vx); });
            return false;
        case Phase::Return: return_to_dive(ctx, slot, state); return false;
        case Phase::Dip: return dive_step(ctx, slot, state, Phase::Wave);
        case Phase::Wave: return dive_step(ctx, slot, state, Phase::Throw);
        case Phase::Throw: return dive_step(ctx, slot, state, Phase::Climb);
        case Phase::Climb: return climb(ctx, slot, state);
        case Phase::AwayAfterDive:
            return after_timer(slot, state, Phase::Comeback, [&] {
                // The comeback lasts turn_base plus random bits under turn_mask.
                state.timer = as_i32((ctx.random().step_slow() & m_p.turn_mask) + m_p.turn_base);
                slot.vx = minus_one_plus_fraction(slot.vx);
            });
        case Phase::Comeback:
            trail_step(ctx, slot, state);
            // Comeback goes back to LineUp, which reloads the shots for another cruise.
            after_timer(slot, state, Phase::LineUp, [&] { slot.vx = fraction_only(slot.vx); });
            return false;
        // Hurt and the defeat phases come here.
        default: return defeat_phase(ctx, slot, state);
        }
    }

    // Counts the phase's timer down; once it has run out, does what the phase does then and moves on.
    template <class Then>
    static bool after_timer(EnemySlot& slot, State& state, Phase next, Then then)
    {
        if (lower(state.timer) >= 0)
            return false;
        then();
        set_phase(slot, next);
        return true;
    }

    // Enters from the left with its palette, its escorts and its sound.
    void start(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.stun = 0;
        stop(slot);
        // FightStart is sent and the fight palette loaded only here; flash_ticks -1 means no flash
        // is running.
        ctx.signals().push_back(game_types::signal::FightStart {});
        on_hits(slot, Phase::Hurt, Phase::Defeat);
        state.flash_ticks = -1;
        slot.x = add32(ctx.view().camera_x, m_p.appear_dx);
        slot.y = add32(ctx.view().camera_y, m_p.appear_dy);
        slot.box_id = m_p.appear_mapping;
        slot.attr_override = 0;
        slot.vx = as_i32(m_p.appear_vx);
        state.timer = as_i32(m_p.intro_ticks);
        push_palette_signal(ctx, palette::SetLine { m_p.palette, PALETTE_LINE });
        launch_escorts(ctx, slot, m_p.escort);
        ctx.sounds().push_back(m_p.appear_sound);
        set_phase(slot, Phase::Appear);
    }

    // Flaps away until off screen, then comes in from above in its fighting colours.
    void flap(EnemyCtx& ctx, EnemySlot& slot) const
    {
        // The flap frame follows stun's low bit, so it changes every tick.
        slot.box_id = m_p.flap_mappings[(slot.stun & 1u) != 0 ? 0 : 1];
        if (slot.off_screen == 0)
            return;
        slot.stun = 0;
        stop(slot);
        // The attribute's priority bit is also the instance's layer: forcing it high would lift the guard
        // off the player's layer, out of reach of his weapons while its shots and body pass him by.
        slot.attr_override = static_cast<std::uint16_t>((object_art_base(ctx, MID_BOSS_ART_TYPE) & 0x7FFFu)
                                                        | (slot.layer != 0 ? 0x8000u : 0u));
        slot.x = add32(ctx.view().camera_x, m_p.enter_dx);
        slot.y = ctx.view().camera_y;
        slot.vx = m_p.enter_velocity[0];
        slot.vy = m_p.enter_velocity[1];
        slot.ay = m_p.enter_ay;
        slot.box_id = m_p.enter_box;
        push_colours(ctx, m_p.entry_palette);
        set_phase(slot, Phase::Enter);
    }

    bool enter_line(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Waits until its y is greater than drop_y.
        if (slot.y <= m_p.drop_y)
            return false;
        add_hover_escort(ctx, slot, m_p.escort);
        slot.ax = m_p.drop_accel[0];
        slot.ay = m_p.drop_accel[1];
        state.timer = as_i32(m_p.drop_ticks);
        set_phase(slot, Phase::Descend);
        return true;
    }

    // Down toward its line; the hovering escort is sent off when the drop's time is up.
    bool descend(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        wake(ctx, slot);
        return after_timer(slot, state, Phase::Land, [&] {
            // Only hovering escorts react; flying ones carry on.
            for (auto& a : ctx.ambient())
                if (a.kind == combat::AmbientKind::GuardEscort)
                    dismiss_hover_escort(a);
            slot.ay = m_p.drop_ay;
        });
    }

    void land(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Snaps to floor_y once it reaches it, removing any overshoot.
        if (std::int64_t { slot.y } < std::int64_t { m_p.floor_y })
            return;
        slot.stun = 0;
        state.spray_wait = 0;
        stop(slot);
        slot.y = as_i32(m_p.floor_y);
        queue_table_sound(ctx, m_p.floor_sound_index);
        set_phase(slot, Phase::Landed);
    }

    void line_up(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.box_id = m_p.cruise_mapping;
        state.waves = as_i32(m_p.shot_count);
        state.shot_wait = shot_wait(ctx);
        set_phase(slot, Phase::Cruise);
    }

    // Sways on its line firing its shots; it leaves after the last.
    void cruise(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        trail_step(ctx, slot, state);
        sway(ctx, slot, state, true);
        if (lower(state.shot_wait) >= 0)
            return;
        state.shot_wait = shot_wait(ctx);
        fire_shot(ctx, slot);
        // Each shot lowers waves, and when waves runs below zero the guard leaves.
        if (lower(state.waves) < 0)
            leave(slot, Phase::Leave);
    }

    bool leave_view(EnemyCtx& ctx, EnemySlot& slot, State& state, Phase away) const
    {
        trail_step(ctx, slot, state);
        if (slot.off_screen == 0)
            return false;
        slot.vx = slot.ax = 0;
        state.timer = as_i32(m_p.offscreen_ticks);
        set_phase(slot, away);
        return true;
    }

    void return_to_dive(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        trail_step(ctx, slot, state);
        // It dives once its x is at most camera_x plus dive_x.
        if (std::int64_t { slot.x } > std::int64_t { ctx.view().camera_x } + m_p.dive_x)
            return;
        slot.vx = fraction_only(slot.vx);
        state.timer = as_i32(m_p.dip_ticks);
        // waves 1 gives two dives before it leaves.
        state.waves = 1;
        slot.box_id = m_p.dive_mapping;
        ctx.sounds().push_back(m_p.dive_sound);
        set_phase(slot, Phase::Dip);
    }

    // The dive: it dips, waves, throws the bomb, and climbs; twice, then it leaves.
    bool dive_step(EnemyCtx& ctx, EnemySlot& slot, State& state, Phase next) const
    {
        trail_step(ctx, slot, state);
        sway(ctx, slot, state, false);
        return after_timer(slot, state, next, [&] {
            // The switch is on the phase being entered: Wave sets the wave pose, Throw throws the
            // bomb and waits 32, and Climb restores the dive pose.
            switch (next) {
            case Phase::Wave:
                state.timer = as_i32(m_p.wave_ticks);
                slot.box_id = m_p.wave_mapping;
                break;
            case Phase::Throw:
                throw_bomb(ctx, slot, state);
                state.timer = 32;
                break;
            default:
                slot.box_id = m_p.dive_mapping;
                state.timer = as_i32(m_p.climb_ticks);
                break;
            }
        });
    }

    bool climb(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        trail_step(ctx, slot, state);
        if (lower(state.timer) >= 0)
            return false;
        // The next Dip waits wave_ticks, not dip_ticks, since Dip reads this timer.
        state.timer = as_i32(m_p.wave_ticks);
        if (lower(state.waves) >= 0) {
            set_phase(slot, Phase::Dip);
            return true;
        }
        leave(slot, Phase::LeaveAfterDive);
        return false;
    }

    // The hurt's flash, and the defeat: its bombs burst, it drifts off exploding, and the stage is clear.
    bool defeat_phase(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Hurt:
            // Hurt starts the flash, which also makes it immune, and returns to the interrupted
            // phase.
            state.flash_ticks = as_i32(m_p.flash_ticks);
            slot.phase = slot.prev_phase;
            return false;
        case Phase::Defeat:
            defeat_children(ctx, state);
            // Defeat, Knocked and Exploding are all entered in one tick.
            set_phase(slot, Phase::Knocked);
            return true;
        case Phase::Knocked:
            slot.ax = 0;
            slot.vx = as_i32(m_p.defeat_vx);
            state.timer = as_i32(m_p.defeat_ticks);
            set_phase(slot, Phase::Exploding);
            return true;
        case Phase::Exploding: exploding(ctx, slot, state); return false;
        case Phase::Exploded:
            after_timer(slot, state, Phase::Clearing, [&] {
                state.timer = as_i32(m_p.clear_ticks);
                ctx.sounds().push_back(m_p.clear_sound);
            });
            return false;
        default:
            if (phase_of<Phase>(slot) < Phase::Clearing || lower(state.timer) >= 0)
                return false;
            push_stage_clear_signal(ctx);
            slot.defeat_running = 0;
            stop(slot);
            return false;
        }
    }

    void exploding(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // A blast every eighth tick of stun, so defeat_ticks counts blasts.
        if ((slot.stun & 7u) != 0)
            return;
        auto blast = ctx.tables().explosion_b;
        // The sound list's second entry replaces the blast's sound when the list has one.
        if (ctx.tables().sound_list.size() >= 2)
            blast.sound = ctx.tables().sound_list[1];
        spawn_explosion_at(ctx, slot.x, slot.y, blast);
        if (lower(state.timer) >= 0)
            return;
        // After the last blast its box and art are cleared and y set to 0, and Exploded then waits
        // out explode_ticks.
        slot.stun = 0;
        slot.box_id = 0;
        stop(slot);
        slot.attr_override = 0;
        slot.y = 0;
        state.timer = as_i32(m_p.explode_ticks);
        queue_table_sound(ctx, m_p.defeat_sound_index);
        set_phase(slot, Phase::Exploded);
    }
};

} // namespace
} // namespace guard

std::shared_ptr<EnemyHandler const> make_guard(GuardParams params)
{
    return std::make_shared<guard::Guard const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
