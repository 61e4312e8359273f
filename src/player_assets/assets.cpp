/*
 * Builds the player's frames without real video memory. resident_tiles unpacks the always-present
 * tiles into a PlayerVram. load_frames resets a working copy to that base for each frame
 * descriptor, replays the frame's transfer list and builds cells only from bytes that were
 * written. load_extra_frames does the same for two mapping keys that no descriptor names, and
 * PlayerAssets::load attaches the shared animation tables. describe renders the result as a text
 * report.
 */
#include "player_assets/assets.h"

#include "rom/decompress.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::player_assets {

namespace {

constexpr std::uint64_t RESIDENT_POINTER = 0x80000;
constexpr std::uint64_t VRAM_SIZE = 65536;

// Undoes only the ranges recorded in touched instead of copying all 64 KiB, then empties the list
// for the next frame.
void restore(PlayerVram& work, PlayerVram const& base, std::vector<Range>& touched)
{
    for (auto [start, end] : touched) {
        end = std::min<std::uint64_t>(end, VRAM_SIZE);
        for (std::uint64_t i = start; i < end; ++i) {
            work.bytes[i] = base.bytes[i];
            work.known[i] = base.known[i];
        }
    }
    touched.clear();
}

// The ROM ranges each transfer reads, kept as the frame's art.
std::vector<Range> sources(DmaList const& list)
{
    std::vector<Range> out;
    for (auto const& t : list.transfers)
        out.push_back({ t.source, t.end });
    return out;
}

} // namespace

Result<DmaList> read_player_dma_list(rom::RomBytes rom, std::uint64_t frame)
{
    using player_animation::FRAME_DESCRIPTORS;
    // The second word of the frame's 4-byte descriptor is an offset from FRAME_DESCRIPTORS to its
    // list of 10-byte transfer records.
    std::uint16_t offset = TRY(rom::read_word(rom, FRAME_DESCRIPTORS + 2 + 4 * frame));
    std::uint64_t p = FRAME_DESCRIPTORS + offset;
    DmaList list;
    list.start = p;
    for (;;) {
        if (p < DMA_FIRST || p > DMA_LAST)
            return fail("player DMA record outside transfer table");
        if (TRY(rom::read_byte(rom, p + 2)) != 0x97)
            return fail("invalid player DMA register");
        std::uint64_t low = TRY(rom::read_byte(rom, p)), high = TRY(rom::read_byte(rom, p + 1));
        // The length is stored as a word count in two bytes, low byte first; low 16 and high 0
        // give 32 bytes.
        std::uint64_t length = 2 * (high * 256 + low);
        std::uint64_t source
            = 2 * (std::uint64_t { TRY(rom::read_byte(rom, p + 3)) } * 65536 + TRY(rom::read_word(rom, p + 4)));
        std::uint64_t destination = TRY(rom::read_word(rom, p + 6));
        // A zero length, an odd destination or a transfer past the end of video memory rejects the
        // whole frame.
        if (length == 0 || destination % 2 != 0 || destination + length > VRAM_SIZE)
            return fail("odd destination or oversized player DMA transfer");
        if (source + length > rom.size())
            return fail("player DMA outside ROM");
        list.transfers.push_back({ source, source + length, static_cast<std::uint32_t>(destination) });
        // A nonzero word at +8 marks the last record; the list ends after its 10 bytes.
        if (TRY(rom::read_word(rom, p + 8)) != 0) {
            list.end = p + 10;
            return list;
        }
        p += 10;
    }
}

Result<void> apply_player_dma(rom::RomBytes rom, std::vector<PlayerDma> const& transfers, PlayerVram& vram,
                              std::vector<Range>& touched)
{
    // Bounds are checked again because transfers reach this function from any caller. Each copied
    // byte is marked known, and the range goes into touched so restore can undo it.
    for (auto const& t : transfers) {
        if (t.end < t.source || t.end > rom.size() || t.destination + (t.end - t.source) > VRAM_SIZE)
            return fail("player DMA outside ROM");
        for (std::uint64_t i = 0; i < t.end - t.source; ++i) {
            vram.bytes[t.destination + i] = rom[t.source + i];
            vram.known[t.destination + i] = 1;
        }
        touched.push_back({ t.destination, t.destination + (t.end - t.source) });
    }
    return {};
}

