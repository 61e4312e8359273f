/*
 * Moves the effect's spawned sprites and sparks once per tick. spawn appends an object holding a
 * program number and a sub-index in phase. update_objects applies the shared move step, then
 * dispatches on program to a routine that does its set-up on the first run (state 0) and then
 * steps a small state machine through states 4, 8, 12 and 16. Sparks live in their own list:
 * program 6 queues them through push_spark, and they take the same move step before their own
 * routine. Inactive entries are erased after each pass; the routines read the shared ticks, sine
 * and tables fields and advance seed.
 */
#include "ninjutsu_fx/effect.h"

#include "core/fixed.h"
#include "rom/reader.h"

#include <algorithm>

namespace quillon::ninjutsu_fx {
namespace {

// State values go up in fours. Each program reads only the ones it uses, and state 0 means its
// first-run set-up is still due.
constexpr std::uint8_t STATE_NEW = 0, STATE_RUN = 4, STATE_8 = 8, STATE_12 = 12, STATE_16 = 16;
constexpr std::uint16_t MIRRORED = 0x0800;
constexpr std::int32_t ONE = 0x10000; // one pixel in 16.16
constexpr std::uint16_t PIECE_MAPPING_BASE = 0xC9;
constexpr std::uint16_t PUFF_MAPPING = 0x35F;

// Sums in 64 bits before wrap32 brings the result back to 32 bits, so no 32-bit signed addition
// can overflow here.
std::int32_t add32(std::int32_t a, std::int64_t b) { return wrap32(std::int64_t { a } + b); }
std::int32_t whole(std::int32_t v) { return v >> 16; }
std::int32_t fixed(std::int64_t pixels)
{
    // The shift goes through an unsigned type so negative pixel counts shift without signed-shift
    // trouble; -3 comes out with -3 in the high half and a zero fraction.
    return wrap32(static_cast<std::int64_t>(static_cast<std::uint64_t>(pixels) << 16));
}
// Whole pixels in the high half, the fraction of `old` kept in the low.
std::int32_t with_fraction(std::int64_t pixels, std::int32_t old)
{
    // Example: pixels 5 with old 0x00038000 gives 0x00058000, so a snapped position keeps its
    // sub-pixel part.
    return wrap32((static_cast<std::uint64_t>(pixels) << 16) | (static_cast<std::uint32_t>(old) & 0xFFFF));
}
std::int32_t negate_whole(std::int32_t v) { return with_fraction(-std::int64_t { whole(v) }, v); }

void count_down_life(EffectObject& o)
{
    // Ends the object on the tick that takes ttl from 1 to 0.
    o.ttl = add32(o.ttl, -1);
    if (o.ttl == 0)
        o.active = false;
}

void move(EffectObject& o)
{
    // x moves by vx before gravity changes vy, while y moves by the already updated vy.
    o.x = add32(o.x, o.vx);
    o.vy = add32(o.vy, o.ay);
    o.y = add32(o.y, o.vy);
}

void drop_inactive(std::vector<EffectObject>& list)
{
    std::erase_if(list, [](EffectObject const& o) { return !o.active; });
}

} // namespace

bool NinjutsuFx::spawn(std::uint8_t program, std::int32_t sub_index, std::uint8_t facing)
{
    // Counts active entries rather than the vector size, because finished objects stay in the list
    // until the pass's drop_inactive.
    auto active = std::count_if(objects.begin(), objects.end(), [](EffectObject const& o) { return o.active; });
    if (static_cast<std::size_t>(active) >= MAX_ACTIVE_OBJECTS)
        return false;
    EffectObject o;
    // phase carries the sub-index to the program's first run, which picks its record or variant
    // from it and then reuses phase as a counter.
    o.phase = sub_index;
    o.attr = facing ? MIRRORED : 0;
    o.program = program;
    o.active = true;
    objects.push_back(o);
    return true;
}

void NinjutsuFx::push_spark(std::int32_t x, std::int32_t y)
{
    // When 30 sparks are already listed, the new one is dropped without notice.
    if (sparks.size() >= MAX_SPARKS)
        return;
    EffectObject s;
    // The fraction is cleared so the spark starts on a whole pixel.
    s.x = x & ~0xFFFF;
    s.y = y & ~0xFFFF;
    s.active = true;
    sparks.push_back(s);
}

void NinjutsuFx::update_objects(rom::RomBytes rom, EffectPosition const& position)
{
    // By index on a copy: a program may append to the list, and the new objects run this pass too.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i].active)
            continue;
        EffectObject o = objects[i];
        // The move comes before the program, so a new object first moves with its zero velocities;
        // the velocities its set-up picks take effect from the next tick.
        move(o);
        run_program(o, rom, position);
        // Written back by index because a spawn inside the program may have reallocated the
        // vector, which a reference held across the call would not survive.
        objects[i] = o;
    }
    // Erased only after the loop so indices stay valid while programs append.
    drop_inactive(objects);
}

