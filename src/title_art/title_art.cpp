/*
 * Builds title-screen VDP state from the ROM and animates it. build_title_screen loads palettes,
 * the font, the logo's sprite art, the picture's tiles, maps and text records, and seeds the
 * sprite table from the logo animation. TitleArt::load starts from that and rebuilds for another
 * screen, with its own palette, shadow/highlight, backdrop maps, star sprites and panel sprites.
 * fade_step moves CRAM one step toward target, and step runs a timeline keyed on its own
 * frame_counter. write_title_menu_text draws a menu window into plane A. Read failures propagate
 * through TRY as a failed Result.
 */
#include "title_art/title_art.h"

#include "front_vdp/front_screen.h"
#include "front_vdp/logo.h"
#include "front_vdp/map_writer.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::title_art {
namespace {

constexpr uint64_t FONT_ART = 0x3A000;
constexpr uint8_t FONT_SET_COLOUR = 11;
constexpr uint16_t SPRITE_ART_TILE = 64;
constexpr uint64_t PICTURE_BANK = 36; // $80024
constexpr uint64_t PICTURE_ENTRY = 12;
constexpr uint16_t PRIORITY = 0x8000;
constexpr uint16_t FONT_COLOUR_INDEX = 27; // line 1, colour 11: what the font's set pixels show
constexpr uint16_t LOGO_RED_INDEX = 45;
constexpr uint16_t LOGO_RED = 0x00E;

// Reads in runs of 16 words. N is a multiple of 16 in every use here.
template <std::size_t N>
Result<std::array<uint16_t, N>> read_colour_words(rom::RomBytes rom, uint64_t position)
{
    std::array<uint16_t, N> words {};
    for (std::size_t i = 0; i < N; i += 16) {
        auto line = TRY(rom::read_words<16>(rom, position + 2 * i));
        std::copy(line.begin(), line.end(), words.begin() + i);
    }
    return words;
}

void set_link(std::array<uint16_t, 4>& sprite, uint16_t link)
{
    // Replaces the low byte of the sprite's second word, its link to the next sprite, and keeps
    // the high byte.
    sprite[1] = static_cast<uint16_t>((sprite[1] & 0xFF00) | link);
}

// The $80000 bank's first block: the logo's sprite art.
Result<void> load_sprite_art(vdp::Vdp& vdp, rom::RomBytes rom)
{
    return front_vdp::load_flag_lz_tiles(vdp, rom, TRY(front_vdp::read_bank_pointer(rom, 0, 0)), SPRITE_ART_TILE);
}

// The one-bit font at its header's tile; tiles past the end of video memory are dropped.
Result<void> load_clipped_font(vdp::Vdp& vdp, rom::RomBytes rom)
{
    auto art = TRY(front_vdp::expand_1bpp_art(rom, FONT_ART, 0, FONT_SET_COLOUR));
    // Each tile is 32 bytes. If the first tile lies past video memory, room is 0 and nothing is
    // written. Example: with 65536 bytes, a first tile of 2040 starts at 65280, so only 8 tiles
    // are kept.
    std::size_t start = std::size_t { art.first_tile } * 32;
    std::size_t room = start < vdp.vram.size() ? vdp.vram.size() - start : 0;
    vdp.write_tiles(art.first_tile, std::span(art.bytes).first(std::min(room, art.bytes.size())));
    return {};
}

// The options backdrop's two byte maps, moved from plane A's table to plane B's ($2000 on) and three columns right.
Result<void> write_backdrop_map(vdp::Vdp& vdp, rom::RomBytes rom, unsigned k)
{
    uint64_t position = TRY(rom_regions::read_pointer(rom, front_vdp::LOGO_BYTE_MAP_POINTERS + 4 * k));
    auto header = TRY(front_vdp::read_map_header(rom, position));
    uint64_t count = uint64_t { header.width } * header.height;
    // Cells follow a 10-byte header, one byte per cell.
    if (!rom::has_bytes(rom, position + 10, count))
        return fail(fmt::format("logo map {} truncated", k));
    auto cells = rom.subspan(position + 10, count);
    // 0x2000 reaches plane B's table, and 6 bytes are three 2-byte cells.
    header.address = static_cast<uint16_t>(header.address + 0x2006);
    // Map 0 gets a fixed attribute. Map 1 keeps its own with the top (priority) bit cleared.
    header.base_attribute = k == 0 ? 0x4280 : static_cast<uint16_t>(header.base_attribute & 0x7FFF);
    front_vdp::write_map_cells(vdp.vram, header, [&](uint64_t i) { return uint16_t { cells[i] }; });
    return {};
}

// Draws two 8 x 8 four-bit tiles at 0x8800, a triangle widening downward and one narrowing. Each
// byte holds two pixels, with the even column in the high nibble. Example: tile 0 row 3 covers
// columns 2..4, so pair 1 gets both nibbles set and pair 2 only its high one.
void write_arrow_tiles(vdp::Vdp& vdp)
{
    // Rows 2..4 of each triangle as (first column, last column), drawn in colour 11 on 0.
    constexpr std::array<std::array<std::pair<int, int>, 3>, 2> ROWS { {
        { { { 3, 3 }, { 2, 4 }, { 1, 5 } } },
        { { { 1, 5 }, { 2, 4 }, { 3, 3 } } },
    } };
    for (unsigned tile = 0; tile < 2; ++tile) {
        for (unsigned row = 0; row < 8; ++row) {
            for (unsigned pair = 0; pair < 4; ++pair) {
                uint8_t byte = 0;
                if (row >= 2 && row <= 4) {
                    auto [first, last] = ROWS[tile][row - 2];
                    for (int column : { 2 * int(pair), 2 * int(pair) + 1 }) {
                        if (column >= first && column <= last)
                            byte |= static_cast<uint8_t>(FONT_SET_COLOUR << (column % 2 == 0 ? 4 : 0));
                    }
                }
                // 32 bytes per tile and 4 bytes per row.
                vdp.vram[0x8800 + 32 * tile + 4 * row + pair] = byte;
            }
        }
    }
}

} // namespace

