#include "stage_objects/pass.h"

#include "movement/player/probes.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stage_objects {

namespace {

using player_animation::Anim;

constexpr std::uint8_t SOUND_START = 57;
constexpr std::uint8_t SOUND_STOP = 37;
constexpr std::uint8_t SOUND_FLOAT = 39;
constexpr std::uint8_t SOUND_EXPLODE = 56;
constexpr std::uint8_t STAGE_EVENT_DOOR = 5;
constexpr std::uint8_t STAGE_EVENT_OBSTACLE = 11;
constexpr std::uint8_t PISTON_HIT_LEVEL = 2;
constexpr std::uint16_t CRUSHED_ANIM = 41;

std::uint64_t anim_of(TickContext const& c) { return std::uint64_t(c.player.animation.anim); }

// Animations in which the player cannot be steered: devices neither start nor crush then.
bool uncontrollable(TickContext const& c)
{
    switch (anim_of(c)) {
    case 30: case 41: case 42: case 43: case 46: case 54: case 62: return true;
    default: return false;
    }
}

std::uint8_t read_contact(StageDevice& d)
{
    std::uint8_t c = d.contact;
    d.contact = 0;
    return c;
}

// How far the player's feet are below the device's y.
std::int32_t feet_below(TickContext const& c, StageDevice const& d)
{
    return std::int32_t(std::int64_t(player_py(c)) - d.y);
}

// Stands the player on the device's top, moving with vertical speed s; lifted by `top` pixels.
void carry(TickContext& c, StageDevice const& d, std::int32_t s, std::int64_t top = 0)
{
    std::int64_t feet = (std::int64_t(d.y) * 65536 + d.frac_y + s) >> 8;
    c.player.y = std::int32_t(std::uint32_t(feet - top * 256));
}

void crush(TickContext& c, TickOutcome& outcome)
{
    c.combat.health = 0;
    c.combat.player_dead = 1;
    c.combat.shield_hits = 0;
    auto& p = c.player;
    p.animation.anim = Anim(CRUSHED_ANIM);
    p.animation.anim_pos = 0;
    p.animation.finished = 0;
    p.animation.loop28 = 0;
    p.vx = p.vy = 0;
    p.squat = p.jump_hold = p.running = p.run_armed = p.push_back_ticks = p.hanging = p.squatting = p.squat_started = 0;
    outcome.player_crushed = 1;
}

void clear_active(StageObjects& objects, StageDevice const& d) { objects.active_mask &= ~(1u << (d.record & 31)); }

combat::HitBox device_box(StageDevice const& d, std::int32_t x) { return place_box(d.box, x, d.y); }

bool shuttle(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    d.vx = d.vy = 0;
    std::uint8_t contact = read_contact(d);
    if (contact && (d.param & 1)) {
        d.param &= ~1u;
        request_sound(p.objects.tables, p.outcome, SOUND_START);
    }
    if (d.param & 1)
        return true;
    bool vertical = d.param >= 256;
    std::int32_t pos = vertical ? d.y : d.x;
    std::int32_t lo = vertical ? d.y_min : d.x_min;
    std::int32_t hi = vertical ? d.y_max : d.x_max;
    if (pos < lo || pos >= hi)
        d.param ^= 0x80;
    std::int32_t s = (d.param & 0x80) ? -0xC000 : 0xC000;
    if (vertical) {
        d.vy = s;
        if (contact && feet_below(c, d) < 11)
            carry(c, d, s);
    } else {
        d.vx = s;
        if (contact && feet_below(c, d) < 17) {
            c.player.x = std::int32_t(std::uint32_t(c.player.x) + std::uint32_t(s / 256));
            carry(c, d, 0);
        }
    }
    return true;
}

bool lift(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    d.vy = 0;
    bool held = uncontrollable(c);
    std::int32_t speed = 0;
    std::int32_t py = player_py(c);
    if (!held) {
        if (d.param & 0x80) {
            speed = 0;
        } else if (d.param & 1) {
            if (d.contact) {
                d.param &= 0xFF7E;
                p.outcome.lift_started = 1;
                request_sound(p.objects.tables, p.outcome, SOUND_START);
                d.last_player_y = py;
                d.base_y = d.y - c.camera_y + 128;
            }
            return true;
        } else if (d.y > d.y_min) {
            d.vy = speed = -0x8000;
            if (std::llabs(std::int64_t(py) - d.last_player_y) > 255)
                d.y = d.base_y + c.camera_y - 128;
            d.last_player_y = py;
            d.base_y = d.y - c.camera_y + 128;
        } else {
            d.param |= 0x80;
            request_sound(p.objects.tables, p.outcome, SOUND_STOP);
        }
    }
    if (read_contact(d) && feet_below(c, d) <= 16) {
        carry(c, d, speed);
        std::int32_t px = player_px(c);
        std::int32_t feet = player_py(c);
        if (assets::LAYER0_SOLID_CODES.contains(c.terrain.cell_code(px, feet - 64))) {
            auto& anim = c.player.animation.anim;
            if (std::uint64_t(anim) <= 4)
                anim = Anim(std::uint64_t(anim) + 7);
            c.player.ceiling_squeeze = 1;
            if (!held && assets::LAYER0_SOLID_CODES.contains(c.terrain.cell_code(px, feet - 48)))
                crush(c, p.outcome);
        }
    }
    return true;
}

bool falling_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::uint8_t contact = read_contact(d);
    if (d.state == 0) {
        if (!contact || feet_below(c, d) > 16)
            return true;
        std::uint64_t anim = anim_of(c);
        if (anim == 1 || anim == 8 || anim == 28) {
            d.state = 1;
            d.counter = 96;
        }
    }
    if (d.timer > 0) {
        d.timer -= 1;
        if ((d.timer & 2) == 0)
            d.x ^= 1;
        if (contact && feet_below(c, d) <= 16)
            carry(c, d, d.vy);
        return true;
    }
    d.ay = 0x1000;
    d.counter = d.counter == 0 ? 95 : d.counter - 1;
    if (d.counter == 0)
        return false;
    if (contact && feet_below(c, d) <= 16)
        carry(c, d, d.vy);
    return true;
}