void NinjutsuFx::update_sparks()
{
    for (EffectObject& s : sparks)
        if (s.active) {
            move(s);
            spark(s);
        }
    drop_inactive(sparks);
}

void NinjutsuFx::run_program(EffectObject& o, rom::RomBytes rom, EffectPosition const& position)
{
    switch (o.program) {
    case 0: orbit(o, position); break;
    case 1: flicker(o, position); break;
    case 2: fan_and_fall(o, position); break;
    case 3: piece(o, position); break;
    case 4: puff(o); break;
    case 5: flame(o, position); break;
    case 6: riser(o, rom, position); break;
    default: break; // program 7 only moves
    }
}

void NinjutsuFx::orbit(EffectObject& o, EffectPosition const& position)
{
    // Radius (count) and steps both start at 31 and fall by one per tick, so the sprite spirals
    // inward and ends after 31 ticks; mapping steps 3, 2, 1, 0 above base as steps falls.
    if (o.state == STATE_NEW) {
        o.attr &= 0x8000; // never mirrored
        o.hold = 0;       // x offset
        o.offset = -72;   // y offset
        o.steps = 31;
        o.base = 0x365;
        o.count = 31; // radius
        o.state = STATE_RUN;
    }
    std::int64_t s = 0, c = 0;
    // Without a sine table both terms stay zero and the sprite sits at the fixed offset from the
    // player.
    if (sine) {
        // The 0x3FF mask keeps indices in 0..1023, so the table needs that many entries; adding
        // 256 reads a quarter turn ahead, and with phase rising 16 per tick one turn takes 64
        // ticks.
        s = (*sine)[static_cast<std::uint32_t>(o.phase) & 0x3FF];
        c = (*sine)[static_cast<std::uint32_t>(o.phase + 256) & 0x3FF];
    }
    // The cosine is stretched by 17/16: the orbit is a little wider than high.
    std::int64_t dx = (o.count * std::int64_t { 4 } * ((c * 0x11000) >> 16)) >> 16;
    // Example: count 31 and a sine value of 0x4000 give 31 * 4 * 0x4000 >> 16 = 31 pixels added to
    // y.
    std::int64_t dy = (o.count * std::int64_t { 4 } * s) >> 16;
    o.x = with_fraction(std::int64_t { position.player_x } + o.hold + dx, o.x);
    o.y = with_fraction(std::int64_t { position.player_y } + o.offset + dy, o.y);
    o.mapping = static_cast<std::uint16_t>(o.steps / 8 + o.base);
    o.phase = add32(o.phase, 16);
    o.count = add32(o.count, -1);
    o.steps = add32(o.steps, -1);
    if (o.steps == 0)
        o.active = false;
}

void NinjutsuFx::flicker(EffectObject& o, EffectPosition const& position)
{
    if (o.state == STATE_NEW) {
        o.mapping = 0xE1;
        // Keeps bits 15, 12 and 11 of what spawn set.
        o.attr &= 0x9800;
        o.state = STATE_RUN;
    }
    // Toggling bit 11 flips the sprite on every tick.
    o.attr ^= MIRRORED;
    o.x = fixed(position.player_x);
    // ticks & 3 steps the sprite 0, 8, 16 and 24 pixels down over four ticks, starting 192 above
    // the player.
    o.y = with_fraction(std::int64_t { position.player_y } + 8 * (ticks & 3) - 192, o.y);
    count_down_life(o);
}

void NinjutsuFx::fan_and_fall(EffectObject& o, EffectPosition const& position)
{
    if (o.state == STATE_NEW) {
        // Phase bit 0 picks left or right at 2 pixels a tick, bit 1 a first leg of 32 or 64 ticks;
        // ttl is 136 plus 16 for each step of sub-index 0..3.
        o.vx = (o.phase & 1) ? -2 * ONE : 2 * ONE;
        o.timer = (o.phase & 2) ? 64 : 32;
        o.ttl = 0x88 + 16 * (o.phase & 3);
        o.mapping = 0x49;
        o.hidden = false;
        o.x = fixed(position.player_x);
        o.y = fixed(position.player_y);
        o.state = STATE_RUN;
    }
    o.hidden = !o.hidden;
    o.timer = add32(o.timer, -1);
    // Each time timer reaches zero the next stage starts. For sub-index 0 (timer 32, ttl 136) the
    // stages change on ticks 32, 63 and 90, and state 12 leaves timer at 0 so it never fires
    // again.
    if (o.timer == 0) {
        if (o.state == STATE_RUN) {
            o.vx = 0;
            o.timer = 31;
            o.state = STATE_8;
        } else if (o.state == STATE_8) {
            o.vy = with_fraction(-8, o.vy);
            o.attr = static_cast<std::uint16_t>((o.attr & 0xFF00) | 0x1B);
            o.timer = 27;
            o.mapping = 8;
            o.state = STATE_12;
        } else if (o.state == STATE_12) {
            o.timer = 0;
            o.vy = 0;
            o.state = STATE_16;
        }
    }
    // In state 16 the last 27 ticks of life fall at 8 pixels a tick, snapped to the player's x;
    // for sub-index 0 that is ticks 110 to 136.
    if (o.state == STATE_16 && o.ttl <= 27) {
        o.attr &= 0xFF00;
        o.vy = with_fraction(8, o.vy);
        o.mapping = 7;
        o.x = fixed(position.player_x);
    }
    count_down_life(o);
}

