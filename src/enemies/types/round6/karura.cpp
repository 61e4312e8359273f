// Type $F8, Karura, round 6's mid-boss. It keeps its place relative to the
// camera: it forms in the middle inside a ring of particles, then alternates
// between series of swoops (only the ring is seen) and a visible cycle of
// hovering, drifting to one side, swinging down and diving at the player.
// Every 6 damage throws it back to form again with a lower health palette;
// its defeat bursts it, drops it in a shower of sparks and clears the stage.

#include "core/fixed.h"
#include "enemies/ctx.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round6/handlers.h"
#include "enemies/types/round6/states.h"
#include "combat/karura_particles.h"

#include <algorithm>
#include <array>

namespace quillon::enemies::types::round6 {

using combat::AmbientKind;

namespace karura {
namespace {

// Drives one Karura slot each tick: update counts down the hit guard, lets respond answer a fresh
// hurt or defeat hit, otherwise runs the current phase's step, and always ends with tail. All
// per-slot memory lives in the State held in slot.type_state. ticks counts ticks in the current
// phase and enter resets it, while rel_x and rel_y mostly hold offsets from the camera so the boss
// keeps its screen place as the view scrolls. The phases chain Start and Forming into either Swoop
// and Vanishing or Appearing, Hover, Swing and Dive, and to_middle flips between those two
// branches. Thrown, Burst and Falling handle heavy hits and defeat.
constexpr std::int32_t ONE = 0x10000;
// Ticks after any answered hit during which hit_class reports immune; update counts it down before
// reading the pending hit.
constexpr std::int32_t GUARD_TICKS = 20;
// Damage since the last response that a hurt must reach before it throws the boss. Smaller hits
// add up because last_health is kept until then, so hits of 2, 2 and 2 respond on the third.
constexpr std::int32_t RESPONSE_DAMAGE = 6;
constexpr std::uint8_t SOUND_BURST_END = 252;
// Sprite attributes for ring pieces, picked by the low two bits of the ring attribute table.
constexpr std::array<std::uint16_t, 4> ATTRS { 0x2000, 0x3000, 0x2800, 0x3800 };

// The engine has just moved it into its hurt or defeat phase.
bool in_hit_phase(EnemySlot const& slot) { return slot.phase >= static_cast<std::uint16_t>(Phase::Hurt); }

// A product with a circle value, shifted back to pixels.
std::int64_t scaled(std::int64_t value, std::int64_t c) { return wrap_mul(value, c) >> 12; }

// Builds an ambient object of the given kind at a position truncated to 32 bits; callers fill in
// motion, timer and look.
combat::AmbientObject particle(combat::AmbientKind kind, std::int64_t x, std::int64_t y)
{
    combat::AmbientObject object;
    object.kind = kind;
    object.x = wrap32(x);
    object.y = wrap32(y);
    return object;
}

// Holds only the loaded parameters: every mutable value sits in the slot and its State, so one
// const handler can serve any slot.
class Karura final : public EnemyHandler {
public:
    explicit Karura(KaruraParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "EnemyF8 $34BEE (Karura)"; }

    // Damageable only while swooping, hovering or diving, and never while the guard runs or once a
    // defeat hit has landed; the other two arguments are ignored.
    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const& state = slot.type_state.read<State>();
        if (state.guard > 0 || state.defeated)
            return CLASS_IMMUNE;
        auto const phase = phase_of<Phase>(slot);
        return phase == Phase::Swoop || phase == Phase::Hover || phase == Phase::Dive ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    // A pending hit is only answered when the engine has also moved the slot into its hurt or
    // defeat phase. When respond returns false the phase step still runs, and tail runs on every
    // tick.
    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        auto& state = slot.type_state.as<State>();
        if (state.guard > 0)
            --state.guard;
        auto const r = take_pending_hit(ctx, slot);
        if (!(r != HIT_NONE && in_hit_phase(slot) && respond(ctx, slot, state, r)))
            phase_step(ctx, slot, state, terrain);
        tail(ctx, slot, state);
    }

private:
    // Tables and values read from the cartridge; frame numbers are added to mapping_base.
    KaruraParams m_p;

    // Sprite mapping for a frame offset, e.g. 8 with the default base of 631 gives 639.
    std::uint16_t mapping(std::uint32_t offset) const { return static_cast<std::uint16_t>(m_p.mapping_base + offset); }

