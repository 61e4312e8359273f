/*
 * Exports a paintable art-pack template. export_template checks the scale, loads one stage's
 * assets and the player frames, creates the folder and lets fill_folder write into it. fill_folder
 * lays the player frames out eight per row over as many player sheets as the 64 MiB cap needs,
 * then one stage-tile sheet per palette line, then frames.txt, README.txt and pack.json. Each
 * sheet passes through TemplateSheet: create sizes the canvas, draw_tile paints tiles and records
 * them as manifest cells, and write_png comes last because it moves the Sheet out. A failure after
 * the folder exists removes it through remove_made.
 */
#include "art_pack/template.h"

#include "art_pack/manifest.h"
#include "art_pack/png.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/output.h"
#include "platform/text.h"
#include "assets/stage_assets.h"
#include "player_assets/assets.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace quillon::art_pack {

namespace fs = std::filesystem;

namespace {

// Cap in bytes on one sheet's RGBA canvas, four bytes a texel; it also decides how many frame rows
// a player sheet holds.
constexpr uint64_t SHEET_LIMIT = 64 * (uint64_t(1) << 20);

constexpr std::string_view README[] = {
    "Quillon art pack template v1",
    "",
    "", // the stage and scale
    "",
    "1. Paint over player.png or the stage-line-N.png sheets in any PNG editor.",
    "2. Keep the sheet dimensions, frame positions and transparent background.",
    "3. In F1 > Art packs, select this pack from Artwork.",
    "",
    "player*.png contain assembled player frames, eight per row. frames.txt",
    "lists their bounds and feet origins. Stage sheets contain 8x8 source",
    "tiles, sixteen per row, shown in each of the four palette lines.",
    "",
    "For HD art, enlarge a whole sheet to 2x, 4x, 8x or 10x its ORIGINAL size",
    "before drawing finer detail. JSON positions always use original pixels.",
    "Sheets may use different integer scales from 1x to 10x. PNG alpha is",
    "supported. Delete unused sheets from pack.json for a partial pack.",
    "",
    "Shared tiles repeat across frames: edit ONE occurrence to change all",
    "uses. Untouched copies are ignored. Different edits of the same tile",
    "and palette line are rejected; make those edits identical.",
    "",
    "Exact original palette colours follow palette changes; other colours",
    "are tinted using the nearest original colour. Missing tiles use ROM",
    "artwork. This template includes loaded and animated stage patterns;",
    "front-end screens are not included. Export other stages as",
    "needed and combine their sheets in pack.json.",
    "",
    "To share one file, ZIP this folder (or its contents). Drop that ZIP",
    "into art-packs/ and select it from Artwork; extraction is not needed.",
};

// A sheet being built: a canvas of width*scale by height*scale texels, transparent at first, plus
// the manifest Sheet whose cells list every tile drawn, in original-pixel coordinates.
class TemplateSheet {
public:
    // Refuses a canvas over SHEET_LIMIT before allocating it: the divisions catch a product that
    // wrapped, and the last test keeps wide*high*4 within the cap without forming it. A 128 x 64
    // sheet at 10x is 1280 x 640 texels, about 3.1 MiB, and passes. A zero width or height skips
    // the test and gives an empty canvas.
    static Result<TemplateSheet> create(std::string file, uint64_t width, uint64_t height,
                                        std::array<SheetPalette, 4> const& palettes, uint64_t scale)
    {
        uint64_t const pixels_wide = width * scale;
        uint64_t const pixels_high = height * scale;
        // width and height are bounded by the frames and tiles of a cartridge, far below overflow, but a
        // product over the limit must never reach the allocation.
        bool const too_large = width != 0 && height != 0
            && (pixels_wide / width != scale || pixels_high / height != scale
                || pixels_wide > SHEET_LIMIT / 4 / pixels_high);
        if (too_large)
            return fail("template sheet exceeds 64 MiB; choose a smaller export scale");
        TemplateSheet sheet;
        sheet.m_sheet.file = std::move(file);
        sheet.m_sheet.width = width;
        sheet.m_sheet.height = height;
        sheet.m_sheet.palettes = palettes;
        sheet.m_scale = scale;
        sheet.m_canvas.assign(pixels_wide * pixels_high, Rgba { 0, 0, 0, 0 });
        return sheet;
    }

