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
#include "combat/karura_particles.h"

#include <algorithm>
#include <array>

namespace quillon::enemies::types::round6 {

namespace {

using PhaseTicks = Word<0>;
using GuardTicks = Word<1>;
using HealthAndBase = Word<2>; // low 16 bits: the health at the last response; high 16 bits: base_y
using Mode = Word<3>;
using RelX = Word<4>;
using RelY = Word<5>;
using Arc = Word<6>;
using TrackPos = Word<7>;
using HealthIndex = Word<8>;
using FlashState = Word<9>;
using SparkRadius = Word<10>;

constexpr std::uint16_t START = 0;
constexpr std::uint16_t SWOOP = 4;
constexpr std::uint16_t APPEARING = 8;
constexpr std::uint16_t HOVER = 12;
constexpr std::uint16_t SWING = 16;
constexpr std::uint16_t DIVE = 20;
constexpr std::uint16_t THROWN = 24;
constexpr std::uint16_t VANISHING = 28;
constexpr std::uint16_t FORMING = 32;
constexpr std::uint16_t BURST = 36;
constexpr std::uint16_t FALLING = 40;
constexpr std::uint16_t HURT_PHASE = 128;
constexpr std::uint16_t DEFEAT_PHASE = 132;

constexpr std::int32_t TO_SWOOPS = 1;
constexpr std::int32_t RIGHT_SIDE = 2;
constexpr std::int32_t MIRRORED = 4;
constexpr std::int32_t FIRST_FORMING = 8;
constexpr std::int32_t DEFEATED = 16;

constexpr std::int32_t ONE = 0x10000;
constexpr std::int32_t GUARD_TICKS = 20;
constexpr std::int32_t RESPONSE_DAMAGE = 6;
constexpr std::uint8_t KIND_PIECE = 12;
constexpr std::uint8_t SOUND_BURST_END = 252;
constexpr std::array<std::uint16_t, 4> ATTRS { 0x2000, 0x3000, 0x2800, 0x3800 };

std::uint16_t last_health(EnemySlot const& slot) { return static_cast<std::uint16_t>(HealthAndBase::get(slot)); }
std::int32_t base_y(EnemySlot const& slot) { return static_cast<std::int16_t>(HealthAndBase::get(slot) >> 16); }
void set_last_health(EnemySlot& slot, std::uint16_t health)
{
    HealthAndBase::set(slot, wrap32((std::int64_t { HealthAndBase::get(slot) } & ~0xFFFFll) | health));
}
void set_base_y(EnemySlot& slot, std::int32_t y)
{
    HealthAndBase::set(slot, wrap32((std::int64_t { y } << 16) | last_health(slot)));
}

bool mode(EnemySlot const& slot, std::int32_t bit) { return (Mode::get(slot) & bit) != 0; }
void toggle(EnemySlot& slot, std::int32_t bit) { Mode::set(slot, Mode::get(slot) ^ bit); }

// A product with a circle value, shifted back to pixels.
std::int64_t scaled(std::int64_t value, std::int64_t c) { return wrap_mul(value, c) >> 12; }

combat::AmbientObject particle(std::uint8_t kind, std::int64_t x, std::int64_t y)
{
    combat::AmbientObject object;
    object.kind = kind;
    object.x = wrap32(x);
    object.y = wrap32(y);
    return object;
}

class Karura final : public EnemyHandler {
public:
    explicit Karura(KaruraParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "EnemyF8 $34BEE (Karura)"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        if (GuardTicks::get(slot) > 0 || mode(slot, DEFEATED)) return CLASS_IMMUNE;
        return slot.phase == SWOOP || slot.phase == HOVER || slot.phase == DIVE ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        if (GuardTicks::get(slot) > 0) GuardTicks::lower(slot);
        auto const r = take_pending_hit(ctx, slot);
        if (!(r != HIT_NONE && slot.phase > 127 && respond(ctx, slot, r))) phase_step(ctx, slot, terrain);
        tail(ctx, slot);
    }

private:
    KaruraParams m_p;

