/*
 * Draws the live effect objects as sprites from the loaded ninjutsu art. Sparks are drawn first,
 * then objects, each list walked from its last entry to its first. For each visible object, its
 * mapping's pieces are copied into a fixed buffer. The object's 16.16 position, less the camera,
 * places them on screen.
 */
#include "ninjutsu_fx/effect.h"

#include "core/fixed.h"
#include "player_assets/ninjutsu_dma.h"
#include "render/frame.h"
#include "render/sat.h"

#include <span>

namespace quillon::ninjutsu_fx {
namespace {

void draw_list(std::vector<EffectObject> const& list, NinjutsuArt const& art, render::Frame& frame,
               render::Lines const& lines, std::int32_t camera_x, std::int32_t camera_y)
{
    player_assets::MapTileSource const tiles(art.tiles);
    std::array<render::MappingPiece, rom::SPRITE_MAPPING_MAX_PIECES> pieces;
    // Reverse order: the newest entries are handed to draw_mapping first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->active || it->hidden)
            continue;
        auto found = art.mappings.find(it->mapping);
        // An object whose mapping index was not loaded is skipped.
        if (found == art.mappings.end())
            continue;
        std::size_t count = 0;
        for (auto const& piece : found->second.pieces) {
            // Pieces beyond SPRITE_MAPPING_MAX_PIECES are dropped.
            if (count == pieces.size())
                break;
            pieces[count++] = { piece.width, piece.height, piece.x_offset, piece.y_offset, piece.attributes };
        }
        // Bit 0x0800 of attr goes in as a separate flag and is masked out of the attribute word.
        // The integer part of x less camera_x is worked out in 64 bits, then wrapped: x =
        // 0x00A08000 and camera_x = 32 give 160 - 32 = 128.
        render::draw_mapping(
            frame, std::span(pieces.data(), count), lines, static_cast<std::uint16_t>(it->attr & 0x67FF),
            wrap32(std::int64_t { it->x >> 16 } - camera_x), wrap32(std::int64_t { it->y >> 16 } - camera_y),
            (it->attr & 0x0800) != 0, render::SatWriter::Object, tiles);
    }
}

} // namespace

void draw_special_effects(NinjutsuFx const& fx, render::Frame& frame, render::Lines const& lines, std::int32_t camera_x,
                          std::int32_t camera_y)
{
    // Before art has loaded, nothing is drawn.
    if (!fx.art)
        return;
    draw_list(fx.sparks, *fx.art, frame, lines, camera_x, camera_y);
    draw_list(fx.objects, *fx.art, frame, lines, camera_x, camera_y);
}

} // namespace quillon::ninjutsu_fx
