// Type $E0, the chain-sickle fighter: it waits until the player comes near,
// then plays one of four attack scripts, throwing its sickle on a chain or
// slashing close in; in its idle pose it knocks away thrown objects from the front.

#include "core/fixed.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/states.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round2 {

using combat::AmbientKind;

namespace kusarigama {
namespace {

// Runs the chain-sickle enemy as a phase machine over its slot and State. From Idle it winds up
// when the player is within wake_range, then choose picks a throw script or the close script. A
// throw script holds each pose for its step time until an action step spawns the sickle;
// WaitForSickle waits for the sickle to come back, and PullBack replays poses backwards into a new
// wind-up. The close script loops through slashes and wind-ups the same way, and in every
// on-screen update it parries the player's objects while in its idle or spinning pose.
constexpr std::uint16_t FLAG_HIGH = 0x0001;
constexpr std::uint16_t FLAG_FACING = 0x0010;
// Both 0x10 and 0x20 set makes it turn with the player in each update; 0x10 alone fixes
// facing_left at 1.
constexpr std::uint16_t FLAG_FACES_PLAYER = 0x0030;
constexpr std::uint16_t FLAG_CLOSE = 0x0100;
// The top bit of a script step's word marks an action; the low 15 bits are that step's hold time.
constexpr std::uint16_t ACTION_STEP = 0x8000;
constexpr std::size_t CLOSE_SCRIPT = 3;
constexpr std::size_t SPINNING_STEP = 4;
constexpr std::size_t PARRY_SOUND = 8;

std::int64_t distance(std::int64_t a, std::int64_t b) { return a < b ? b - a : a - b; }

class Kusarigama final : public EnemyHandler {
public:
    explicit Kusarigama(KusarigamaParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "EnemyE0 $1A54C"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        // Off screen, or not yet started, it takes no damage.
        return slot.off_screen == 0 && phase_of<Phase>(slot) != Phase::Start ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        // Off screen it does nothing at all: no stun, parry, hit or phase step, so every count
        // freezes.
        if (slot.off_screen != 0)
            return;
        raise_stun(slot);
        if (parrying(slot))
            parry(ctx, slot);
        take_pending_hit(ctx, slot);
        auto const flags = record.flags;
        // With both bits set, facing_left becomes 1 when the player is at or right of it; parry,
        // throw and slash then put its front on the +x side.
        if ((flags & FLAG_FACES_PLAYER) == FLAG_FACES_PLAYER)
            slot.facing_left = ctx.view().player_x >= slot.x ? 1 : 0;
        else
            slot.facing_left = (flags & FLAG_FACING) != 0 ? 1 : 0;
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, flags, terrain);
    }

private:
    KusarigamaParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags,
              assets::CollisionMap const& terrain) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            slot.stun = 0;
            stop(slot);
            slot.hurt_phase = phase_number(Phase::Hurt);
            slot.defeat_phase = phase_number(Phase::Defeat);
            state.sickle_out = false;
            set_phase(slot, Phase::Idle);
            return;
        case Phase::Idle:
            slot.box_id = m_p.idle_pose;
            // Only the horizontal distance counts; the player's height plays no part.
            if (distance(ctx.view().player_x, slot.x) < m_p.wake_range)
                wind_up(ctx, slot, state, flags);
            return;
        case Phase::WindUp:
            if (lowered(state.step) < 0)
                choose(ctx, slot, state, flags);
            return;
        case Phase::Script: return play_script(ctx, slot, state, flags);
        case Phase::Hold:
            // When the hold runs out the next script step plays; step is raised only here, so
            // nothing follows an action step, which goes to WaitForSickle instead.
            if (lowered(state.step_time) < 0) {
                raised(state.step);
                set_phase(slot, Phase::Script);
            }
            return;
        case Phase::WaitForSickle: return wait_for_sickle(ctx, slot, state);
        case Phase::PullBack: return pull_back(slot, state);
        case Phase::PullHold:
            if (lowered(state.step_time) < 0)
                set_phase(slot, Phase::PullBack);
            return;
        case Phase::Close: return play_close(ctx, slot, state, flags);
        case Phase::CloseHold:
            if (lowered(state.step_time) < 0)
                set_phase(slot, Phase::Close);
            return;
        case Phase::Defeat: return knocked_away(ctx, slot, state);
        case Phase::Knocked:
            // It falls under the speeds set by knocked_away until its point reaches solid terrain,
            // then shatters and is removed.
            if (!terrain.is_solid(slot.x, slot.y))
                return;
            spawn_shatter(ctx, slot.x, slot.y);
            finish(slot);
            return;
        // Phases with no case, such as Hurt, go back to prev_phase in the next update.
        default: slot.phase = slot.prev_phase; return;
        }
    }

    std::vector<ScriptStep> const& script_of(State const& state) const
    {
        // The index is masked to 0..3, so any stored script picks one of the four scripts.
        return m_p.scripts[static_cast<std::size_t>(state.script) & 3];
    }

    // One step of its script; an action step throws the sickle.
    void play_script(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags) const
    {
        auto const& script = script_of(state);
        auto const index = state.step;
        // Running past the last step also ends in WaitForSickle; with no sickle out, that wait
        // ends only when the camera check sends it to Idle.
        if (index < 0 || static_cast<std::size_t>(index) >= script.size()) {
            set_phase(slot, Phase::WaitForSickle);
            return;
        }
        auto const& step = script[static_cast<std::size_t>(index)];
        slot.box_id = static_cast<std::uint16_t>(step.pose);
        state.step_time = step.word & 0x7FFF;
        if ((step.word & ACTION_STEP) != 0) {
            throw_sickle(ctx, slot, state, flags);
            set_phase(slot, Phase::WaitForSickle);
        } else {
            // Each plain step makes the pull back start from step 3, so the backwards run shows
            // poses 2, 1 and 0. Example: with steps 0 to 2 plain and step 3 an action, it throws
            // at step 3, then pulls back through 2, 1 and 0 and winds up again.
            state.resume_step = 3;
            set_phase(slot, Phase::Hold);
        }
    }

    // Its script's poses backwards, two ticks each, then a new wind-up.
    void pull_back(EnemySlot& slot, State& state) const
    {
        if (lowered(state.step) < 0) {
            state.step = as_i32(m_p.wind_time);
            set_phase(slot, Phase::WindUp);
            return;
        }
        auto const& script = script_of(state);
        auto const index = static_cast<std::size_t>(state.step);
        if (index < script.size())
            slot.box_id = static_cast<std::uint16_t>(script[index].pose);
        state.step_time = 2;
        set_phase(slot, Phase::PullHold);
    }

    // One step of the close script; an action step slashes.
    void play_close(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags) const
    {
        // step is raised before the range check, so the close script runs straight through; past
        // its end a new wind-up starts, which may choose Close again.
        auto const c = state.step;
        raised(state.step);
        auto const& script = m_p.scripts[CLOSE_SCRIPT];
        if (c < 0 || static_cast<std::size_t>(c) >= script.size())
            return wind_up(ctx, slot, state, flags);
        auto const& step = script[static_cast<std::size_t>(c)];
        slot.box_id = static_cast<std::uint16_t>(step.pose);
        state.step_time = step.word & 0x7FFF;
        if ((step.word & ACTION_STEP) != 0)
            slash(ctx, slot);
        set_phase(slot, Phase::CloseHold);
    }

    // Its idle pose, or the spinning pose of its first script (when that script has one).
    bool parrying(EnemySlot const& slot) const
    {
        // Either pose makes it parry; a first script of 4 or fewer steps leaves only the idle
        // pose.
        if (slot.box_id == m_p.idle_pose)
            return true;
        auto const& first = m_p.scripts[0];
        return first.size() > SPINNING_STEP && slot.box_id == static_cast<std::uint16_t>(first[SPINNING_STEP].pose);
    }

    // Knocks away the player's objects that reach the point 16 pixels in front of it.
    void parry(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const front = std::int64_t { slot.x } + (slot.facing_left != 0 ? 16 : -16);
        bool const player_left = ctx.view().player_x < slot.x;
        std::vector<std::pair<std::int32_t, std::int32_t>> parried;
        for (auto& object : ctx.combat_objects()) {
            if (object.hostile != 0 || object.active == 0)
                continue;
            auto const t = std::int64_t { object.x } - front;
            auto const below = std::int64_t { slot.y } - object.y;
            // An object is parried when it lies on the player's side of the front point (or on it,
            // when the player is not to the left), within 18 pixels of it and 1 to 56 above the
            // slot's y. Example: x 200 with facing_left 1 gives front 216; with the player at 300,
            // an object at x 230, y 120 against slot y 150 has t 14 and below 30 and is knocked
            // away.
            if ((t < 0) == player_left && (t < 0 ? -t : t) <= 18 && below > 0 && below < 57) {
                object.active = 0;
                parried.emplace_back(object.x, object.y);
            }
        }
        // Sparks and sounds come after the scan, one per parried object; the sound also needs the
        // object near the camera and a ninth entry in sound_list.
        for (auto const& [x, y] : parried) {
            push_ambient_object(ctx, ambient(AmbientKind::HurtSpark, x, y, hit_spark_mapping(ctx.tables())));
            if (near_camera(x, y, ctx.view().camera_x, ctx.view().camera_y)
                && ctx.tables().sound_list.size() > PARRY_SOUND)
                ctx.sounds().push_back(ctx.tables().sound_list[PARRY_SOUND]);
        }
    }

    void wind_up(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags) const
    {
        // step is lowered once here, so this update already counts toward the wind-up, and a
        // wind_time that lowers below zero at once chooses in this same update.
        state.step = as_i32(m_p.wind_time);
        set_phase(slot, Phase::WindUp);
        if (lowered(state.step) < 0)
            choose(ctx, slot, state, flags);
    }

    void choose(EnemyCtx const& ctx, EnemySlot& slot, State& state, std::uint16_t flags) const
    {
        // script is the HIGH bit plus twice the CLOSE bit: flags 0x0001 give 1, 0x0100 give 2,
        // 0x0101 give 3. Close always plays scripts[3], whatever is stored here.
        state.script = (flags & FLAG_HIGH) + 2 * ((flags & FLAG_CLOSE) != 0 ? 1 : 0);
        state.step = 0;
        bool const close = distance(ctx.view().player_x, slot.x) < m_p.close_range;
        // The CLOSE flag forces the close script; without it, the close script is still chosen
        // when the player is within close_range.
        set_phase(slot, (flags & FLAG_CLOSE) != 0 || close ? Phase::Close : Phase::Script);
    }

    // The first of its sickles that is still out.
    combat::CombatObject const* own_sickle(EnemyCtx const& ctx) const
    {
        for (auto const& object : ctx.combat_objects()) {
            // return_x marks an object as a sickle; the first active one this instance owns is
            // taken.
            if (object.parent == ctx.instances().current_index() && object.return_x && object.active != 0)
                return &object;
        }
        return nullptr;
    }

    void wait_for_sickle(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Once the camera centre, camera_x + 160, is centre_range or more away from it, it gives
        // up and goes to Idle, leaving sickle_out as it was.
        if (distance(std::int64_t { ctx.view().camera_x } + 160, slot.x) >= m_p.centre_range) {
            set_phase(slot, Phase::Idle);
            return;
        }
        if (!state.sickle_out)
            return;
        if (auto const* sickle = own_sickle(ctx)) {
            // Opposite signs of ax and vx mean the sickle is still slowing on its way out; once
            // they match it is coming back, and it is caught within catch_range. A sickle that can
            // no longer be found counts as caught.
            if (signs_differ(sickle->ax, sickle->vx))
                return; // still flying out
            if (distance(slot.x, sickle->x) >= m_p.catch_range)
                return;
        }
        state.step = state.resume_step;
        set_phase(slot, Phase::PullBack);
    }

    void throw_sickle(EnemyCtx& ctx, EnemySlot const& slot, State& state, std::uint16_t flags) const
    {
        // sickle_out turns true only after the spawn is accepted, so a refused throw leaves it
        // false and plays no sound.
        state.sickle_out = false;
        bool const f = slot.facing_left != 0;
        std::int64_t const d = f ? 1 : -1;
        // chain_frames[0] serves facing_left 1 and [1] the other facing; the first four frames
        // become the sickle's cycle.
        auto const& frames = m_p.chain_frames[f ? 0 : 1];
        auto sickle = hostile_object(wrap32(slot.x + d * m_p.throw_dx),
                                     add32(slot.y, m_p.throw_dy[(flags & FLAG_HIGH) != 0 ? 1 : 0]),
                                     static_cast<std::uint16_t>(frames[0].mapping), m_p.sickle_power, true);
        sickle.parent = ctx.instances().current_index();
        sickle.vx = wrap32(d * m_p.throw_speed);
        sickle.ax = wrap32(d * m_p.throw_decel);
        std::array<combat::CycleFrame, 4> cycle {};
        for (std::size_t i = 0; i < cycle.size(); ++i)
            cycle[i]
                = { static_cast<std::uint16_t>(frames[i].mapping), static_cast<std::uint8_t>(frames[i].flip ? 1 : 0) };
        sickle.frame_cycle = cycle;
        sickle.attr = object_art_base(ctx, TYPE_E0);
        sickle.return_x = sickle.x; // it ends back here
        if (!spawn_combat_object(ctx, std::move(sickle), OBJECT_LIMIT))
            return;
        state.sickle_out = true;
        queue_sound_near(ctx, slot.x, slot.y, m_p.throw_sound);
    }

    void slash(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto cut = hostile_object(slot.x, add32(slot.y, -32), m_p.slash_mapping, m_p.slash_power, true, 11);
        // The cut starts 32 above its point and has an x_step of 8 towards its front.
        cut.x_step = slot.facing_left != 0 ? 8 : -8;
        spawn_combat_object(ctx, std::move(cut), OBJECT_LIMIT);
    }

    // Drops its weapon, blows up its sickle and is knocked away.
    void knocked_away(EnemyCtx& ctx, EnemySlot& slot, State const& state) const
    {
        // Every active sickle it owns is deactivated, and one explosion goes off where the last of
        // them was.
        if (state.sickle_out) {
            std::optional<std::pair<std::int32_t, std::int32_t>> last;
            for (auto& object : ctx.combat_objects()) {
                if (object.parent != ctx.instances().current_index() || !object.return_x || object.active == 0)
                    continue;
                object.active = 0;
                last = std::pair { object.x, object.y };
            }
            if (last)
                spawn_explosion_at(ctx, last->first, last->second, ctx.tables().explosion_a);
        }
        slot.vy = as_i32(m_p.defeat_vy);
        slot.ay = as_i32(m_p.defeat_gravity);
        slot.box_id = m_p.defeat_pose;
        // defeat_vx is used as it is when the player is left of it and negated otherwise.
        slot.vx = ctx.view().player_x < slot.x ? as_i32(m_p.defeat_vx) : neg32(as_i32(m_p.defeat_vx));
        set_phase(slot, Phase::Knocked);
        auto weapon = ambient(AmbientKind::BouncingPiece, add32(slot.x, m_p.drop_offset[0]),
                              add32(slot.y, m_p.drop_offset[1]), m_p.drop_mapping);
        // The dropped weapon moves at half the slot's x speed; the arithmetic shift rounds
        // negative speeds towards minus infinity.
        weapon.vx = slot.vx >> 1;
        weapon.vy = m_p.drop_vy;
        weapon.ay = as_i32(m_p.drop_gravity);
        weapon.timer = 600;
        weapon.attr = object_art_base(ctx, TYPE_E0);
        weapon.flip = slot.facing_left;
        push_ambient_object(ctx, weapon);
    }
};

} // namespace
} // namespace kusarigama

std::shared_ptr<EnemyHandler const> make_kusarigama(KusarigamaParams params)
{
    return std::make_shared<kusarigama::Kusarigama const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
