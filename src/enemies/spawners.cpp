/*
 * Builds short-lived ambient effects (explosion debris, debris bursts and sprays, shatter shards
 * and single scatter particles) from the combat ROM tables and the combat random word. Each
 * spawner takes an angle, either masked from a random step or from a fixed table list, and turns
 * it into sine and cosine parts on the 1,024-step table. It scales those parts into velocities and
 * pushes the object onto the ambient list; some spawners also queue a sound. The forms taking
 * EnemyCtx read the tables, random word, ambient list and sound list from it, and the others are
 * handed those directly. The random word advances in call order, so adding, removing or reordering
 * a step shifts every later random result.
 */
#include "enemies/spawners.h"

#include "core/fixed.h"
#include "enemies/ctx.h"

namespace quillon::enemies {

namespace {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatRomTables;
using combat::Random;

// Each spray piece costs one step_debris, so a spray always advances the random word four times.
constexpr std::uint16_t SPRAY_PIECES = 4;
constexpr std::uint16_t SPRAY_ANGLE_MASK = 0x3F0; // 64 angles of 16 steps

// One turn is 1,024 steps; a short table reads as 0.
std::int32_t sine(CombatRomTables const& tables, std::uint32_t angle)
{
    // Any angle folds into one turn: 1,300 reads entry 276. An index past a short table gives 0
    // instead of reading out of range.
    auto const index = angle % 1024;
    return index < tables.sine_table.size() ? tables.sine_table[index] : 0;
}
// A quarter turn later on the 1,024-step circle: cosine at angle 0 reads sine entry 256.
std::int32_t cosine(CombatRomTables const& tables, std::uint32_t angle) { return sine(tables, angle + 256); }

// A shift by a ROM value, done on the bits as the cartridge's registers did.
std::int32_t shift_left(std::int32_t value, std::uint32_t shift)
{
    // The count is masked to 0..31, so a ROM shift of 33 acts as 1 and an oversized count never
    // reaches an undefined shift. The value is shifted as unsigned so that negative speeds shift
    // too, dropping the high bits.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << (shift & 31));
}

// The horizontal speed of debris from a cosine: 8.5 times it.
std::int32_t debris_speed(std::int32_t c) { return 8 * c + 2 * (c >> 2); }

// The sum is formed in 64 bits before wrap32, so adding a negative offset to a position near the
// 32-bit limit never overflows a signed int.
std::int32_t offset(std::int32_t base, std::int64_t by) { return wrap32(base + by); }

} // namespace

void spawn_explosion(CombatRomTables const& tables, Random& random, std::vector<AmbientObject>& ambient,
                     std::vector<std::uint8_t>& sounds, std::int32_t x, std::int32_t y,
                     combat::ExplosionParams const& params, std::uint8_t layer)
{
    // Counting from 1 gives the pieces delays 1 to explosion_count, so the first piece waits one
    // tick. A count of 0 makes no pieces.
    for (std::uint32_t i = 1; i <= tables.explosion_count; ++i) {
        // The word before the step feeds the position scatter through slow and dust, and the
        // stepped value r picks the angle. One step per piece serves both.
        auto const before = random.word();
        auto const r = random.step_debris();
        auto const angle = static_cast<std::uint16_t>((r & tables.explosion_angle_mask) + tables.explosion_angle_base);
        auto const s = sine(tables, angle);
        auto const c = cosine(tables, angle);
        AmbientObject piece;
        // x moves by -16..15 and y has 0..63 subtracted. For example, slow(before) & 31 = 20 gives
        // x + 4.
        piece.x = offset(x, -16 + (Random::slow(before) & 31));
        piece.y = offset(y, -(Random::dust(before) & 63));
        // (c >> 2) + 4c is about 4.25 times the cosine. With c = 256 that is 64 + 1,024 = 1,088,
        // and a vx_shift of 2 makes it 4,352.
        piece.vx = shift_left((c >> 2) + 4 * c, params.vx_shift);
        piece.vy = shift_left(4 * s, params.vy_shift);
        piece.ay = static_cast<std::int32_t>(tables.explosion_gravity);
        // The layer's low bit becomes attribute bit 15, and the whole layer is also stored in the
        // piece.
        piece.attr = static_cast<std::uint16_t>((layer & 1) << 15);
        piece.delay = static_cast<std::uint16_t>(i);
        piece.kind = AmbientKind::Debris;
        piece.layer = layer;
        ambient.push_back(piece);
    }
    sounds.push_back(params.sound);
}

void spawn_explosion_at(EnemyCtx& ctx, std::int32_t x, std::int32_t y, combat::ExplosionParams const& params)
{
    spawn_explosion(ctx.tables(), ctx.random(), ctx.ambient(), ctx.sounds(), x, y, params,
                    ctx.instances().current_layer());
}

void spawn_debris_burst(CombatRomTables const& tables, Random& random, std::vector<AmbientObject>& ambient,
                        std::vector<std::uint8_t>& sounds, std::int32_t camera_x, std::int32_t camera_y, std::int32_t x,
                        std::int32_t y)
{
    auto const& burst = tables.debris_burst;
    // The sound needs both nearness to the camera and a sound_row inside sound_list. The loop
    // below runs either way.
    if (near_camera(x, y, camera_x, camera_y) && burst.sound_row < tables.sound_list.size())
        sounds.push_back(tables.sound_list[burst.sound_row]);
    for (std::uint32_t i = 0; i < burst.pieces; ++i) {
        auto const angle = random.step_slow() & burst.angle_mask;
        AmbientObject piece;
        piece.x = x;
        piece.y = y;
        // debris_speed gives 8.5 times the cosine: c = 100 gives 800 + 50 = 850. The vertical
        // speed is a plain eight times the sine.
        piece.vx = debris_speed(cosine(tables, angle));
        piece.vy = 8 * sine(tables, angle);
        piece.mapping = burst.mapping;
        piece.kind = AmbientKind::Shard;
        ambient.push_back(piece);
    }
}

void spawn_debris_spray(EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    for (std::uint16_t i = 0; i < SPRAY_PIECES; ++i) {
        auto const before = ctx.random().word();
        auto const angle = ctx.random().step_debris() & SPRAY_ANGLE_MASK;
        AmbientObject piece;
        // dust feeds x and slow feeds y, the reverse of spawn_explosion's pairing. x spreads over
        // -32..31 around the point.
        piece.x = offset(x, -32 + (Random::dust(before) & 63));
        piece.y = offset(y, -(Random::slow(before) & 63));
        piece.vx = debris_speed(cosine(ctx.tables(), angle));
        piece.vy = 8 * sine(ctx.tables(), angle);
        piece.kind = AmbientKind::Debris;
        ctx.ambient().push_back(piece);
    }
}

void spawn_shatter(EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    auto const& tables = ctx.tables();
    // A group without frames has nothing to show and makes no shards.
    auto const shards = [&](auto const& angles, std::vector<std::uint16_t> const& frames, std::uint32_t vy_shift,
                            std::uint32_t gravity, AmbientKind kind) {
        if (frames.empty())
            return;
        for (std::uint16_t const angle : angles) {
            AmbientObject piece;
            piece.x = x;
            piece.y = y;
            piece.vx = debris_speed(cosine(tables, angle));
            // Large shards shift the sine left by 4 (times 16) and small shards by 3 (times 8).
            // Both groups use the same horizontal debris_speed.
            piece.vy = shift_left(sine(tables, angle), vy_shift);
            piece.ay = static_cast<std::int32_t>(gravity);
            piece.mapping = frames.front();
            piece.kind = kind;
            ctx.ambient().push_back(piece);
        }
    };
    shards(tables.shard_angles, tables.shard_frames, 4, tables.shard_gravity, AmbientKind::Shard);
    shards(tables.small_shard_angles, tables.small_shard_frames, 3, tables.small_shard_gravity,
           AmbientKind::SmallShard);
    // The shatter sound is queued even when both frame lists are empty and no shard was made.
    ctx.sounds().push_back(tables.shatter_sound);
}

void spawn_scatter_particle(EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint16_t pattern)
{
    // Returning here happens before any random step, so a bad pattern leaves the random word
    // untouched.
    if (pattern >= SCATTER_PATTERNS)
        return;
    auto const& tables = ctx.tables();
    // scatter_patterns holds (mask, base) pairs. Pattern 2 reads entries 4 and 5.
    auto const mask = tables.scatter_patterns[2 * pattern];
    auto const base = tables.scatter_patterns[2 * pattern + 1];
    auto const angle = static_cast<std::uint16_t>((ctx.random().step_slow() & mask) + base);
    // The random step above has already been taken, so an empty frame list still advances the
    // random word.
    if (tables.scatter_frames.empty())
        return;
    auto const s = sine(tables, angle);
    auto const c = cosine(tables, angle);
    auto const t = (c >> 2) + 4 * c;
    // Placed 16 ticks of its own velocity out, so that it arrives at (x, y).
    AmbientObject particle;
    // The offset is 16 times t in 16.16: whole pixels t >> 12 and fraction (t << 4) & 0xFFFF. With
    // t = 4,096 that is exactly 1 pixel and fraction 0. y does the same with 16 times 4s as s >>
    // 10 and s << 6, matching vy = -4s.
    particle.x = offset(x, t >> 12);
    particle.x_frac = static_cast<std::uint16_t>(static_cast<std::uint32_t>(t) << 4);
    particle.y = offset(y, s >> 10);
    particle.y_frac = static_cast<std::uint16_t>(static_cast<std::uint32_t>(s) << 6);
    particle.vx = -t;
    particle.vy = -4 * s;
    particle.mapping = tables.scatter_frames.front().second;
    particle.attr = tables.scatter_attr;
    // The layer is attribute bit 15, the same bit spawn_explosion fills from the layer.
    particle.layer = static_cast<std::uint8_t>(tables.scatter_attr >> 15);
    particle.kind = AmbientKind::Scatter;
    ctx.ambient().push_back(particle);
}

} // namespace quillon::enemies