    // Every phase change goes through here so the step functions' tick counts start from the given
    // value.
    static void enter(EnemySlot& slot, State& state, Phase phase, std::int32_t ticks = 0)
    {
        set_phase(slot, phase);
        state.ticks = ticks;
    }

    // The hit that has just set the hurt or defeat phase; true when it replaces the phase step.
    bool respond(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint8_t r) const
    {
        // Puts back the phase from before the engine's hurt or defeat phase, so a small hurt
        // simply continues it and the checks below see the interrupted phase.
        slot.phase = slot.prev_phase;
        // Every answered hit, even one too small to throw the boss, starts the immunity window.
        state.guard = GUARD_TICKS;
        if (phase_of<Phase>(slot) == Phase::Swoop && r == HIT_HURT) {
            // A hurt during the swoops is dodged: no damage, and it vanishes.
            slot.health = state.last_health;
            ctx.sounds().push_back(m_p.sound_appear);
            slot.box_id = 0;
            // Freezes its screen offset so Vanishing keeps the ring in place while the camera
            // moves.
            state.rel_x = wrap32(std::int64_t { slot.x } - ctx.view().camera_x);
            enter(slot, state, Phase::Vanishing, 1);
            spawn_ring(ctx, slot, 16);
            return true;
        }
        state.flash = m_p.flash_length;
        // Clamped at 0 so a health rise since the last response counts as no damage.
        auto const damage = std::max(std::int32_t { state.last_health } - slot.health, 0);
        // A small hurt keeps the flash and guard but falls through to the normal phase step.
        if (r == HIT_HURT && damage < RESPONSE_DAMAGE)
            return false;
        // Sets the baseline for the next 6-damage count and steps the palette index down one,
        // stopping at 0.
        state.last_health = slot.health;
        state.health_index = std::max(state.health_index - 1, 0);
        if (r == HIT_DEFEATED)
            state.defeated = true;
        slot.box_id = mapping(8);
        // Thrown away from the player: 2 pixels per tick to the right when the player is on its
        // left, with an upward kick of 4 and gravity 0x5000, all in 16.16.
        slot.vx = ctx.view().player_x < slot.x ? 2 * ONE : -2 * ONE;
        slot.vy = -4 * ONE;
        slot.ay = 0x5000;
        // Two bouncing pieces start 32 above its position, each sent left or right by bit 0 of the
        // random word taken before the slow step.
        for (int i = 0; i < 2; ++i) {
            auto const r0 = ctx.random().word();
            ctx.random().step_slow();
            auto piece = particle(AmbientKind::BouncingPiece, slot.x, std::int64_t { slot.y } - 32);
            piece.vx = (r0 & 1) != 0 ? -ONE : ONE;
            piece.vy = 4 * ONE;
            piece.ay = 0x3000;
            piece.timer = 90;
            piece.mapping = mapping(19);
            piece.attr = 0x2000;
            push_ambient_object(ctx, piece);
        }
        enter(slot, state, Phase::Thrown, 1);
        return true;
    }

    // v is the tick count before this step and u the count after it, in 64 bits, so u > 103 in
    // Vanishing fires on the step where v is 103.
    void phase_step(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        auto const v = state.ticks;
        state.ticks = add32(v, 1);
        auto const u = std::int64_t { v } + 1;
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: start(ctx, slot, state); return;
        case Phase::Forming: forming(ctx, slot, state, v, u); return;
        case Phase::Swoop: swoop(ctx, slot, state); return;
        case Phase::Vanishing:
            slot.x = at_camera_x(ctx, state);
            // The ring loses one piece every 4 ticks: 16 for v from 1 to 3, 15 at v 4, none from v
            // 64 on.
            spawn_ring(ctx, slot, 16 - v / 4);
            if (u > 103)
                to_middle(ctx, slot, state);
            return;
        case Phase::Appearing: appearing(ctx, slot, state, v); return;
        case Phase::Hover: hover(ctx, slot, state); return;
        case Phase::Swing: swing(ctx, slot, state, v, u); return;
        case Phase::Dive: dive(ctx, slot, state); return;
        case Phase::Thrown: thrown(ctx, slot, state, v); return;
        case Phase::Burst: burst(ctx, slot, state); return;
        case Phase::Falling: falling(ctx, slot, state, terrain, v, u); return;
        // Any other phase value drops into Hover with a fresh counter.
        default: enter(slot, state, Phase::Hover); return;
        }
    }