Result<TitleArt> build_title_screen(rom::RomBytes rom)
{
    // Guards the unchecked font-map copy below.
    if (rom.size() < front_vdp::FONT_MAP + 128)
        return fail("font map");
    TitleArt art;
    art.target = TRY(front_vdp::read_palette_set(rom, 2));
    art.drift_target = TRY(read_colour_words<32>(rom, DRIFT_TARGET));
    art.alternate_lines = TRY(read_colour_words<16>(rom, ALTERNATE_LINES));
    art.cycle_colours = TRY(read_colour_words<16>(rom, CYCLE_COLOURS));
    std::copy_n(rom.begin() + front_vdp::FONT_MAP, art.font_tiles.size(), art.font_tiles.begin());

    art.vdp.line_scroll.fill(vdp::LineScroll { 12, 0 });
    TRY(front_vdp::load_1bpp_font_art(art.vdp, rom, FONT_ART, 0, FONT_SET_COLOUR));
    TRY(load_sprite_art(art.vdp, rom));
    art.target[0] = 0x200;
    art.target[47] = 0x644;
    TRY(front_vdp::place_logo_map(art.vdp, rom));
    TRY(front_vdp::load_descriptor_lz_tile_block(art.vdp, rom,
                                                 TRY(front_vdp::read_bank_pointer(rom, PICTURE_BANK, PICTURE_ENTRY))));
    TRY(front_vdp::read_logo_map(art.vdp.vram, rom, 0x4000));
    // The closed-menu text, which open_menu replaces with the frame text and MenuBack restores.
    TRY(front_vdp::write_text_record(art.vdp.vram, art.font_tiles, rom, CLOSED_MENU_TEXT));
    TRY(front_vdp::write_text_record(art.vdp.vram, art.font_tiles, rom, COPYRIGHT_TEXT));

    // Six fixed records, then the first fifteen of the sliding sprites: entries 0 to 20.
    auto logo = TRY(front_vdp::animate_logo(rom, 0, 0));
    auto next = std::copy(logo.records.begin(), logo.records.end(), art.vdp.sat.begin());
    std::copy_n(logo.sprites.begin(), 21 - logo.records.size(), next);
    return art;
}

