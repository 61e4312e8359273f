#include "stage_objects/pass.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stage_objects {

namespace {

std::uint16_t rotate_left(std::uint16_t v, unsigned n)
{
    n &= 15;
    return n == 0 ? v : std::uint16_t((v << n) | (v >> (16 - n)));
}

std::int32_t with_whole(std::int32_t fixed, std::int32_t whole)
{
    return std::int32_t((std::uint32_t(whole) << 16) | (std::uint32_t(fixed) & 0xFFFF));
}

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) { return std::int32_t(std::uint32_t(a) + std::uint32_t(b)); }

// Clamps without assuming lo <= hi: the upper bound wins, as a compare-and-set pair would.
std::int64_t clamp_into(std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return v;
}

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
            if (s.state == 0) {
                s.timer = wrapping_add(s.timer, -1);
                if (s.timer == 0) {
                    s.state = 4;
                } else {
                    s.extent_x = wrapping_add(s.extent_x, s.step_x);
                    s.extent_y = wrapping_add(s.extent_y, s.step_y);
                }
            } else if (s.state == 8) {
                return retract();
            }
            return false;
        }
        if (s.state == 4) {
            s.state = 8;
            s.timer = beam_time;
            return false;
        }
        if (s.state == 0)
            return true;
        if (s.state == 8)
            return retract();
        return false;
    });
}

bool update_laser_particle(LaserParticle& p, std::int32_t ax, std::int32_t ay, std::int32_t cy,
                           ObjectOperands const& o, std::vector<std::int16_t> const& sine)
{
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
        p.frame = std::uint16_t((p.life >> 3) + o.swirl_frame);
        p.angle = std::uint16_t(p.angle + p.speed);
        p.radius = wrapping_add(p.radius, -1);
        p.life -= 1;
        return p.life > 0;
    }
    if (!p.started) {
        p.started = 1;
        p.y = std::int32_t(std::uint32_t(cy + o.spark_start_dy) << 16);
        p.drift = std::int16_t(p.seed) * 4;
        p.vy = std::int32_t((std::uint32_t(std::uint16_t(p.launch) & 0x7FFF) << 17)
                            | ((std::uint32_t(p.seed) * 32) & 0x1FFE0));
        p.offset = std::int32_t(std::uint32_t(std::int8_t(p.seed & 0xFF) >> 2) << 16);
    }
    p.offset = wrapping_add(p.offset, p.drift);
    p.x = wrapping_add(std::int32_t(std::uint32_t(ax) << 16), p.offset);
    return std::int32_t(std::uint16_t((p.y >> 16) - cy)) < o.spark_floor;
}

} // namespace