    static std::int32_t at_camera_x(EnemyCtx const& ctx, State const& state)
    {
        return wrap32(std::int64_t { ctx.view().camera_x } + state.rel_x);
    }

    // Places it 160 right of and 112 below the camera origin. Health is 6 per segment with at
    // least 4 segments, so 5 segments give 30 with the palette index starting at 4. to_swoops
    // sends the first forming into swoops, and first_forming lengthens that one.
    void start(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        stop(slot);
        state.rel_x = 160;
        slot.x = wrap32(std::int64_t { ctx.view().camera_x } + 160);
        slot.y = wrap32(std::int64_t { ctx.view().camera_y } + 112);
        slot.health = static_cast<std::uint16_t>(std::max<std::uint32_t>(m_p.segments, 4) * 6u);
        state.last_health = slot.health;
        state.base_y = static_cast<std::int16_t>(slot.y);
        state.health_index = m_p.segments == 0 ? 0 : m_p.segments - 1;
        state.to_swoops = true;
        state.first_forming = true;
        state.right_side = state.mirrored = state.defeated = false;
        // Tells the engine which phase values to use on hurt and defeat, which in_hit_phase then
        // detects.
        slot.hurt_phase = static_cast<std::uint16_t>(Phase::Hurt);
        slot.defeat_phase = static_cast<std::uint16_t>(Phase::Defeat);
        slot.box_id = 0;
        slot.attr_override = m_p.sprite_attr;
        ctx.sounds().push_back(m_p.sound_appear);
        enter(slot, state, Phase::Forming);
    }

    // The ring grows one piece every 7 ticks and is full from v 112. The first forming lasts 176
    // ticks and later ones 128, then to_swoops picks swoops or the visible cycle.
    void forming(EnemyCtx& ctx, EnemySlot& slot, State& state, std::int32_t v, std::int64_t u) const
    {
        slot.x = at_camera_x(ctx, state);
        spawn_ring(ctx, slot, v / 7);
        if (u < (state.first_forming ? 176 : 128))
            return;
        state.first_forming = false;
        if (!state.to_swoops) {
            enter(slot, state, Phase::Appearing);
            return;
        }
        // mirrored restarts so the first swoop's vertical term m is positive.
        state.mirrored = false;
        state.track = 0;
        state.swoops = 0;
        enter(slot, state, Phase::Swoop);
        plan_swoop(ctx, slot, state);
    }

    // Plans one swoop from the current screen offset o: below 80 it goes right, past 239 left,
    // else a random side. The run a is drawn below the room to that edge, so the end point stays
    // between 0 and 319 of the camera x. The packed arc holds the signed run in its high half and,
    // in its low half, the distance from rel_y to 120 + m below the camera. m is 0 to 79, and its
    // sign alternates between swoops.
    static void plan_swoop(EnemyCtx& ctx, EnemySlot const& slot, State& state)
    {
        auto const o = std::int64_t { slot.x } - ctx.view().camera_x;
        bool d = false;
        std::int64_t room = 0;
        if (o < 80) {
            d = true;
            room = std::max<std::int64_t>(320 - o, 1);
        } else if (o > 239) {
            room = o;
        } else {
            d = (ctx.random().step_slow() & 1) != 0;
            room = d ? 320 - o : o;
        }
        auto const x_word = ctx.random().word();
        auto const a = std::int64_t { combat::Random::slow(x_word) } % room;
        // Reseeds the generator from the same word before m is drawn.
        ctx.random().set_word(combat::Random::dust(x_word));
        std::int64_t m = ctx.random().word() % 80;
        if (state.mirrored)
            m = -m;
        state.mirrored = !state.mirrored;
        state.rel_x = wrap32(o);
        state.rel_y = wrap32(std::int64_t { slot.y } - ctx.view().camera_y);
        auto const high = d ? a : -a;
        state.arc = wrap32(wrap_mul(high, 65536) + ((m - state.rel_y + 120) & 0xFFFF));
        state.track = 0;
    }

