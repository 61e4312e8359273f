/*
 * Builds the round-2 boss's children, particles and screen signals, which the fight code calls
 * each tick. Shots, drops and burst fragments are copies of templates in Boss2, stamped with the
 * current instance index as parent and gated by live_objects() against child_limit. child_pass()
 * later walks the objects with that parent: it turns shots that reach the floor into sparkles,
 * settles drops, and bursts settled drops during Sweep. Ambient effects start from particle() and
 * then get their speeds, timers and mappings. Palette work goes out as GameSignal entries:
 * health_lines() picks base or health colours for each line, push_flash() fills every line, and
 * the wave helpers emit wobble signals while stepping the shared Boss2State.
 */
#include "bosses/round2/boss2.h"

#include "core/fixed.h"
#include "enemies/ctx.h"

#include <algorithm>

namespace quillon::bosses::boss2 {

namespace {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;
using game_types::GameSignal;
using game_types::PaletteOp;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

constexpr std::uint8_t PALETTE_LINES = 4;

// A short sine table reads as 0 rather than past its end.
std::int32_t sine(combat::CombatRomTables const& tables, std::uint32_t angle)
{
    // The angle is masked to 0..1023, so any angle that wraps still maps into the table.
    auto const i = angle & 1023u;
    return i < tables.sine_table.size() ? tables.sine_table[i] : 0;
}

bool owned_by(CombatObject const& object, std::uint64_t slot)
{
    // A parent that is set and equals the slot is not enough: the object must also have active
    // exactly 1, so objects deactivated earlier in a pass are skipped.
    return object.parent && *object.parent == slot && object.active == 1;
}

AmbientObject particle(combat::AmbientKind kind, std::int32_t x, std::int32_t y)
{
    AmbientObject object;
    object.kind = kind;
    object.x = x;
    object.y = y;
    return object;
}

AmbientObject burst_particle(CombatObject const& drop, std::uint16_t random, std::int32_t x, std::int32_t y)
{
    auto const& smoke = drop.break_effect;
    auto burst = particle(AmbientKind::SpinningPiece, x, y);
    // Both bytes with the top bit set: the burst flies up and to the left, slowly.
    burst.vx = static_cast<std::int8_t>((random & 0xFF) | 0x80) * 1024;
    burst.vy = static_cast<std::int8_t>((random >> 8) | 0x80) * 1024;
    // The burst's timer and frame divider both come from the drop's effect_timer.
    burst.timer = smoke.effect_timer;
    burst.frame_div = smoke.effect_timer;
    burst.mapping = smoke.effect_mapping;
    burst.step = smoke.effect_landed;
    return burst;
}

void push_op(std::vector<GameSignal>& out, PaletteOp const& op) { out.push_back(signal::Palette { op }); }

// The burst of a drop: its particle, as many fragments as the limit allows, and the sound.
void burst(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    // The particle takes one random word. Fragments follow burst_velocities in order, and the
    // count is taken again before each one, so the list is cut short once hostile objects reach
    // child_limit. The sound is pushed even when no fragment fits.
    enemies::push_ambient_object(ctx, burst_particle(p.drop_template, ctx.random().word(), x, y));
    for (auto const& [vx, vy] : p.burst_velocities) {
        if (live_objects(ctx) >= p.child_limit)
            break;
        auto fragment = p.shot_template;
        fragment.parent = ctx.instances().current_index();
        fragment.x = x;
        fragment.y = y;
        fragment.vx = vx;
        fragment.vy = vy;
        enemies::push_combat_object(ctx, std::move(fragment));
    }
    ctx.sounds().push_back(p.burst_sound);
}

// One of the drop's frames by its age: the attribute steps through its tiles.
std::uint16_t drop_attribute(Boss2 const& p, std::uint16_t age)
{
    // Example: a period of 8, a count of 3 and an age of 20 give 20 / 8 = 2, then 2 % 3 = 2, so
    // the attribute is 8.
    return static_cast<std::uint16_t>((age / p.drop_frame_period) % p.drop_frame_count * 4u);
}

void health_lines(Boss2 const& p, std::vector<GameSignal>& out, std::int32_t health, bool fade)
{
    auto base = [&](std::uint8_t line) -> PaletteOp {
        if (fade)
            return palette::FadeToBase { line };
        return palette::RestoreBase { line };
    };
    // Any health above start_health shows the base colours on every line: they fade toward them
    // when fade is set and are restored at once otherwise.
    if (health > p.start_health) {
        for (std::uint8_t line = 0; line < PALETTE_LINES; ++line)
            push_op(out, base(line));
        return;
    }
    // Negative health is clamped to entry 0. at() throws std::out_of_range for a health past the
    // table's entries.
    auto const& colours = p.health_palette.at(static_cast<std::size_t>(std::max(health, 0)));
    for (std::uint8_t line = 0; line < PALETTE_LINES; ++line) {
        // Only the line that health_palette names takes the health colours; every other line goes
        // back to its base.
        if (line != p.health_palette.line)
            push_op(out, base(line));
        else if (fade)
            push_op(out, palette::FadeTo { colours, line });
        else
            push_op(out, palette::SetLine { colours, line });
    }
}

} // namespace

std::size_t live_objects(enemies::EnemyCtx const& ctx)
{
    // Counts hostile objects with active exactly 1 across all combat objects, not only this boss's
    // children.
    return static_cast<std::size_t>(
        std::count_if(ctx.combat_objects().begin(), ctx.combat_objects().end(),
                      [](CombatObject const& o) { return o.hostile != 0 && o.active == 1; }));
}

void spawn_child(Boss2 const& p, enemies::EnemyCtx& ctx, CombatObject const& object, std::int32_t x, std::int32_t y,
                 Boss2Motion const& motion)
{
    // At the limit the spawn is dropped silently, and the caller is not told.
    if (live_objects(ctx) >= p.child_limit)
        return;
    auto child = object;
    // The parent index is what owned_by() matches in child_pass.
    child.parent = ctx.instances().current_index();
    child.x = x;
    child.y = y;
    child.vx = motion.vx;
    child.vy = motion.vy;
    child.ax = motion.ax;
    child.ay = motion.ay;
    child.x_frac = motion.x_frac;
    child.y_frac = motion.y_frac;
    enemies::push_combat_object(ctx, std::move(child));
}

void push_drops(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    // Last speed first; the bob angles put the four a quarter turn apart.
    for (int i = 3; i >= 0; --i) {
        if (live_objects(ctx) >= p.child_limit)
            continue;
        auto drop = p.drop_template;
        drop.bob_angle = static_cast<std::uint16_t>(512 * i);
        drop.parent = ctx.instances().current_index();
        drop.x = x;
        drop.y = y;
        drop.vx = p.drop_speeds[static_cast<std::size_t>(i)];
        enemies::push_combat_object(ctx, std::move(drop));
    }
}

void child_pass(Boss2 const& p, enemies::EnemyCtx& ctx, Boss2Phase boss_phase)
{
    // Positions first: the pushes below grow the list being walked.
    std::vector<std::pair<std::int32_t, std::int32_t>> splashes, bursts;
    for (auto& object : ctx.combat_objects()) {
        if (!owned_by(object, ctx.instances().current_index()))
            continue;
        // A shot at or below the floor is deactivated and its position is queued for a sparkle.
        if (object.mapping == p.shot_template.mapping && object.y >= p.shot_floor_y) {
            object.active = 0;
            splashes.emplace_back(object.x, object.y);
            continue;
        }
        if (object.mapping != p.drop_template.mapping)
            continue;
        object.attr = drop_attribute(p, object.age);
        if (object.settled != 0) {
            // A settled drop bobs around settle_y by the table value shifted down 10 bits,
            // advancing drop_bob_speed each pass.
            object.y = add(object.settle_y, sine(ctx.tables(), object.bob_angle) >> 10);
            object.bob_angle = static_cast<std::uint16_t>(object.bob_angle + p.drop_bob_speed);
            // Settled drops burst only while the boss is in Sweep.
            if (boss_phase == Boss2Phase::Sweep) {
                object.active = 0;
                bursts.emplace_back(object.x, object.y);
            }
        } else if (object.y >= p.drop_settle_y) {
            // A drop reaching settle_y is stopped and pinned: vx becomes 1, every other motion
            // value becomes 0, and y snaps to drop_settle_y.
            object.vx = 1;
            object.vy = object.ax = object.ay = 0;
            object.x_frac = object.y_frac = 0;
            object.settled = 1;
            object.settle_y = p.drop_settle_y;
        }
    }
    auto const splash_mapping
        = ctx.tables().sparkle_frames.empty() ? std::uint16_t { 0 } : ctx.tables().sparkle_frames.front();
    for (auto const& [x, y] : splashes) {
        auto splash = particle(AmbientKind::Sparkle, x, y);
        splash.vy = -1;
        splash.mapping = splash_mapping;
        splash.flicker = 1;
        enemies::push_ambient_object(ctx, splash);
    }
    // Bursts run after the walk. Drops deactivated above no longer pass live_objects()' active
    // test, so their fragments have that room under child_limit.
    for (auto const& [x, y] : bursts)
        burst(p, ctx, x, y);
}

void follow_orbits(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    // Moves the origin of every Orbit particle in the ambient list, whoever spawned it.
    for (auto& object : ctx.ambient()) {
        if (object.kind != AmbientKind::Orbit)
            continue;
        object.origin_x = x;
        object.origin_y = add(y, p.orbit_y_offset);
    }
}

void spawn_particles(Boss2 const& p, std::vector<AmbientObject>& ambient, combat::Random& random, std::int32_t x,
                     std::int32_t y)
{
    static constexpr std::array<std::int32_t, 4> DUST_SPEEDS = { 0, 1, -2, -1 };
    for (std::uint64_t i = 0; i < p.dust_count; ++i) {
        auto const r = random.step_slow();
        auto dust = particle(AmbientKind::BouncingPiece, x, y);
        // Bits 6 and 7 of the random word pick the whole-unit x speed. Bits 13 and 14 give a y
        // speed of -4 to -1: bits of 3 give -1 × 65536. Bit 0 picks one of two mappings.
        dust.vx = DUST_SPEEDS[(r >> 6) & 3] * 65536;
        dust.vy = (-4 + ((r >> 13) & 3)) * 65536;
        dust.ay = p.dust_gravity;
        dust.timer = p.dust_life - 1;
        dust.mapping = static_cast<std::uint16_t>(p.dust_mapping + (r & 1));
        ambient.push_back(dust);
    }
    // n runs from spark_count - 1 down to 0. n & 7 cycles through the eight motions, so a count
    // above 8 repeats them.
    for (auto n = p.spark_count; n-- > 0;) {
        auto const r = random.step_slow();
        auto const& motion = p.spark_motions[n & 7];
        auto spark = particle(AmbientKind::SpinningPiece, x, y);
        spark.vx = motion.vx;
        spark.vy = motion.vy;
        spark.ax = motion.ax;
        spark.ay = motion.ay;
        spark.x_frac = motion.x_frac;
        spark.y_frac = motion.y_frac;
        spark.timer = p.spark_life;
        spark.mapping = p.spark_mapping;
        // The delay is the masked random bits plus 1, so it is at least 1.
        spark.delay = static_cast<std::uint16_t>((r & p.spark_delay_mask) + 1u);
        spark.frame_div = p.spark_life;
        spark.step = p.spark_frames;
        ambient.push_back(spark);
    }
}

void push_glint(enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    auto const r = ctx.random().step_slow();
    // Each byte of the random word, signed, is an offset of -16 to +15.
    auto glint = particle(AmbientKind::Debris, add(x, static_cast<std::int8_t>(r >> 8) >> 3),
                          add(y, static_cast<std::int8_t>(r & 0xFF) >> 3));
    // Uses the first debris frame, or mapping 0 when the table is empty.
    glint.mapping = ctx.tables().debris_frames.empty() ? std::uint16_t { 0 } : ctx.tables().debris_frames.front();
    enemies::push_ambient_object(ctx, glint);
}

void push_after_image(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint16_t mapping,
                      std::int32_t life)
{
    auto image = particle(AmbientKind::BouncingPiece, x, y);
    // Like the flares and dust, the timer is one below the life given.
    image.timer = life - 1;
    image.mapping = mapping;
    image.attr = p.trail_attribute;
    image.counted = 1;
    enemies::push_ambient_object(ctx, image);
}

void push_flare(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::int32_t vx)
{
    auto flare = particle(AmbientKind::BouncingPiece, x, y);
    flare.vx = vx;
    flare.timer = p.flare_life - 1;
    flare.mapping = p.flare_mapping;
    enemies::push_ambient_object(ctx, flare);
}

void push_orbiter(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint16_t tick)
{
    // The random word turned by a step that moves on every fourth tick: angle and speed without a random step.
    auto const turn = (7u * (tick >> 2)) % 16u;
    auto const r = ctx.random().word();
    // Example: tick 8 gives tick >> 2 = 2 and a turn of (7 × 2) % 16 = 14, so the word is rotated
    // left 14 bits. A turn of 0 uses the word as it is.
    auto const q = static_cast<std::uint16_t>(turn == 0 ? r : (r << turn) | (r >> (16u - turn)));
    auto orbiter = particle(AmbientKind::Orbit, x, y);
    orbiter.origin_x = x;
    orbiter.origin_y = add(y, p.orbit_y_offset);
    orbiter.timer = p.orbit_life;
    orbiter.mapping = static_cast<std::uint16_t>(p.orbit_mapping + (p.orbit_life >> 3));
    orbiter.attr = p.orbit_attribute;
    // The rotated word's top 12 bits become the phase and its low 4 bits the step.
    orbiter.phase_word = static_cast<std::uint16_t>(q >> 4);
    orbiter.step = static_cast<std::uint8_t>(q & 15);
    enemies::push_ambient_object(ctx, orbiter);
}

void spawn_shot_flash(Boss2 const& p, std::vector<AmbientObject>& ambient, std::int32_t x, std::int32_t y)
{
    auto flash = particle(AmbientKind::BouncingPiece, x, add(y, p.shot_flash_y_offset));
    // The flash speeds are whole units, scaled by 65536.
    flash.vx = wrap32(std::int64_t { p.shot_flash_speed_x } * 65536);
    flash.vy = wrap32(std::int64_t { p.shot_flash_speed_y } * 65536);
    flash.ay = p.shot_flash_gravity;
    flash.timer = 65535;
    flash.mapping = p.shot_flash_mapping;
    flash.attr = p.shot_flash_attribute;
    flash.step = 3;
    ambient.push_back(flash);
}

void show_health_palette(Boss2 const& p, std::vector<GameSignal>& out, std::int32_t health)
{
    health_lines(p, out, health, false);
}

void fade_lines_to_health_palette(Boss2 const& p, std::vector<GameSignal>& out, std::int32_t health)
{
    health_lines(p, out, health, true);
}

void push_flash(Boss2 const& p, std::vector<GameSignal>& out)
{
    for (std::uint8_t line = 0; line < PALETTE_LINES; ++line)
        push_op(out, palette::FillLine { p.flash_colour, line });
}

void push_wave_rising(Boss2 const& p, enemies::EnemyCtx& ctx, Boss2State& s)
{
    ctx.signals().push_back(signal::MirrorOn {});
    ctx.signals().push_back(signal::WobbleOn { static_cast<std::uint16_t>(s.wave_amplitude()),
                                               static_cast<std::uint16_t>(s.wave_angle()) });
    // The angle wraps at 16 bits. The amplitude grows by wave_amplitude_step each call and is held
    // at wave_amplitude_max.
    s.wave_angle() = (s.wave_angle() + p.wave_phase_step) & 0xFFFF;
    s.wave_amplitude()
        = std::min(wrap32(std::int64_t { s.wave_amplitude() } + p.wave_amplitude_step), p.wave_amplitude_max);
}

void push_wave_falling(Boss2 const& p, enemies::EnemyCtx& ctx, Boss2State& s)
{
    ctx.signals().push_back(signal::WobbleOn { static_cast<std::uint16_t>(s.wave_amplitude()),
                                               static_cast<std::uint16_t>(s.wave_angle()) });
    s.wave_angle() = (s.wave_angle() + p.wave_phase_step) & 0xFFFF;
    // On the way down no MirrorOn is sent, and the amplitude stops at 0.
    s.wave_amplitude() = std::max(wrap32(std::int64_t { s.wave_amplitude() } - p.wave_amplitude_step), 0);
}

void cycle_colours(Boss2 const& p, std::vector<GameSignal>& out, std::uint16_t tick)
{
    // One colour component stepping down through eight values, a step every 4 ticks.
    auto const fall = static_cast<std::uint16_t>((static_cast<std::uint16_t>(-tick) & 0x1C) << 3);
    push_op(out, palette::SetEntry { fall, 2, 9 });
    if ((tick & 3) != 0)
        return;
    // On every fourth tick, step = tick >> 2 picks a palette group through the 16-entry sequence
    // and a colour pair from the eight. The group's entry 7 is replaced by the pair's first
    // colour.
    auto const step = static_cast<std::size_t>(tick >> 2);
    auto const& group = p.cycle_palettes[p.cycle_sequence[step & 15]];
    auto const [first, second] = p.cycle_colours[step & 7];
    palette::HalfLine colours {};
    std::copy(group.begin(), group.end(), colours.begin());
    colours[7] = first;
    push_op(out, palette::SetEntries { colours, 3, 5 });
    push_op(out, palette::SetEntry { second, 3, 13 });
}

} // namespace quillon::bosses::boss2