bool update_laser(Pass& pass, StageDevice& device)
{
    if (!device.laser)
        return false;
    auto& L = *device.laser;
    auto& c = pass.context;
    auto const& o = pass.objects.operands;
    auto const& tables = pass.objects.tables;
    std::int32_t cx = c.camera_x, cy = c.camera_y;
    std::uint64_t t = pass.objects.tick - 1;
    std::int32_t px = player_px(c), py = player_py(c);
    // Nothing else writes the outcome while the laser runs, so its sounds and commands go there directly.
    auto& commands = pass.outcome.commands;
    auto sound = [&](std::uint8_t i) {
        if (i != 0 && i < tables.sound_bytes.size())
            pass.outcome.sounds.push_back(tables.sound_bytes[i]);
    };
    bool raise = false;
    bool finished = false;

    auto restore_all = [&] {
        for (std::uint16_t line = 0; line < 4; ++line)
            commands.push_back({ RESTORE_LINE, { line, 0, 0 } });
    };
    switch (L.flash_mode) {
    case 0:
        if (px < device.x_min || px > device.x_max || py < device.y_min || py > device.y_max) {
            L.flash_mode = 2;
        } else if (L.hits < 0) {
            commands.push_back({ SET_COLOURS, { 0, 0, o.flash_black_count } });
            for (std::uint16_t line = 1; line < 4; ++line)
                commands.push_back({ FILL_LINE, { line, o.flash_colour, 0 } });
            sound(o.laser_start_sound);
            L.flash_mode = 1;
            L.flash_count = 0;
            raise = true;
        }
        break;
    case 1:
        L.flash_count += 1;
        if (L.flash_count == o.flash_time) {
            restore_all();
            L.flash_mode = 0;
            L.flash_count = 0;
            L.hits = 0;
        } else if ((L.flash_count & o.flash_mask) == 0) {
            restore_all();
        }
        break;
    case 2:
        L.leaving = 1;
        finished = L.hits == -2;
        break;
    default:
        break;
    }

    if (!finished) {
        std::uint16_t random = c.combat.tick.random.word();
        L.seed = random != 0 ? random : rotate_left(std::uint16_t(L.seed * 5u + 1u), 7);

        // The head.
        auto set_head = [&](std::uint8_t state) {
            if (!(L.head_state == 8 && state == 12))
                L.head_count = 0;
            L.head_state = state;
        };
        std::int32_t aim_x = px, aim_y = std::int32_t(std::int64_t(py) - o.laser_aim_dy);
        if (L.phase == 0) {
            L.phase = 1;
        } else if (L.phase == 2) {
        } else if (L.head_state != 16 && L.leaving) {
            L.head_state = 16;
            L.head_attr = o.laser_head_attr;
            L.head_frame = o.laser_intro_frames[3];
            L.head_count = 8;
        } else {
            switch (L.head_state) {
            case 0:
                L.head_attr = o.laser_head_attr;
                L.head_x = with_whole(L.head_x, cx + o.laser_head_start_x);
                L.head_y = with_whole(L.head_y, cy + o.laser_head_start_y);
                if (L.head_count >= 128) {
                    set_head(4);
                } else {
                    L.head_frame = o.laser_intro_frames[L.head_count >> 5];
                    L.head_count += 8;
                    L.head_hidden = 0;
                }
                break;
            case 4: {
                std::int32_t before_x = L.head_x >> 16, before_y = L.head_y >> 16;
                std::int64_t x_lo = std::int64_t(cx) + o.laser_head_x_min;
                std::int64_t y_lo = std::int64_t(cy) + o.laser_head_y_min;
                L.head_x = with_whole(L.head_x, std::int32_t(clamp_into(before_x, x_lo, x_lo + o.laser_head_x_span)));
                L.head_y = with_whole(L.head_y, std::int32_t(clamp_into(before_y, y_lo, y_lo + o.laser_head_y_span)));
                auto toward = [](std::int32_t from, std::int32_t to) { return from < to ? 0x8000 : from > to ? -0x8000 : 0; };
                L.head_x = wrapping_add(L.head_x, toward(before_x, aim_x));
                L.head_y = wrapping_add(L.head_y, toward(before_y, aim_y));
                std::int64_t range = o.laser_capture_range;
                if (range >= std::llabs(std::int64_t(px) - before_x) && range >= std::llabs(std::int64_t(aim_y) - before_y)) {
                    L.hits = 1;
                    set_head(8);
                }
                break;
            }
            case 8:
                L.head_x = with_whole(L.head_x, aim_x);
                L.head_y = with_whole(L.head_y, aim_y);
                L.head_attr ^= o.laser_aim_flip;
                if (L.head_count >= 128) {
                    L.hits = -1;
                    set_head(12);
                    L.head_hidden = 1;
                } else {
                    L.hits = std::int16_t(L.head_count / 32 + 1);
                    L.head_count += 1;
                }
                break;
            case 12:
                if (L.hits == 0)
                    set_head(0);
                break;
            default:
                L.head_attr = o.laser_head_attr;
                if (L.head_count >= 128) {
                    L.phase = 2;
                } else {
                    L.head_frame = o.laser_intro_frames[(L.head_count >> 5) ^ 3];
                    L.head_count += 8;
                }
                break;
            }
        }

        // The aim markers.
        if (!L.leaving) {
            L.markers[0] = { cx + o.laser_marker_margin, aim_y, std::uint16_t(o.laser_marker_attr + 1) };
            L.markers[1] = { px, std::int32_t(cy + 2 * std::int64_t(o.laser_marker_margin)), o.laser_marker_attr };
        }
        L.markers_shown = L.leaving ? 0 : 1;

        // Beams and particles.
        update_laser_segments(L.segments, L.leaving, o.laser_beam_time);
        std::int32_t anchor_x = L.core_mode == 2 ? 0 : L.aim_x;
        std::int32_t anchor_y = L.core_mode == 2 ? 0 : L.aim_y;
        std::erase_if(L.particles, [&](LaserParticle& p) {
            return !update_laser_particle(p, anchor_x, anchor_y, cy, o, tables.sine);
        });

        // The core.
        auto spark = [&](std::int16_t launch) {
            L.particles.push_back(
                LaserParticle { .variant = SPARK, .seed = c.combat.tick.random.word(), .launch = launch });
        };
        auto set_core = [&](std::uint8_t state) {
            L.core_state = state;
            L.core_count = 0;
        };
        if (L.core_mode == 2) {
            L.core_mode = 0;
            L.core_dx = L.core_dy = L.aim_x = L.aim_y = 0;
            L.core_angle = 0;
            L.core_frame = o.laser_core_base_frame;
            L.core_done = L.core_set = L.core_state = 0;
            L.core_count = 0;
        } else if (L.core_set) {
            L.core_mode = 1;
            L.core_x = L.aim_x;
            L.core_y = L.aim_y;
        }
        if (L.core_state != 12 && L.leaving) {
            set_core(12);
            sound(o.laser_leave_sound);
        }
        bool skip_aim = false;
        switch (L.core_state) {
        case 0:
            if (L.core_count < o.laser_charge_time) {
                L.core_dy = o.laser_charge_time - L.core_count;
                L.core_count = std::int8_t(L.core_count + 1);
                L.core_dx ^= 2;
                if ((t & 3) == 0)
                    spark(std::int16_t(-2));
            } else {
                set_core(4);
            }
            break;
        case 4:
            if (L.hits > 0) {
                set_core(8);
                sound(o.laser_fire_sound);
            } else {
                L.core_dx = tables.sine[L.core_angle & 1023] >> 9;
                L.core_dy = tables.sine[(2u * L.core_angle) & 1022] >> 12;
                L.core_angle = std::uint16_t(L.core_angle + 2);
                if ((t & 7) == 0)
                    spark(std::int16_t(-1));
            }
            break;
        case 8:
            if (L.core_mode != 0)
                L.core_y = wrapping_add(L.core_y, 8);
            L.core_frame = o.laser_core_base_frame;
            if (L.hits < 0) {
                set_core(4);
            } else {
                if ((t & 1) == 1 && L.hits >= 1 && L.hits <= 4)
                    L.core_frame = o.laser_fire_frames[L.hits - 1];
                if ((t & 7) == 0 && L.hits < 3) {
                    std::uint16_t w = rotate_left(L.seed, unsigned((7 * (t >> 3)) & 15));
                    L.particles.push_back(LaserParticle { .variant = SWIRL, .angle = std::uint16_t(w >> 4),
                                                          .speed = std::uint16_t(w & 15) });
                }
            }
            break;
        default:
            L.core_frame = o.laser_core_base_frame;
            if (L.core_count < 0) {
                L.hits = -2;
                L.core_mode = 2;
                skip_aim = true;
            } else {
                std::int8_t old = L.core_count;
                L.core_count = std::int8_t(L.core_count + 1);
                if (old < o.laser_charge_time) {
                    L.core_dy = wrapping_add(L.core_dy, 1);
                    L.core_dx ^= 2;
                    if ((t & 3) == 0)
                        spark(std::int16_t(-2));
                } else {
                    L.core_done = 1;
                }
            }
            break;
        }
        if (!skip_aim) {
            L.aim_x = std::int32_t(std::int64_t(cx) + L.core_dx + o.laser_core_x);
            L.aim_y = std::int32_t(std::int64_t(cy) + L.core_dy + o.laser_core_y);
            L.core_set = 1;
        }
        for (auto& p : L.particles)
            if (p.variant == SPARK) {
                p.vy = wrapping_add(p.vy, o.spark_gravity);
                p.y = wrapping_add(p.y, p.vy);
            }
    }

    // Hand-over.
    if (raise)
        c.combat.tick.hazard_damage = std::max(c.combat.tick.hazard_damage, o.laser_hit_level);
    if (finished) {
        pass.objects.active_mask &= ~(1u << (device.record & 31));
        return false;
    }
    return true;
}

} // namespace quillon::stage_objects