    // Moves along a quarter turn: the circle index is track/2 capped at 32, so x gains run × (4096
    // − cos) and y gains rise × sin, both scaled back by 4096. It reaches the target at track 64
    // and holds there at 65. On the next tick the next swoop is planned, and after the 18th it
    // vanishes where it is. The box stays hidden, leaving only tail's explicit box around the
    // ring.
    void swoop(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.box_id = 0;
        auto const [c, s] = m_p.circle_at(static_cast<std::uint32_t>(std::min(state.track / 2, 32)));
        auto const arc = state.arc;
        slot.x
            = wrap32(std::int64_t { ctx.view().camera_x } + state.rel_x + scaled(arc >> 16, 4096 - std::int64_t { c }));
        slot.y = wrap32(std::int64_t { ctx.view().camera_y } + state.rel_y + scaled(static_cast<std::int16_t>(arc), s));
        spawn_ring(ctx, slot, 16);
        state.track = add32(state.track, 1);
        if (state.track <= 65)
            return;
        ++state.swoops;
        if (state.swoops <= 17) {
            plan_swoop(ctx, slot, state);
            return;
        }
        ctx.sounds().push_back(m_p.sound_appear);
        slot.box_id = 0;
        state.rel_x = wrap32(std::int64_t { slot.x } - ctx.view().camera_x);
        enter(slot, state, Phase::Vanishing);
    }

    // The side change, then forming again in the middle.
    void to_middle(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Only the switch from swoops to the visible cycle swaps side and facing; the return after
        // a throw keeps them.
        bool const was_set = state.to_swoops;
        state.to_swoops = !state.to_swoops;
        if (was_set) {
            state.right_side = !state.right_side;
            slot.facing_left ^= 1;
        }
        slot.box_id = 0;
        state.rel_x = 160;
        // Back to the height stored at start, since swoops and throws move y.
        slot.y = state.base_y;
        ctx.sounds().push_back(m_p.sound_appear);
        enter(slot, state, Phase::Forming);
    }

    // The ring shows alone up to tick 47. Frame 3 shows over it from 48 to 63, then frame 4 from
    // 64, with a 4-piece flutter at exactly 64, and Hover from tick 93.
    void appearing(EnemyCtx& ctx, EnemySlot& slot, State& state, std::int32_t v) const
    {
        slot.x = at_camera_x(ctx, state);
        if (v < 48) {
            slot.box_id = 0;
            spawn_ring(ctx, slot, 16);
        } else if (v < 64) {
            slot.box_id = mapping(3);
            spawn_ring(ctx, slot, 16);
        } else {
            slot.box_id = mapping(4);
            if (v == 64)
                spawn_flutter_burst(ctx, slot, 4);
            if (v >= 93) {
                state.track = 0;
                enter(slot, state, Phase::Hover);
            }
        }
    }

    // k walks the 38-entry bob tables while the boss drifts 1 pixel per tick toward its side,
    // until its offset is at least 215 on the right or below 96 on the left. At step 22, once at
    // that edge and with the player at least 41 pixels below, it starts a swing from angle 0 on
    // the right or 64 on the left.
    void hover(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        auto const k = static_cast<std::size_t>(static_cast<std::uint32_t>(state.track) % BOB_LENGTH);
        bool const right = state.right_side;
        auto const rel_x = state.rel_x;
        bool const at_edge = right ? rel_x >= 215 : rel_x < 96;
        if (!at_edge)
            state.rel_x = wrap32(std::int64_t { rel_x } + (right ? 1 : -1));
        slot.x = at_camera_x(ctx, state);
        // Bob bytes are unsigned, so halving them only lowers it, by at most 127.
        slot.y = wrap32(std::int64_t { state.base_y } + m_p.bob_offsets[k] / 2);
        slot.box_id = mapping(m_p.hover_frames[k]);
        if (k == 20)
            ctx.sounds().push_back(m_p.sound_flap);
        if (k == 22 && at_edge && std::int64_t { ctx.view().player_y } - slot.y >= 41) {
            state.arc = right ? 0 : 64;
            enter(slot, state, Phase::Swing);
            return;
        }
        state.track = k + 1 == BOB_LENGTH ? 0 : static_cast<std::int32_t>(k + 1);
    }