    std::uint16_t mapping(std::uint32_t offset) const { return static_cast<std::uint16_t>(m_p.mapping_base + offset); }

    void enter(EnemySlot& slot, std::uint16_t phase, std::int32_t ticks = 0) const
    {
        slot.phase = phase;
        PhaseTicks::set(slot, ticks);
    }

    // The hit that has just set the hurt or defeat phase; true when it replaces the phase step.
    bool respond(EnemyCtx& ctx, EnemySlot& slot, std::uint8_t r) const
    {
        slot.phase = slot.prev_phase;
        GuardTicks::set(slot, GUARD_TICKS);
        if (slot.phase == SWOOP && r == HIT_HURT) {
            // A hurt during the swoops is dodged: no damage, and it vanishes.
            slot.health = last_health(slot);
            ctx.sounds.push_back(m_p.sound_appear);
            slot.box_id = 0;
            RelX::set(slot, wrap32(std::int64_t { slot.x } - ctx.camera_x));
            enter(slot, VANISHING, 1);
            spawn_ring(ctx, slot, 16);
            return true;
        }
        FlashState::set(slot, m_p.flash_length);
        auto const damage = std::max(std::int32_t { last_health(slot) } - slot.health, 0);
        if (r == HIT_HURT && damage < RESPONSE_DAMAGE) return false;
        set_last_health(slot, slot.health);
        HealthIndex::set(slot, std::max(HealthIndex::get(slot) - 1, 0));
        if (r == HIT_DEFEATED) Mode::set(slot, Mode::get(slot) | DEFEATED);
        slot.box_id = mapping(8);
        slot.vx = ctx.player_x < slot.x ? 2 * ONE : -2 * ONE;
        slot.vy = -4 * ONE;
        slot.ay = 0x5000;
        for (int i = 0; i < 2; ++i) {
            auto const r0 = ctx.random.word();
            ctx.random.step_slow();
            auto piece = particle(KIND_PIECE, slot.x, std::int64_t { slot.y } - 32);
            piece.vx = (r0 & 1) != 0 ? -ONE : ONE;
            piece.vy = 4 * ONE;
            piece.ay = 0x3000;
            piece.timer = 90;
            piece.mapping = mapping(19);
            piece.attr = 0x2000;
            push_ambient_object(ctx, piece);
        }
        enter(slot, THROWN, 1);
        return true;
    }

    void phase_step(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        auto const v = PhaseTicks::get(slot);
        PhaseTicks::raise(slot);
        auto const u = std::int64_t { v } + 1;
        switch (slot.phase) {
        case START: start(ctx, slot); return;
        case FORMING: forming(ctx, slot, v, u); return;
        case SWOOP: swoop(ctx, slot); return;
        case VANISHING:
            slot.x = at_camera_x(ctx, slot);
            spawn_ring(ctx, slot, 16 - v / 4);
            if (u > 103) to_middle(ctx, slot);
            return;
        case APPEARING: appearing(ctx, slot, v); return;
        case HOVER: hover(ctx, slot); return;
        case SWING: swing(ctx, slot, v, u); return;
        case DIVE: dive(ctx, slot); return;
        case THROWN: thrown(ctx, slot, v); return;
        case BURST: burst(ctx, slot); return;
        case FALLING: falling(ctx, slot, terrain, v, u); return;
        default: enter(slot, HOVER); return;
        }
    }

    std::int32_t at_camera_x(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        return wrap32(std::int64_t { ctx.camera_x } + RelX::get(slot));
    }

    void start(EnemyCtx& ctx, EnemySlot& slot) const
    {
        stop(slot);
        RelX::set(slot, 160);
        slot.x = wrap32(std::int64_t { ctx.camera_x } + 160);
        slot.y = wrap32(std::int64_t { ctx.camera_y } + 112);
        slot.health = static_cast<std::uint16_t>(std::max<std::uint32_t>(m_p.segments, 4) * 6u);
        set_last_health(slot, slot.health);
        set_base_y(slot, slot.y);
        HealthIndex::set(slot, m_p.segments == 0 ? 0 : m_p.segments - 1);
        Mode::set(slot, TO_SWOOPS | FIRST_FORMING);
        slot.hurt_phase = HURT_PHASE;
        slot.defeat_phase = DEFEAT_PHASE;
        slot.box_id = 0;
        slot.attr_override = m_p.sprite_attr;
        ctx.sounds.push_back(m_p.sound_appear);
        enter(slot, FORMING);
    }