std::int32_t sign_of(std::int32_t v) { return (v > 0) - (v < 0); }

bool path_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    switch (d.state) {
    case 1:
        d.frame ^= 0x101;
        d.timer -= 1;
        if (d.timer == 0) {
            request_sound(p.objects.tables, p.outcome, SOUND_START);
            d.state = 2;
            d.step = 0;
        }
        break;
    case 2: {
        d.timer = std::max(d.timer - 1, 0);
        d.counter = std::max(d.counter - 1, 0);
        if (d.timer == 0 && d.counter == 0) {
            auto const& list = p.objects.tables.step_lists[d.param & 3];
            StepPair pair = d.step < list.size() ? list[d.step] : StepPair {};
            d.step += 1;
            if (pair.first == 0 && pair.second == 0) {
                d.state = 3;
                d.timer = 64;
            } else {
                std::int32_t a = std::int8_t(pair.first), b = std::int8_t(pair.second);
                d.timer = std::abs(a);
                d.counter = std::abs(b);
                d.vx = sign_of(a) * 65536;
                d.vy = sign_of(b) * 65536;
            }
        }
        break;
    }
    case 0:
    case 3:
        d.vx = d.vy = d.ax = d.ay = 0;
        d.frame ^= 0x101;
        d.timer -= 1;
        if (d.timer == 0) {
            clear_active(p.objects, d);
            return false;
        }
        break;
    default:
        break;
    }
    if (read_contact(d) && feet_below(c, d) <= 16) {
        c.player.x = std::int32_t(std::uint32_t(c.player.x) + std::uint32_t(d.vx / 256));
        carry(c, d, d.vy);
    }
    return true;
}