    // Turns 2 angle steps per tick, clockwise on the right and the other way on the left, about a
    // centre 234 or 76 right of the camera with radii 20 across and 60 down. After 32 ticks it
    // aims the dive at the player's screen x, clamped to 74–236. The depth is the distance down to
    // 40 above the player, or 32 when that is not positive.
    void swing(EnemyCtx const& ctx, EnemySlot& slot, State& state, std::int32_t v, std::int64_t u) const
    {
        bool const right = state.right_side;
        state.arc = wrap32(std::int64_t { state.arc } + (right ? -2 : 2));
        auto const [c, s] = m_p.circle_at(static_cast<std::uint32_t>(state.arc));
        slot.x = wrap32(std::int64_t { ctx.view().camera_x } + (right ? 234 : 76) + scaled(c, 20));
        slot.y = wrap32(std::int64_t { state.base_y } + 20 - scaled(s, 60));
        // At tick 16 only the frame changes; the dive check cannot pass before tick 31 anyway.
        if (v == 16) {
            slot.box_id = mapping(2);
            return;
        }
        if (u < 32)
            return;
        state.rel_x
            = wrap32(std::clamp<std::int64_t>(std::int64_t { ctx.view().player_x } - ctx.view().camera_x, 74, 236));
        auto const depth = std::int64_t { ctx.view().player_y } - slot.y - 40;
        state.rel_y = depth > 0 ? wrap32(depth) : 32;
        state.arc = right ? 0 : 64;
        state.track = 0;
        enter(slot, state, Phase::Dive);
    }

    // Runs 109 ticks around a circle. Angle 0 puts x 254 right of the camera and angle 64 puts it
    // at 56, while the aimed rel_x is reached at the quarter turn, because the radius k is the
    // distance from that aim to the starting side. The vertical radius is rel_y, plus 20 from tick
    // 32, when the fixed 20 offset drops. Afterwards hover resumes from the current screen offset.
    void dive(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        auto const j = static_cast<std::uint32_t>(state.track);
        if (j >= DIVE_LENGTH) {
            state.rel_x = wrap32(std::int64_t { slot.x } - ctx.view().camera_x);
            state.track = 0;
            enter(slot, state, Phase::Hover);
            return;
        }
        auto const arc = state.arc;
        auto const [c, s] = m_p.circle_at(static_cast<std::uint32_t>(arc));
        std::int64_t const rel_x = state.rel_x;
        auto const k = arc < 32 ? 254 - rel_x : rel_x - 56;
        slot.x = wrap32(std::int64_t { ctx.view().camera_x } + rel_x + scaled(k, c));
        slot.y = wrap32(std::int64_t { state.base_y } + scaled(std::int64_t { state.rel_y } + (j >= 32 ? 20 : 0), s)
                        + (j < 32 ? 20 : 0));
        slot.box_id = mapping(m_p.dive_frames[j]);
        if (j == 32)
            ctx.sounds().push_back(m_p.sound_dive);
        if (j == 55 || j == 87)
            ctx.sounds().push_back(m_p.sound_flap);
        // dive_turns has one entry fewer than dive_frames, so the last step adds no turn.
        std::int64_t const t = j < TURNS_LENGTH ? m_p.dive_turns[j] : 0;
        state.arc = wrap32(std::int64_t { arc } + (state.right_side ? t : -t));
        state.track = static_cast<std::int32_t>(j + 1);
    }

    // Entered at tick 1; the sound plays at 10, and at 34 motion stops and the absolute position
    // is kept in rel_x and rel_y. From 35, w = (4096 − cos)/2 rises from 0 toward 4096, easing x
    // and y from that point toward 160 right of the camera and base_y, half way at the quarter
    // turn. The glide lasts 114 ticks, or 228 after a defeat, when it shudders and then bursts;
    // otherwise the box blinks off on even ticks and it forms again.
    void thrown(EnemyCtx& ctx, EnemySlot& slot, State& state, std::int32_t v) const
    {
        if (v == 10)
            ctx.sounds().push_back(m_p.sound_hurt);
        if (v == 34) {
            stop(slot);
            state.rel_x = slot.x;
            state.rel_y = slot.y;
        }
        if (v < 35)
            return;
        bool const defeated = state.defeated;
        std::int64_t const g = std::int64_t { v } - 35;
        std::int64_t const length = static_cast<std::int64_t>(GLIDE_LENGTH) * (defeated ? 2 : 1);
        auto const [c, s] = m_p.circle_at(static_cast<std::uint32_t>(g * 64 / length));
        std::int64_t const w = (4096 - std::int64_t { c }) / 2;
        std::int64_t const rel_x = state.rel_x;
        std::int64_t const rel_y = state.rel_y;
        slot.x = wrap32(rel_x + scaled(std::int64_t { ctx.view().camera_x } + 160 - rel_x, w));
        slot.y = wrap32(rel_y + scaled(state.base_y - rel_y, w));
        auto const k = static_cast<std::size_t>(g % static_cast<std::int64_t>(BOB_LENGTH));
        slot.box_id = mapping(m_p.hover_frames[k]);
        bool const done = std::int64_t { v } - 34 >= length;
        if (defeated) {
            // Shudder bytes are read as signed, stepping every 2 ticks through the 38 entries.
            auto const shudder = static_cast<std::int8_t>(m_p.shudder_offsets[static_cast<std::size_t>((g / 2) % 38)]);
            slot.x = wrap32(std::int64_t { slot.x } + shudder);
            if (k == 20)
                ctx.sounds().push_back(m_p.sound_flap);
            if (done)
                enter(slot, state, Phase::Burst);
            return;
        }
        if (g % 2 == 0)
            slot.box_id = 0;
        if (k == 20)
            ctx.sounds().push_back(m_p.sound_flap);
        if (done)
            to_middle(ctx, slot, state);
    }

