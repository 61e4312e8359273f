/*
 * Runs the story crawl between the two intro halves: text rows are written into plane A ahead of
 * its vertical scroll while a picture stays put, then the text runs out, the screen fades and the
 * second intro part follows. build_story_screen loads the font and picks Japanese or English text
 * by the cartridge region. Story::update commits once a tick and lets run_phase step Setup, Text,
 * RunOut and FadeOut, except during m_timer waits. Start switches to Skip, which fades and goes to
 * the title, and a ROM read error also ends at the title.
 */
#include "boot_screens/story.h"

#include "boot_screens/front_rom.h"
#include "boot_screens/orvo_logo.h"
#include "front_vdp/loaders.h"
#include "render/fade.h"
#include "render/frame.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <algorithm>

namespace quillon::boot_screens {

namespace {

constexpr std::uint16_t START = 0x40;
constexpr std::uint16_t PICTURE_TILE = 845;
constexpr std::uint16_t PICTURE_ATTRIBUTE = 0x434D; // palette 2, tile 845
constexpr std::uint16_t PICTURE_ADDRESS = 0xE800;
constexpr std::uint16_t PLANE_A = 0xC000;
constexpr std::uint16_t BLANK_CELL = 0x8000;
// Row offsets wrap inside the 8 KiB from PLANE_A, e.g. 0x1F00 + 0x180 = 0x2080 becomes 0x0080.
constexpr std::uint16_t ROW_MASK = 0x1FFF;
// Japanese glyphs are 16 × 16 pixels, four tiles each, so the 160 fill tiles 1–640.
constexpr std::uint32_t JAPANESE_GLYPH_COUNT = 160;
constexpr unsigned JAPANESE_ROW_GLYPHS = 20;

std::uint16_t advance_row(std::uint16_t row, unsigned bytes)
{
    return static_cast<std::uint16_t>((row + bytes) & ROW_MASK);
}

// Three runs of 80 blank words from `address`, 128 bytes apart: clears rows ahead of the text.
void blank_rows(vdp::Vdp& vdp, std::uint16_t address)
{
    for (unsigned run = 0; run < 3; ++run)
        for (unsigned i = 0; i < 80; ++i)
            vdp.write_word(static_cast<std::uint16_t>(address + 128 * run + 2 * i), BLANK_CELL);
}

// Each glyph row word's pixel pairs as tile bytes in colour 11.
std::uint8_t glyph_pair(unsigned bits)
{
    // Bit 1 is the left pixel: bits 0b10 give 0xB0 and 0b11 give 0xBB.
    return static_cast<std::uint8_t>(((bits & 2) ? 0xB0 : 0) | ((bits & 1) ? 0x0B : 0));
}

Result<void> load_japanese_glyphs(vdp::Vdp& vdp, rom::RomBytes rom)
{
    std::vector<std::uint8_t> tiles;
    tiles.reserve(JAPANESE_GLYPH_COUNT * 128);
    // Each glyph is 16 words, one a pixel row, with the left eight pixels in the high byte.
    for (std::uint32_t m = 0; m < JAPANESE_GLYPH_COUNT; ++m) {
        std::array<std::uint16_t, 16> rows;
        for (unsigned i = 0; i < rows.size(); ++i)
            rows[i] = TRY(rom::read_word(rom, JAPANESE_GLYPHS + 32u * m + 2 * i));
        // Left-top, left-bottom, right-top, right-bottom.
        for (unsigned quarter = 0; quarter < 4; ++quarter) {
            unsigned const shift = quarter < 2 ? 8 : 0;
            unsigned const first = quarter % 2 == 0 ? 0 : 8;
            for (unsigned row = first; row < first + 8; ++row) {
                unsigned const byte = (rows[row] >> shift) & 0xFF;
                // Four pixel pairs from the top bits down turn each row byte into four tile bytes;
                // 8 rows make one 32-byte tile a quarter.
                for (unsigned pair = 0; pair < 4; ++pair)
                    tiles.push_back(glyph_pair(byte >> (6 - 2 * pair)));
            }
        }
    }
    // Glyph m lands in tiles 4m + 1 to 4m + 4, the order write_japanese_story_row relies on.
    vdp.write_tiles(1, tiles);
    return {};
}

bool frame_counter_odd(StoryScreen const& screen) { return (screen.front.frame_counter & 1) != 0; }

void text_step(StoryScreen& screen, rom::RomBytes rom, Result<void>& result)
{
    auto& front = screen.front;
    if (!screen.japanese) {
        // English text moves one line on every third frame count and writes a row each 16 lines;
        // row_tick 31 from setup makes the first row come on the first due step.
        if (front.frame_counter % 3 != 0)
            return;
        front.vscroll_a = static_cast<std::int16_t>(front.vscroll_a + 1);
        if (screen.row_tick >= 16) {
            screen.row_tick = 0;
            ++screen.row_count;
            result = write_story_row(screen, rom);
            if (!result)
                return;
        }
        ++screen.row_tick;
        // Run-out starts with row_count 24 so its first step blanks rows at once.
        if (screen.row_count == STORY_ROWS) {
            screen.row_tick = 8;
            screen.row_count = 24;
            screen.phase = StoryPhase::RunOut;
        }
        return;
    }
    // Even counts only count time and blank the rows ahead; odd counts scroll.
    if (!frame_counter_odd(screen)) {
        ++screen.row_tick;
        blank_rows(front.vdp, static_cast<std::uint16_t>(PLANE_A + 0x180 + advance_row(screen.next_row, 0x180)));
        return;
    }
    front.vscroll_a = static_cast<std::int16_t>(front.vscroll_a + 1);
    // row_tick rises on every count and the row write resets it to 1, so a new row comes after
    // about 24 odd counts, 24 lines, matching the three-name-row (384-byte) step.
    if (screen.row_tick <= 47) {
        ++screen.row_tick;
    } else {
        screen.row_tick = 0;
        ++screen.row_count;
        result = write_japanese_story_row(screen, rom);
        if (!result)
            return;
    }
    if (screen.row_count == JAPANESE_STORY_ROWS) {
        screen.row_tick = 8;
        screen.row_count = 24;
        screen.phase = StoryPhase::RunOut;
    }
}

void run_out_step(StoryScreen& screen)
{
    auto& front = screen.front;
    // English run-out moves on one count in four, Japanese on odd counts.
    bool const due = screen.japanese ? frame_counter_odd(screen) : (front.frame_counter & 3) == 3;
    if (!due)
        return;
    // Every 24 lines the blanked rows move three name rows on.
    if (screen.row_count >= 24) {
        screen.row_count = 0;
        screen.next_row = advance_row(screen.next_row, 0x180);
        blank_rows(front.vdp, static_cast<std::uint16_t>(PLANE_A + screen.next_row));
    }
    front.vscroll_a = static_cast<std::int16_t>(front.vscroll_a + 1);
    ++screen.row_count;
    // From 8 the ninth due step takes row_tick below zero and starts the fade.
    if (--screen.row_tick < 0) {
        screen.row_tick = 0;
        screen.phase = StoryPhase::FadeOut;
    }
}

} // namespace

Result<StoryScreen> build_story_screen(rom::RomBytes rom, std::uint16_t frame_counter)
{
    StoryScreen screen;
    screen.front = front_vdp::FrontScreen(0, frame_counter);
    TRY(front_vdp::load_1bpp_font_art(screen.front.vdp, rom, FRONT_ART, 0, 1));
    screen.text_position = STORY_TEXT;
    // A failed or unknown region leaves the English text.
    auto const region = rom_regions::identify_region(rom);
    screen.japanese = region && *region == rom_regions::Region::Jp;
    return screen;
}

Result<void> story_setup(StoryScreen& screen, rom::RomBytes rom, std::uint32_t& timer)
{
    auto& front = screen.front;
    // Two pointer reads: the bank table entry leads to the pointer of the picture's tiles.
    auto const tiles
        = TRY(rom_regions::read_pointer(rom, TRY(rom_regions::read_pointer(rom, front_vdp::BANK_POINTERS + 36))));
    TRY(front_vdp::load_descriptor_lz_tiles(front.vdp, rom, tiles, PICTURE_TILE));
    // Width and height are stored one less than the cell counts.
    std::uint32_t const width = TRY(rom::read_word(rom, STORY_MAP)) + 1u;
    std::uint32_t const height = TRY(rom::read_word(rom, STORY_MAP + 2)) + 1u;
    TRY(front_vdp::write_flag_lz_word_map(front.vdp, rom, STORY_MAP + 4, PICTURE_ADDRESS, PICTURE_ATTRIBUTE, width,
                                          height));
    front.vscroll_b = 128;
    front.target_palette = TRY(front_vdp::read_palette_set(rom, 66));
    front.palette = front.target_palette;
    front.palette_dirty = true;
    // Colours 0 and 11 are set in both palettes, 11 being the glyph colour, so the fade target
    // keeps them.
    front.target_palette[0] = front.palette[0] = 0x0200;
    front.target_palette[11] = front.palette[11] = 0x0EEE;
    // FadeOut then runs a fade step only when frame_counter & 3 is 0.
    front.fade_mask = 3;
    screen.row_count = 0;
    screen.next_row = 0x0E84; // plane A row 29, column 2
    // Start values near each language's write point so the first row comes within the first steps.
    screen.row_tick = screen.japanese ? 47 : 31;
    screen.text_position = screen.japanese ? JAPANESE_STORY_TEXT : STORY_TEXT;
    if (screen.japanese)
        TRY(load_japanese_glyphs(front.vdp, rom));
    screen.phase = StoryPhase::Text;
    // Eight wait ticks, with the frame counter still stepping, come before Text begins.
    timer = 8;
    return {};
}

Result<void> write_story_row(StoryScreen& screen, rom::RomBytes rom)
{
    std::uint64_t const at = screen.text_position;
    // A row is a count byte n and n + 1 characters; e.g. n = 9 means 10 characters and the next
    // row 11 bytes on.
    std::uint8_t const n = TRY(rom::read_byte(rom, at));
    if (!rom::has_bytes(rom, at, std::uint64_t { n } + 2))
        return fail("story text truncated");
    auto const characters = rom.subspan(at + 1, std::size_t { n } + 1);
    auto words = TRY(front_vdp::read_font_map(rom, characters));
    for (auto& word : words)
        word = static_cast<std::uint16_t>(BLANK_CELL | word);
    screen.front.vdp.write_name_block(static_cast<std::uint16_t>(PLANE_A + screen.next_row),
                                      static_cast<std::uint16_t>(words.size()), 0, words);
    screen.text_position = at + n + 2;
    // Two name rows a text row, matching the 16 scroll lines between writes.
    screen.next_row = advance_row(screen.next_row, 256);
    return {};
}

Result<void> write_japanese_story_row(StoryScreen& screen, rom::RomBytes rom)
{
    auto& vdp = screen.front.vdp;
    // Each glyph takes two cells across and two name rows down; a zero byte ends the row, and a
    // 21st glyph or an index past the table fails.
    for (unsigned i = 0;; ++i) {
        std::uint8_t const glyph = TRY(rom::read_byte(rom, screen.text_position));
        if (glyph == 0) {
            ++screen.text_position;
            screen.next_row = advance_row(screen.next_row, 384);
            // The 0 that text_step set before this call is replaced by 1 here.
            screen.row_tick = 1;
            return {};
        }
        if (glyph >= JAPANESE_GLYPH_COUNT || i >= JAPANESE_ROW_GLYPHS)
            return fail("invalid Japanese story row");
        auto const cell = static_cast<std::uint16_t>(PLANE_A + screen.next_row + 4 * i);
        auto const tile = static_cast<std::uint16_t>(4 * glyph);
        vdp.write_word(cell, static_cast<std::uint16_t>(BLANK_CELL | (tile + 1)));
        vdp.write_word(static_cast<std::uint16_t>(cell + 2), static_cast<std::uint16_t>(BLANK_CELL | (tile + 3)));
        vdp.write_word(static_cast<std::uint16_t>(cell + 128), static_cast<std::uint16_t>(BLANK_CELL | (tile + 2)));
        vdp.write_word(static_cast<std::uint16_t>(cell + 130), static_cast<std::uint16_t>(BLANK_CELL | (tile + 4)));
        ++screen.text_position;
    }
}

std::unique_ptr<Story> Story::build(modes::SceneContext context, Scenes scenes)
{
    std::optional<StoryScreen> screen;
    // Without a ROM, or when the build fails, the screen stays empty and the first update goes to
    // the title.
    if (context.rom) {
        if (auto built = build_story_screen(*context.rom, context.screen_ticks))
            screen = std::move(*built);
    }
    return std::make_unique<Story>(std::move(context), std::move(screen), std::move(scenes));
}

Story::Story(modes::SceneContext context, std::optional<StoryScreen> screen, Scenes scenes)
    : BootScreen(std::move(context), std::move(scenes))
    , m_screen(std::move(screen))
{
}

std::optional<modes::Transition> Story::leave(std::uint8_t request)
{
    // The frame counter passes on to the next screen and the blink mask is cleared.
    m_context.screen_ticks = m_screen->front.frame_counter;
    m_context.blink_mask = 0;
    return leave_to(request);
}

std::optional<modes::Transition> Story::update(std::uint16_t, std::uint16_t pressed)
{
    if (!m_screen)
        return leave_to(modes::SceneRequest::Title);
    auto& front = m_screen->front;
    // Wait ticks skip commit and the phases but still step the counter; when the wait ends, a
    // pending scene other than 255 is left to.
    if (m_timer != 0) {
        ++front.frame_counter;
        if (--m_timer == 0 && m_pending_scene != 255)
            return leave(m_pending_scene);
        return std::nullopt;
    }
    front.commit();
    // Start is read only outside waits.
    if ((pressed & START) && m_screen->phase != StoryPhase::Skip)
        m_screen->phase = StoryPhase::Skip;
    auto const next = run_phase(rom());
    // Bad cartridge data ends the story for the title; nothing is shown.
    if (!next)
        return leave_to(modes::SceneRequest::Title);
    if (*next)
        return leave(**next);
    return std::nullopt;
}

Result<std::optional<std::uint8_t>> Story::run_phase(rom::RomBytes rom)
{
    auto& screen = *m_screen;
    auto& front = screen.front;
    switch (screen.phase) {
    case StoryPhase::Setup: TRY(story_setup(screen, rom, m_timer)); break;
    case StoryPhase::Text: {
        Result<void> result;
        text_step(screen, rom, result);
        TRY(result);
        break;
    }
    case StoryPhase::RunOut: run_out_step(screen); break;
    case StoryPhase::FadeOut:
        // The text keeps moving on odd counts while the fade runs.
        if (frame_counter_odd(screen))
            front.vscroll_a = static_cast<std::int16_t>(front.vscroll_a + 1);
        // With fade_mask 3 a fade step runs every fourth count; once it is done, VRAM from plane A
        // on is cleared and, after two wait ticks, update leaves for the second intro part.
        if ((front.fade_mask & front.frame_counter) == 0 && !front.fade_out_step()) {
            front.fade_mask = 0;
            std::fill(front.vdp.vram.begin() + PLANE_A, front.vdp.vram.end(), std::uint8_t { 0 });
            m_timer = 2;
            m_pending_scene = std::uint8_t(modes::SceneRequest::IntroSecond);
        }
        break;
    case StoryPhase::Skip:
        // A zero mask lets the fade step run on every tick.
        front.fade_mask = 0;
        if (!front.fade_out_step())
            return std::optional<std::uint8_t>(std::uint8_t(modes::SceneRequest::Title));
        break;
    }
    return std::optional<std::uint8_t> {};
}

void Story::draw(render::Frame& frame) { draw_front_screen(m_screen ? &m_screen->front : nullptr, frame); }

} // namespace quillon::boot_screens