bool rider_obstacle(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    d.timer -= 1;
    if (d.timer == 0)
        return false;
    d.vx = -0x80000;
    std::int32_t h = d.x - 8;
    if (d.param < 256) {
        if (uncontrollable(c) || std::llabs(std::int64_t(h) - player_px(c)) > 15)
            return true;
        std::int32_t py = player_py(c);
        if (std::int64_t(d.y) - 32 <= py && py <= d.y)
            p.outcome.rider_hit = 1;
    } else if (d.state == 0) {
        if (d.layer == player_layer(c) && boxes_overlap(body_box(c), device_box(d, h))) {
            d.state = 1;
            d.frame = 0;
            d.solid = 0;
            c.combat.hurt_kind = STAGE_EVENT_OBSTACLE;
            request_sound(p.objects.tables, p.outcome, SOUND_STOP);
            for (std::int32_t v = -6; v <= -1; ++v)
                p.objects.timed_effects.push_back(TimedEffect {
                    .x = h, .y = d.y, .vx = 0x8000, .vy = v * 65536, .ax = 0, .ay = 0x3400, .timer = 32, .frame = 245 });
        }
    }
    return true;
}

bool door_trigger(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    if (d.param > 255)
        return true;
    if (d.state == 0 && read_contact(d) == 1 && c.player.up_pressed == 1)
        d.state = 1;
    if (d.state == 1) {
        c.combat.hurt_kind = STAGE_EVENT_DOOR;
        c.combat.invulnerable_timer = 16;
        p.outcome.palette_request = 1;
        p.outcome.palette_value = d.param;
    }
    return true;
}

bool sinking_column(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    if (d.y > 639)
        return false;
    std::uint8_t contact = read_contact(d);
    bool near = std::int64_t(player_py(c)) - d.y + 128 < 16;
    auto column_carry = [&] { carry(c, d, d.vy, 128); };
    if (d.state == 1) {
        d.ay = 0x400;
        if (near && contact)
            column_carry();
    } else if (d.state == 0 && contact && near) {
        std::uint64_t anim = anim_of(c);
        if (anim == 8 || anim == 1) {
            d.state = 1;
            request_sound(p.objects.tables, p.outcome, SOUND_START);
            d.ay = 0x400;
        }
        column_carry();
    }
    return true;
}

bool item_box(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    auto& objects = p.objects;
    auto const& t = objects.tables;
    if (d.off_screen) {
        clear_active(objects, d);
        return false;
    }
    if (read_contact(d) && d.param < 256) {
        std::int64_t e = std::int64_t(d.y) - player_py(c);
        bool grouped = (anim_of(c) & ~std::uint64_t(7)) == t.item_box_state_group;
        if (e >= t.item_box_high || (grouped && e >= t.item_box_low))
            c.player.y = std::int32_t(std::uint32_t(std::int64_t(d.y) - t.item_box_top) << 8);
    }
    if (p.attacks.empty())
        return true;
    auto target = place_box(t.item_box_hit_box, d.x, d.y);
    auto const* attack = first_strike(p, target, d.layer);
    if (!attack)
        return true;
    if (attack->kind == section_combat::AttackSource::Swing)
        p.outcome.sounds.push_back(t.item_box_hit_sound);
    else
        end_strike(p, *attack);
    std::uint16_t k = d.param & 7;
    if (k == 7) {
        objects.bombs.push_back(Bomb { .x = d.x, .y = d.y, .timer = 30, .period = 0, .count = 5, .frame = 0,
                                       .state = 1, .alive = 1, .layer = d.layer });
        push_box_debris(objects.box_debris, d.x, d.y - 8);
    } else if (objects.pickups.size() <= MAX_PICKUPS - 1 && (k > 1 || objects.melee_only == 0)) {
        Pickup pickup;
        pickup.x = d.x;
        pickup.y = d.y - 8;
        pickup.frame = t.item_frames[k];
        pickup.item = std::uint8_t(k);
        pickup.layer = d.layer;
        objects.pickups.push_back(pickup);
    }
    return false;
}

bool crumbling_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::uint8_t contact = read_contact(d);
    if (d.state == 0 && !contact)
        return true;
    d.state = 1;
    if (d.timer <= 0) {
        spawn_block_debris(p.objects, d.x, d.y, d.layer, c.camera_x, c.camera_y, p.outcome.sounds);
        return false;
    }
    d.timer -= 1;
    if (contact && feet_below(c, d) < 16)
        c.player.y = std::int32_t(std::uint32_t(d.y) << 8);
    return true;
}

