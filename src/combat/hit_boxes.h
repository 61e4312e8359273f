#pragma once

// The boxes every collision of the fights compares: a centre and half sizes,
// taken from a sprite mapping's header or from an instance's own box, and
// mirrored with the object.

#include "rom/reader.h"

#include <cstdint>
#include <map>
#include <optional>

namespace quillon::combat {

using MappingTable = std::map<std::uint16_t, rom::SpriteMapping>;

struct HitBox {
    std::int32_t x = 0; // centre, world pixels
    std::int32_t y = 0;
    std::int32_t half_w = 0;
    std::int32_t half_h = 0;

    bool operator==(HitBox const&) const = default;
};

// A box relative to its owner's position, as an unmirrored owner sees it.
struct BoxOffset {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t half_w = 0;
    std::int32_t half_h = 0;

    bool operator==(BoxOffset const&) const = default;
};

enum class Facing : std::uint8_t { Right, Left };

// What of an instance places its box: its position and facing, the mapping
// that lends the box, an explicit box that overrides it, and the attribute
// override whose vertical flip turns the box over.
struct BoxPlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Facing facing = Facing::Right;
    std::uint16_t box_id = 0;
    std::optional<BoxOffset> explicit_box;
    std::optional<std::uint16_t> attr_override;
};

inline constexpr std::uint16_t ATTR_VERTICAL_FLIP = 0x1000;

// Header bytes 0 and 1 are signed offsets, 2 and 3 unsigned half sizes.
BoxOffset mapping_box(rom::SpriteMapping const& mapping);

// A missing box is the all-zero box: no size, at the world origin.
HitBox object_hit_box(MappingTable const& mappings, BoxPlacement const& placement);
HitBox mapping_box_at(MappingTable const& mappings, std::uint16_t mapping_id, std::int32_t x, std::int32_t y,
                      Facing facing);

// Edges that only meet do not overlap.
bool overlaps(HitBox const& a, HitBox const& b);

} // namespace quillon::combat
