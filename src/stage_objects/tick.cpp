// The once-per-tick pass over the stage objects of the part.

#include "stage_objects/pass.h"

#include <algorithm>

namespace quillon::stage_objects {

namespace {

// Keeps only items whose alive field is exactly 1; any other value removes them, not just 0.
template <typename T>
void drop_dead(std::vector<T>& list)
{
    std::erase_if(list, [](T const& item) { return item.alive != 1; });
}

void activate(StageObjects& objects, TickContext& c, TickOutcome& outcome)
{
    // The edges and the camera are widened to 64 bits so the margin sums below cannot overflow.
    std::int64_t left = c.view.view_left;
    std::int64_t right = left + c.view.view_width;
    std::int64_t cx = c.camera_x, cy = c.camera_y;
    std::int32_t px = player_px(c), py = player_py(c);
    for (std::size_t n = 0; n < objects.records.size(); ++n) {
        auto const& r = objects.records[n];
        // Riders' obstacles test against the camera and a 320-pixel screen, the others against the
        // widened view. Both allow 64 pixels before x_min and 65 past x_max. For example, with
        // view_left 800 and width 160 the right edge is 960, and a record with x_min 1000 is in
        // range because 960 >= 936.
        bool in_x = r.kind == RIDER_OBSTACLE
            ? cx + 320 >= std::int64_t(r.x_min) - 64 && cx <= std::int64_t(r.x_max) + 65
            : right >= std::int64_t(r.x_min) - 64 && left <= std::int64_t(r.x_max) + 65;
        // Vertically the camera may sit from 320 above y_min to 65 below y_max.
        bool in_y = cy >= std::int64_t(r.y_min) - 320 && cy <= std::int64_t(r.y_max) + 65;
        if (!in_x || !in_y)
            continue;
        // The bit is the record index mod 32, so records whose indices differ by 32 share one bit.
        std::uint32_t bit = 1u << (n & 31);
        if (objects.active_mask & bit)
            continue;
        // The loop stops once the device list is full, so later records wait for a later
        // activation tick.
        if (objects.devices.size() > MAX_DEVICES - 1)
            break;
        if (!makes_device(r.kind))
            continue;
        // A lift builds only while bit 0 is clear and the high byte of its param equals the
        // current part.
        if (r.kind == LIFT && ((objects.active_mask & 1) || (r.param >> 8) != objects.stage.part))
            continue;
        // A laser builds only while the player's pixel position is inside its record rectangle.
        if (r.kind == LASER && !(r.x_min <= px && px <= r.x_max && r.y_min <= py && py <= r.y_max))
            continue;
        objects.devices.push_back(build_device(objects, c, outcome, n, r));
        // Setting the bit keeps this record from being built again while the bit stays set.
        objects.active_mask |= bit;
    }
}

// At most one stage hit is recorded per call, and none while one is already pending. Block debris
// on the player's layer comes first, and the first overlapping piece ends the scan whether or not
// it records a hit. Bursts hit only a player on layer 0, with damage 1.
void contact_damage(StageObjects& objects, TickContext& c)
{
    auto body = body_box(c);
    auto pending = [&] { return c.combat.contact_hit_prev.tag != section_combat::NO_HIT; };
    // A pending hit from the stage: kind 2 in the source's low word, the x above it.
    auto record = [&](std::int32_t x, std::uint8_t damage) {
        // The x goes through uint32 so a negative x fills the high word: x = -1 gives 0xFFFFFFFF
        // above kind 2.
        c.combat.contact_hit_prev = section_combat::ContactHit {
            .source = 2 + (std::uint64_t(std::uint32_t(x)) << 32), .damage = damage, .tag = 0, .code = 0
        };
    };
    std::uint8_t layer = player_layer(c);
    for (auto const& d : objects.block_debris) {
        if (d.layer != layer)
            continue;
        auto box = place_box(mapping_offset(c.view.mappings, d.frame), d.x, d.y, d.flip != 0);
        if (!boxes_overlap(box, body))
            continue;
        if (objects.tables.debris_damage != 0 && !pending()) {
            record(d.x, objects.tables.debris_damage);
            return;
        }
        break;
    }
    if (pending() || layer != 0)
        return;
    for (auto const& b : objects.bursts) {
        if (b.prev_frame == 0)
            continue;
        if (boxes_overlap(place_box(mapping_offset(c.view.mappings, b.prev_frame), b.x, b.y), body)) {
            record(b.x, 1);
            return;
        }
    }
}

// A device counts as on screen within 96 pixels outside either edge of the widened view and within
// 255 of camera_y + 112. With camera_y 0, that is y from -143 to 367.
void mark_off_screen(StageObjects& objects, TickContext const& c)
{
    std::int32_t left = c.view.view_left, width = c.view.view_width;
    for (auto& d : objects.devices) {
        bool inside = std::int64_t(left) - 96 < d.x && d.x < std::int64_t(left) + width + 96
            && std::llabs(std::int64_t(c.camera_y) + 112 - d.y) <= 255;
        d.off_screen = inside ? 0 : 1;
    }
}

} // namespace

TickOutcome StageObjects::update(TickContext& c)
{
    TickOutcome outcome;
    Pass pass { *this, c, outcome };

    auto body = body_box(c);
    // Walkers the bombs start are appended only after the bomb loop, and they are stepped later in
    // this same call.
    std::vector<Walker> started;
    for (auto& bomb : bombs)
        step_bomb(pass, bomb, body, started);
    walkers.insert(walkers.end(), started.begin(), started.end());
    drop_dead(bombs);

    for (auto& d : block_debris)
        step_block_debris(tables, d);
    drop_dead(block_debris);

    update_bursts(bursts);

    // Parity is read before the increment, so ticks 0, 2, 4 and so on activate records.
    if (tick % 2 == 0)
        activate(*this, c, outcome);
    tick += 1;

    for (auto& d : devices)
        d.contact = (d.kind == LIFT && d.contact != 0) || ((c.trigger_mask >> (d.record & 31)) & 1) ? 1 : 0;

    update_devices(pass);

    if (!boss_part) {
        // The body box is taken again because the devices may have carried or pushed the player.
        body = body_box(c);
        for (auto& p : pickups)
            step_pickup(pass, p, body);
        drop_dead(pickups);
    }

    for (auto& d : box_debris)
        step_box_debris(tables, d);
    drop_dead(box_debris);

    for (std::size_t i = 0; i < walkers.size(); ++i)
        step_walker(pass, i);
    drop_dead(walkers);

    // The timer drops before the test, so an effect made with timer 32 goes on its 32nd decrement.
    std::erase_if(timed_effects, [](TimedEffect& e) { return --e.timer <= 0; });
    // Each sparkle shows the next table frame per tick and goes once the table is exhausted.
    std::erase_if(sparkles, [&](Sparkle& s) {
        if (s.frame_index >= tables.sparkle_frames.size())
            return true;
        s.frame = tables.sparkle_frames[s.frame_index];
        s.frame_index += 1;
        return false;
    });

    // All motion is applied after every object has stepped, so contact and screen tests below see
    // the new positions.
    for (auto& d : devices)
        integrate(d);
    for (auto& p : pickups)
        integrate(p);
    for (auto& d : box_debris)
        integrate(d);
    for (auto& e : timed_effects)
        integrate(e);
    for (auto& s : sparkles)
        s.y -= 1;
    for (auto& b : bursts)
        integrate(b);
    for (auto& d : block_debris)
        integrate(d);

    contact_damage(*this, c);
    mark_off_screen(*this, c);
    return outcome;
}

} // namespace quillon::stage_objects