void NinjutsuFx::piece(EffectObject& o, EffectPosition const& position)
{
    if (o.state == STATE_NEW) {
        // The sub-index picks one of the six records, modulo six.
        PieceRecord const& r = tables.pieces[static_cast<std::uint32_t>(o.phase) % tables.pieces.size()];
        o.vx = fixed(r.vx);
        o.vy = fixed(r.vy);
        o.x = fixed(std::int64_t { r.x } + position.player_x);
        o.y = fixed(std::int64_t { r.y } + position.player_y);
        o.mapping = static_cast<std::uint16_t>(r.mapping + PIECE_MAPPING_BASE);
        o.count = r.trail;
        // phase now counts the 64 outward ticks; after them the whole velocities are negated to
        // bring the piece back, and ttl 128 ends it 64 ticks later.
        o.phase = 64;
        o.ttl = 128;
        o.state = STATE_RUN;
    }
    if (o.state == STATE_RUN) {
        // A nonzero trail drops a puff every eighth tick on the way out; a refused spawn skips
        // that puff only.
        if (o.count != 0 && (ticks & 7) == 0 && spawn(4, 0, 0)) {
            EffectObject& puff = objects.back();
            puff.x = o.x;
            puff.y = o.y;
            puff.phase = 32;
            puff.mapping = PUFF_MAPPING;
            puff.attr = o.attr & 0x8000;
        }
        o.phase = add32(o.phase, -1);
        if (o.phase == 0) {
            o.vx = negate_whole(o.vx);
            o.vy = negate_whole(o.vy);
            o.state = STATE_8;
        }
    } else if (o.state == STATE_8 && (o.count & ticks) != 0) {
        o.hidden = !o.hidden;
    }
    count_down_life(o);
}

void NinjutsuFx::puff(EffectObject& o)
{
    o.hidden = !o.hidden;
    // With phase 32 from piece, the puff blinks for 32 ticks and advances its mapping at phases
    // 24, 16 and 8, showing four frames.
    o.phase = add32(o.phase, -1);
    if (o.phase == 0)
        o.active = false;
    else if ((o.phase & 7) == 0)
        o.mapping = static_cast<std::uint16_t>(o.mapping + 1);
}

void NinjutsuFx::flame(EffectObject& o, EffectPosition const& position)
{
    if (o.state == STATE_NEW) {
        FlameRecord const& r = tables.flames[static_cast<std::uint32_t>(o.phase) & 7];
        o.vx = fixed(r.vx);
        o.vy = fixed(r.vy);
        // Any nonzero gravity field gives the same 0x3400 per-tick pull the sparks use.
        o.ay = r.gravity != 0 ? 0x3400 : 0;
        o.x = fixed(position.player_x);
        o.y = fixed(position.player_y);
        o.timer = 31;
        o.state = STATE_RUN;
    }
    // timer runs 31 down to 0 before the decrement, so timer >> 3 shows frames 3, 2, 1, 0 over 32
    // ticks before timer goes negative.
    FlameFrame const& p = tables.flame_frames[static_cast<std::uint32_t>(o.timer >> 3) & 3];
    o.mapping = static_cast<std::uint16_t>(p.mapping + PIECE_MAPPING_BASE);
    // attr keeps its top five bits and takes the frame's tile value below them.
    o.attr = static_cast<std::uint16_t>((o.attr & 0xF800) | static_cast<std::uint16_t>(p.tile));
    o.timer = add32(o.timer, -1);
    if (o.timer < 0)
        o.active = false;
}