bool fuse_bomb(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    auto& objects = p.objects;
    std::uint8_t contact = read_contact(d);
    if (d.state == 0) {
        if (!contact)
            return true;
        d.state = 1;
        d.frame = 248;
    }
    if (d.state == 2) {
        d.counter -= 1;
        return d.counter != 0;
    }
    if (d.state != 1)
        return true;
    if (d.timer < 1) {
        request_sound(objects.tables, p.outcome, SOUND_EXPLODE);
        for (auto const& row : objects.tables.burst_table) {
            Burst b;
            b.origin_x = b.x = std::int32_t(std::uint32_t(d.x) + std::uint32_t(row.dx));
            b.origin_y = b.y = d.y;
            b.start_vx = row.start_vx;
            b.start_vy = row.start_vy;
            b.repeats = row.repeats;
            b.period = row.period;
            objects.bursts.push_back(b);
        }
        d.vy = -0x40000;
        d.ay = 0x3400;
        d.state = 2;
        d.counter = 31;
        return true;
    }
    d.timer -= 1;
    std::uint16_t r = c.combat.random.step_slow();
    objects.sparkles.push_back(Sparkle { .frame_index = 0, .x = d.x + (std::int8_t(r & 0xFF) >> 2), .y = d.y + 16,
                                         .frame = 0 });
    if (contact && feet_below(c, d) <= 15)
        c.player.y = std::int32_t(std::uint32_t(d.y) << 8);
    return true;
}

bool pusher(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::int32_t g = d.base_y - 240;
    if (g < -15)
        d.y += 32;
    if (g >= 16)
        d.y -= 32;
    if (d.y > d.y_max)
        d.y = d.y_max;
    if (d.y < d.y_min)
        d.y = d.y_min;
    d.base_y = d.y - c.camera_y + 128;
    std::int64_t next = (std::int64_t(d.x) * 65536 + d.frac_x + d.vx) >> 16;
    if ((d.vx < 0 && next < d.x_min) || (d.vx > 0 && next >= d.x_max)) {
        d.vx = 0;
        request_sound(p.objects.tables, p.outcome, SOUND_STOP);
    }
    auto body = body_box(c);
    if (d.layer == player_layer(c) && body.half_w > 0 && body.half_h > 0 && d.box.half_h > 0) {
        std::int64_t a = std::llabs(std::int64_t(d.x) + d.box.dx - body.x);
        std::int64_t b = std::llabs(std::int64_t(d.y) + d.box.dy - body.y);
        std::int64_t reach_h = std::int64_t(body.half_h) + d.box.half_h;
        auto crush_unless_held = [&] {
            if (!uncontrollable(c))
                crush(c, p.outcome);
            d.vx = 0;
        };
        if (a < std::int64_t(body.half_w) + 8 && b < reach_h) {
            crush_unless_held();
        } else if (a < std::int64_t(body.half_w) + 24 && b < reach_h) {
            auto& pl = c.player;
            bool sliding = anim_of(c) == 25 && (pl.animation.anim_pos <= 256 || pl.vx <= 0);
            if (!sliding) {
                pl.wall_blocked = 1;
                pl.wall_dir = 1;
                pl.wall_code = 1;
                pl.wall_low = 1;
            }
            if (a < std::int64_t(body.half_w) + 18) {
                pl.x = std::int32_t((std::uint32_t(d.x) << 8) + (std::uint32_t(pl.x) & 0xFF) - 0x2100u);
                if (c.terrain.is_solid_for(d.x - 47, player_py(c) - 16, false))
                    crush_unless_held();
            }
        }
    }
    d.contact = 0;
    return true;
}

bool piston(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::int32_t speed = 0;
    if (d.timer > 0) {
        d.timer -= 1;
        d.vy = 0;
    } else {
        bool up_first = d.param & 1;
        std::uint8_t s = d.state;
        d.vy = !up_first ? (s == 0 ? 0x60000 : -0x10000) : (s == 0 ? -0x60000 : 0x10000);
        bool down = d.vy > 0;
        std::int32_t limit = down ? d.y_max : d.y_min;
        if (down ? d.y >= limit : d.y <= limit) {
            d.y = limit;
            d.vy = 0;
            d.state ^= 1;
            d.timer = 64;
            if (s == 0)
                request_sound(p.objects.tables, p.outcome, SOUND_STOP);
        } else {
            speed = d.vy;
        }
    }
    if (read_contact(d) && feet_below(c, d) + 80 <= 15)
        carry(c, d, speed, 80);
    if (d.layer == player_layer(c) && std::abs(speed) > 0x10000
        && boxes_overlap(body_box(c), device_box(d, d.x)))
        c.combat.hazard_damage = std::max(c.combat.hazard_damage, PISTON_HIT_LEVEL);
    return true;
}

