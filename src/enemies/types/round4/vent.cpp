// Type $68, the vent built into the scenery: in bursts it blows puffs in one
// of four directions, harmful on some beats of a fixed eight-beat pattern.
// Destroyed, it asks the game to change the scenery around it and bursts.

#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <cstdlib>

namespace quillon::enemies::types::round4 {

namespace vent {
namespace {

using combat::AmbientKind;
using combat::AmbientObject;

// Turns the low four bits n of a field into (n + 1) * 60 ticks, from 60 to 960. For flags 0x0320,
// start's flags >> 4 gives a pause of 2 * 60 + 60 = 180 ticks and flags >> 8 a burst of 3 * 60 +
// 60 = 240.
std::int32_t length_ticks(std::uint32_t field) { return as_i32((field & 15u) * 60u + 60u); }

class Vent final : public KeepsSpawnFlags<State, &State::spawn_flags> {
public:
    explicit Vent(VentParams params)
        : m_p(std::move(params))
    {
        // Each frame counts 4 * length + 1 ticks, the same split puff_mapping walks. Frames of
        // lengths 2 and 3 give 9 + 13 = 22, the lifetime or timer every puff starts with.
        for (auto const& frame : m_p.puff_frames)
            m_total += 4 * std::int64_t { frame.length } + 1;
    }

    std::string name() const override { return "Enemy68 $1703C"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        // off_screen is refreshed by visible at the top of each update, so a vent outside the
        // window cannot be hit.
        return phase_of<Phase>(slot) == Phase::Start || slot.off_screen != 0 ? CLASS_IMMUNE : CLASS_DAMAGE;
    }

    bool engine_motion() const override { return false; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        // Outside the window nothing else runs: the stun count, the puffs' frames, a pending hit
        // and the phase all wait until the vent comes back.
        if (!visible(ctx, slot))
            return;
        raise_stun(slot);
        animate_puffs(ctx);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        run_phase(ctx, slot, state, m_p.round4_entries.contains(record.entry_address));
    }

private:
    VentParams m_p;
    std::int64_t m_total = 0; // a puff's whole life in ticks

    // Round 4's own vents take the first of the two pose and debris lists.
    void run_phase(EnemyCtx& ctx, EnemySlot& slot, State& state, bool found) const
    {
        auto const flags = static_cast<std::uint32_t>(state.spawn_flags);
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: return start(slot, state, found);
        case Phase::Blow:
            // Puffs come out only on updates where stun's low two bits are clear. start zeroes
            // stun, so the beat counts from the first burst. The direction is flag bits 0-1.
            if ((slot.stun & 3u) == 0)
                emit(ctx, slot, state, flags & 3u);
            // Blow and Pause hand the timer to each other, reloading burst_ticks and pause_ticks,
            // so the vent alternates for as long as it lives.
            if (lower(state.timer) >= 0)
                return;
            state.timer = state.pause_ticks;
            set_phase(slot, Phase::Pause);
            return;
        case Phase::Pause:
            if (lower(state.timer) >= 0)
                return;
            state.timer = state.burst_ticks;
            set_phase(slot, Phase::Blow);
            return;
        case Phase::Destroyed:
            // The debris list is picked by the flags' low four bits, the pose only by the low two.
            // start made Destroyed the defeat phase.
            destroy(ctx, slot, (found ? m_p.debris_lists_a : m_p.debris_lists_b)[flags & 15u]);
            return;
        // Any other phase, Hurt included, goes straight back to the phase before it.
        default: slot.phase = slot.prev_phase; return;
        }
    }

    // The flags give the direction (bits 0-1), the pause and burst lengths (bits 4-7, 8-11) and the layer (bit 14).
    void start(EnemySlot& slot, State& state, bool found) const
    {
        auto const flags = static_cast<std::uint32_t>(state.spawn_flags);
        slot.stun = 0;
        stop(slot);
        on_hits(slot, Phase::Hurt, Phase::Destroyed);
        state.pause_ticks = length_ticks(flags >> 4);
        state.burst_ticks = length_ticks(flags >> 8);
        state.timer = state.burst_ticks;
        auto const pose = (found ? m_p.poses_a : m_p.poses_b)[flags & 3u];
        slot.box_id = pose.mapping;
        slot.facing_left = (pose.attr & 0x0800u) != 0 ? 1 : 0;
        // Bit 0x0800 of the pose's attr moves into facing_left, and flag bit 14 becomes bit 15.
        // Flags 0x4000 with attr 0x0A10 give facing_left 1 and attr_override 0x8210; emit copies
        // bit 15 to its harmless puffs.
        slot.attr_override = static_cast<std::uint16_t>(((flags & 0x4000u) << 1) | (pose.attr & 0xF7FFu));
        set_phase(slot, Phase::Blow);
    }

    static bool visible(EnemyCtx const& ctx, EnemySlot& slot)
    {
        std::int64_t const x = slot.x;
        if (x <= std::int64_t { ctx.view().camera_x } + ctx.view().view_left - 96
            || x >= std::int64_t { ctx.view().camera_x } + ctx.view().view_right + 96) {
            slot.off_screen = 1;
            return false;
        }
        // Vertically the vent must lie within 255 of camera_y + 112. With camera_y 0, y 400 gives
        // |0 - 400 + 112| = 288, which counts as off screen.
        slot.off_screen = std::llabs(std::int64_t { ctx.view().camera_y } - slot.y + 112) > 255 ? 1 : 0;
        return slot.off_screen == 0;
    }