    // Paints an 8x8 tile whose top-left is original pixel (x, y) and appends its cell. Each output
    // texel maps back by dividing by the scale, after mirroring within the scaled side: at 2x,
    // output column 3 reads tile column 1, or 6 when flipped. Index 0 is skipped, so earlier
    // drawing or transparency shows through, and a later overlapping tile covers an earlier one.
    // The tile must lie wholly inside the sheet.
    void draw_tile(render::Tile const& tile, uint8_t line, int64_t x, int64_t y, bool flip_x, bool flip_y)
    {
        m_sheet.cells.push_back({ tile_hex(tile), line, uint64_t(x), uint64_t(y), flip_x, flip_y, std::nullopt });
        int64_t const s = int64_t(m_scale), side = 8 * s;
        int64_t const wide = int64_t(m_sheet.width) * s;
        SheetPalette const& palette = m_sheet.palettes[line & 3];
        for (int64_t r = 0; r < side; ++r) {
            for (int64_t c = 0; c < side; ++c) {
                uint8_t const index
                    = tile.index(unsigned((flip_x ? side - 1 - c : c) / s), unsigned((flip_y ? side - 1 - r : r) / s));
                if (index == 0)
                    continue;
                Rgb const color = palette[index];
                m_canvas[std::size_t((y * s + r) * wide + x * s + c)] = { color[0], color[1], color[2], 255 };
            }
        }
    }

