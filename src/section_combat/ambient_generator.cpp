#include "section_combat/ambient.h"

#include "core/fixed.h"

namespace quillon::section_combat {

using combat::AmbientObject;
using combat::Random;

namespace {

std::int32_t add_wrapping(std::int32_t a, std::int64_t b) { return wrap32(std::int64_t(a) + b); }

// -16 as a mask: the cell's top edge.
std::int32_t cell_top(std::int32_t y) { return y & ~15; }

// The counted particle rules of the generator's kinds.
bool counts_against_limit(AmbientObject const& object, std::uint8_t generator_kind)
{
    if (generator_kind == 3) {
        switch (object.kind) {
        case 0: case 21: case 25: case 26: case 28: return true;
        case 23: return object.counted == 1;
        default: return false;
        }
    }
    switch (object.kind) {
    case 18: case 20: case 22: case 27: return true;
    case 23: case 24: return object.counted == 0;
    default: return false;
    }
}

bool below_particle_limit(std::vector<AmbientObject> const& objects, std::uint8_t generator_kind)
{
    std::size_t counted = 0;
    for (auto const& object : objects)
        if (counts_against_limit(object, generator_kind) && ++counted >= MAX_AMBIENT_PARTICLES) return false;
    return true;
}

void make_blown_particle(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y)
{
    auto& generator = context.ambient_generator;
    auto const& drip = context.tables.drip;
    if ((generator.ticks & drip.op_9174) != 0) return;
    generator.seconds = std::uint16_t(generator.seconds + 1);
    unsigned const p = generator.seconds & 1;
    std::uint16_t const r_old = context.random.word();
    std::uint16_t const r = context.random.step_debris();
    if (!below_particle_limit(context.ambient_objects, generator.kind)) return;
    AmbientObject particle;
    particle.x = add_wrapping(camera_x, drip.op_9194);
    particle.y = add_wrapping(camera_y, std::int64_t(drip.op_91a0) + (Random::slow(r_old) & drip.op_91aa));
    particle.vx = wrap32(std::int64_t(drip.op_91be) - Random::dust(r_old)) >> p;
    particle.ay = std::int16_t(drip.op_91ce[1] - (r & drip.op_91ce[0]));
    particle.ax = particle.ay >> p;
    particle.mapping = drip.op_91ce[2];
    particle.attr = drip.op_91ce[3];
    particle.kind = 18;
    context.ambient_objects.push_back(particle);
}

// The countdown shared by drips and bubbles: true when it ran out and was set again.
bool countdown_expired(CombatContext& context, std::uint16_t mask, std::uint16_t base)
{
    auto& generator = context.ambient_generator;
    generator.countdown = std::int16_t(generator.countdown - 1);
    if (generator.countdown >= 0) return false;
    std::uint16_t const r = context.random.step_slow();
    generator.countdown = std::int16_t((r & mask) + base);
    return true;
}

void make_drip(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y)
{
    auto const& drip = context.tables.drip;
    if (!countdown_expired(context, drip.op_9254, drip.op_9258)) return;
    if (!below_particle_limit(context.ambient_objects, context.ambient_generator.kind)) return;
    std::uint16_t const r = context.random.step_slow();
    AmbientObject particle;
    particle.x = add_wrapping(camera_x, std::int64_t(drip.op_927c) + (r & drip.op_9278));
    particle.y = add_wrapping(cell_top(camera_y), -8);
    particle.mapping = drip.op_91ce[2];
    particle.attr = drip.op_923a[0];
    particle.kind = 20;
    context.ambient_objects.push_back(particle);
}

void make_bubble(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y)
{
    auto const& drip = context.tables.drip;
    if (!countdown_expired(context, drip.op_941c, drip.op_9420)) return;
    if (!below_particle_limit(context.ambient_objects, context.ambient_generator.kind)) return;
    std::uint16_t const r1 = context.random.word();
    std::uint16_t const r2 = context.random.step_debris();
    std::size_t const i = r2 & 3;
    std::uint16_t const dust = Random::dust(r1);
    std::uint32_t const k = dust & 3;
    AmbientObject particle;
    particle.x = add_wrapping(camera_x, std::int64_t(drip.op_9444) + (Random::slow(r1) & drip.op_9440));
    particle.y = add_wrapping(camera_y, drip.op_9454);
    particle.vy = wrap32(std::int64_t(dust) - (std::int64_t(k) << 16));
    // The operand's low byte is replaced, the sign extension of the word kept.
    particle.ay = std::int32_t(std::int16_t(drip.op_9472)) & ~0xFF;
    particle.ay |= std::int32_t((0u - k) & 0xFF);
    particle.mapping = drip.op_93fc[2 * i];
    particle.attr = drip.op_93fc[2 * i + 1];
    particle.kind = 21;
    particle.counted = 1;
    context.ambient_objects.push_back(particle);
}

} // namespace

void run_ambient_generator(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y)
{
    switch (context.ambient_generator.kind) {
    case 1: make_blown_particle(context, camera_x, camera_y); break;
    case 2: make_drip(context, camera_x, camera_y); break;
    case 3: make_bubble(context, camera_x, camera_y); break;
    default: break;
    }
}

} // namespace quillon::section_combat
