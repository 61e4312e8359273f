// Item boxes and door triggers, the update of every device kind by kind, and
// the values a new device starts with.

#include "stage_objects/device_kinds.h"

#include "player/probes.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stage_objects {

namespace {

using namespace device_kinds;

// A param above 255 leaves the door inert. The door always returns true, so it is never removed.
bool door_trigger(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    if (d.param > 255)
        return true;
    switch (state_of<DoorState>(d)) {
    case DoorState::Waiting:
        // read_contact clears the contact even when up is not held. The player must therefore
        // touch and press up on the same tick.
        if (read_contact(d) != 1 || c.player.up_pressed != 1)
            return true;
        // The fall-through makes the darkening effects start on the same tick the door opens.
        // After that they repeat every tick while the state stays Darkening.
        set_state(d, DoorState::Darkening);
        [[fallthrough]];
    case DoorState::Darkening:
        c.combat.hurt_kind = STAGE_EVENT_DOOR;
        c.combat.run.invulnerable_timer = 16;
        p.outcome.palette_request = 1;
        p.outcome.palette_value = d.param;
        return true;
    }
    return true;
}

// An off-screen box clears its active bit and is removed. Otherwise it first may lift a player who
// touches it. Then, if a strike lands, it yields a bomb or a pickup and is removed. A box with no
// strike on it stays.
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
        // Clearing the low three bits means eight neighbouring animation values share the group.
        // For example, a group of 40 matches animations 40 to 47. Those animations get the lower
        // threshold item_box_low.
        bool grouped = (anim_of(c) & ~std::uint64_t(7)) == t.item_box_state_group;
        if (e >= t.item_box_high || (grouped && e >= t.item_box_low))
            c.player.y = std::int32_t(std::uint32_t(std::int64_t(d.y) - t.item_box_top) << 8);
    }
    if (c.view.attacks.empty())
        return true;
    auto target = place_box(t.item_box_hit_box, d.x, d.y);
    auto const* attack = first_strike(p, target, d.layer);
    if (!attack)
        return true;
    // A swing only plays the box's sound. Any other attack source is ended by the box.
    if (attack->kind == section_combat::AttackSource::Swing)
        p.outcome.sounds.push_back(t.item_box_hit_sound);
    else
        end_strike(p, *attack);
    // The item is the low three bits of param. Bits 8 and 15 were already used at start for the
    // frame, solidity and layer.
    auto const k = std::uint8_t(d.param & 7);
    if (Item { k } == Item::Bomb) {
        objects.bombs.push_back(Bomb { .x = d.x,
                                       .y = d.y,
                                       .timer = 30,
                                       .period = 0,
                                       .count = 5,
                                       .frame = 0,
                                       .state = BombState::Start,
                                       .alive = 1,
                                       .layer = d.layer });
        push_box_debris(objects.box_debris, d.x, d.y - 8);
    } else if (objects.pickups.size() <= MAX_PICKUPS - 1 && (!shuriken_item(k) || objects.melee_only == 0)) {
        Pickup pickup;
        pickup.x = d.x;
        pickup.y = d.y - 8;
        pickup.frame = t.item_frames[k];
        pickup.item = k;
        pickup.layer = d.layer;
        objects.pickups.push_back(pickup);
    }
    return false;
}

// Returns false to remove the device. Unknown kinds return true, so they stay in the list but
// never change.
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

// Segments are built from the operands' beams in reverse order. Steps are scaled by 256 and
// extents start at their defaults. Each segment grows for laser_beam_time ticks. The head starts
// hidden and the core absent, so the core is set up on the first update.
LaserState new_laser(ObjectOperands const& o)
{
    LaserState laser;
    for (auto beam = o.laser_beams.rbegin(); beam != o.laser_beams.rend(); ++beam)
        laser.segments.push_back(LaserSegment { .step_x = beam->x * 256,
                                                .step_y = beam->y * 256,
                                                .timer = o.laser_beam_time,
                                                .attr = beam->attr,
                                                .state = SegmentState::Growing });
    laser.head_hidden = 1;
    laser.core_mode = CoreMode::Absent;
    return laser;
}

// A new device's starting values, filled from its record's parameter kind by kind.
struct DeviceStart {
    // A reference to the device being built; DeviceStart must not outlive build_device's local.
    StageDevice& d;
    combat::MappingTable const& mappings;
    std::uint16_t param = 0;

    // The box comes from the mapping key, while the drawn frame is set on its own. The fuse bomb
    // uses this to get a box with frame 0.
    void keyed(std::uint16_t key, std::uint16_t frame)
    {
        d.box = mapping_offset(mappings, key);
        d.frame = frame;
    }
    // Also copies the record's param into the device. Cases that change d.param must do so after
    // this call, as LIFT does.
    void platform(std::uint8_t cell)
    {
        d.solid = 1;
        d.cell = cell;
        d.param = param;
    }
};