Result<TitleArt> TitleArt::load(rom::RomBytes rom)
{
    // Starts from the title screen, then swaps in palette set 4 and clears CRAM, so fade_step
    // brings this screen up from black.
    TitleArt art = TRY(build_title_screen(rom));
    art.target = TRY(front_vdp::read_palette_set(rom, 4));
    art.target[0] = 0x400;
    art.target[27] = 0x666;
    art.target[61] = 0x006;
    art.vdp.cram.fill(0);
    art.vdp.shadow_highlight = true;

    TRY(load_clipped_font(art.vdp, rom));
    TRY(front_vdp::read_logo_map(art.vdp.vram, rom, 0xE000));
    TRY(load_sprite_art(art.vdp, rom));
    TRY(front_vdp::load_1bpp_font_art(art.vdp, rom, TRY(rom_regions::read_pointer(rom, front_vdp::LOGO_ART_13_POINTER)),
                                      15, 13));
    TRY(front_vdp::decode_logo_map(art.vdp.vram, rom));
    for (unsigned k = 0; k < 2; ++k)
        TRY(write_backdrop_map(art.vdp, rom, k));
    auto moon = TRY(
        front_vdp::expand_1bpp_art(rom, TRY(rom_regions::read_pointer(rom, front_vdp::LOGO_ART_15_POINTER)), 15, 13));
    // The first tile's 32 bytes are blanked before the art is written.
    std::fill_n(moon.bytes.begin(), std::min<std::size_t>(32, moon.bytes.size()), 0);
    art.vdp.write_tiles(moon.first_tile, moon.bytes);

    // Sixteen solid tiles of colour 15 ($430..$43F) for the panel sprites.
    std::fill_n(art.vdp.vram.begin() + 0x8600, 512, 0xFF);
    // Plane A rows are 128 bytes, or 64 cells. Cells in columns 4..25 of rows 0..15 get priority
    // with tile 0, and every other cell is cleared.
    for (unsigned row = 0; row < 28; ++row) {
        for (unsigned column = 0; column < 40; ++column) {
            bool lit = column >= 4 && column <= 25 && row <= 15;
            art.vdp.write_word(static_cast<uint16_t>(art.vdp.plane_a_base + row * 128 + column * 2),
                               lit ? PRIORITY : 0);
        }
    }
    art.vdp.line_scroll.fill(vdp::LineScroll {});
    art.vdp.vertical_scroll = {};

    uint64_t stars = TRY(rom_regions::read_pointer(rom, front_vdp::LOGO_SPRITES_POINTER));
    // Fifteen star sprites fill entries 6..20. Word 2 gains 0x2000, and x (word 3) moves 12 pixels
    // left.
    for (unsigned i = 0; i < 15; ++i) {
        auto entry = TRY(rom::read_words<4>(rom, stars + 8 * i));
        entry[2] = static_cast<uint16_t>(entry[2] + 0x2000);
        entry[3] = static_cast<uint16_t>(entry[3] - 12);
        art.vdp.sat[6 + i] = entry;
    }
    uint64_t cells = TRY(rom_regions::read_pointer(rom, front_vdp::LOGO_PANEL_CELLS_POINTER));
    for (uint16_t j = 0; j < 36; ++j) {
        uint16_t y = TRY(front_vdp::logo_cell_position(rom, cells, 0, j));
        uint16_t x = TRY(front_vdp::logo_cell_position(rom, cells, 1, j));
        // 4 × 4 cells of the solid tiles on palette line 3, each linked to the next.
        art.vdp.sat[21 + j] = { y, static_cast<uint16_t>(0x0F16 + j), 0x6430, x };
    }
    // Chains the table as fixed records, then stars (14 to 15), then panel sprites (20 to 21).
    // Entry 56, the last panel sprite, ends the chain.
    set_link(art.vdp.sat[14], 15);
    set_link(art.vdp.sat[20], 21);
    set_link(art.vdp.sat[56], 0);
    return art;
}

bool TitleArt::fade_step()
{
    bool changed = false;
    for (std::size_t i = 0; i < vdp.cram.size(); ++i) {
        uint16_t before = vdp.cram[i];
        vdp.cram[i] = front_vdp::step_colour_toward(before, target[i]);
        changed |= vdp.cram[i] != before;
    }
    return changed;
}

uint16_t TitleArt::step(uint16_t counter)
{
    // The timeline runs on frame_counter. The counter argument drives only the colour cycle.
    uint16_t b = frame_counter++;
    if (b >= 65 && b <= 320 && b % 16 == 0) {
        for (std::size_t i = 0; i < drift_target.size(); ++i)
            vdp.cram[16 + i] = front_vdp::step_colour_toward(vdp.cram[16 + i], drift_target[i]);
    } else if (b >= 321 && b <= 352) {
        for (unsigned i = 6; i <= 14; ++i)
            vdp.sat[i][2] |= PRIORITY;
        std::copy(alternate_lines.begin(), alternate_lines.end(), vdp.cram.begin() + 16);
        std::copy(alternate_lines.begin(), alternate_lines.end(), vdp.cram.begin() + 32);
    } else if (b >= 353 && b <= 376) {
        if (b % 2 == 0) {
            vdp.cram[LOGO_RED_INDEX] = front_vdp::step_colour_toward(vdp.cram[LOGO_RED_INDEX], LOGO_RED);
            for (unsigned i = 6; i <= 20; ++i) {
                vdp.sat[i][2] |= PRIORITY;
                vdp.sat[i][3] = static_cast<uint16_t>(vdp.sat[i][3] - 1);
            }
            set_link(vdp.sat[14], 15);
            for (unsigned line = 0; line <= 135; ++line)
                vdp.line_scroll[line].plane_a = static_cast<int16_t>(vdp.line_scroll[line].plane_a + 1);
        }
    } else if (b >= 377) {
        // From 377 on, the logo red is held at its final value.
        vdp.cram[LOGO_RED_INDEX] = LOGO_RED;
    }
    // Each colour holds for two counts, over a cycle of 32. Example: counter 37 gives 18 & 15 = 2.
    uint16_t colour = cycle_colours[(counter >> 1) & 15];
    vdp.cram[FONT_COLOUR_INDEX] = colour;
    return colour;
}