    void forming(EnemyCtx& ctx, EnemySlot& slot, std::int32_t v, std::int64_t u) const
    {
        slot.x = at_camera_x(ctx, slot);
        spawn_ring(ctx, slot, v / 7);
        if (u < (mode(slot, FIRST_FORMING) ? 176 : 128)) return;
        Mode::set(slot, Mode::get(slot) & ~FIRST_FORMING);
        if (!mode(slot, TO_SWOOPS)) {
            enter(slot, APPEARING);
            return;
        }
        Mode::set(slot, Mode::get(slot) & ~MIRRORED);
        TrackPos::set(slot, 0);
        slot.handler_flag_c = 0;
        enter(slot, SWOOP);
        plan_swoop(ctx, slot);
    }

    void plan_swoop(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const o = std::int64_t { slot.x } - ctx.camera_x;
        bool d = false;
        std::int64_t room = 0;
        if (o < 80) {
            d = true;
            room = std::max<std::int64_t>(320 - o, 1);
        } else if (o > 239) {
            room = o;
        } else {
            d = (ctx.random.step_slow() & 1) != 0;
            room = d ? 320 - o : o;
        }
        auto const x_word = ctx.random.word();
        auto const a = std::int64_t { combat::Random::slow(x_word) } % room;
        ctx.random.set_word(combat::Random::dust(x_word));
        std::int64_t m = ctx.random.word() % 80;
        if (mode(slot, MIRRORED)) m = -m;
        toggle(slot, MIRRORED);
        RelX::set(slot, wrap32(o));
        RelY::set(slot, wrap32(std::int64_t { slot.y } - ctx.camera_y));
        auto const high = d ? a : -a;
        Arc::set(slot, wrap32(wrap_mul(high, 65536) + ((m - RelY::get(slot) + 120) & 0xFFFF)));
        TrackPos::set(slot, 0);
    }

    void swoop(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.box_id = 0;
        auto const [c, s] = m_p.circle_at(static_cast<std::uint32_t>(std::min(TrackPos::get(slot) / 2, 32)));
        auto const arc = Arc::get(slot);
        slot.x = wrap32(std::int64_t { ctx.camera_x } + RelX::get(slot) + scaled(arc >> 16, 4096 - std::int64_t { c }));
        slot.y = wrap32(std::int64_t { ctx.camera_y } + RelY::get(slot) + scaled(static_cast<std::int16_t>(arc), s));
        spawn_ring(ctx, slot, 16);
        if (TrackPos::raise(slot) <= 65) return;
        slot.handler_flag_c = static_cast<std::uint8_t>(slot.handler_flag_c + 1u);
        if (slot.handler_flag_c <= 17) {
            plan_swoop(ctx, slot);
            return;
        }
        ctx.sounds.push_back(m_p.sound_appear);
        slot.box_id = 0;
        RelX::set(slot, wrap32(std::int64_t { slot.x } - ctx.camera_x));
        enter(slot, VANISHING);
    }

    // The side change, then forming again in the middle.
    void to_middle(EnemyCtx& ctx, EnemySlot& slot) const
    {
        bool const was_set = mode(slot, TO_SWOOPS);
        toggle(slot, TO_SWOOPS);
        if (was_set) {
            toggle(slot, RIGHT_SIDE);
            slot.facing_left ^= 1;
        }
        slot.box_id = 0;
        RelX::set(slot, 160);
        slot.y = base_y(slot);
        ctx.sounds.push_back(m_p.sound_appear);
        enter(slot, FORMING);
    }

