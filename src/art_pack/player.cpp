/*
 * Turns the manifest's player sheets into shared art keyed by frame ID, and cuts one such sheet
 * into per-cell replacements. load_player_sheets checks each sheet's bounds and frame IDs and
 * decodes its PNG. It then derives an integer scale from the picture's width, charges the kept
 * pixels to the budget and maps every listed frame to the same art. cut_player_frame first decides
 * which cell owns each native pixel, then copies each cell's scaled 8×8 square, flipped as the
 * cell asks.
 */
#include "art_pack/player.h"

#include "art_pack/source.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::art_pack {

Result<PlayerArtMap> load_player_sheets(PackSource const& source, std::span<PlayerSheet const> sheets,
                                        uint64_t& decoded, ArtBudget& budget)
{
    PlayerArtMap map;
    for (PlayerSheet const& sheet : sheets) {
        bool const bounds = sheet.width >= 1 && sheet.width <= 128 && sheet.height >= 1 && sheet.height <= 128
            && sheet.left >= -128 && sheet.left <= 128 && sheet.top >= -128 && sheet.top <= 128
            && !sheet.frames.empty();
        bool const ids = std::all_of(sheet.frames.begin(), sheet.frames.end(),
                                     [](uint64_t id) { return id <= LAST_PLAYER_FRAME; });
        if (!bounds || !ids)
            return fail("invalid player frame bounds or frame ID");
        SheetImage image = TRY(source.read_sheet(sheet.file));
        // Four bytes per RGBA pixel, summed over every sheet of the pack; this is separate from
        // the budget charge for what is kept.
        decoded += image.width * image.height * 4;
        if (decoded > DECODED_PACK_LIMIT)
            return fail("art pack exceeds 1 GiB of decoded sheets");
        // Integer division, so the exact-size test below is what rejects a picture that is not a
        // whole multiple. A 24-wide sheet painted 72 wide gives 3 and passes; 75 wide also gives 3
        // but fails; anything narrower than 24 gives 0.
        uint64_t const scale = image.width / sheet.width;
        if (scale < 1 || scale > 10 || image.width != sheet.width * scale || image.height != sheet.height * scale)
            return fail(
                fmt::format("{}: player PNG must be 1..10 times its native dimensions", quoted_path(sheet.file)));
        TRY(budget.charge(image.pixels.size() * 4 + KEPT_ART_OVERHEAD));
        auto art = std::make_shared<PlayerArt const>(PlayerArt { sheet, std::move(image.pixels), scale });
        for (uint64_t id : sheet.frames) {
            // A frame ID listed twice, within one sheet or across sheets, fails rather than
            // replacing the earlier mapping.
            if (!map.emplace(id, art).second)
                return fail(fmt::format("duplicate player frame {}", id));
        }
    }
    return map;
}

uint64_t largest_player_scale(PlayerArtMap const& art)
{
    uint64_t scale = 1;
    for (auto const& [id, sheet] : art)
        scale = std::max(scale, sheet->scale);
    return scale;
}

render::ReplacementList cut_player_frame(PlayerArt const& art, std::span<render::PlayerCell const> cells)
{
    PlayerSheet const& sheet = art.sheet;
    int64_t const width = int64_t(sheet.width), height = int64_t(sheet.height);
    int64_t const s = int64_t(art.scale);
    // Where cells overlap, the earlier cell owns the picture.
    std::vector<int32_t> owner(std::size_t(width * height), -1);
    // Cells are 8×8 in native pixels, and u, v are a pixel's position on the sheet. For example, a
    // cell at x 10 on a sheet with left -4 covers columns 14 to 21.
    for (std::size_t k = 0; k < cells.size(); ++k) {
        for (int64_t dy = 0; dy < 8; ++dy) {
            for (int64_t dx = 0; dx < 8; ++dx) {
                int64_t const u = int64_t(cells[k].x) + dx - sheet.left, v = int64_t(cells[k].y) + dy - sheet.top;
                if (u >= 0 && u < width && v >= 0 && v < height && owner[std::size_t(v * width + u)] < 0)
                    owner[std::size_t(v * width + u)] = int32_t(k);
            }
        }
    }
    render::ReplacementList list;
    int64_t const side = 8 * s;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        render::PlayerCell const& cell = cells[k];
        render::Replacement piece;
        piece.scale = uint32_t(s);
        piece.palette = to_palette(sheet.palette);
        piece.pixels.assign(std::size_t(side * side), { 0, 0, 0, 0 });
        for (int64_t ty = 0; ty < side; ++ty) {
            for (int64_t tx = 0; tx < side; ++tx) {
                // Dividing by s maps each of the piece's side×side output pixels back to its
                // native pixel, so ownership is tested at native resolution.
                int64_t const u = int64_t(cell.x) + tx / s - sheet.left, v = int64_t(cell.y) + ty / s - sheet.top;
                if (u < 0 || u >= width || v < 0 || v >= height || owner[std::size_t(v * width + u)] != int32_t(k))
                    continue;
                int64_t const column = s * (int64_t(cell.x) - sheet.left) + tx;
                int64_t const row = s * (int64_t(cell.y) - sheet.top) + ty;
                // Flipping changes where a pixel lands in the piece, not which sheet pixel is
                // read.
                int64_t const out_x = cell.flip.x ? side - 1 - tx : tx;
                int64_t const out_y = cell.flip.y ? side - 1 - ty : ty;
                // The decoded picture is width·s pixels wide, so the scaled row and column index
                // it directly.
                piece.pixels[std::size_t(out_y * side + out_x)] = art.pixels[std::size_t(row * width * s + column)];
            }
        }
        list.push_back(std::make_shared<render::Replacement const>(std::move(piece)));
    }
    return list;
}

} // namespace quillon::art_pack
