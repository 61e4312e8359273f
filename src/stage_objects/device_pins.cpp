// The devices' bursts, platforms pinned to a boss's points, and the devices
// the player's probes stand on.

#include "stage_objects/pass.h"

#include "player/probes.h"

#include <algorithm>

namespace quillon::stage_objects {

// Each tick copies frame into prev_frame, then runs the burst's timer. A timer of 0 restarts the
// burst; otherwise the timer counts down, and reaching 0 ends a period. Ending a period uses up
// one repeat and either removes the burst or restarts it. For example, period 3 and repeats 2 give
// timer 2, 1, 0 (restart), 2, 1, 0 (removed). With period 1, the restart leaves the timer at 0, so
// every tick ends a period.
void update_bursts(std::vector<Burst>& bursts)
{
    std::erase_if(bursts, [](Burst& b) {
        b.prev_frame = b.frame;
        // A period or repeat count below 1 from the cartridge would never end; it counts as 1.
        auto restart = [&] {
            b.frame = 924;
            b.x = b.origin_x;
            b.y = b.origin_y;
            // Only the whole part is reset from start_vx. The low 16 bits, the fraction, of the
            // current vx are kept; the same holds for vy below.
            b.vx = std::int32_t((std::uint32_t(b.start_vx) << 16) | (std::uint32_t(b.vx) & 0xFFFF));
            b.vy = std::int32_t((std::uint32_t(b.start_vy) << 16) | (std::uint32_t(b.vy) & 0xFFFF));
            b.ay = -0x8000;
            b.timer = std::max(b.period, 1) - 1;
        };
        auto period_ends = [&] {
            // A count already at 0 or below stays at 0 and ends the burst. So repeats of 0 and 1
            // both last a single period.
            b.repeats = b.repeats > 0 ? b.repeats - 1 : 0;
            if (b.repeats == 0)
                return true;
            restart();
            return false;
        };
        if (b.timer == 0) {
            restart();
            if (b.timer == 0 && period_ends())
                return true;
        } else {
            b.timer -= 1;
            if (b.timer == 0 && period_ends())
                return true;
        }
        // The frame advances on ticks where the timer, after this tick's step, is even, so at most
        // every other tick.
        if ((b.timer & 1) == 0)
            b.frame += 1;
        return false;
    });
}

// Without points, every pinned platform is dropped. With points, records 30 and 31 are moved to
// the first and second point, or created there with a hit box taken from their frame's mapping.
// Calling this every tick therefore only moves them after the first call.
void StageObjects::pin_device(std::optional<PinPoints> const& points, combat::MappingTable const& mappings)
{
    if (!points) {
        remove_pinned_devices();
        return;
    }
    auto place = [&](std::uint64_t record, std::array<std::int32_t, 2> at, std::uint16_t frame) {
        for (auto& d : devices)
            if (d.kind == PINNED_PLATFORM && d.record == record) {
                d.x = at[0];
                d.y = at[1];
                return;
            }
        StageDevice d;
        d.box = mapping_offset(mappings, frame);
        d.record = record;
        d.x = at[0];
        d.y = at[1];
        d.kind = PINNED_PLATFORM;
        d.frame = frame;
        d.cell = 7;
        d.layer = 1;
        d.solid = 1;
        devices.push_back(std::move(d));
    };
    place(30, points->first, 709);
    place(31, points->second, 710);
}

void StageObjects::remove_pinned_devices()
{
    std::erase_if(devices, [](StageDevice const& d) { return d.kind == PINNED_PLATFORM; });
}

// One entry per device, in list order. Record and kind are narrowed to 8 bits. Contact is copied
// without being cleared, unlike read_contact.
std::vector<player::TerrainDevice> StageObjects::terrain_devices() const
{
    std::vector<player::TerrainDevice> out;
    out.reserve(devices.size());
    for (auto const& d : devices)
        out.push_back({ .x = d.x,
                        .y = d.y,
                        .dx = d.box.dx,
                        .dy = d.box.dy,
                        .half_w = d.box.half_w,
                        .half_h = d.box.half_h,
                        .record = std::uint8_t(d.record),
                        .kind = std::uint8_t(d.kind),
                        .cell = d.cell,
                        .layer = d.layer,
                        .solid = d.solid,
                        .contact = d.contact });
    return out;
}

} // namespace quillon::stage_objects