    void appearing(EnemyCtx& ctx, EnemySlot& slot, std::int32_t v) const
    {
        slot.x = at_camera_x(ctx, slot);
        if (v < 48) {
            slot.box_id = 0;
            spawn_ring(ctx, slot, 16);
        } else if (v < 64) {
            slot.box_id = mapping(3);
            spawn_ring(ctx, slot, 16);
        } else {
            slot.box_id = mapping(4);
            if (v == 64) spawn_flutter_burst(ctx, slot, 4);
            if (v >= 93) {
                TrackPos::set(slot, 0);
                enter(slot, HOVER);
            }
        }
    }

    void hover(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const k = static_cast<std::size_t>(static_cast<std::uint32_t>(TrackPos::get(slot)) % BOB_LENGTH);
        bool const right = mode(slot, RIGHT_SIDE);
        auto const rel_x = RelX::get(slot);
        bool const at_edge = right ? rel_x >= 215 : rel_x < 96;
        if (!at_edge) RelX::set(slot, wrap32(std::int64_t { rel_x } + (right ? 1 : -1)));
        slot.x = at_camera_x(ctx, slot);
        slot.y = wrap32(std::int64_t { base_y(slot) } + m_p.bob_offsets[k] / 2);
        slot.box_id = mapping(m_p.hover_frames[k]);
        if (k == 20) ctx.sounds.push_back(m_p.sound_flap);
        if (k == 22 && at_edge && std::int64_t { ctx.player_y } - slot.y >= 41) {
            Arc::set(slot, right ? 0 : 64);
            enter(slot, SWING);
            return;
        }
        TrackPos::set(slot, k + 1 == BOB_LENGTH ? 0 : static_cast<std::int32_t>(k + 1));
    }

    void swing(EnemyCtx& ctx, EnemySlot& slot, std::int32_t v, std::int64_t u) const
    {
        bool const right = mode(slot, RIGHT_SIDE);
        Arc::set(slot, wrap32(std::int64_t { Arc::get(slot) } + (right ? -2 : 2)));
        auto const [c, s] = m_p.circle_at(static_cast<std::uint32_t>(Arc::get(slot)));
        slot.x = wrap32(std::int64_t { ctx.camera_x } + (right ? 234 : 76) + scaled(c, 20));
        slot.y = wrap32(std::int64_t { base_y(slot) } + 20 - scaled(s, 60));
        if (v == 16) {
            slot.box_id = mapping(2);
            return;
        }
        if (u < 32) return;
        RelX::set(slot, wrap32(std::clamp<std::int64_t>(std::int64_t { ctx.player_x } - ctx.camera_x, 74, 236)));
        auto const depth = std::int64_t { ctx.player_y } - slot.y - 40;
        RelY::set(slot, depth > 0 ? wrap32(depth) : 32);
        Arc::set(slot, right ? 0 : 64);
        TrackPos::set(slot, 0);
        enter(slot, DIVE);
    }

    void dive(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const j = static_cast<std::uint32_t>(TrackPos::get(slot));
        if (j >= DIVE_LENGTH) {
            RelX::set(slot, wrap32(std::int64_t { slot.x } - ctx.camera_x));
            TrackPos::set(slot, 0);
            enter(slot, HOVER);
            return;
        }
        auto const arc = Arc::get(slot);
        auto const [c, s] = m_p.circle_at(static_cast<std::uint32_t>(arc));
        std::int64_t const rel_x = RelX::get(slot);
        auto const k = arc < 32 ? 254 - rel_x : rel_x - 56;
        slot.x = wrap32(std::int64_t { ctx.camera_x } + rel_x + scaled(k, c));
        slot.y = wrap32(std::int64_t { base_y(slot) } + scaled(std::int64_t { RelY::get(slot) } + (j >= 32 ? 20 : 0), s)
                        + (j < 32 ? 20 : 0));
        slot.box_id = mapping(m_p.dive_frames[j]);
        if (j == 32) ctx.sounds.push_back(m_p.sound_dive);
        if (j == 55 || j == 87) ctx.sounds.push_back(m_p.sound_flap);
        std::int64_t const t = j < TURNS_LENGTH ? m_p.dive_turns[j] : 0;
        Arc::set(slot, wrap32(std::int64_t { arc } + (mode(slot, RIGHT_SIDE) ? t : -t)));
        TrackPos::set(slot, static_cast<std::int32_t>(j + 1));
    }