    // The mapping of a puff of the given age: the frames in order, each 4 n + 1 ticks long.
    std::optional<std::uint16_t> puff_mapping(std::uint16_t age) const
    {
        // A frame covers 4n more ticks of age and the next starts one tick later. With lengths 2
        // and 3, ages 0-8 show the first frame and 9-21 the second; from 22 no mapping is returned
        // and the object keeps its last one.
        std::int64_t a = age;
        for (auto const& frame : m_p.puff_frames) {
            auto const span = 4 * std::int64_t { frame.length };
            if (span >= a)
                return frame.mapping;
            a -= span + 1;
        }
        return std::nullopt;
    }

    void animate_puffs(EnemyCtx& ctx) const
    {
        // Harmful puffs are matched to this vent by parent, but ambient puffs only by kind and
        // Puff state, so each visible vent re-maps every ambient puff from its own frames.
        for (auto& o : ctx.combat_objects())
            if (o.parent == ctx.instances().current_index())
                if (auto const m = puff_mapping(o.age))
                    o.mapping = *m;
        for (auto& a : ctx.ambient())
            if (a.kind == AmbientKind::BouncingPiece && a.kind_state.holds<Puff>())
                if (auto const m = puff_mapping(a.age))
                    a.mapping = *m;
    }

    void emit(EnemyCtx& ctx, EnemySlot const& slot, State& state, std::uint32_t d) const
    {
        // The beat is read before the count rises: the first emission, e = 0, looks up harmful[1],
        // and the pattern repeats every eight emissions.
        auto const e = state.emissions;
        raise(state.emissions);
        auto const& nozzle = m_p.nozzles[d];
        // Both random values are drawn before the empty check, so the random stream advances alike
        // whether or not a puff is made. The angle ranges from 8 below the nozzle's angle to 7
        // above.
        auto const w = static_cast<std::uint16_t>((ctx.random().step_slow() & 15u) + nozzle.angle - 8u);
        auto const v = as_i32((ctx.random().step_slow() & 0x7FFu) | 0x1000u);
        // Without frames a puff has nothing to show: none is made.
        if (m_p.puff_frames.empty())
            return;
        std::int32_t ax = 0;
        std::int32_t ay = 0;
        switch (d) {
        case 0: ay = -v; break;
        case 1: ax = v; break;
        case 2: ay = v; break;
        default: ax = -v; break;
        }
        auto const c = cosine(ctx, w);
        // About 17 times the cosine, with the low two bits of the added part cleared: c = 10 gives
        // 160 + 8 = 168.
        auto const vx = 16 * c + (c & ~3);
        auto const vy = 16 * sine(ctx, w);
        auto const x = add32(slot.x, nozzle.dx);
        auto const y = add32(slot.y, nozzle.dy);
        auto const first = m_p.puff_frames.front().mapping;
        // A harmful beat makes a combat object owned by this vent with its power. Any other beat
        // makes an ambient puff on the layer that bit 15 of attr_override gives.
        if (m_p.harmful[(static_cast<std::uint32_t>(e) + 1u) & 7u]) {
            auto puff = child_object(ctx, x, y, first, m_p.power);
            puff.vx = vx;
            puff.vy = vy;
            puff.ax = ax;
            puff.ay = ay;
            puff.lifetime = static_cast<std::uint16_t>(m_total);
            puff.deflected = 1;
            spawn_combat_object(ctx, std::move(puff), OBJECT_LIMIT);
            return;
        }
        auto const layer_bit = static_cast<std::uint16_t>(slot.attr_override.value_or(0) & 0x8000u);
        AmbientObject puff;
        puff.x = x;
        puff.y = y;
        puff.vx = vx;
        puff.vy = vy;
        puff.ax = ax;
        puff.ay = ay;
        puff.timer = static_cast<std::int32_t>(m_total);
        puff.mapping = first;
        puff.attr = layer_bit;
        puff.kind_state.start(Puff {});
        puff.kind = AmbientKind::BouncingPiece;
        puff.layer = layer_bit != 0 ? 1 : 0;
        push_ambient_object(ctx, puff);
    }

    void destroy(EnemyCtx& ctx, EnemySlot& slot, std::vector<DebrisEntry> const& debris) const
    {
        for (auto const& entry : debris)
            ctx.signals().push_back(
                game_types::signal::BlockEdit { add32(slot.x, entry.dx), add32(slot.y, entry.dy), entry.value });
        // Only the objects the burst appended, from index first on, are moved to the current
        // instance layer.
        auto const first = ctx.ambient().size();
        spawn_debris_burst(ctx.tables(), ctx.random(), ctx.ambient(), ctx.sounds(), ctx.view().camera_x,
                           ctx.view().camera_y, slot.x, slot.y);
        auto const layer = ctx.instances().current_layer();
        for (auto i = first; i < ctx.ambient().size(); ++i) {
            ctx.ambient()[i].attr = static_cast<std::uint16_t>(layer * 0x8000u);
            ctx.ambient()[i].layer = layer;
        }
        finish(slot);
    }
};

} // namespace
} // namespace vent

std::shared_ptr<EnemyHandler const> make_vent(VentParams params)
{
    return std::make_shared<vent::Vent const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