Result<BuiltFrame> build_player_frame(rom::RomBytes rom, std::uint64_t frame, std::uint16_t mapping,
                                      PlayerVram const& vram)
{
    std::uint16_t offset = TRY(rom::read_word(rom, rom::SPRITE_MAPPING_TABLE + 2 * std::uint64_t { mapping }));
    auto sprite = TRY(rom::read_sprite_mapping(rom, mapping));
    BuiltFrame out;
    for (auto const& piece : sprite.pieces) {
        std::size_t first = out.cells.size();
        // Attributes: low 11 bits are the first tile, bits 13-14 the palette line, bit 11
        // horizontal flip and bit 12 vertical flip.
        std::uint32_t base = piece.attributes & 0x7FF;
        std::uint8_t line = (piece.attributes >> 13) & 3;
        bool hflip = piece.attributes & 0x800, vflip = piece.attributes & 0x1000;
        for (std::uint32_t c = 0; c < piece.width; ++c) {
            for (std::uint32_t r = 0; r < piece.height; ++r) {
                // Tiles run down each column first: with height 2, column 1 row 0 is base + 2.
                std::uint32_t number = base + c * piece.height + r;
                PlayerCell cell;
                // Tile 0 keeps a default tile and is not checked against known; every other tile
                // needs all of its 32 bytes written.
                if (number != 0) {
                    for (std::uint32_t b = 0; b < 32; ++b) {
                        std::uint64_t at = 32 * std::uint64_t { number } + b;
                        if (at >= VRAM_SIZE || !vram.known[at])
                            return fail(fmt::format("player frame {} missing tile ${:x} byte {}", frame, number, b));
                        cell.tile.bytes[b] = vram.bytes[at];
                    }
                }
                cell.line = line;
                cell.hflip = hflip;
                cell.vflip = vflip;
                // Flipping mirrors the cell inside its piece: with width 2 and hflip set, column 0
                // lands 8 pixels right of the piece's x offset.
                cell.x = piece.x_offset + 8 * static_cast<std::int32_t>(hflip ? piece.width - 1 - c : c);
                cell.y = piece.y_offset + 8 * static_cast<std::int32_t>(vflip ? piece.height - 1 - r : r);
                out.cells.push_back(cell);
            }
        }
        out.pieces.push_back(
            { { first, out.cells.size() }, piece.x_offset, piece.y_offset, piece.width, piece.height });
    }
    // The end of the mapping record: a 4-byte header plus 6 bytes per piece.
    out.mapping_end = rom::SPRITE_MAPPING_TABLE + offset + 4 + 6 * sprite.pieces.size();
    return out;
}