    // Runs a single tick: seven burst pieces leave from 32 above its position, their angles masked
    // to 0–127. Velocity is 48 × cos and −64 × sin in 16.16, so a cosine of 4096 moves 3 pixels
    // per tick.
    void burst(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.box_id = mapping(3);
        ctx.sounds().push_back(m_p.sound_burst);
        auto const& data = ctx.tables().karura_particles;
        std::array<std::uint8_t, 7> angles {};
        std::copy(data.burst_angles_first.begin(), data.burst_angles_first.end(), angles.begin());
        std::copy(data.burst_angles_rest.begin(), data.burst_angles_rest.end(), angles.begin() + 4);
        // Pieces are pushed from the last angle to the first.
        for (int i = 6; i >= 0; --i) {
            auto const [c, s] = m_p.circle_at(angles[static_cast<std::size_t>(i)] & 127u);
            auto piece = particle(AmbientKind::KaruraBurst, slot.x, std::int64_t { slot.y } - 32);
            piece.vx = wrap32(48 * std::int64_t { c });
            piece.vy = wrap32(-64 * std::int64_t { s });
            piece.ay = data.burst_gravity;
            push_ambient_object(ctx, piece);
        }
        ctx.sounds().push_back(SOUND_BURST_END);
        enter(slot, state, Phase::Falling);
    }

    // At tick 9 the box hides, a 16-piece flutter bursts and gravity 0x1000 starts the fall. Each
    // later tick with gravity set adds a spark at a radius growing by 8 and wrapping at 256 (40,
    // 48 … 248, 0), caps both speeds at 8 pixels per tick and stops on solid terrain. On the step
    // where v reaches 265 the stage clear signal goes out and the slot is finished.
    void falling(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain, std::int32_t v,
                 std::int64_t u) const
    {
        if (v == 9) {
            slot.box_id = 0;
            state.spark_radius = 32;
            spawn_flutter_burst(ctx, slot, 16);
            slot.ay = 0x1000;
            return;
        }
        if (v == 54)
            ctx.sounds().push_back(m_p.sound_fall);
        if (slot.ay != 0) {
            state.spark_radius = (state.spark_radius + 8) & 255;
            spark(ctx, slot, state.spark_radius);
            slot.vx = std::clamp(slot.vx, -8 * ONE, 8 * ONE);
            slot.vy = std::clamp(slot.vy, -8 * ONE, 8 * ONE);
            if (terrain.is_solid(slot.x, slot.y))
                stop(slot);
        }
        if (u > 265) {
            push_stage_clear_signal(ctx);
            types::finish(slot);
        }
    }

    // Places one spark with dx from −radius to radius − 1 and dy from −64 to −1, both from one
    // random word. Bit 0 of the debris step marks sparks that tail keeps attached to the boss
    // through origin_x and origin_y.
    static void spark(EnemyCtx& ctx, EnemySlot const& slot, std::int64_t radius)
    {
        auto const x_word = ctx.random().word();
        auto const dx = (((combat::Random::slow(x_word) & 255) * radius) >> 7) - radius;
        auto const dy = std::int64_t { (combat::Random::dust(x_word) >> 2) & 63 } - 64;
        auto const word = ctx.random().step_debris();
        auto piece = particle(AmbientKind::KaruraSpark, slot.x + dx, slot.y + dy);
        piece.origin_x = wrap32(dx);
        piece.origin_y = wrap32(dy);
        piece.step = static_cast<std::uint8_t>(word & 1);
        push_ambient_object(ctx, piece);
    }