void NinjutsuFx::riser(EffectObject& o, rom::RomBytes rom, EffectPosition const& position)
{
    // Program 6 keeps its age in ttl, counting up; rises in count.
    o.ttl = add32(o.ttl, 1);
    // Every fourth tick of age a spark is queued at the riser's current position.
    bool const shed = (o.ttl & 3) == 0;
    auto rise = [&] {
        o.count = add32(o.count, 1);
        o.y = add32(o.y, -8 * std::int64_t { ONE });
        o.state = STATE_RUN;
        if (shed)
            push_spark(o.x, o.y);
    };
    auto sweep_line = [&] {
        if (shed)
            push_spark(o.x, o.y);
        // While sweeping, y is pinned to the camera, 96 pixels below its top, jittering 0, 8, 16
        // and 24 pixels up over four ticks.
        o.y = with_fraction(std::int64_t { position.camera_y } + 96 - 8 * (ticks & 3), o.y);
    };

    if (o.state == STATE_NEW) {
        RiserRecord const& r = tables.risers[static_cast<std::uint32_t>(o.phase) & 3];
        // base picks a 16-byte window of drift bytes per sub-index; a zero delay rises on the very
        // first tick.
        o.base = 16 * (o.phase & 3);
        o.x = with_fraction(std::int64_t { r.x } + position.camera_x, o.x);
        o.y = with_fraction(std::int64_t { position.camera_y } + 352, o.y); // from below the screen
        o.hold = r.hold;
        o.offset = r.step;
        o.mapping = 0xDD;
        o.count = 0;
        o.steps = 0;
        if (r.delay > 0) {
            o.phase = r.delay - 1;
            o.state = STATE_RUN;
        } else {
            rise();
        }
        return;
    }
    // State 4 waits out the delay, then rises one step a tick until 28 rises, 224 pixels in all.
    if (o.state == STATE_RUN) {
        if (o.phase > 0) {
            o.phase -= 1;
        } else if (o.count < 28) {
            rise();
            if (o.count >= 28)
                o.state = STATE_8;
        } else {
            o.state = STATE_8;
        }
        return;
    }
    sweep_line();
    // State 8 holds for hold ticks, then slides offset pixels a tick for 12 ticks.
    if (o.state == STATE_8) {
        if (o.hold > 0) {
            o.hold -= 1;
            return;
        }
        if (o.steps < 12) {
            o.steps += 1;
            o.x = add32(o.x, std::int64_t { o.offset } * ONE);
        }
        if (o.steps < 12)
            return;
        o.state = STATE_12;
        o.phase = 64;
        o.count = 0;
    }
    // State 12 wobbles for 64 ticks by signed bytes read cyclically from its window, then slides
    // offset pixels a tick 64 more times and ends on the tick after.
    if (o.state == STATE_12) {
        if (o.phase > 0) {
            o.phase -= 1;
            std::uint64_t at
                = RISER_DRIFT + static_cast<std::uint64_t>(o.base) + (static_cast<std::uint32_t>(o.phase) & 15);
            // A failed read drifts by zero.
            auto drift = static_cast<std::int8_t>(rom::read_byte(rom, at).value_or(0));
            o.x = add32(o.x, std::int64_t { drift } * ONE);
            return;
        }
        if (o.count == 64) {
            o.active = false;
            return;
        }
        o.count = add32(o.count, 1);
        o.x = add32(o.x, std::int64_t { o.offset } * ONE);
    }
}

void NinjutsuFx::spark(EffectObject& s)
{
    if (s.state == STATE_NEW) {
        // seed steps as seed * 5 + 1 modulo 65536, once per new spark.
        seed = static_cast<std::uint16_t>(seed * 5 + 1);
        s.attr = 0x8000;
        // vx is the seed as a signed 16-bit value times four, low half cleared: seed 0x4001 gives
        // 0x10004, cleared to 0x10000, one pixel a tick.
        s.vx = wrap32(static_cast<std::int64_t>(static_cast<std::uint64_t>(std::int64_t { std::int16_t(seed) } * 4)
                                                & ~std::uint64_t { 0xFFFF }));
        s.vy = -4 * ONE;
        s.ay = 0x3400;
        // The low seed byte, signed and made even, moves y half a pixel per unit: 0x13 gives 18 *
        // 0x8000, 9 pixels down.
        std::int32_t drop = static_cast<std::int8_t>(seed & 0xFF) & ~1;
        s.y = add32(s.y, std::int64_t { drop } * 0x8000);
        s.state = STATE_RUN;
        s.ttl = 31;
    }
    // ttl 31..1 before the decrement gives frames 3, 2, 1, 0; the spark ends on tick 31.
    s.mapping = tables.spark_mappings[static_cast<std::uint32_t>(s.ttl >> 3) & 3];
    s.ttl -= 1;
    if (s.ttl <= 0)
        s.active = false;
}

} // namespace quillon::ninjutsu_fx