// The platforms the player stands on; false for every other kind.
bool start_platform(DeviceStart& s)
{
    auto& d = s.d;
    std::uint16_t const param = s.param;
    switch (d.kind) {
    case SHUTTLE:
        s.keyed(255, 255);
        s.platform(7);
        return true;
    case LIFT: {
        // Bit 0 set picks key 262 and layer 0; bit 0 clear picks key 244 and layer 1.
        std::uint16_t key = (param & 1) ? 262 : 244;
        s.keyed(key, key);
        d.layer = std::uint8_t((param & 1) ^ 1);
        s.platform(1);
        d.param = 1;
        return true;
    }
    case FALLING_PLATFORM: {
        static constexpr std::uint16_t FRAMES[] = { 246, 246, 254, 255, 257, 258, 260, 264 };
        // The high byte picks the frame, capped at index 7, and the low byte is the timer. For
        // example, 0x0310 gives FRAMES[3] = 255 and timer 16.
        std::uint16_t frame = FRAMES[std::min<std::uint16_t>(param >> 8, 7)];
        s.keyed(frame, frame);
        d.timer = param & 0xFF;
        s.platform(7);
        return true;
    }
    case PATH_PLATFORM:
        s.keyed(257, 257);
        set_state(d, PathState::Starting);
        d.timer = 64;
        s.platform(7);
        return true;
    case RIDER_OBSTACLE: {
        std::uint16_t key = param < 256 ? 242 : 243;
        s.keyed(key, key);
        d.layer = param < 256 ? 1 : 0;
        d.timer = 512;
        s.platform(0);
        return true;
    }
    case SINKING_COLUMN:
        s.keyed(256, 256);
        s.platform(1);
        return true;
    case CRUMBLING_PLATFORM:
        s.keyed(247, 247);
        d.timer = param;
        s.platform(2);
        return true;
    case PUSHER: {
        std::uint16_t key = param < 256 ? 267 : 259;
        s.keyed(key, key);
        // The low byte is taken as signed and times 2048. For example, 0xFE gives -2 and vx -4096.
        d.vx = std::int8_t(param & 0xFF) * 2048;
        s.platform(1);
        return true;
    }
    case PISTON:
        s.keyed(261, 261);
        s.platform(1);
        return true;
    case FLOAT_PLATFORM: {
        // Bit 9 picks key 266 and counter 0, else key 261 and counter 80. The low byte times 4096
        // is the timer, and bit 8 negates it. For example, 0x105 gives timer -20480.
        std::uint16_t key = (param & 0x200) ? 266 : 261;
        s.keyed(key, key);
        d.counter = (param & 0x200) ? 0 : 80;
        d.timer = (param & 0xFF) * 4096;
        if (param & 0x100)
            d.timer = -d.timer;
        d.base_y = d.y_min;
        s.platform(1);
        return true;
    }
    case DRIFT_PLATFORM: {
        std::uint16_t key = std::uint16_t(264 + ((param >> 8) & 1));
        s.keyed(key, key);
        d.layer = 1;
        s.platform(7);
        return true;
    }
    case COLLAPSING_PLATFORM:
        s.keyed(293, 293);
        d.timer = param;
        d.counter = 512;
        s.platform(1);
        return true;
    default: return false;
    }
}

// The door trigger, the item box, the fuse bomb and the laser, and any kind without an update.
void start_other_device(DeviceStart& s, StageObjects& objects, TickOutcome& outcome)
{
    auto& d = s.d;
    std::uint16_t const param = s.param;
    auto const& t = objects.tables;
    switch (d.kind) {
    case DOOR_TRIGGER:
        // platform(0) makes the trigger solid with cell 0 and copies param.
        d.box = { 0, -4, 8, 4 };
        d.frame = 0;
        s.platform(0);
        break;
    case ITEM_BOX:
        d.box = t.item_box_box;
        // Bit 8 picks the next frame and makes the box non-solid with cell 0. Bit 15 becomes the
        // layer and is stripped from param; bit 8 stays in it.
        d.frame = std::uint16_t(t.item_box_frame + ((param >> 8) & 1));
        d.param = param & 0x7FFF;
        d.layer = std::uint8_t(param >> 15);
        d.solid = (param & 0x100) ? 0 : 1;
        d.cell = (param & 0x100) ? 0 : t.item_box_cell;
        break;
    case FUSE_BOMB:
        // The box uses mapping 248 but the frame is 0. The draw pass therefore skips the bomb in
        // its device pass and draws 248 separately while it is unlit.
        s.keyed(248, 0);
        d.timer = param;
        s.platform(1);
        break;
    case LASER: {
        s.keyed(262, 262);
        d.laser = new_laser(objects.operands);
        d.param = param;
        std::uint8_t sound = objects.operands.laser_leave_sound;
        // A sound value of 0 requests nothing.
        if (sound != 0)
            request_sound(t, outcome, sound);
        break;
    }
    // Kinds not listed only get their param. Box, frame and solidity keep StageDevice's defaults.
    default: d.param = param; break;
    }
}

} // namespace

// The record's list index becomes the device's record, whose low five bits select its active_mask
// bit. Platform kinds are started first; every other kind falls to start_other_device.
StageDevice build_device(StageObjects& objects, TickContext& context, TickOutcome& outcome, std::uint64_t index,
                         StageObjectRecord const& record)
{
    StageDevice d;
    d.kind = record.kind;
    d.record = index;
    d.x_min = record.x_min;
    d.x_max = record.x_max;
    d.y_min = record.y_min;
    d.y_max = record.y_max;
    d.x = record.x;
    d.y = record.y;
    DeviceStart start { .d = d, .mappings = context.view.mappings, .param = record.param };
    if (!start_platform(start))
        start_other_device(start, objects, outcome);
    return d;
}

// Compacts the list in place, keeping order. Devices whose update returns false are dropped, and
// later ones move down over them.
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
