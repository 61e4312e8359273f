#include "art_pack/pack.h"

#include "art_pack/player.h"
#include "art_pack/source.h"

#include <fmt/format.h>

#include <cstring>

namespace quillon::art_pack {

std::size_t ReplacementKeyHash::operator()(ReplacementKey const& key) const
{
    // FNV-1a over the 33 key bytes.
    uint64_t hash = 0xcbf29ce484222325u;
    for (uint8_t byte : key.tile.bytes)
        hash = (hash ^ byte) * 0x100000001b3u;
    hash = (hash ^ key.line) * 0x100000001b3u;
    return std::size_t(hash);
}

bool ArtBudget::take(uint64_t bytes)
{
    if (bytes > limit - kept)
        return false;
    kept += bytes;
    return true;
}

Result<void> ArtBudget::charge(uint64_t bytes)
{
    if (!take(bytes))
        return fail(fmt::format("art pack exceeds {} MiB of replacement art", limit >> 20));
    return {};
}

namespace {

// Counts a decoded sheet against the pack's budget.
Result<void> count_decoded(uint64_t& decoded, SheetImage const& image)
{
    decoded += image.width * image.height * 4;
    if (decoded > DECODED_PACK_LIMIT)
        return fail("art pack exceeds 1 GiB of decoded sheets");
    return {};
}

// The sheet's scale: how many PNG pixels one native pixel takes, the same both ways; none when not 1..10.
std::optional<uint64_t> sheet_scale(SheetImage const& image, uint64_t width, uint64_t height)
{
    if (width == 0)
        return std::nullopt;
    uint64_t const scale = image.width / width;
    // width * scale <= image.width cannot wrap; the height is compared by division, as it may be anything.
    if (scale < 1 || scale > 10 || image.width != width * scale || image.height % scale != 0 || image.height / scale != height)
        return std::nullopt;
    return scale;
}

uint8_t tile_index(render::Tile const& tile, uint64_t column, uint64_t row)
{
    return tile.index(unsigned(column), unsigned(row));
}

// Whether a cut cell differs from what the tile (or its baseline) shows.
bool edited(std::vector<std::array<uint8_t, 4>> const& texels, uint64_t scale, render::Tile const& tile,
    SheetPalette const& palette, std::optional<std::vector<Rgba>> const& baseline)
{
    uint64_t const side = 8 * scale;
    for (uint64_t r = 0; r < side; ++r) {
        for (uint64_t c = 0; c < side; ++c) {
            uint64_t const column = c / scale, row = r / scale;
            Rgba reference;
            if (baseline) {
                reference = (*baseline)[row * 8 + column];
            } else {
                uint8_t const index = tile_index(tile, column, row);
                Rgb const color = palette[index];
                reference = {color[0], color[1], color[2], uint8_t(index == 0 ? 0 : 255)};
            }
            Rgba const& texel = texels[r * side + c];
            if (texel[3] != reference[3])
                return true;
            if (texel[3] != 0 && (texel[0] != reference[0] || texel[1] != reference[1] || texel[2] != reference[2]))
                return true;
        }
    }
    return false;
}

Result<void> load_sheet(PackSource const& source, Sheet const& sheet, ArtPack& pack, uint64_t& decoded)
{
    SheetImage const image = TRY(source.read_sheet(sheet.file));
    TRY(count_decoded(decoded, image));
    auto const scale = sheet_scale(image, sheet.width, sheet.height);
    if (!scale)
        return fail(fmt::format("{}: PNG must be 1..10 times the manifest dimensions in both axes", sheet.file));
    pack.scale = std::max(pack.scale, *scale);
    uint64_t const L = *scale;
    uint64_t const side = 8 * L;
    for (Cell const& cell : sheet.cells) {
        render::Tile const tile = TRY(parse_tile_hex(cell.tile));
        // Native sums; x and y are at most the sheet's size here, so + 8 cannot overflow.
        if (cell.line > 3 || cell.x > sheet.width || sheet.width - cell.x < 8 || cell.y > sheet.height
            || sheet.height - cell.y < 8)
            return fail(fmt::format("{}: cell outside sheet or invalid palette line", sheet.file));
        SheetPalette const& palette = sheet.palettes[cell.line];
        if (cell.baseline && cell.baseline->size() != 64)
            return fail("cell baseline must contain 64 RGBA pixels");
        std::vector<std::array<uint8_t, 4>> texels(side * side);
        for (uint64_t r = 0; r < side; ++r) {
            uint64_t const row = L * cell.y + (cell.flip_y ? side - 1 - r : r);
            for (uint64_t c = 0; c < side; ++c) {
                uint64_t const column = L * cell.x + (cell.flip_x ? side - 1 - c : c);
                texels[r * side + c] = image.pixels[row * image.width + column];
            }
        }
        if (!edited(texels, L, tile, palette, cell.baseline))
            continue;
        auto art = std::make_shared<render::Replacement>();
        art->pixels = std::move(texels);
        art->scale = uint32_t(L);
        art->palette = to_palette(palette);
        auto [at, added] = pack.replacements.try_emplace(ReplacementKey {tile, cell.line}, art);
        if (!added && !(*at->second == *art))
            return fail(fmt::format(
                "conflicting edits of shared tile {} on line {}; edit one occurrence or keep copies identical", cell.tile,
                cell.line));
        if (added)
            TRY(pack.budget.charge(replacement_cost(L)));
    }
    return {};
}

} // namespace

Result<ArtPack> ArtPack::load(std::filesystem::path const& path, uint64_t kept_limit)
{
    PackSource const source = TRY(PackSource::open(path));
    Manifest const manifest = TRY(read_manifest(source));
    ArtPack pack;
    pack.name = manifest.name;
    pack.budget.limit = kept_limit;
    uint64_t decoded = 0;
    for (Sheet const& sheet : manifest.sheets)
        TRY(load_sheet(source, sheet, pack, decoded));
    pack.player_art = TRY(load_player_sheets(source, manifest.player_frames, decoded, pack.budget));
    pack.scale = std::max(pack.scale, largest_player_scale(pack.player_art));
    return pack;
}

std::shared_ptr<render::Replacement const> ArtPack::replacement(render::Tile const& tile, std::optional<uint8_t> line) const
{
    if (!line)
        return nullptr;
    auto const found = replacements.find(ReplacementKey {tile, *line});
    return found == replacements.end() ? nullptr : found->second;
}

std::shared_ptr<render::ReplacementList const> ArtPack::player_frame_art(
    uint64_t id, std::span<render::PlayerCell const> cells) const
{
    auto const art = player_art.find(id);
    if (art == player_art.end())
        return nullptr;
    if (auto const cached = player_pieces.find(id); cached != player_pieces.end())
        return cached->second;
    // Past the budget the frame keeps the game's own art; a draw never fails.
    if (!budget.take(cells.size() * replacement_cost(art->second->scale)))
        return nullptr;
    auto pieces = std::make_shared<render::ReplacementList const>(cut_player_frame(*art->second, cells));
    player_pieces.emplace(id, pieces);
    return pieces;
}

} // namespace quillon::art_pack