    void thrown(EnemyCtx& ctx, EnemySlot& slot, std::int32_t v) const
    {
        if (v == 10) ctx.sounds.push_back(m_p.sound_hurt);
        if (v == 34) {
            stop(slot);
            RelX::set(slot, slot.x);
            RelY::set(slot, slot.y);
        }
        if (v < 35) return;
        bool const defeated = mode(slot, DEFEATED);
        std::int64_t const g = std::int64_t { v } - 35;
        std::int64_t const length = static_cast<std::int64_t>(GLIDE_LENGTH) * (defeated ? 2 : 1);
        auto const [c, s] = m_p.circle_at(static_cast<std::uint32_t>(g * 64 / length));
        std::int64_t const w = (4096 - std::int64_t { c }) / 2;
        std::int64_t const rel_x = RelX::get(slot);
        std::int64_t const rel_y = RelY::get(slot);
        slot.x = wrap32(rel_x + scaled(std::int64_t { ctx.camera_x } + 160 - rel_x, w));
        slot.y = wrap32(rel_y + scaled(base_y(slot) - rel_y, w));
        auto const k = static_cast<std::size_t>(g % static_cast<std::int64_t>(BOB_LENGTH));
        slot.box_id = mapping(m_p.hover_frames[k]);
        bool const done = std::int64_t { v } - 34 >= length;
        if (defeated) {
            auto const shudder = static_cast<std::int8_t>(m_p.shudder_offsets[static_cast<std::size_t>((g / 2) % 38)]);
            slot.x = wrap32(std::int64_t { slot.x } + shudder);
            if (k == 20) ctx.sounds.push_back(m_p.sound_flap);
            if (done) enter(slot, BURST);
            return;
        }
        if (g % 2 == 0) slot.box_id = 0;
        if (k == 20) ctx.sounds.push_back(m_p.sound_flap);
        if (done) to_middle(ctx, slot);
    }

    void burst(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.box_id = mapping(3);
        ctx.sounds.push_back(m_p.sound_burst);
        auto const& data = ctx.tables.karura_particles;
        std::array<std::uint8_t, 7> angles {};
        std::copy(data.burst_angles_first.begin(), data.burst_angles_first.end(), angles.begin());
        std::copy(data.burst_angles_rest.begin(), data.burst_angles_rest.end(), angles.begin() + 4);
        for (int i = 6; i >= 0; --i) {
            auto const [c, s] = m_p.circle_at(angles[static_cast<std::size_t>(i)] & 127u);
            auto piece = particle(combat::KIND_KARURA_BURST, slot.x, std::int64_t { slot.y } - 32);
            piece.vx = wrap32(48 * std::int64_t { c });
            piece.vy = wrap32(-64 * std::int64_t { s });
            piece.ay = data.burst_gravity;
            push_ambient_object(ctx, piece);
        }
        ctx.sounds.push_back(SOUND_BURST_END);
        enter(slot, FALLING);
    }

    void falling(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain, std::int32_t v,
                 std::int64_t u) const
    {
        if (v == 9) {
            slot.box_id = 0;
            SparkRadius::set(slot, 32);
            spawn_flutter_burst(ctx, slot, 16);
            slot.ay = 0x1000;
            return;
        }
        if (v == 54) ctx.sounds.push_back(m_p.sound_fall);
        if (slot.ay != 0) {
            SparkRadius::set(slot, (SparkRadius::get(slot) + 8) & 255);
            spark(ctx, slot);
            slot.vx = std::clamp(slot.vx, -8 * ONE, 8 * ONE);
            slot.vy = std::clamp(slot.vy, -8 * ONE, 8 * ONE);
            if (terrain.is_solid(slot.x, slot.y)) stop(slot);
        }
        if (u > 265) {
            push_stage_clear_signal(ctx);
            types::finish(slot);
        }
    }

