/*
 * Builds world-space hit boxes from box offsets and tests pairs of them for overlap. An offset
 * comes from a mapping header's four bytes or from an instance's explicit box. Facing left mirrors
 * dx, a vertical-flip attribute override negates dy, and the position sums are done in 64 bits and
 * then wrapped to 32. An unknown mapping id gives the all-zero box.
 */
#include "combat/hit_boxes.h"

#include "core/fixed.h"

#include <cstdlib>

namespace quillon::combat {

namespace {

// Positions wrap like the cartridge's 32-bit registers rather than overflow.
HitBox place(BoxOffset const& box, std::int32_t x, std::int32_t y, Facing facing)
{
    // Only the horizontal offset is mirrored; dx 6 at x 100 gives centre 106 facing right and 94
    // facing left.
    std::int64_t dx = facing == Facing::Left ? -std::int64_t(box.dx) : box.dx;
    return { wrap32(std::int64_t(x) + dx), wrap32(std::int64_t(y) + box.dy), box.half_w, box.half_h };
}

std::optional<BoxOffset> box_of(MappingTable const& mappings, std::uint16_t mapping_id)
{
    auto found = mappings.find(mapping_id);
    if (found == mappings.end())
        return std::nullopt;
    return mapping_box(found->second);
}

} // namespace

BoxOffset mapping_box(rom::SpriteMapping const& mapping)
{
    auto const& h = mapping.header;
    return { static_cast<std::int8_t>(h[0]), static_cast<std::int8_t>(h[1]), h[2], h[3] };
}

HitBox object_hit_box(MappingTable const& mappings, BoxPlacement const& placement)
{
    // An explicit box takes precedence, so box_id is not looked up when one is set.
    auto box = placement.explicit_box ? placement.explicit_box : box_of(mappings, placement.box_id);
    if (!box)
        return {};
    // The flip is taken only from the override, never from the mapping itself.
    if (placement.attr_override && (*placement.attr_override & ATTR_VERTICAL_FLIP))
        box->dy = wrap32(-std::int64_t(box->dy));
    return place(*box, placement.x, placement.y, placement.facing);
}

HitBox mapping_box_at(MappingTable const& mappings, std::uint16_t mapping_id, std::int32_t x, std::int32_t y,
                      Facing facing)
{
    auto box = box_of(mappings, mapping_id);
    return box ? place(*box, x, y, facing) : HitBox {};
}

bool overlaps(HitBox const& a, HitBox const& b)
{
    auto apart = [](std::int32_t p, std::int32_t q) { return std::llabs(std::int64_t(p) - q); };
    // Both axes use strict less-than, so half widths 4 and 4 with centres 8 apart do not overlap.
    // Differences are taken in 64 bits, so extreme coordinates cannot overflow.
    return apart(a.x, b.x) < std::int64_t(a.half_w) + b.half_w && apart(a.y, b.y) < std::int64_t(a.half_h) + b.half_h;
}

} // namespace quillon::combat