Result<void> write_title_menu_text(TitleArt& art, rom::RomBytes rom, std::span<std::string_view const> items,
                                   uint32_t scroll, uint32_t visible, uint32_t selected)
{
    TRY(front_vdp::write_text_record(art.vdp.vram, art.font_tiles, rom, MENU_FRAME_TEXT));
    auto header = TRY(front_vdp::read_map_header(rom, MENU_HEADER));
    // Video addresses wrap at 64 KiB: 512 cell rows of 128 bytes cover all of it.
    int64_t rows = std::clamp<int64_t>(visible, 1, 256);
    int64_t top = (336 - 16 * rows) / 2;
    for (int64_t line = std::max<int64_t>(top, 0); line < std::min<int64_t>(top + 16 * rows, vdp::Vdp::SCREEN_HEIGHT);
         ++line)
        art.vdp.line_scroll[static_cast<std::size_t>(line)].plane_a = 0;

    uint16_t base = art.vdp.plane_a_base;
    // 16 * top turns a pixel line into a byte offset, because a cell row is 8 lines of 128 bytes.
    // The header's column offset within its row is then added. Example: top 144 is cell row 18, so
    // base + 2304.
    auto window = static_cast<uint16_t>(base + 16 * top + ((header.address - base) & 0x7F));
    uint16_t attribute = header.base_attribute;
    auto cell
        = [&](char c) { return static_cast<uint16_t>(attribute | art.font_tiles[static_cast<uint8_t>(c) & 0x7F]); };
    uint32_t width = std::min<uint32_t>(header.width, 32768);
    // Labels sit 16 pixels (two cell rows, 256 bytes) apart, so 2 * rows - 1 cell rows are
    // blanked.
    for (int64_t row = 0; row < 2 * rows - 1; ++row) {
        for (uint32_t column = 0; column < width; ++column)
            art.vdp.write_word(static_cast<uint16_t>(window + 128 * row + 2 * column), cell(' '));
    }
    // Each label starts with a blank cell and its characters follow from column 1. Items past the
    // list or the window are not drawn.
    for (int64_t k = 0; k < rows && static_cast<uint64_t>(scroll + k) < items.size(); ++k) {
        auto address = static_cast<uint16_t>(window + 256 * k);
        art.vdp.write_word(address, cell(' '));
        std::string_view label = items[static_cast<std::size_t>(scroll + k)];
        for (std::size_t i = 0; i < label.size(); ++i)
            art.vdp.write_word(static_cast<uint16_t>(address + 2 * (i + 1)), cell(label[i]));
    }

    int64_t shown = std::max<int64_t>(int64_t { selected } - scroll, 0);
    // Example: selected 4 with scroll 3 and top 144 gives y = 16 + 144 + 129 = 289. A selection
    // above the scroll clamps to the first row.
    art.vdp.sat[0] = { static_cast<uint16_t>(shown * 16 + top + 129), 0x0401, 0x8068, 140 };

    write_arrow_tiles(art.vdp);
    // The arrows sit three cells left of the first and last label rows. Example: with 7 items,
    // scroll 3 and 3 rows, 6 < 7, so the down arrow shows.
    art.vdp.write_word(static_cast<uint16_t>(window - 6),
                       scroll > 0 ? static_cast<uint16_t>(attribute | ARROW_UP_TILE) : 0);
    bool more = uint64_t { scroll } + rows < items.size();
    art.vdp.write_word(static_cast<uint16_t>(window + 256 * (rows - 1) - 6),
                       more ? static_cast<uint16_t>(attribute | ARROW_DOWN_TILE) : 0);
    return {};
}

} // namespace quillon::title_art