namespace {

// The tiles that stay in video memory; every frame's transfers go on top of them.
Result<PlayerVram> resident_tiles(rom::RomBytes rom)
{
    // Two pointer reads lead to a header holding the first tile and the tile count, followed by
    // the packed data.
    std::uint64_t a = TRY(rom_regions::read_pointer(rom, RESIDENT_POINTER));
    std::uint64_t r = TRY(rom_regions::read_pointer(rom, a));
    std::uint64_t first = TRY(rom::read_word(rom, r));
    std::uint64_t count = TRY(rom::read_word(rom, r + 2));
    auto unpacked = TRY(rom::unpack_flag_lz(rom, r + 4, VRAM_SIZE));
    // count + 1 tiles of 32 bytes go to tile first; first 0 and count 3 copy 128 bytes.
    if (32 * (count + 1) > unpacked.bytes.size() || 32 * (first + count + 1) > VRAM_SIZE)
        return fail("invalid resident player tile transfer");
    PlayerVram base;
    for (std::uint64_t i = 0; i < 32 * (count + 1); ++i) {
        base.bytes[32 * first + i] = unpacked.bytes[i];
        base.known[32 * first + i] = 1;
    }
    return base;
}

// Builds the frame's cells from video memory as its transfer list left it.
Result<void> fill_frame(rom::RomBytes rom, PlayerFrame& frame, std::uint64_t art_frame, std::uint16_t mapping,
                        std::uint16_t mapping_offset, DmaList const& list, PlayerVram const& vram)
{
    auto built = TRY(build_player_frame(rom, art_frame, mapping, vram));
    frame.art = sources(list);
    frame.cells = std::move(built.cells);
    frame.pieces = std::move(built.pieces);
    frame.mapping_index = mapping;
    frame.mapping = { rom::SPRITE_MAPPING_TABLE + mapping_offset, built.mapping_end };
    frame.dma = { list.start, list.end };
    return {};
}

Result<std::vector<PlayerFrame>> load_frames(rom::RomBytes rom, PlayerVram const& base)
{
    using player_animation::FRAME_COUNT;
    using player_animation::FRAME_DESCRIPTORS;
    std::vector<PlayerFrame> frames;
    PlayerVram work = base;
    std::vector<Range> touched;
    // The working copy carries over between frames, and restore is what returns it to the base.
    for (std::uint64_t n = 0; n < FRAME_COUNT; ++n) {
        std::uint16_t m = TRY(rom::read_word(rom, FRAME_DESCRIPTORS + 4 * n));
        if (m > LAST_MAPPING)
            return fail("invalid player mapping index");
        std::uint16_t o = TRY(rom::read_word(rom, rom::SPRITE_MAPPING_TABLE + 2 * std::uint64_t { m }));
        // Frame 64 shows on top of what frame 63 transferred.
        if (n != 64)
            restore(work, base, touched);
        PlayerFrame frame;
        frame.frame = n;
        if (n == 64) {
            frame.retains_dma = true;
            frame.retained_from = 63;
        } else if (n == 182) {
            frame.retains_dma = true;
            frame.retained_from = 191;
            auto earlier = TRY(read_player_dma_list(rom, 191));
            TRY(apply_player_dma(rom, earlier.transfers, work, touched));
        }
        auto list = TRY(read_player_dma_list(rom, n));
        TRY(apply_player_dma(rom, list.transfers, work, touched));
        TRY(fill_frame(rom, frame, n, m, o, list, work));
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Two mappings that no frame descriptor names, shown with the art of a frame that has one.
Result<std::vector<std::pair<std::uint16_t, PlayerFrame>>> load_extra_frames(rom::RomBytes rom, PlayerVram const& base)
{
    std::vector<std::pair<std::uint16_t, PlayerFrame>> extra;
    // Key 29 uses the art of frame 132 and key 31 that of frame 182, which also gets frame 191's
    // transfers first, as in load_frames.
    for (auto [key, art_frame] : { std::pair<std::uint16_t, std::uint64_t> { 29, 132 }, { 31, 182 } }) {
        // Each extra frame starts from a fresh copy of the base, so the touched ranges are not
        // needed.
        PlayerVram vram = base;
        std::vector<Range> ignored;
        if (art_frame == 182) {
            auto earlier = TRY(read_player_dma_list(rom, 191));
            TRY(apply_player_dma(rom, earlier.transfers, vram, ignored));
        }
        auto list = TRY(read_player_dma_list(rom, art_frame));
        TRY(apply_player_dma(rom, list.transfers, vram, ignored));
        std::uint16_t o = TRY(rom::read_word(rom, rom::SPRITE_MAPPING_TABLE + 2 * std::uint64_t { key }));
        PlayerFrame frame;
        frame.retains_dma = true;
        frame.retained_from = art_frame;
        // frame.frame stays empty, which marks the frame as having no descriptor.
        TRY(fill_frame(rom, frame, art_frame, key, o, list, vram));
        extra.push_back({ key, std::move(frame) });
    }
    return extra;
}

} // namespace

// Region identification comes first. Any failing step returns its error, so assets are never
// partly filled.
Result<PlayerAssets> PlayerAssets::load(rom::RomBytes rom)
{
    TRY(rom_regions::identify_region(rom));
    PlayerVram const base = TRY(resident_tiles(rom));
    PlayerAssets assets;
    assets.frames = TRY(load_frames(rom, base));
    assets.extra_frames = TRY(load_extra_frames(rom, base));
    assets.tables = TRY(player_animation::player_tables(rom));
    return assets;
}

std::string PlayerAssets::describe() const
{
    // The table lines are skipped when no tables are attached.
    std::string out = fmt::format("Player: {} animation states, {} frame descriptors\n",
                                  tables ? tables->animations.size() : 0, frames.size());
    if (tables) {
        for (auto const& def : tables->animations) {
            std::string list = "[";
            for (std::size_t i = 0; i < def.frames->size(); ++i)
                list += fmt::format("{}{}", i ? ", " : "", (*def.frames)[i]);
            list += "]";
            out += fmt::format("animation {}: ${:06x}..${:06x}, speed {}/256, frames {}\n", def.index, def.start,
                               def.end, def.speed, list);
        }
    }
    for (std::size_t n = 0; n < frames.size(); ++n) {
        auto const& f = frames[n];
        out += fmt::format("frame {}: mapping ${:06x}..${:06x}, DMA ${:06x}..${:06x}", n, f.mapping.first,
                           f.mapping.second, f.dma.first, f.dma.second);
        for (auto [start, end] : f.art)
            out += fmt::format(", art ${:06x}..${:06x}", start, end);
        if (f.retains_dma)
            out += fmt::format(", retains DMA state from frame {}", f.retained_from);
        out += "\n";
    }
    return out;
}

} // namespace quillon::player_assets
