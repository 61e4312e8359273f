/*
 * Plays the start-up logo as a tick-driven state machine. load_logo unpacks the four 32 × 32
 * letters, four sprite entries, the wobble table, the art and a palette into a LogoScreen.
 * logo_step runs once per update: while its timer runs it only commits, otherwise it commits and
 * then runs the current phase. Setup writes solid, half and letter sprite tiles, then one of two
 * letter sequences runs by variant, then a pause clears the planes, a white glint walks the
 * palette and the picture holds and fades. OrvoLogo hands over to the first intro part on Finished
 * and to the title on Skipped.
 */
#include "boot_screens/orvo_logo.h"

#include "boot_screens/front_rom.h"
#include "render/fade.h"
#include "render/frame.h"
#include "rom/decompress.h"
#include "rom/reader.h"

#include <algorithm>

namespace quillon::boot_screens {

namespace {

using Sprite = std::array<std::uint16_t, 4>;

constexpr std::uint16_t START = 0x40;
constexpr std::uint16_t WHITE = 0x0EEE;
constexpr std::uint16_t NAME_TABLES = 0xC000;
constexpr std::uint16_t SOLID_TILES = 240; // tile 240 + k: every pixel colour k
constexpr std::uint16_t HALF_TILES = 256;  // tile 256 + b: bitmap byte b as two 4 × 4 blocks
constexpr std::uint16_t PRIORITY = 0x8000;
// One letter is 32 pixel rows of ROW_BYTES, so letter q starts at byte 512 × q of the letters.
constexpr std::size_t LETTER_SIZE = 512;
constexpr std::size_t ROW_BYTES = 16; // 32 pixels of 4 bits

// Phase values go up in fours; logo_step sends any value outside the first five to the skip fade.
enum Phase : std::uint16_t { SETUP = 0, LETTERS = 4, CLEAR = 8, GLINT = 12, HOLD_AND_FADE = 16, SKIP_FADE = 20 };

// Zeroes VRAM from the first name table to its end, so both planes' names go blank.
void clear_name_tables(vdp::Vram& vram) { std::fill(vram.begin() + NAME_TABLES, vram.end(), std::uint8_t { 0 }); }

// The caller keeps offset + 16 within the letters; zooming_letters relies on load_logo's size
// check for that.
std::span<std::uint8_t const, 16> letter_row(LogoScreen const& screen, std::size_t offset)
{
    return std::span<std::uint8_t const, 16>(screen.letters.data() + offset, 16);
}

void set_scroll(front_vdp::FrontScreen& front, int a, int b, int va, int vb)
{
    front.hscroll_a = static_cast<std::int16_t>(a);
    front.hscroll_b = static_cast<std::int16_t>(b);
    front.vscroll_a = static_cast<std::int16_t>(va);
    front.vscroll_b = static_cast<std::int16_t>(vb);
}

// The sprite's size byte (high byte of word 1) with the link byte kept.
void take_placement(Sprite& to, Sprite const& from)
{
    to[0] = from[0];
    to[1] = static_cast<std::uint16_t>((from[1] & 0xFF00) | (to[1] & 0x00FF));
    to[2] = from[2];
    to[3] = from[3];
}

void end_chain_at_first(front_vdp::FrontScreen& front)
{
    front.sprites[0][0] = 0;
    front.sprites[0][1] = 0;
}

void setup(LogoScreen& screen)
{
    auto& front = screen.front;
    auto& vdp = front.vdp;
    clear_name_tables(vdp.vram);
    vdp.display_enable = false;
    front.fade_mask = 0;
    vdp.write_tiles(screen.art.first_tile & 0x7FF, screen.art.bytes);
    front.palette = screen.logo_palette;
    front.palette_dirty = true;

    // Byte k × 0x11 puts colour k in both nibbles, e.g. k = 3 fills all 32 bytes with 0x33.
    for (unsigned k = 0; k < 16; ++k) {
        std::array<std::uint8_t, 32> solid;
        solid.fill(static_cast<std::uint8_t>(k * 0x11));
        vdp.write_tiles(static_cast<std::uint16_t>(SOLID_TILES + k), solid);
    }
    // In tile 256 + 16k + j only rows 0–3 are set, left four pixels colour k and right four colour
    // j, and rows 4–7 stay colour 0; byte 0x5A thus maps to tile 346 with colours 5 and 10.
    for (unsigned k = 0; k < 16; ++k) {
        for (unsigned j = 0; j < 16; ++j) {
            std::array<std::uint8_t, 32> half {};
            for (unsigned row = 0; row < 4; ++row) {
                std::uint8_t left = static_cast<std::uint8_t>(k * 0x11), right = static_cast<std::uint8_t>(j * 0x11);
                half[4 * row] = half[4 * row + 1] = left;
                half[4 * row + 2] = half[4 * row + 3] = right;
            }
            vdp.write_tiles(static_cast<std::uint16_t>(HALF_TILES + 16 * k + j), half);
        }
    }

    // The 32 × 32 letters go to tile 64 (address 0x800), 16 tiles a letter, which the placed
    // sprites use as 64 + 16q.
    std::span<std::uint8_t const> letters(screen.letters.data(), LETTER_BYTES);
    auto small = arrange_sprite_tiles(letters, 4);
    vdp.write_tiles(0x0800 / 32, small);
    // Size 2: every pixel doubled across and every row twice.
    std::vector<std::uint8_t> doubled;
    doubled.reserve(LETTER_BYTES * 4);
    // Each 16-byte row becomes 32 bytes, byte 0x1F giving 0x11 and 0xFF, and is added twice, so
    // 2048 bytes grow to 8192, 64 rows a letter.
    for (std::size_t row = 0; row < LETTER_BYTES; row += ROW_BYTES) {
        std::array<std::uint8_t, 32> wide;
        for (std::size_t i = 0; i < ROW_BYTES; ++i) {
            std::uint8_t byte = letters[row + i];
            wide[2 * i] = static_cast<std::uint8_t>((byte >> 4) * 0x11);
            wide[2 * i + 1] = static_cast<std::uint8_t>((byte & 0xF) * 0x11);
        }
        doubled.insert(doubled.end(), wide.begin(), wide.end());
        doubled.insert(doubled.end(), wide.begin(), wide.end());
    }
    // Eight cells a row give each 64 × 64 letter two 32-row bands of 32 tiles from tile 512, so
    // letter q's four 4 × 4-cell sprites use tiles 512 + 64q plus 0, 16, 32 and 48.
    vdp.write_tiles(0x4000 / 32, arrange_sprite_tiles(doubled, 8));

    // Eight 4 × 4-cell entries linked 0→1→…→7, entry 7's link 0 ending the chain; entries 4–7
    // later hold the placed letters.
    for (unsigned k = 0; k < 8; ++k)
        front.sprites[k] = { 0, static_cast<std::uint16_t>(0x0F00 | (k + 1) % 8), 0, 1 };

    // Setup is followed by a 10-tick wait in which the hold drops the commit at tick 2; count 1
    // makes the first letters call advance at once.
    screen.count = 1;
    screen.timer = 10;
    screen.phase = LETTERS;
    screen.step = 0;
    screen.hold = 1;
    screen.hold_tick = 2;
}

// Variant 0: each letter at 16, 8, 4 and 2 times its size, then in its place.
void zooming_letters(LogoScreen& screen)
{
    auto& front = screen.front;
    // Each size stays count ticks: 8 for the largest (r = 0), 4 for the rest.
    if (--screen.count != 0)
        return;
    screen.step = static_cast<std::uint16_t>(screen.step + 4);
    // n runs 0–19, five sizes for each of four letters; e.g. step 28 gives n = 6, letter q = 1 at
    // size r = 1.
    unsigned const n = screen.step / 4u - 1u;
    // After the 20th size, entries 0–3 take the placed letters' positions and tiles but keep links
    // 1–4, and CLEAR then counts 16 ticks.
    if (n == 20) {
        for (unsigned k = 0; k < 4; ++k)
            take_placement(front.sprites[k], front.sprites[4 + k]);
        screen.step = 16;
        screen.phase = CLEAR;
        return;
    }
    // Past the last letter only a broken step count can land; nothing more is drawn then.
    if (n > 20)
        return;
    unsigned const q = n / 5, r = n % 5;
    std::size_t const letter = LETTER_SIZE * q;
    screen.count = 4;
    switch (r) {
    case 0:
        screen.count = 8;
        if (n == 0) {
            front.palette[15] = WHITE;
            front.palette_dirty = true;
        }
        set_scroll(front, -96, -96, 24, 20);
        end_chain_at_first(front);
        // Pixel rows 8 to 23, each pixel 2 × 2 cells.
        for (unsigned i = 0; i < 16; ++i) {
            // Offset + 128 skips the letter's first 8 pixel rows; with 128-byte name rows, pixel
            // row i fills name rows 2i and 2i + 1 from byte 256 × i.
            auto words = pixels_to_double_cells(letter_row(screen, letter + 128 + ROW_BYTES * i));
            std::uint16_t row = static_cast<std::uint16_t>(NAME_TABLES + 256 * i);
            front.vdp.write_name_block(row, 64, 0, words);
            front.vdp.write_name_block(static_cast<std::uint16_t>(row + 128), 64, 0, words);
        }
        break;
    case 1:
        // Link 0 on entry 0 stops the sprite chain there, so no letter sprite shows while the
        // letter is on the planes.
        set_scroll(front, -96, -96, 24, 20);
        end_chain_at_first(front);
        // One cell a pixel, 32 name rows 128 bytes apart, from column 12.
        write_letter_cells(screen, letter, 0xC018, 128);
        break;
    case 2: {
        // Each later letter shifts both planes 16 more pixels, e.g. q = 2 gives horizontal −64 and
        // vertical 312 and 308.
        int const shift = 16 * static_cast<int>(q);
        set_scroll(front, shift - 96, shift - 96, shift + 280, shift + 276);
        end_chain_at_first(front);
        // Even rows on plane A, odd rows on plane B four lines lower: the half tiles fill each other's gaps.
        for (unsigned i = 0; i < 16; ++i) {
            for (unsigned j = 0; j < ROW_BYTES; ++j) {
                std::uint16_t column = static_cast<std::uint16_t>(2 * j + 128 * i);
                // Word 0x8100 + byte is half tile 256 + byte with the priority bit; each name row
                // shows pixel row 2i from plane A and 2i + 1 from plane B.
                front.vdp.write_word(
                    static_cast<std::uint16_t>(0xD42A + column),
                    static_cast<std::uint16_t>(0x8100 + screen.letters[letter + ROW_BYTES * 2 * i + j]));
                front.vdp.write_word(
                    static_cast<std::uint16_t>(0xF42A + column),
                    static_cast<std::uint16_t>(0x8100 + screen.letters[letter + ROW_BYTES * (2 * i + 1) + j]));
            }
        }
        break;
    }
    case 3: {
        set_scroll(front, 160, 160, 280, 276);
        constexpr std::array<std::uint16_t, 4> X { 224, 240, 272, 288 };
        std::uint16_t const x = X[q];
        // Tiles from the 64 × 64 letters; the four entries sit 32 pixels apart across and down.
        std::uint16_t const tile = static_cast<std::uint16_t>(512 + 64 * q);
        front.sprites[0] = { 200, 0x0F01, tile, x };
        front.sprites[1] = { 200, 0x0F02, static_cast<std::uint16_t>(tile + 16), static_cast<std::uint16_t>(x + 32) };
        front.sprites[2] = { 232, 0x0F03, static_cast<std::uint16_t>(tile + 32), x };
        front.sprites[3] = { 232, 0x0F04, static_cast<std::uint16_t>(tile + 48), static_cast<std::uint16_t>(x + 32) };
        break;
    }
    default: {
        set_scroll(front, 160, 160, 280, 276);
        constexpr std::array<std::uint16_t, 4> X { 239, 261, 283, 309 };
        // Entry 4 + q takes the 32 × 32 tiles and keeps its size and link from setup, while
        // entries 0–3 get y 0; their links still lead to 4–7, so letters placed earlier stay in
        // view.
        auto& placed = front.sprites[4 + q];
        placed[0] = 216;
        placed[2] = static_cast<std::uint16_t>(64 + 16 * q);
        placed[3] = X[q];
        for (unsigned k = 0; k < 4; ++k)
            front.sprites[k][0] = 0;
        break;
    }
    }
}

// Variant 1: the letters scroll past a bar, then arrive as sprites that wobble into place.
void scrolling_letters(LogoScreen& screen)
{
    auto& front = screen.front;
    auto& vdp = front.vdp;
    // Both planes move 16 pixels left a tick.
    auto scroll_left = [&] {
        front.hscroll_a = static_cast<std::int16_t>(front.hscroll_a - 16);
        front.hscroll_b = static_cast<std::int16_t>(front.hscroll_b - 16);
    };
    switch (screen.step) {
    case 0:
        // A 128-cell plane gives 256-byte name rows, which the letter and bar strides here match.
        vdp.plane_width = 128;
        vdp.plane_height = 32;
        vdp.display_enable = false;
        fill_logo_bar(vdp.vram, 0xA0F1);
        screen.step = 4;
        screen.count = 32;
        set_scroll(front, 248, 248, 24, 24);
        // Letters alternate between the 0xC000 and 0xE000 tables at growing columns, two on each
        // plane.
        write_letter_cells(screen, 0, 0xC000, 256);
        write_letter_cells(screen, LETTER_SIZE, 0xE02C, 256);
        write_letter_cells(screen, 2 * LETTER_SIZE, 0xC058, 256);
        write_letter_cells(screen, 3 * LETTER_SIZE, 0xE08C, 256);
        // The two wait ticks follow this setup step only.
        screen.timer = 2;
        break;
    // Steps 4 and 12 each scroll 32 times before moving on; step 8 between them clears the bar and
    // scrolls once, 65 scrolls in all.
    case 4:
    case 12:
        scroll_left();
        if (--screen.count == 0)
            screen.step = static_cast<std::uint16_t>(screen.step + 4);
        break;
    case 8:
        fill_logo_bar(vdp.vram, 0);
        scroll_left();
        screen.step = 12;
        screen.count = 32;
        break;
    case 16:
        front.palette[15] = WHITE;
        front.palette_dirty = true;
        vdp.display_enable = false;
        front_vdp::clear_plane_a_table(vdp);
        front_vdp::clear_plane_b_table(vdp);
        // Entries 0–3 take the cartridge's four sprite entries, links included.
        for (unsigned k = 0; k < 4; ++k)
            front.sprites[k] = screen.rom_sprites[k];
        screen.step = 20;
        screen.count = 32;
        break;
    case 20:
        // 32 ticks of 8 pixels move each sprite 256 pixels right.
        for (unsigned k = 0; k < 4; ++k)
            front.sprites[k][3] = static_cast<std::uint16_t>(front.sprites[k][3] + 8);
        if (--screen.count == 0) {
            screen.step = 24;
            screen.count = 33;
        }
        break;
    case 24:
        // Count runs 33 down; at 32, 28, …, 4 the mask gives g = 0, 28, 24, …, 4, so each
        // four-byte group of the wobble table is added once, one signed x step for each sprite.
        if (--screen.count == 0) {
            screen.step = 28;
        } else if (screen.count % 4 == 0) {
            unsigned const g = screen.count & 0x1C;
            for (unsigned k = 0; k < 4; ++k)
                front.sprites[k][3] = static_cast<std::uint16_t>(front.sprites[k][3] + screen.wobble[g + k]);
        }
        break;
    default:
        if (screen.step < 24)
            break;
        // Step 28: entries 4–7 take the final placements with their own links, entry 3's link
        // becomes 4 so the chain runs into them, and CLEAR counts 16 ticks.
        for (unsigned k = 0; k < 4; ++k)
            take_placement(front.sprites[4 + k], front.sprites[k]);
        front.sprites[3][1] = static_cast<std::uint16_t>((front.sprites[3][1] & 0xFF00) | 4);
        screen.step = 16;
        screen.phase = CLEAR;
        break;
    }
}

void clear_pause(LogoScreen& screen)
{
    auto& front = screen.front;
    // step holds the 16 ticks left by the letters phase.
    if (--screen.step != 0)
        return;
    clear_name_tables(front.vdp.vram);
    // count keeps colour 2 while it is white, for glint to put back.
    screen.count = front.palette[2];
    front.palette[2] = WHITE;
    screen.phase = GLINT;
    screen.timer = 2;
}

// The white moves from colour 2 to colour 14, one colour a tick, and stays on 14.
void glint(LogoScreen& screen)
{
    auto& front = screen.front;
    front.palette_dirty = true;
    // Trace: step 0 restores colour 2 and whitens 3; step 11 restores 13 and whitens 14, and the
    // phase ends with colour 14's old value left in count.
    unsigned const at = std::min<unsigned>(screen.step, 12);
    front.palette[2 + at] = screen.count;
    screen.count = front.palette[3 + at];
    front.palette[3 + at] = WHITE;
    if (++screen.step >= 12) {
        screen.phase = HOLD_AND_FADE;
        screen.step = 63;
    }
}

LogoStep hold_and_fade(LogoScreen& screen)
{
    // From 63 the step stays non-negative for 63 ticks; the 64th takes it below zero, and every
    // tick after runs one fade step until fade_out_step returns false.
    screen.step = static_cast<std::uint16_t>(screen.step - 1);
    if (static_cast<std::int16_t>(screen.step) >= 0)
        return LogoStep::Running;
    return screen.front.fade_out_step() ? LogoStep::Running : LogoStep::Finished;
}

LogoStep skip_fade(LogoScreen& screen) { return screen.front.fade_out_step() ? LogoStep::Running : LogoStep::Skipped; }

// A display flag cleared by the sequence blanks exactly one drawn frame.
void commit(LogoScreen& screen)
{
    screen.front.commit();
    screen.front.vdp.display_enable = true;
}

} // namespace

std::vector<std::uint8_t> arrange_sprite_tiles(std::span<std::uint8_t const> bytes, unsigned cells_per_row)
{
    // Bytes past the last whole row stay zero; callers pass whole 32-row bands (2048 and 8192
    // bytes), which keeps every target inside out.
    std::vector<std::uint8_t> out(bytes.size());
    std::size_t const row_bytes = 4u * cells_per_row;
    if (row_bytes == 0)
        return out;
    std::size_t const rows = bytes.size() / row_bytes;
    for (std::size_t c = 0; c < rows; ++c) {
        for (std::size_t x = 0; x < cells_per_row; ++x) {
            // With 4 cells a row, row c = 33 and cell x = 2 go to 512 + 256 + 4 = 772: band 1,
            // column 2, second row.
            std::size_t const to = 128u * cells_per_row * (c / 32) + 128u * x + 4u * (c % 32);
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(c * row_bytes + 4 * x), 4,
                        out.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return out;
}

std::array<std::uint16_t, 32> pixels_to_cells(std::span<std::uint8_t const, 16> row)
{
    std::array<std::uint16_t, 32> words;
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Tile 240 + nibble with the 0x8000 priority bit; the high nibble is the left pixel.
        words[2 * i] = static_cast<std::uint16_t>(0x80F0 | row[i] >> 4);
        words[2 * i + 1] = static_cast<std::uint16_t>(0x80F0 | (row[i] & 0xF));
    }
    return words;
}

std::array<std::uint16_t, 64> pixels_to_double_cells(std::span<std::uint8_t const, 16> row)
{
    auto const single = pixels_to_cells(row);
    std::array<std::uint16_t, 64> words;
    for (std::size_t i = 0; i < single.size(); ++i)
        words[2 * i] = words[2 * i + 1] = single[i];
    return words;
}

void write_letter_cells(LogoScreen& screen, std::size_t offset, std::uint16_t address, std::uint16_t stride)
{
    for (unsigned i = 0; i < 32; ++i) {
        std::size_t const at = offset + ROW_BYTES * i;
        // Stops at the end of the letter bytes rather than reading past them.
        if (at + ROW_BYTES > screen.letters.size())
            return;
        auto const words = pixels_to_cells(letter_row(screen, at));
        auto const row = static_cast<std::uint16_t>(address + stride * i);
        for (std::size_t j = 0; j < words.size(); ++j)
            screen.front.vdp.write_word(static_cast<std::uint16_t>(row + 2 * j), words[j]);
    }
}

void fill_logo_bar(vdp::Vram& vram, std::uint16_t word)
{
    // Starts at column 95 (0xC0BE) with 256-byte rows, the layout of the 128-cell plane set in
    // scrolling_letters.
    for (unsigned k = 0; k < 32; ++k)
        for (unsigned j = 0; j < 8; ++j)
            vdp::write_vram_word(vram, static_cast<std::uint16_t>(0xC0BE + 256 * k + 2 * j), word);
}

Result<LogoScreen> load_logo(rom::RomBytes rom, std::uint8_t variant, std::uint16_t frame_counter)
{
    LogoScreen screen;
    // TRY hands any unpack error back to the caller; a short result fails too, as the letter code
    // reads up to LETTER_BYTES.
    screen.letters = TRY(rom::unpack_descriptor_lz(rom, LOGO_LETTERS, rom::UNPACK_LIMIT)).bytes;
    if (screen.letters.size() < LETTER_BYTES)
        return fail("ORVO logo letters truncated");
    for (unsigned k = 0; k < 4; ++k)
        screen.rom_sprites[k] = TRY(rom::read_words<4>(rom, LOGO_ROM_SPRITES + 8 * k));
    if (rom.size() < LOGO_WOBBLE + screen.wobble.size())
        return fail("wobble table truncated");
    for (std::size_t i = 0; i < screen.wobble.size(); ++i)
        screen.wobble[i] = static_cast<std::int8_t>(rom[LOGO_WOBBLE + i]);
    screen.front = front_vdp::FrontScreen(0, frame_counter);
    screen.art = TRY(front_vdp::expand_1bpp_art(rom, FRONT_ART, 0, 1));
    screen.logo_palette = TRY(front_vdp::read_palette_set(rom, 1));
    screen.variant = variant;
    return screen;
}

LogoStep logo_step(LogoScreen& screen, bool start)
{
    // Start goes straight to the skip fade, and every later tick lands there too since SKIP_FADE
    // falls to the default case; timer 0 keeps the wait branch from delaying it.
    if (start) {
        screen.timer = 0;
        screen.phase = SKIP_FADE;
        commit(screen);
        return skip_fade(screen);
    }
    if (screen.timer != 0) {
        // The hold drops one commit, and with it one frame-counter step.
        if (screen.hold == 1 && screen.timer == screen.hold_tick)
            screen.hold = 0;
        else
            commit(screen);
        --screen.timer;
        return LogoStep::Running;
    }
    // Commit comes before the phase code, so what a phase writes is shown at the next tick's
    // commit.
    commit(screen);
    switch (screen.phase) {
    case SETUP: setup(screen); return LogoStep::Running;
    case LETTERS:
        if (screen.variant == 0)
            zooming_letters(screen);
        else
            scrolling_letters(screen);
        return LogoStep::Running;
    case CLEAR: clear_pause(screen); return LogoStep::Running;
    case GLINT: glint(screen); return LogoStep::Running;
    case HOLD_AND_FADE: return hold_and_fade(screen);
    default: return skip_fade(screen);
    }
}

OrvoLogo::OrvoLogo(modes::SceneContext context, std::uint8_t variant, Scenes scenes)
    : BootScreen(std::move(context), std::move(scenes))
{
    // A logo that cannot be read is skipped: the first update hands over to the intro.
    if (auto screen = load_logo(rom(), variant, m_context.screen_ticks))
        m_screen = std::move(*screen);
    // The 0xFF entry and the music reset come before the logo sound is queued; update repeats both
    // when Start skips.
    m_sounds.push_back(0xFF);
    m_context.music.reset();
    queue_rom_sound(rom(), LOGO_SOUND, m_sounds);
}

std::unique_ptr<OrvoLogo> OrvoLogo::pick_variant(modes::SceneContext context, Scenes scenes)
{
    std::uint8_t const variant = (context.step_random() >> 2) & 1;
    return std::make_unique<OrvoLogo>(std::move(context), variant, std::move(scenes));
}

std::optional<modes::Transition> OrvoLogo::update(std::uint16_t, std::uint16_t pressed)
{
    if (!m_screen)
        return leave_to(modes::SceneRequest::IntroFirst);
    LogoStep const result = logo_step(*m_screen, (pressed & START) != 0);
    if (result == LogoStep::Running)
        return std::nullopt;
    if (result == LogoStep::Skipped) {
        m_sounds.push_back(0xFF);
        m_context.music.reset();
    }
    // The fade mask and frame counter pass on in the context for the next screen.
    m_context.blink_mask = m_screen->front.fade_mask;
    m_context.screen_ticks = m_screen->front.frame_counter;
    auto const next = result == LogoStep::Skipped ? modes::SceneRequest::Title : modes::SceneRequest::IntroFirst;
    return leave_to(next);
}

void OrvoLogo::draw(render::Frame& frame) { draw_front_screen(m_screen ? &m_screen->front : nullptr, frame); }

} // namespace quillon::boot_screens