    // Samples the top-left texel of each scaled pixel of every cell, in the tile's unflipped
    // order, and keeps the 64 samples as the cell's baseline only when they differ from the tile
    // alone, as when a later tile covered part of it. Then writes the PNG and moves the Sheet out,
    // so the object is spent.
    Result<Sheet> write_png(fs::path const& folder)
    {
        int64_t const s = int64_t(m_scale);
        int64_t const wide = int64_t(m_sheet.width) * s;
        for (Cell& cell : m_sheet.cells) {
            render::Tile const tile = TRY(parse_tile_hex(cell.tile));
            SheetPalette const& palette = m_sheet.palettes[cell.line & 3];
            std::vector<Rgba> samples;
            bool differs = false;
            for (unsigned k = 0; k < 8; ++k) {
                for (unsigned i = 0; i < 8; ++i) {
                    int64_t const sx = int64_t(cell.x) + (cell.flip_x ? 7 - i : i);
                    int64_t const sy = int64_t(cell.y) + (cell.flip_y ? 7 - k : k);
                    Rgba const sample = m_canvas[std::size_t(sy * s * wide + sx * s)];
                    uint8_t const index = tile.index(i, k);
                    Rgb const color = palette[index];
                    // Index 0 need only stay transparent; any other index must show its palette
                    // colour fully opaque.
                    differs = differs
                        || (index == 0 ? sample[3] != 0 : sample != Rgba { color[0], color[1], color[2], 255 });
                    samples.push_back(sample);
                }
            }
            if (differs)
                cell.baseline = std::move(samples);
        }
        TRY(write_png_rgba(folder / m_sheet.file, uint32_t(m_sheet.width * m_scale), uint32_t(m_sheet.height * m_scale),
                           m_canvas));
        return std::move(m_sheet);
    }

private:
    Sheet m_sheet;
    uint64_t m_scale = 1;
    std::vector<Rgba> m_canvas;
};

struct Bounds {
    int64_t left = 0, top = 0, width = 8, height = 8;
};

// Cell positions are top-left corners of 8x8 tiles, so 8 is added to the far edges: cells at x -8
// and 0 give left -8, width 16. No cells gives the default 8x8 box at the origin.
Bounds bounds_of(player_assets::PlayerFrame const& frame)
{
    if (frame.cells.empty())
        return {};
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (auto const& cell : frame.cells) {
        left = std::min<int64_t>(left, cell.x);
        top = std::min<int64_t>(top, cell.y);
        right = std::max<int64_t>(right, cell.x);
        bottom = std::max<int64_t>(bottom, cell.y);
    }
    return { left, top, right + 8 - left, bottom + 8 - top };
}

// Failure is checked only after closing, so an error flushing on close is reported too, with its
// reason taken from errno.
Result<void> write_text(fs::path const& path, std::string const& text)
{
    std::ofstream out = platform::open_output(path);
    out << text;
    out.close();
    if (!out)
        return fail(fmt::format("{}: {}", platform::utf8(path), std::strerror(errno)));
    return {};
}

// Returns the first failure and leaves clean-up to the caller; pack.json is written after every
// sheet it names.
Result<void> fill_folder(fs::path const& folder, assets::StageAssets const& stage,
                         player_assets::PlayerAssets const& player, stage::StageId id, uint64_t scale)
{
    Manifest manifest;
    manifest.version = 1;
    manifest.name = "My art pack";
    std::array<SheetPalette, 4> palettes;
    for (std::size_t line = 0; line < 4; ++line)
        palettes[line] = from_palette(stage.palettes[line]);
    std::string frames_text = "Player frame positions (original pixel coordinates):\n";

    auto const& frames = player.frames;
    std::vector<Bounds> bounds;
    // Every slot is the largest frame box plus 8, leaving 4 texels of padding on each side since
    // frames sit 4 in from the slot corner.
    int64_t slot_w = 0, slot_h = 0;
    for (auto const& frame : frames) {
        bounds.push_back(bounds_of(frame));
        slot_w = std::max(slot_w, bounds.back().width + 8);
        slot_h = std::max(slot_h, bounds.back().height + 8);
    }
    // No frames: the 16x16 slot keeps row_bytes nonzero, and no player sheet is written.
    if (frames.empty())
        slot_w = slot_h = 16;
    // Bytes of one row of eight slots at the export scale: 48x56 slots at 4x give 192 * 224 * 4 *
    // 8 = 1,376,256 bytes, so 48 rows, 384 frames, fit a sheet. A row over the cap still gets one
    // row, which create then refuses.
    uint64_t const row_bytes = uint64_t(slot_w) * scale * scale * uint64_t(slot_h) * 32;
    uint64_t const rows = row_bytes > SHEET_LIMIT ? 0 : SHEET_LIMIT / row_bytes;
    std::size_t const per_sheet = 8 * std::max<uint64_t>(rows, 1);
    for (std::size_t start = 0, number = 1; start < frames.size(); start += per_sheet, ++number) {
        std::size_t const n = std::min(per_sheet, frames.size() - start);
        std::string const file = number == 1 ? "player.png" : fmt::format("player-{}.png", number);
        // A sheet is only as tall as its rows: 9 frames need (9+7)/8 = 2.
        TemplateSheet sheet
            = TRY(TemplateSheet::create(file, uint64_t(8 * slot_w), uint64_t(slot_h) * ((n + 7) / 8), palettes, scale));
        for (std::size_t j = 0; j < n; ++j) {
            std::size_t const g = start + j;
            Bounds const& b = bounds[g];
            // The origin in frames.txt is where the frame's own (0, 0) lands, x - left; every cell
            // is shifted by the same amount.
            int64_t const x = int64_t(j % 8) * slot_w + 4, y = int64_t(j / 8) * slot_h + 4;
            frames_text += fmt::format("Frame {}: file={}, x={}, y={}, width={}, height={}, origin=({}, {})\n", g, file,
                                       x, y, b.width, b.height, x - b.left, y - b.top);
            for (auto const& cell : frames[g].cells)
                sheet.draw_tile(cell.tile, cell.line & 3, x + cell.x - b.left, y + cell.y - b.top, cell.hflip,
                                cell.vflip);
        }
        manifest.sheets.push_back(TRY(sheet.write_png(folder)));
    }

    // Stage tiles first, then each animation patch tile, plain or triggered, not yet listed; this
    // order fixes the sheet positions.
    std::vector<render::Tile> tiles;
    for (auto const& bytes : stage.tiles)
        tiles.push_back(render::Tile { bytes });
    if (auto const& animation = stage.effects.tile_animation) {
        for (auto const* entries : { &animation->entries, &animation->triggered_entries }) {
            for (auto const& entry : *entries) {
                for (auto const& patch : entry.patches) {
                    for (auto const& bytes : patch.tiles) {
                        render::Tile const tile { bytes };
                        if (std::find(tiles.begin(), tiles.end(), tile) == tiles.end())
                            tiles.push_back(tile);
                    }
                }
            }
        }
    }
    // Sixteen tiles a row: 33 tiles need 3 rows.
    uint64_t const stage_rows = (tiles.size() + 15) / 16;
    for (uint8_t line = 0; line < 4; ++line) {
        TemplateSheet sheet
            = TRY(TemplateSheet::create(fmt::format("stage-line-{}.png", line), 128, 8 * stage_rows, palettes, scale));
        for (std::size_t q = 0; q < tiles.size(); ++q) {
            // An all-zero tile draws nothing and gets no cell, so it stays out of the manifest.
            bool const blank
                = std::all_of(tiles[q].bytes.begin(), tiles[q].bytes.end(), [](uint8_t b) { return b == 0; });
            if (!blank)
                sheet.draw_tile(tiles[q], line, int64_t(q % 16) * 8, int64_t(q / 16) * 8, false, false);
        }
        manifest.sheets.push_back(TRY(sheet.write_png(folder)));
    }

    TRY(write_text(folder / "frames.txt", frames_text));
    std::string readme;
    for (std::size_t i = 0; i < std::size(README); ++i) {
        readme += i == 2
            ? fmt::format("Stage {}-{}, part {}. PNGs exported at {}x.", id.round, id.substage, id.part, scale)
            : std::string(README[i]);
        readme += '\n';
    }
    TRY(write_text(folder / "README.txt", readme));
    TRY(write_text(folder / "pack.json", write_manifest(manifest)));
    return {};
}

// Takes away a folder the export made and what it wrote there; links in it are removed, not followed.
void remove_made(fs::path const& folder)
{
    // Every removal error is ignored; if the listing fails only the folder itself is tried.
    if (auto entries = platform::list_directory(folder))
        for (platform::DirectoryEntry const& entry : *entries) {
            if (entry.kind == platform::DirectoryEntry::Kind::Folder)
                remove_made(folder / entry.name);
            else
                (void)platform::remove_path(folder / entry.name);
        }
    (void)platform::remove_path(folder);
}

} // namespace

// Assets are loaded before the folder is made, so a bad ROM or stage leaves nothing behind. An
// existing folder is refused with the standard file-exists text.
Result<void> export_template(rom::RomBytes rom, stage::StageId stage, fs::path const& folder, uint32_t scale)
{
    if (scale < 1 || scale > 10)
        return fail("template scale must be 1..10");
    auto const stage_assets = TRY(assets::StageAssets::load(rom, stage));
    auto const player = TRY(player_assets::PlayerAssets::load(rom));
    if (auto made = platform::create_folder(folder, platform::FolderAccess::Inherited); !made) {
        std::string const why = made.error().exists ? platform::error_text(std::make_error_code(std::errc::file_exists))
                                                    : made.error().message;
        return fail(fmt::format("choose a new export folder: {}", why));
    }
    auto filled = fill_folder(folder, stage_assets, player, stage, scale);
    if (!filled) {
        remove_made(folder);
        return filled;
    }
    return {};
}

} // namespace quillon::art_pack
