/*
 * Spawns the section's ambient particles. run_ambient_generator dispatches on
 * ambient_generator.kind to one maker. Blown particles are tried on ticks picked by a mask, while
 * drips and bubbles wait for a countdown that both share. Each maker checks a limit of 30 counted
 * objects before pushing onto ambient_objects, and which objects count depends on the generator.
 * All randomness comes from the tick's random generator, read and stepped in a fixed order.
 */
#include "section_combat/ambient.h"

#include "core/fixed.h"
#include "section_combat/object_steps.h"

namespace quillon::section_combat {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::ParticleGenerator;
using combat::Random;

namespace {

// Which objects count against the particle limit, by what the generator makes.
bool counts_against_limit(AmbientObject const& object, ParticleGenerator generator)
{
    using enum AmbientKind;
    // The bubble generator counts its own kinds plus falling drops marked counted 1. Every other
    // generator counts blown particles, drips, splash spots and board pieces, plus falling drops
    // and sided particles marked counted 0.
    if (generator == ParticleGenerator::Bubbles) {
        switch (object.kind) {
        case Sparkle:
        case Bubble:
        case GuardEscort:
        case DroppedMount:
        case RidingTrail: return true;
        case FallingDrop: return object.counted == 1;
        default: return false;
        }
    }
    switch (object.kind) {
    case BlownParticle:
    case Drip:
    case SplashSpot:
    case BoardPiece: return true;
    case FallingDrop:
    case SidedParticle: return object.counted == 0;
    default: return false;
    }
}

bool below_particle_limit(std::vector<AmbientObject> const& objects, ParticleGenerator generator)
{
    // Counting stops at the 30th match, so false means at least 30 objects count.
    std::size_t counted = 0;
    for (auto const& object : objects)
        if (counts_against_limit(object, generator) && ++counted >= MAX_AMBIENT_PARTICLES)
            return false;
    return true;
}

void make_blown_particle(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y)
{
    auto& generator = context.objects().ambient_generator;
    auto const& drip = context.data().tables.drip;
    // blow_tick_mask picks the ticks; a mask of 7 gives one attempt every 8th tick. seconds
    // alternates p, which halves vx and ax on odd counts.
    if ((generator.ticks & drip.blow_tick_mask) != 0)
        return;
    generator.seconds = std::uint16_t(generator.seconds + 1);
    unsigned const p = generator.seconds & 1;
    // The generator is read and stepped before the limit check, so it advances even when no
    // particle is made.
    std::uint16_t const r_old = context.tick().random.word();
    std::uint16_t const r = context.tick().random.step_debris();
    if (!below_particle_limit(context.objects().ambient_objects, generator.kind))
        return;
    AmbientObject particle;
    particle.x = add_wrapping(camera_x, drip.blow_dx);
    particle.y = add_wrapping(camera_y, std::int64_t(drip.blow_dy) + (Random::slow(r_old) & drip.blow_dy_mask));
    particle.vx = wrap32(std::int64_t(drip.blow_vx) - Random::dust(r_old)) >> p;
    // ay is blow_ay less a masked random part, cut to 16 bits.
    particle.ay = std::int16_t(drip.blow_ay - (r & drip.blow_ay_mask));
    particle.ax = particle.ay >> p;
    particle.mapping = drip.particle_mapping;
    particle.attr = drip.blow_attr;
    particle.kind = AmbientKind::BlownParticle;
    context.objects().ambient_objects.push_back(particle);
}

// The countdown shared by drips and bubbles: true when it ran out and was set again.
bool countdown_expired(CombatContext& context, std::uint16_t mask, std::uint16_t base)
{
    auto& generator = context.objects().ambient_generator;
    // Only when the countdown drops below 0 is the slow generator stepped. The countdown is then
    // reset to base plus a masked random part, so mask 15 and base 20 give 20 to 35.
    generator.countdown = std::int16_t(generator.countdown - 1);
    if (generator.countdown >= 0)
        return false;
    std::uint16_t const r = context.tick().random.step_slow();
    generator.countdown = std::int16_t((r & mask) + base);
    return true;
}

void make_drip(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y)
{
    auto const& drip = context.data().tables.drip;
    if (!countdown_expired(context, drip.drip_delay_mask, drip.drip_delay_base))
        return;
    // The limit is checked after the countdown was reset, so a blocked drip waits a whole new
    // countdown.
    if (!below_particle_limit(context.objects().ambient_objects, context.objects().ambient_generator.kind))
        return;
    std::uint16_t const r = context.tick().random.step_slow();
    AmbientObject particle;
    particle.x = add_wrapping(camera_x, std::int64_t(drip.drip_dx) + (r & drip.drip_dx_mask));
    // A drip starts 8 pixels above the top of the camera's cell, in step 0, and slides down from
    // there.
    particle.y = add_wrapping(cell_top(camera_y), -8);
    particle.mapping = drip.particle_mapping;
    particle.attr = drip.drop_attrs[0];
    particle.kind = AmbientKind::Drip;
    context.objects().ambient_objects.push_back(particle);
}

void make_bubble(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y)
{
    auto const& drip = context.data().tables.drip;
    if (!countdown_expired(context, drip.bubble_delay_mask, drip.bubble_delay_base))
        return;
    if (!below_particle_limit(context.objects().ambient_objects, context.objects().ambient_generator.kind))
        return;
    std::uint16_t const r1 = context.tick().random.word();
    std::uint16_t const r2 = context.tick().random.step_debris();
    // Two random bits pick one of four mapping and attr pairs from bubble_frames.
    std::size_t const i = r2 & 3;
    std::uint16_t const dust = Random::dust(r1);
    std::uint32_t const k = dust & 3;
    AmbientObject particle;
    particle.x = add_wrapping(camera_x, std::int64_t(drip.bubble_dx) + (Random::slow(r1) & drip.bubble_dx_mask));
    particle.y = add_wrapping(camera_y, drip.bubble_dy);
    // k, the low two bits of dust, is taken off vy's whole part and written as -k into ay's low
    // byte. Dust 0x0102 gives k = 2, vy = 0x0102 - 0x20000 and an ay low byte of 0xFE.
    particle.vy = wrap32(std::int64_t(dust) - (std::int64_t(k) << 16));
    // The operand's low byte is replaced, the sign extension of the word kept.
    particle.ay = std::int32_t(std::int16_t(drip.bubble_ay)) & ~0xFF;
    particle.ay |= std::int32_t((0u - k) & 0xFF);
    particle.mapping = drip.bubble_frames[2 * i];
    particle.attr = drip.bubble_frames[2 * i + 1];
    particle.kind = AmbientKind::Bubble;
    particle.counted = 1;
    context.objects().ambient_objects.push_back(particle);
}

} // namespace

void run_ambient_generator(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y)
{
    switch (context.objects().ambient_generator.kind) {
    case ParticleGenerator::BlownParticles: make_blown_particle(context, camera_x, camera_y); break;
    case ParticleGenerator::Drips: make_drip(context, camera_x, camera_y); break;
    case ParticleGenerator::Bubbles: make_bubble(context, camera_x, camera_y); break;
    case ParticleGenerator::None: break;
    }
}

} // namespace quillon::section_combat
