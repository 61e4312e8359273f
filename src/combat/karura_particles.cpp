/*
 * Advances Karura's burst, spark and flutter particles by one tick, returning whether each lives
 * and which mapping it shows. Bursts and sparks play fixed frame tables indexed by age minus one.
 * Flutter particles run a state machine kept in step and timer: falling (0), swaying (1) until the
 * probe ahead hits solid terrain, then blinking (2). Flutter picks its frame and attribute from a
 * 7-bit heading derived from velocity, and draws on the caller's random source when it starts
 * swaying.
 */
#include "combat/karura_particles.h"

#include <array>
#include <cstdlib>

namespace quillon::combat {

namespace {

// Speeds and accelerations are 16.16 fixed point, so ONE is one pixel a tick.
constexpr std::int32_t ONE = 0x10000;
constexpr std::uint16_t BLINK_MAPPING = 650;
constexpr std::uint16_t FLUTTER_BASE = 631;
constexpr std::uint16_t BURST_BASE = 840;
constexpr std::array<std::uint16_t, 4> ATTRS { 0x2000, 0x3000, 0x2800, 0x3800 };

int sign(std::int32_t v) { return (v > 0) - (v < 0); }

void stop(AmbientObject& object) { object.vx = object.vy = object.ax = object.ay = 0; }

// Adds as 32-bit unsigned, wrapping like a register instead of overflowing a signed int.
std::int32_t add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The 7-bit angle a particle moving at (vx, vy) heads to; 32 is up the screen.
std::uint32_t heading(KaruraParticleData const& data, std::int32_t vx, std::int32_t vy)
{
    // Keeps speeds in 1/256-pixel units, so the finest fraction bits do not affect the heading.
    std::int32_t const hx = vx >> 8;
    std::int32_t const hy = vy >> 8;
    std::int64_t h = 32;
    if (hx != 0) {
        if (hy == 0) {
            h = 0;
        } else {
            // q is sixteen times the slope |hy|/|hx|. hy=3, hx=1 gives q=48, which is looked up in
            // heading_by_slope; steeper slopes fall into the fixed bands 27..31.
            auto const q = (std::llabs(hy) * 16) / std::llabs(hx);
            if (q < 64)
                h = data.heading_by_slope[static_cast<std::size_t>(q)];
            else if (q <= 80)
                h = 27;
            else if (q <= 107)
                h = 28;
            else if (q <= 162)
                h = 29;
            else if (q <= 255)
                h = 30;
            else
                h = 31;
        }
    }
    std::int64_t a = 0;
    // The quadrant turns h into the full angle: right-up keeps h, right-down gives 128-h, left-up
    // 64-h and left-down 64+h. Straight up is 32 and straight down is 96.
    if (hx >= 0)
        a = vy < 0 ? h : 128 - h;
    else
        a = vy < 0 ? 64 - h : 64 + h;
    return static_cast<std::uint32_t>(a & 127);
}

ParticleStep flutter(KaruraParticleData const& data, AmbientObject& object, assets::CollisionMap const& terrain,
                     Random& random)
{
    // Blinking alternates an empty mapping on odd timer values with BLINK_MAPPING on even ones,
    // and dies at 0, so a timer of 50 shows 49 ticks.
    if (object.step == 2) {
        object.timer = add(object.timer, -1);
        if (object.timer <= 0)
            return {};
        return { true, (object.timer & 1) != 0 ? std::uint16_t { 0 } : BLINK_MAPPING };
    }
    // Once the fall reaches 4 px/tick, vy's integer part is set to 2 with its fraction kept.
    // Horizontal acceleration is set against the drift, and the sway limit becomes 4, 5 or 6
    // pixels a tick.
    if (object.step == 0 && object.vy >= 4 * ONE) {
        object.vy = static_cast<std::int32_t>(0x20000u | (static_cast<std::uint32_t>(object.vy) & 0xFFFFu));
        object.ay = 0;
        object.ax = object.vx < 0 ? 0x4000 : -0x4000;
        object.timer = static_cast<std::int32_t>((random.step_slow() % 3) | 4);
        object.step = 1;
    }
    bool probe = true;
    if (object.step == 1) {
        // When the sway speed reaches the limit in the direction of acceleration, the acceleration
        // reverses and the particle hops up at one pixel a tick, with no terrain probe that tick.
        if (std::llabs(std::int64_t { object.vx }) >= std::int64_t { object.timer } * ONE
            && sign(object.vx) == sign(object.ax)) {
            object.ax = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(object.ax));
            object.vy = -ONE;
            probe = false;
        } else if (object.vy < 2 * ONE) {
            // A sway whose fall has slowed below 2 px/tick regains a small downward acceleration,
            // and the terrain is probed only while it is not rising.
            object.ay = 0x1000;
            probe = object.vy >= 0;
        }
    } else {
        probe = object.vy >= 0;
    }
    if (probe) {
        // The probe uses the position one tick ahead, built from speeds with this tick's
        // acceleration added and truncated to whole pixels.
        auto const x = object.x + (std::int64_t { add(object.vx, object.ax) } >> 16);
        auto const y = object.y + (std::int64_t { add(object.vy, object.ay) } >> 16);
        if (terrain.is_solid_for(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), false)) {
            object.step = 2;
            object.timer = 50;
            stop(object);
        }
    }
    auto const a = heading(data, object.vx, object.vy);
    // Bytes above 3 are masked to a valid attribute choice.
    auto const k = (data.flutter_attr_choices >> (8 * (a / 32))) & 3u;
    object.attr = ATTRS[k];
    return { true, static_cast<std::uint16_t>(FLUTTER_BASE + data.flutter_frames[a / 4]) };
}

} // namespace

ParticleStep karura_particle_update(KaruraParticleData const& data, AmbientObject& object,
                                    assets::CollisionMap const& terrain, Random& random)
{
    // Age was raised before the call, so g is 0 on a particle's first tick; an age of 0 wraps g to
    // 65535, which kills a spark.
    auto const g = static_cast<std::uint16_t>(object.age - 1u);
    switch (object.kind) {
    case AmbientKind::KaruraBurst: {
        if (g >= data.burst_frames.size())
            return {};
        auto const b = data.burst_frames[g];
        // A zero burst entry halts the particle's motion but keeps it alive with no mapping.
        if (b != 0)
            return { true, static_cast<std::uint16_t>(BURST_BASE + b) };
        stop(object);
        return { true, 0 };
    }
    case AmbientKind::KaruraSpark:
        if (g >= 11 || object.step > 1)
            return {};
        // Spark frames sit in rows of 12 per step, and only the first 11 of each row are used, for
        // steps 0 and 1.
        return { true, data.spark_frames[12u * object.step + g] };
    case AmbientKind::KaruraFlutter: return flutter(data, object, terrain, random);
    default: return {};
    }
}

} // namespace quillon::combat
