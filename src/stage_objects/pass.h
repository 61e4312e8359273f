#pragma once

// The pieces of one update pass that its steps share: the tick's attack boxes and the attacks already used up,
// the body box, the small arithmetic of sounds, angles and motion.

#include "stage_objects/objects.h"

#include "combat/hit_boxes.h"
#include "core/fixed.h"
#include "section_combat/hits.h"

#include <cstdint>
#include <vector>

namespace quillon::stage_objects {

struct Pass {
    StageObjects& objects;
    TickContext& context;
    TickOutcome& outcome;
};

// The box of a mapping id in the table; all zero when the table does not hold it.
Box mapping_offset(combat::MappingTable const& mappings, std::uint16_t id);
combat::HitBox place_box(Box const& box, std::int32_t x, std::int32_t y, bool mirrored = false);
// Boxes meet when the centres are closer than the half sizes' sums; they overlap when also every half size > 0.
bool boxes_meet(combat::HitBox const& a, combat::HitBox const& b);
bool boxes_overlap(combat::HitBox const& a, combat::HitBox const& b);

combat::HitBox body_box(TickContext const& context);
std::uint8_t player_layer(TickContext const& context);
std::int32_t player_px(TickContext const& context);
std::int32_t player_py(TickContext const& context);

// An index past the table asks for nothing.
void request_sound(ObjectTables const& tables, TickOutcome& outcome, std::uint64_t index);

inline std::int32_t sine_of(ObjectTables const& tables, std::uint32_t angle) { return tables.sine[angle & 1023]; }
inline std::int32_t cosine_of(ObjectTables const& tables, std::uint32_t angle)
{
    return tables.sine[(angle + 256) & 1023];
}

// Velocity plus acceleration (saturating), then position plus velocity through the 16-bit fraction.
template <typename Moving>
void integrate(Moving& m)
{
    m.vx = add_saturating(m.vx, m.ax);
    m.vy = add_saturating(m.vy, m.ay);
    advance_axis(m.x, m.frac_x, m.vx);
    advance_axis(m.y, m.frac_y, m.vy);
}

// The first attack box that is not used up, is on the layer and meets the target; none gives nullptr.
section_combat::PlayerAttackBox const* first_strike(Pass const& pass, combat::HitBox const& target, std::uint8_t layer);
// Records a strike by kinds 0 and 1 and ends that attack; the sword records nothing.
void end_strike(Pass& pass, section_combat::PlayerAttackBox const& attack);

void step_bomb(Pass& pass, Bomb& bomb, combat::HitBox const& body, std::vector<Walker>& started);
void step_block_debris(ObjectTables const& tables, BlockDebris& debris);
void step_walker(Pass& pass, std::size_t index);
void spawn_block_debris(StageObjects& objects, std::int32_t x, std::int32_t y, std::uint8_t layer,
                        std::int32_t camera_x, std::int32_t camera_y, std::vector<std::uint8_t>& sounds);

void step_pickup(Pass& pass, Pickup& pickup, combat::HitBox const& body);
void step_box_debris(ObjectTables const& tables, BoxDebris& debris);

StageDevice build_device(StageObjects& objects, TickContext& context, TickOutcome& outcome, std::uint64_t index,
                         StageObjectRecord const& record);
void update_devices(Pass& pass);
void update_bursts(std::vector<Burst>& bursts);
bool update_laser(Pass& pass, StageDevice& device);

} // namespace quillon::stage_objects
