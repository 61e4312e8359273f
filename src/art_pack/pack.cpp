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
Result<void> count_decoded(uint64_t& decoded, uint64_t width, uint64_t height)
{
    decoded += width * height * 4;
    if (decoded > DECODED_PACK_LIMIT)
        return fail("art pack exceeds 1 GiB of decoded sheets");
    return {};
}

// The sheet's scale: how many PNG pixels one native pixel takes, the same both ways; none when not 1..10.
std::optional<uint64_t> sheet_scale(uint64_t image_width, uint64_t image_height, uint64_t width, uint64_t height)
{
    if (width == 0)
        return std::nullopt;
    uint64_t const scale = image_width / width;
    // width * scale <= image_width cannot wrap; the height is compared by division, as it may be anything.
    if (scale < 1 || scale > 10 || image_width != width * scale || image_height % scale != 0
        || image_height / scale != height)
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
                reference = { color[0], color[1], color[2], uint8_t(index == 0 ? 0 : 255) };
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

// Whether a cell lies inside its sheet, in native pixels, on a palette line that exists. x and y are at most the
// sheet's size when the subtractions are made, so nothing wraps.
bool inside_sheet(Cell const& cell, Sheet const& sheet)
{
    return cell.line <= 3 && cell.x <= sheet.width && sheet.width - cell.x >= 8 && cell.y <= sheet.height
        && sheet.height - cell.y >= 8;
}

// Cuts a sheet's cells in the manifest's order as the rows they need are decoded, holding only the rows that
// cells still to come need: a sheet painted from top to bottom is never held whole.
class CellCutter final : public SheetReader {
public:
    CellCutter(Sheet const& sheet, ArtPack& pack, uint64_t& decoded, std::stop_token const& stop)
        : m_sheet(sheet)
        , m_pack(pack)
        , m_decoded(decoded)
        , m_stop(stop)
    {
    }

protected:
    Result<void> start(uint64_t width, uint64_t height) override
    {
        TRY(count_decoded(m_decoded, width, height));
        auto const scale = sheet_scale(width, height, m_sheet.width, m_sheet.height);
        if (!scale)
            return fail(fmt::format("{}: PNG must be 1..10 times the manifest dimensions in both axes",
                                    quoted_path(m_sheet.file)));
        m_scale = *scale;
        m_pack.scale = std::max(m_pack.scale, m_scale);
        plan_rows(height);
        return {};
    }

    Result<void> take(SheetRows& rows) override
    {
        auto const& cells = m_sheet.cells;
        for (; m_next < cells.size() && m_row_ends[m_next] <= rows.end(); ++m_next) {
            if (m_stop.stop_requested())
                return fail(std::string(LOAD_STOPPED));
            TRY(cut(cells[m_next], rows));
        }
        rows.release_before(m_keep_from[m_next]);
        return {};
    }

private:
    // For each cell, the row after its last (0 when it needs none: it is refused without them), and the first
    // row that it or any later cell needs.
    void plan_rows(uint64_t height)
    {
        auto const& cells = m_sheet.cells;
        m_row_ends.assign(cells.size(), 0);
        m_keep_from.assign(cells.size() + 1, height);
        for (std::size_t k = cells.size(); k-- > 0;) {
            m_keep_from[k] = m_keep_from[k + 1];
            if (inside_sheet(cells[k], m_sheet)) {
                m_row_ends[k] = m_scale * (cells[k].y + 8);
                m_keep_from[k] = std::min(m_keep_from[k], m_scale * cells[k].y);
            }
        }
    }

    Result<void> cut(Cell const& cell, SheetRows const& rows)
    {
        render::Tile const tile = TRY(parse_tile_hex(cell.tile));
        if (!inside_sheet(cell, m_sheet))
            return fail(fmt::format("{}: cell outside sheet or invalid palette line", quoted_path(m_sheet.file)));
        SheetPalette const& palette = m_sheet.palettes[cell.line];
        if (cell.baseline && cell.baseline->size() != 64)
            return fail("cell baseline must contain 64 RGBA pixels");
        uint64_t const L = m_scale;
        uint64_t const side = 8 * L;
        std::vector<std::array<uint8_t, 4>> texels(side * side);
        for (uint64_t r = 0; r < side; ++r) {
            auto const row = rows.row(L * cell.y + (cell.flip_y ? side - 1 - r : r));
            for (uint64_t c = 0; c < side; ++c)
                texels[r * side + c] = row[L * cell.x + (cell.flip_x ? side - 1 - c : c)];
        }
        if (!edited(texels, L, tile, palette, cell.baseline))
            return {};
        auto art = std::make_shared<render::Replacement>();
        art->pixels = std::move(texels);
        art->scale = uint32_t(L);
        art->palette = to_palette(palette);
        auto [at, added] = m_pack.replacements.try_emplace(ReplacementKey { tile, cell.line }, art);
        if (!added && !(*at->second == *art))
            return fail(fmt::format(
                "conflicting edits of shared tile {} on line {}; edit one occurrence or keep copies identical",
                cell.tile, cell.line));
        if (added)
            TRY(m_pack.budget.charge(replacement_cost(L)));
        return {};
    }

    Sheet const& m_sheet;
    ArtPack& m_pack;
    uint64_t& m_decoded;
    std::stop_token const& m_stop;
    uint64_t m_scale = 1;
    std::vector<uint64_t> m_row_ends;
    std::vector<uint64_t> m_keep_from;
    std::size_t m_next = 0;
};

} // namespace

Result<ArtPack> ArtPack::load(std::filesystem::path const& path, uint64_t kept_limit, std::stop_token stop)
{
    PackSource const source = TRY(PackSource::open(path, std::move(stop)));
    Manifest const manifest = TRY(read_manifest(source));
    if (source.stop().stop_requested())
        return fail(std::string(LOAD_STOPPED));
    ArtPack pack;
    pack.name = manifest.name;
    pack.budget.limit = kept_limit;
    uint64_t decoded = 0;
    for (Sheet const& sheet : manifest.sheets) {
        CellCutter cutter(sheet, pack, decoded, source.stop());
        TRY(source.read_sheet(sheet.file, cutter));
        TRY(cutter.outcome());
    }
    pack.player_art = TRY(load_player_sheets(source, manifest.player_frames, decoded, pack.budget));
    pack.scale = std::max(pack.scale, largest_player_scale(pack.player_art));
    return pack;
}

std::shared_ptr<render::Replacement const> ArtPack::replacement(render::Tile const& tile,
                                                                std::optional<uint8_t> line) const
{
    if (!line)
        return nullptr;
    auto const found = replacements.find(ReplacementKey { tile, *line });
    return found == replacements.end() ? nullptr : found->second;
}

std::shared_ptr<render::ReplacementList const>
ArtPack::player_frame_art(uint64_t id, std::span<render::PlayerCell const> cells) const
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