bool float_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::uint8_t contact = read_contact(d);
    d.vy = contact ? d.timer : std::int32_t(0u - std::uint32_t(d.timer));
    if ((d.vy < 0 && d.y <= d.y_min) || (d.vy >= 0 && d.timer != 0 && d.y >= d.y_max))
        d.vy = 0;
    bool bobs = (d.param >> 8) == 2;
    if (contact) {
        if (d.state == 0 && bobs) {
            d.state = 1;
            request_sound(p.objects.tables, p.outcome, SOUND_FLOAT);
        }
        if (std::int64_t(feet_below(c, d)) + d.counter <= 15)
            carry(c, d, d.vy, d.counter);
    } else {
        d.state = 0;
        if (d.vy == 0 && bobs) {
            static constexpr std::int32_t BOB[] = { 0, 1, 2, 1 };
            d.y = d.y_min = d.base_y + BOB[c.anim_counter & 3];
        }
    }
    return true;
}

bool drift_platform(Pass& p, StageDevice& d)
{
    if (d.off_screen)
        return false;
    d.vy = std::int16_t(d.param) * 4096;
    if (read_contact(d) == 1 && feet_below(p.context, d) <= 16)
        carry(p.context, d, d.vy);
    return true;
}

bool collapsing_platform(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    if (d.state == 1 && d.timer > 0) {
        d.timer -= 1;
        if ((d.timer & 3) == 0)
            d.x ^= 2;
    }
    if (d.state == 1 && d.timer == 0) {
        d.solid = 0;
        if (d.counter > 0) {
            d.counter = std::max(d.counter - 16, 0);
            d.frame = std::uint16_t((d.counter >> 8) + 291);
        }
    }
    if (read_contact(d) && feet_below(c, d) <= 15) {
        d.state = 1;
        c.player.y = std::int32_t(std::uint32_t(d.y) << 8);
    }
    return true;
}

bool update_device(Pass& p, StageDevice& d)
{
    switch (d.kind) {
    case SHUTTLE: return shuttle(p, d);
    case LIFT: return lift(p, d);
    case FALLING_PLATFORM: return falling_platform(p, d);
    case PATH_PLATFORM: return path_platform(p, d);
    case RIDER_OBSTACLE: return rider_obstacle(p, d);
    case DOOR_TRIGGER: return door_trigger(p, d);
    case SINKING_COLUMN: return sinking_column(p, d);
    case ITEM_BOX: return item_box(p, d);
    case CRUMBLING_PLATFORM: return crumbling_platform(p, d);
    case FUSE_BOMB: return fuse_bomb(p, d);
    case PUSHER: return pusher(p, d);
    case PISTON: return piston(p, d);
    case FLOAT_PLATFORM: return float_platform(p, d);
    case LASER: return update_laser(p, d);
    case DRIFT_PLATFORM: return drift_platform(p, d);
    case COLLAPSING_PLATFORM: return collapsing_platform(p, d);
    default: return true;
    }
}

LaserState new_laser(ObjectOperands const& o)
{
    LaserState laser;
    for (auto beam = o.laser_beams.rbegin(); beam != o.laser_beams.rend(); ++beam)
        laser.segments.push_back(LaserSegment { .step_x = beam->x * 256, .step_y = beam->y * 256, .timer = o.laser_beam_time,
                                                .attr = beam->attr, .state = 0 });
    laser.head_hidden = 1;
    laser.core_mode = 2;
    return laser;
}

} // namespace