    void spark(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const x_word = ctx.random.word();
        std::int64_t const radius = SparkRadius::get(slot);
        auto const dx = (((combat::Random::slow(x_word) & 255) * radius) >> 7) - radius;
        auto const dy = std::int64_t { (combat::Random::dust(x_word) >> 2) & 63 } - 64;
        auto const word = ctx.random.step_debris();
        auto piece = particle(combat::KIND_KARURA_SPARK, slot.x + dx, slot.y + dy);
        piece.origin_x = wrap32(dx);
        piece.origin_y = wrap32(dy);
        piece.step = static_cast<std::uint8_t>(word & 1);
        push_ambient_object(ctx, piece);
    }

    void spawn_flutter_burst(EnemyCtx& ctx, EnemySlot const& slot, std::size_t count) const
    {
        auto const& data = ctx.tables.karura_particles;
        auto const step = 16 / count;
        bool const appearing = slot.phase == APPEARING;
        for (std::size_t j = 0; j < count; ++j) {
            auto const b = data.flutter_angles[15 - j * step];
            auto const [c, s] = m_p.circle_at(b & 127u);
            std::int64_t const dx = appearing ? (b < 32 ? 40 : -40) : 0;
            auto piece = particle(combat::KIND_KARURA_FLUTTER, slot.x + dx, std::int64_t { slot.y } - (appearing ? 48 : 32));
            piece.vx = wrap32((std::int64_t { c } * 64) & ~0xFFFFll);
            piece.vy = wrap32(-((std::int64_t { s } * ((b & 4) != 0 ? 96 : 128)) & ~0xFFFFll));
            piece.ay = data.flutter_gravity;
            piece.attr = 0x2000;
            ctx.ambient.push_back(piece);
        }
    }

    void spawn_ring(EnemyCtx& ctx, EnemySlot const& slot, std::int64_t count) const
    {
        if (count < 1) return;
        auto const n = std::min<std::int64_t>(count, 16);
        auto const g = static_cast<std::uint32_t>(slot.age);
        std::int64_t const q = 32 - (((g & 15u) * 20) >> 4);
        for (std::int64_t j = 0; j < n; ++j) {
            auto const a = static_cast<std::uint32_t>((std::uint64_t { g } * 122 + 8 * static_cast<std::uint64_t>(j)) & 0x7E);
            auto const [c, s] = m_p.circle_at(a);
            auto piece = particle(KIND_PIECE, slot.x + scaled(c, q), std::int64_t { slot.y } - 40 - scaled(s, q));
            piece.timer = 1;
            piece.mapping = mapping(m_p.ring_frames[a]);
            piece.attr = ATTRS[m_p.ring_attrs[a] & 3u];
            push_ambient_object(ctx, piece);
        }
    }

    void tail(EnemyCtx& ctx, EnemySlot& slot) const
    {
        for (auto& object : ctx.ambient) {
            if (object.kind != combat::KIND_KARURA_SPARK || object.step != 1) continue;
            object.x = wrap32(std::int64_t { object.origin_x } + slot.x);
            object.y = wrap32(std::int64_t { object.origin_y } + slot.y);
        }
        auto state = static_cast<std::uint32_t>(FlashState::get(slot));
        combat::flash_health_palette(m_p.flash_palette, ctx.signals, state, m_p.health_palette,
                                     static_cast<std::size_t>(std::max(HealthIndex::get(slot), 0)));
        FlashState::set(slot, static_cast<std::int32_t>(state));
        if (slot.box_id == 0)
            slot.explicit_box = combat::BoxOffset { .dx = 0, .dy = -40, .half_w = 8, .half_h = 8 };
        else
            slot.explicit_box.reset();
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_karura(KaruraParams params)
{
    return std::make_shared<Karura const>(std::move(params));
}

} // namespace quillon::enemies::types::round6