    // Takes every 16/count-th of the 16 flutter angles from the end (4 pieces use 15, 11, 7, 3).
    // In Appearing pieces start 48 above and 40 right for angles below 32, else 40 left; otherwise
    // they start 32 above. Speeds are cut to whole pixels: a cosine of 4096 gives 4, and bit 2 of
    // the angle picks an upward push of 96 or 128 times the sine.
    void spawn_flutter_burst(EnemyCtx& ctx, EnemySlot const& slot, std::size_t count) const
    {
        auto const& data = ctx.tables().karura_particles;
        auto const step = 16 / count;
        bool const appearing = phase_of<Phase>(slot) == Phase::Appearing;
        for (std::size_t j = 0; j < count; ++j) {
            auto const b = data.flutter_angles[15 - j * step];
            auto const [c, s] = m_p.circle_at(b & 127u);
            std::int64_t const dx = appearing ? (b < 32 ? 40 : -40) : 0;
            auto piece
                = particle(AmbientKind::KaruraFlutter, slot.x + dx, std::int64_t { slot.y } - (appearing ? 48 : 32));
            piece.vx = wrap32((std::int64_t { c } * 64) & ~0xFFFFll);
            piece.vy = wrap32(-((std::int64_t { s } * ((b & 4) != 0 ? 96 : 128)) & ~0xFFFFll));
            piece.ay = data.flutter_gravity;
            piece.attr = 0x2000;
            ctx.ambient().push_back(piece);
        }
    }

    // Draws up to 16 one-tick pieces on a circle centred 40 above its position. The radius shrinks
    // from 32 to 14 over each 16 ticks of age, and the even angles, 8 apart, shift by 122 steps
    // (−6 mod 128) per tick. Each angle picks its own frame and attribute.
    void spawn_ring(EnemyCtx& ctx, EnemySlot const& slot, std::int64_t count) const
    {
        if (count < 1)
            return;
        auto const n = std::min<std::int64_t>(count, 16);
        auto const g = static_cast<std::uint32_t>(slot.age);
        std::int64_t const q = 32 - (((g & 15u) * 20) >> 4);
        for (std::int64_t j = 0; j < n; ++j) {
            auto const a
                = static_cast<std::uint32_t>((std::uint64_t { g } * 122 + 8 * static_cast<std::uint64_t>(j)) & 0x7E);
            auto const [c, s] = m_p.circle_at(a);
            auto piece = particle(AmbientKind::BouncingPiece, slot.x + scaled(c, q),
                                  std::int64_t { slot.y } - 40 - scaled(s, q));
            piece.timer = 1;
            piece.mapping = mapping(m_p.ring_frames[a]);
            piece.attr = ATTRS[m_p.ring_attrs[a] & 3u];
            push_ambient_object(ctx, piece);
        }
    }

    // Moves attached sparks with the boss and updates the health palette flash. A hidden sprite
    // gets an explicit 16 by 16 box 40 above its position, around the ring's centre, while a
    // visible frame drops it.
    void tail(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        for (auto& object : ctx.ambient()) {
            if (object.kind != AmbientKind::KaruraSpark || object.step != 1)
                continue;
            object.x = wrap32(std::int64_t { object.origin_x } + slot.x);
            object.y = wrap32(std::int64_t { object.origin_y } + slot.y);
        }
        combat::flash_health_palette(m_p.flash_palette, ctx.signals(), state.flash, m_p.health_palette,
                                     static_cast<std::size_t>(std::max(state.health_index, 0)));
        if (slot.box_id == 0)
            slot.explicit_box = combat::BoxOffset { .dx = 0, .dy = -40, .half_w = 8, .half_h = 8 };
        else
            slot.explicit_box.reset();
    }
};

} // namespace
} // namespace karura

// The handler is immutable and shareable; each slot's state lives in the slot.
std::shared_ptr<EnemyHandler const> make_karura(KaruraParams params)
{
    return std::make_shared<karura::Karura const>(std::move(params));
}

} // namespace quillon::enemies::types::round6