StageDevice build_device(StageObjects& objects, TickContext& context, TickOutcome& outcome, std::uint64_t index,
                         StageObjectRecord const& record)
{
    auto const& mappings = context.combat.mappings;
    auto const& t = objects.tables;
    StageDevice d;
    d.kind = record.kind;
    d.record = index;
    d.x_min = record.x_min;
    d.x_max = record.x_max;
    d.y_min = record.y_min;
    d.y_max = record.y_max;
    d.x = record.x;
    d.y = record.y;
    std::uint16_t param = record.param;
    auto keyed = [&](std::uint16_t key, std::uint16_t frame) {
        d.box = mapping_offset(mappings, key);
        d.frame = frame;
    };
    auto platform = [&](std::uint8_t cell) {
        d.solid = 1;
        d.cell = cell;
        d.param = param;
    };
    switch (record.kind) {
    case SHUTTLE: keyed(255, 255); platform(7); break;
    case LIFT: {
        std::uint16_t key = (param & 1) ? 262 : 244;
        keyed(key, key);
        d.layer = std::uint8_t((param & 1) ^ 1);
        platform(1);
        d.param = 1;
        break;
    }
    case FALLING_PLATFORM: {
        static constexpr std::uint16_t FRAMES[] = { 246, 246, 254, 255, 257, 258, 260, 264 };
        std::uint16_t frame = FRAMES[std::min<std::uint16_t>(param >> 8, 7)];
        keyed(frame, frame);
        d.timer = param & 0xFF;
        platform(7);
        break;
    }
    case PATH_PLATFORM: keyed(257, 257); d.state = 1; d.timer = 64; platform(7); break;
    case RIDER_OBSTACLE: {
        std::uint16_t key = param < 256 ? 242 : 243;
        keyed(key, key);
        d.layer = param < 256 ? 1 : 0;
        d.timer = 512;
        platform(0);
        break;
    }
    case DOOR_TRIGGER: d.box = { 0, -4, 8, 4 }; d.frame = 0; platform(0); break;
    case SINKING_COLUMN: keyed(256, 256); platform(1); break;
    case ITEM_BOX:
        d.box = t.item_box_box;
        d.frame = std::uint16_t(t.item_box_frame + ((param >> 8) & 1));
        d.param = param & 0x7FFF;
        d.layer = std::uint8_t(param >> 15);
        d.solid = (param & 0x100) ? 0 : 1;
        d.cell = (param & 0x100) ? 0 : t.item_box_cell;
        break;
    case CRUMBLING_PLATFORM: keyed(247, 247); d.timer = param; platform(2); break;
    case FUSE_BOMB: keyed(248, 0); d.timer = param; platform(1); break;
    case PUSHER: {
        std::uint16_t key = param < 256 ? 267 : 259;
        keyed(key, key);
        d.vx = std::int8_t(param & 0xFF) * 2048;
        platform(1);
        break;
    }
    case PISTON: keyed(261, 261); platform(1); break;
    case FLOAT_PLATFORM: {
        std::uint16_t key = (param & 0x200) ? 266 : 261;
        keyed(key, key);
        d.counter = (param & 0x200) ? 0 : 80;
        d.timer = (param & 0xFF) * 4096;
        if (param & 0x100)
            d.timer = -d.timer;
        d.base_y = d.y_min;
        platform(1);
        break;
    }
    case LASER: {
        keyed(262, 262);
        d.laser = new_laser(objects.operands);
        d.param = param;
        std::uint8_t sound = objects.operands.laser_leave_sound;
        if (sound != 0)
            request_sound(t, outcome, sound);
        break;
    }
    case DRIFT_PLATFORM: {
        std::uint16_t key = std::uint16_t(264 + ((param >> 8) & 1));
        keyed(key, key);
        d.layer = 1;
        platform(7);
        break;
    }
    case COLLAPSING_PLATFORM: keyed(293, 293); d.timer = param; d.counter = 512; platform(1); break;
    default: d.param = param; break;
    }
    (void)context;
    return d;
}

void update_devices(Pass& pass)
{
    auto& devices = pass.objects.devices;
    // Devices never add devices, so the list is stable while they run.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (update_device(pass, devices[i])) {
            if (kept != i)
                devices[kept] = std::move(devices[i]);
            ++kept;
        }
    }
    devices.resize(kept);
}

} // namespace quillon::stage_objects
