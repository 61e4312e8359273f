/*
 * Answers single-pixel questions against the collision map and the live devices for the query's
 * layer. code_at returns the map cell when it is solid for that layer; otherwise it returns the
 * cell of the first answering device and records which devices were touched. probe_ground uses
 * these answers to find a floor under the centre or 14 px to either side.
 */
#include "player/probes.h"

#include <cstdlib>

namespace quillon::player {

using assets::CEILING_CODES;
using assets::FLOOR_CODES;
using assets::fold_code;
using assets::is_solid_block_code;
using assets::SINK_CODE;
using assets::THIN_CODES;

namespace {

bool solid_for_layer(std::uint8_t layer, std::uint8_t code)
{
    // Layer 0 uses its own solid set; any other layer uses the layer-1 set.
    return (layer != 0 ? assets::LAYER1_SOLID_CODES : assets::LAYER0_SOLID_CODES).contains(code);
}

bool contains(TerrainDevice const& d, std::int32_t x, std::int32_t y)
{
    // The box centre is the position plus its offset. The math is in 64 bits so the subtraction
    // cannot overflow, and the bounds are inclusive, so a box spans 2 × half + 1 pixels.
    std::int64_t cx = std::int64_t { d.x } + d.dx - x, cy = std::int64_t { d.y } + d.dy - y;
    return std::llabs(cx) <= d.half_w && std::llabs(cy) <= d.half_h;
}

bool answers(TerrainDevice const& d, std::uint8_t layer, std::int32_t x, std::int32_t y)
{
    return d.solid == 1 && d.layer == layer && !(d.kind == 1 && d.contact) && contains(d, x, y);
}

} // namespace

std::uint8_t TerrainQuery::code_at(std::int32_t x, std::int32_t y)
{
    std::uint8_t c = cell(x, y);
    if (solid_for_layer(layer, c))
        return c;
    for (auto const& d : devices) {
        if (!answers(d, layer, x, y))
            continue;
        // The record is masked to 0..31 to fit the 32-bit mask, so records 32 apart share a bit.
        touched |= 1u << (d.record & 31);
        // Kind-5 devices covering the same pixel are marked too, without the contact check, though
        // only the first device's cell is returned.
        for (auto const& other : devices) {
            if (other.kind == 5 && other.solid == 1 && other.layer == layer && contains(other, x, y))
                touched |= 1u << (other.record & 31);
        }
        return d.cell;
    }
    return c;
}

bool TerrainQuery::platform_at(std::int32_t x, std::int32_t y) const
{
    // Unlike code_at, this never sets touched.
    if (solid_for_layer(layer, cell(x, y)))
        return false;
    for (auto const& d : devices) {
        if (answers(d, layer, x, y))
            return true;
    }
    return false;
}

GroundProbe probe_ground(TerrainQuery& q, std::int32_t x, std::int32_t y)
{
    bool weak_centre = false, weak_left = false;
    std::uint8_t c = fold_code(q.code_at(x, y));
    // A sink cell under the centre does not end the search, because the sides are tried first.
    if (FLOOR_CODES.contains(c)) {
        if (c != SINK_CODE)
            return { true, x, c };
        weak_centre = true;
    }
    for (int side = 0; side < 2; ++side) {
        std::int32_t cx = side == 0 ? x - 14 : x + 14;
        c = fold_code(q.code_at(cx, y));
        if (THIN_CODES.contains(c))
            return { true, cx, c };
        if (is_solid_block_code(c)) {
            if (q.platform_at(cx, y))
                return { true, cx, c };
            // A solid block under another is a wall face, not a floor.
            if (!is_solid_block_code(q.cell(cx, y - 1)))
                return { true, cx, c };
        } else if (FLOOR_CODES.contains(c) && !CEILING_CODES.contains(c)) {
            // The order of preference is any hit on the right side, then a sink on the left, then
            // a sink at the centre.
            if (c != SINK_CODE || side == 1)
                return { true, cx, c };
            weak_left = true;
        }
    }
    if (weak_left)
        return { true, x - 14, SINK_CODE };
    if (weak_centre)
        return { true, x, SINK_CODE };
    return {};
}

} // namespace quillon::player
