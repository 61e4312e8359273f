/*
 * Runs the laser device each tick from the state kept in its LaserState. A flash step first checks
 * whether the player has left the device's bounds, and answers a finished lock with screen colour
 * commands. The head, markers, beam segments, particles and core then update in that order. These
 * parts coordinate through L.hits: the head's lock sets it to 1 to 4, its end sets -1 and sets off
 * the flash, the flash's end resets it to 0 for the next approach, and the departing core sets -2.
 * In the flash step's Leaving mode, -2 finishes the laser, which clears its active bit and removes
 * the device.
 */
#include "stage_objects/pass.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stage_objects {

namespace {

// n is taken mod 16, and 0 returns v unchanged. For example, rotating 0x8001 by 1 gives 0x0003.
std::uint16_t rotate_left(std::uint16_t v, unsigned n)
{
    n &= 15;
    return n == 0 ? v : std::uint16_t((v << n) | (v >> (16 - n)));
}

// Replaces the whole part of a 16.16 value and keeps its fraction. For example, 0x00038000 with
// whole 5 gives 0x00058000.
std::int32_t with_whole(std::int32_t fixed, std::int32_t whole)
{
    return std::int32_t((std::uint32_t(whole) << 16) | (std::uint32_t(fixed) & 0xFFFF));
}

// Adds modulo 2^32, so overflow wraps instead of being undefined.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) { return std::int32_t(std::uint32_t(a) + std::uint32_t(b)); }

// Clamps without assuming lo <= hi: the upper bound wins, as a compare-and-set pair would.
std::int64_t clamp_into(std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    // For example, lo 10, hi 5 and v 7 give 10, then 5.
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return v;
}

// While running, a Growing segment extends by its step each tick until its timer reaches 0 and it
// stays Out. Once leaving, an Out segment starts retracting for beam_time ticks, and a
// still-growing segment is dropped at once. A retracting segment is removed when its timer reaches
// 0. For example, a beam time of 3 grows for two ticks and is Out on the third.
void update_laser_segments(std::vector<LaserSegment>& segments, bool leaving, std::int32_t beam_time)
{
    std::erase_if(segments, [&](LaserSegment& s) {
        auto retract = [&] {
            s.timer = wrapping_add(s.timer, -1);
            if (s.timer == 0)
                return true;
            s.extent_x = wrapping_add(s.extent_x, -s.step_x);
            s.extent_y = wrapping_add(s.extent_y, -s.step_y);
            return false;
        };
        if (!leaving) {
            if (s.state == SegmentState::Growing) {
                s.timer = wrapping_add(s.timer, -1);
                if (s.timer == 0) {
                    s.state = SegmentState::Out;
                } else {
                    s.extent_x = wrapping_add(s.extent_x, s.step_x);
                    s.extent_y = wrapping_add(s.extent_y, s.step_y);
                }
            } else if (s.state == SegmentState::Retracting) {
                return retract();
            }
            return false;
        }
        if (s.state == SegmentState::Out) {
            s.state = SegmentState::Retracting;
            s.timer = beam_time;
            return false;
        }
        if (s.state == SegmentState::Growing)
            return true;
        if (s.state == SegmentState::Retracting)
            return retract();
        return false;
    });
}

bool update_laser_particle(LaserParticle& p, std::int32_t ax, std::int32_t ay, std::int32_t cy, ObjectOperands const& o,
                           std::vector<std::int16_t> const& sine)
{
    // A swirl circles the anchor by the sine table, with cosine read a quarter turn (256 of 1024)
    // ahead. x is widened by 0x11000/0x10000, or 1.0625. The radius is the signed low 16 bits
    // times 4 and shrinks by 1 each tick. The swirl is removed when its life reaches 0.
    if (p.variant == SWIRL) {
        if (!p.started) {
            p.started = 1;
            p.radius = o.swirl_radius;
            // A life of 0 or less from the cartridge would never run out.
            p.life = std::max(o.swirl_life, 1);
        }
        std::int64_t r4 = 4 * std::int64_t(std::int16_t(p.radius & 0xFFFF));
        std::int64_t cosine = sine[(p.angle + 256) & 1023];
        std::int64_t s = sine[p.angle & 1023];
        p.x = std::int32_t(ax + ((((cosine * 0x11000) >> 16) * r4) >> 16));
        p.y = std::int32_t(ay + ((r4 * s) >> 16) + o.swirl_dy);
        // Frames step once every 8 ticks of remaining life.
        p.frame = std::uint16_t((p.life >> 3) + o.swirl_frame);
        p.angle = std::uint16_t(p.angle + p.speed);
        p.radius = wrapping_add(p.radius, -1);
        p.life -= 1;
        return p.life > 0;
    }
    if (!p.started) {
        p.started = 1;
        // A spark starts at the camera plus spark_start_dy, in 16.16 form. Its whole vertical
        // speed is twice launch: -2 gives -4. Bits of seed add a random part, and gravity is added
        // in update_laser_core.
        p.y = std::int32_t(std::uint32_t(cy + o.spark_start_dy) << 16);
        p.drift = std::int16_t(p.seed) * 4;
        p.vy = std::int32_t((std::uint32_t(std::uint16_t(p.launch) & 0x7FFF) << 17)
                            | ((std::uint32_t(p.seed) * 32) & 0x1FFE0));
        // The signed low byte of seed, divided by 4, is the start offset in pixels. For example,
        // 0xF0 gives -4. drift then moves it each tick.
        p.offset = std::int32_t(std::uint32_t(std::int8_t(p.seed & 0xFF) >> 2) << 16);
    }
    p.offset = wrapping_add(p.offset, p.drift);
    p.x = wrapping_add(std::int32_t(std::uint32_t(ax) << 16), p.offset);
    // A spark is kept while its screen row, taken as unsigned 16 bits, is above spark_floor. A row
    // above the camera wraps large and removes it.
    return std::int32_t(std::uint16_t((p.y >> 16) - cy)) < o.spark_floor;
}

// Sound indices go through the sound_bytes table. An index of 0 or past the table's end plays
// nothing.
void laser_sound(Pass& pass, std::uint8_t i)
{
    auto const& sound_bytes = pass.objects.tables.sound_bytes;
    if (i != 0 && i < sound_bytes.size())
        pass.outcome.sounds.push_back(sound_bytes[i]);
}

// What one laser step sees of the camera, the player and where it aims.
struct LaserView {
    std::int32_t cx = 0, cy = 0;
    std::int32_t px = 0, py = 0;
    std::int32_t aim_x = 0, aim_y = 0;
    // The tick before the current one; the 3-, 7- and 1-bit masks below time sparks, swirls and
    // frames from it.
    std::uint64_t t = 0;
};

struct FlashOutcome {
    // raise lifts hazard damage this tick; finished removes the device.
    bool raise = false;
    bool finished = false;
};

// The flash that answers an ended lock, and the leaving once the player is out of the laser's box.
FlashOutcome update_laser_flash(Pass& pass, StageDevice const& device, LaserState& L, LaserView const& v)
{
    auto const& o = pass.objects.operands;
    // Nothing else writes the outcome while the laser runs, so its commands go there directly.
    auto& commands = pass.outcome.commands;
    auto restore_all = [&] {
        for (std::uint16_t line = 0; line < 4; ++line)
            commands.push_back({ RESTORE_LINE, { line, 0, 0 } });
    };
    FlashOutcome out;
    switch (L.flash_mode) {
    case FlashMode::Watching:
        // The box is inclusive of device.x_min..x_max and y_min..y_max, and is tested on player
        // feet.
        if (v.px < device.x_min || v.px > device.x_max || v.py < device.y_min || v.py > device.y_max) {
            L.flash_mode = FlashMode::Leaving;
        } else if (L.hits < 0) {
            commands.push_back({ SET_COLOURS, { 0, 0, o.flash_black_count } });
            for (std::uint16_t line = 1; line < 4; ++line)
                commands.push_back({ FILL_LINE, { line, o.flash_colour, 0 } });
            laser_sound(pass, o.laser_start_sound);
            L.flash_mode = FlashMode::Flashing;
            L.flash_count = 0;
            out.raise = true;
        }
        break;
    case FlashMode::Flashing:
        L.flash_count += 1;
        // Whenever count & flash_mask is 0 all four lines are restored, which clears the fill. At
        // flash_time the flash ends, and hits returns to 0 so the waiting head can come in again.
        if (L.flash_count == o.flash_time) {
            restore_all();
            L.flash_mode = FlashMode::Watching;
            L.flash_count = 0;
            L.hits = 0;
        } else if ((L.flash_count & o.flash_mask) == 0) {
            restore_all();
        }
        break;
    case FlashMode::Leaving:
        L.leaving = 1;
        // L.leaving is set every tick here. The device ends only once the core has left and set
        // hits to -2.
        out.finished = L.hits == -2;
        break;
    }
    return out;
}

void set_laser_head(LaserState& L, HeadState state)
{
    // Every change resets head_count except Locked to Waiting. Waiting does not use the count, and
    // leaving Waiting for ComingIn resets it.
    if (!(L.head_state == HeadState::Locked && state == HeadState::Waiting))
        L.head_count = 0;
    L.head_state = state;
}

// The head moves half a pixel a tick toward the aim inside its box and locks on when close enough.
void hunt_with_laser_head(LaserState& L, ObjectOperands const& o, LaserView const& v)
{
    // The head is first clamped into the camera-relative box, then stepped from its unclamped
    // whole position.
    std::int32_t before_x = L.head_x >> 16, before_y = L.head_y >> 16;
    std::int64_t x_lo = std::int64_t(v.cx) + o.laser_head_x_min;
    std::int64_t y_lo = std::int64_t(v.cy) + o.laser_head_y_min;
    L.head_x = with_whole(L.head_x, std::int32_t(clamp_into(before_x, x_lo, x_lo + o.laser_head_x_span)));
    L.head_y = with_whole(L.head_y, std::int32_t(clamp_into(before_y, y_lo, y_lo + o.laser_head_y_span)));
    auto toward = [](std::int32_t from, std::int32_t to) { return from < to ? 0x8000 : from > to ? -0x8000 : 0; };
    L.head_x = wrapping_add(L.head_x, toward(before_x, v.aim_x));
    L.head_y = wrapping_add(L.head_y, toward(before_y, v.aim_y));
    std::int64_t range = o.laser_capture_range;
    // For example, with a range of 4, a head at (100, 50), player x 103 and aim y 46 locks. The
    // test compares player x and aim y against the head.
    if (range >= std::llabs(std::int64_t(v.px) - before_x) && range >= std::llabs(std::int64_t(v.aim_y) - before_y)) {
        L.hits = 1;
        set_laser_head(L, HeadState::Locked);
    }
}

void update_laser_head(LaserState& L, ObjectOperands const& o, LaserView const& v)
{
    // The first update only changes the phase, and nothing moves that tick.
    if (L.phase == LaserPhase::Starting) {
        L.phase = LaserPhase::Running;
    } else if (L.phase == LaserPhase::Finished) {
    } else if (L.head_state != HeadState::Leaving && L.leaving) {
        L.head_state = HeadState::Leaving;
        L.head_attr = o.laser_head_attr;
        L.head_frame = o.laser_intro_frames[3];
        L.head_count = 8;
    } else {
        switch (L.head_state) {
        case HeadState::ComingIn:
            L.head_attr = o.laser_head_attr;
            L.head_x = with_whole(L.head_x, v.cx + o.laser_head_start_x);
            L.head_y = with_whole(L.head_y, v.cy + o.laser_head_start_y);
            // Counting 0, 8, ..., 120 shows intro frames 0 to 3, eight ticks each. At 128 the head
            // starts hunting.
            if (L.head_count >= 128) {
                set_laser_head(L, HeadState::Hunting);
            } else {
                L.head_frame = o.laser_intro_frames[L.head_count >> 5];
                L.head_count += 8;
                L.head_hidden = 0;
            }
            break;
        case HeadState::Hunting: hunt_with_laser_head(L, o, v); break;
        case HeadState::Locked:
            L.head_x = with_whole(L.head_x, v.aim_x);
            L.head_y = with_whole(L.head_y, v.aim_y);
            L.head_attr ^= o.laser_aim_flip;
            // The head follows the aim for 128 ticks with its attribute toggling. hits rises 1, 2,
            // 3, 4 every 32 ticks, then becomes -1 and the head hides.
            if (L.head_count >= 128) {
                L.hits = -1;
                set_laser_head(L, HeadState::Waiting);
                L.head_hidden = 1;
            } else {
                L.hits = std::int16_t(L.head_count / 32 + 1);
                L.head_count += 1;
            }
            break;
        case HeadState::Waiting:
            if (L.hits == 0)
                set_laser_head(L, HeadState::ComingIn);
            break;
        case HeadState::Leaving:
            L.head_attr = o.laser_head_attr;
            if (L.head_count >= 128) {
                L.phase = LaserPhase::Finished;
            } else {
                // XOR with 3 plays the intro frames backward: counts 8, 40, 72 and 104 show frames
                // 3, 2, 1 and 0. At 128 the phase becomes Finished.
                L.head_frame = o.laser_intro_frames[(L.head_count >> 5) ^ 3];
                L.head_count += 8;
            }
            break;
        }
    }
}

void add_laser_spark(Pass& pass, LaserState& L, std::int16_t launch)
{
    // Each spark's seed is a fresh random word. The launch value sets its starting fall speed.
    L.particles.push_back(
        LaserParticle { .variant = SPARK, .seed = pass.context.combat.random.word(), .launch = launch });
}

void set_laser_core(LaserState& L, CoreState state)
{
    L.core_state = state;
    L.core_count = 0;
}

// The core shakes down while it charges, and again while it leaves; false once it has gone.
bool charge_laser_core(Pass& pass, LaserState& L, LaserView const& v, bool leaving)
{
    auto const& o = pass.objects.operands;
    if (!leaving) {
        // While charging, core_dy falls from charge_time to 1. When the count reaches charge_time,
        // the core starts circling.
        if (L.core_count >= o.laser_charge_time) {
            set_laser_core(L, CoreState::Circling);
            return true;
        }
        L.core_dy = o.laser_charge_time - L.core_count;
        L.core_count = std::int8_t(L.core_count + 1);
    } else {
        L.core_frame = o.laser_core_base_frame;
        // core_count is 8-bit. Counting on past charge_time, it wraps negative after 127, and only
        // then is the core gone. So leaving lasts about 128 ticks.
        if (L.core_count < 0) {
            L.hits = -2;
            L.core_mode = CoreMode::Absent;
            return false;
        }
        std::int8_t old = L.core_count;
        L.core_count = std::int8_t(L.core_count + 1);
        if (old >= o.laser_charge_time) {
            L.core_done = 1;
            return true;
        }
        L.core_dy = wrapping_add(L.core_dy, 1);
    }
    // Toggling core_dx by 2 shakes the core sideways. A spark with launch -2 is added every fourth
    // tick.
    L.core_dx ^= 2;
    if ((v.t & 3) == 0)
        add_laser_spark(pass, L, std::int16_t(-2));
    return true;
}

// One step of the core by its state; false when it has gone and keeps no aim.
bool step_laser_core(Pass& pass, LaserState& L, LaserView const& v)
{
    auto const& o = pass.objects.operands;
    auto const& sine = pass.objects.tables.sine;
    switch (L.core_state) {
    case CoreState::Charging: return charge_laser_core(pass, L, v, false);
    case CoreState::Circling:
        // A locked head (hits > 0) starts firing. Otherwise the core orbits, with dy on a
        // double-angle sine, and sheds a spark every eighth tick.
        if (L.hits > 0) {
            set_laser_core(L, CoreState::Firing);
            laser_sound(pass, o.laser_fire_sound);
        } else {
            L.core_dx = sine[L.core_angle & 1023] >> 9;
            L.core_dy = sine[(2u * L.core_angle) & 1022] >> 12;
            L.core_angle = std::uint16_t(L.core_angle + 2);
            if ((v.t & 7) == 0)
                add_laser_spark(pass, L, std::int16_t(-1));
        }
        return true;
    case CoreState::Firing:
        if (L.core_mode != CoreMode::Starting)
            L.core_y = wrapping_add(L.core_y, 8);
        L.core_frame = o.laser_core_base_frame;
        if (L.hits < 0) {
            set_laser_core(L, CoreState::Circling);
        } else {
            // On odd ticks the firing frame follows hits 1 to 4. While hits is below 3, a swirl is
            // added every eighth tick. Its angle and speed come from the rotated seed: the top 12
            // bits and the low 4.
            if ((v.t & 1) == 1 && L.hits >= 1 && L.hits <= 4)
                L.core_frame = o.laser_fire_frames[L.hits - 1];
            if ((v.t & 7) == 0 && L.hits < 3) {
                std::uint16_t w = rotate_left(L.seed, unsigned((7 * (v.t >> 3)) & 15));
                L.particles.push_back(
                    LaserParticle { .variant = SWIRL, .angle = std::uint16_t(w >> 4), .speed = std::uint16_t(w & 15) });
            }
        }
        return true;
    case CoreState::Leaving: return charge_laser_core(pass, L, v, true);
    }
    return true;
}

void update_laser_core(Pass& pass, LaserState& L, LaserView const& v)
{
    auto const& o = pass.objects.operands;
    // An absent core is set up fresh in the charging state. After its first aim it becomes Placed
    // at the previous tick's aim.
    if (L.core_mode == CoreMode::Absent) {
        L.core_mode = CoreMode::Starting;
        L.core_dx = L.core_dy = L.aim_x = L.aim_y = 0;
        L.core_angle = 0;
        L.core_frame = o.laser_core_base_frame;
        L.core_done = L.core_set = 0;
        L.core_state = CoreState::Charging;
        L.core_count = 0;
    } else if (L.core_set) {
        L.core_mode = CoreMode::Placed;
        L.core_x = L.aim_x;
        L.core_y = L.aim_y;
    }
    // The switch to leaving happens once, with its sound.
    if (L.core_state != CoreState::Leaving && L.leaving) {
        set_laser_core(L, CoreState::Leaving);
        laser_sound(pass, o.laser_leave_sound);
    }
    // The aim is kept only while the core exists. It is the camera plus the core offset plus the
    // current shake or orbit.
    if (step_laser_core(pass, L, v)) {
        L.aim_x = std::int32_t(std::int64_t(v.cx) + L.core_dx + o.laser_core_x);
        L.aim_y = std::int32_t(std::int64_t(v.cy) + L.core_dy + o.laser_core_y);
        L.core_set = 1;
    }
    for (auto& p : L.particles)
        if (p.variant == SPARK) {
            p.vy = wrapping_add(p.vy, o.spark_gravity);
            p.y = wrapping_add(p.y, p.vy);
        }
}

} // namespace

bool update_laser(Pass& pass, StageDevice& device)
{
    // A device of this kind without laser state is removed.
    if (!device.laser)
        return false;
    auto& L = *device.laser;
    auto& c = pass.context;
    auto const& o = pass.objects.operands;
    LaserView v {
        .cx = c.camera_x, .cy = c.camera_y, .px = player_px(c), .py = player_py(c), .t = pass.objects.tick - 1
    };
    // The aim is the player's x and a height laser_aim_dy above the feet.
    v.aim_x = v.px;
    v.aim_y = std::int32_t(std::int64_t(v.py) - o.laser_aim_dy);
    // The flash step runs first, so it acts on the hits left by the previous tick.
    auto const flash = update_laser_flash(pass, device, L, v);

    if (!flash.finished) {
        std::uint16_t random = c.combat.random.word();
        // A random word of 0 falls back to seed·5+1 rotated by 7. For example, seed 1 gives 6, and
        // rotating gives 0x0300.
        L.seed = random != 0 ? random : rotate_left(std::uint16_t(L.seed * 5u + 1u), 7);
        update_laser_head(L, o, v);

        // The aim markers.
        if (!L.leaving) {
            // One marker sits at the left margin at the aim height. The other sits at the player's
            // x near the top of the view.
            L.markers[0] = { v.cx + o.laser_marker_margin, v.aim_y, std::uint16_t(o.laser_marker_attr + 1) };
            L.markers[1] = { v.px, std::int32_t(v.cy + 2 * std::int64_t(o.laser_marker_margin)), o.laser_marker_attr };
        }
        L.markers_shown = L.leaving ? 0 : 1;

        // Beams and particles.
        update_laser_segments(L.segments, L.leaving, o.laser_beam_time);
        // Particles circle the core's aim, or 0 while there is no core.
        std::int32_t anchor_x = L.core_mode == CoreMode::Absent ? 0 : L.aim_x;
        std::int32_t anchor_y = L.core_mode == CoreMode::Absent ? 0 : L.aim_y;
        std::erase_if(L.particles, [&](LaserParticle& p) {
            return !update_laser_particle(p, anchor_x, anchor_y, v.cy, o, pass.objects.tables.sine);
        });

        update_laser_core(pass, L, v);
    }

    // Hand-over.
    if (flash.raise)
        c.combat.hazard_damage = std::max(c.combat.hazard_damage, o.laser_hit_level);
    // When finished, the device clears its active bit, skips its updates for that tick and is
    // removed.
    if (flash.finished) {
        pass.objects.active_mask &= ~(1u << (device.record & 31));
        return false;
    }
    return true;
}

} // namespace quillon::stage_objects
