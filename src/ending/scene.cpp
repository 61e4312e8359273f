#include "ending/scene.h"

#include "core/fixed.h"
#include "front_vdp/loaders.h"
#include "render/fade.h"
#include "rom_regions/regions.h"

#include <algorithm>

namespace quillon::ending {

namespace {

constexpr std::uint16_t FLOOR_ROW = 0xEA00; // plane B rows 20..22
constexpr std::uint16_t FLOOR_EDGE = 0x21F2;
constexpr std::uint16_t FLOOR_BASE = 0x21F3;
constexpr std::uint16_t HIGH_PRIORITY = 0x8000;
constexpr int WAVE_FIRST = 31;
constexpr int WAVE_LAST = 159;

std::int16_t low16(std::int64_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

} // namespace

Result<EndingScene> EndingScene::setup(rom::RomBytes rom, std::span<std::vector<std::uint8_t> const> credit_lines)
{
    EndingScene scene;
    vdp::Vdp& screen = scene.m_screen;
    auto const pointers = TRY(rom_regions::read_pointer(rom, ART_POINTERS));
    TRY(front_vdp::load_flag_lz_tile_block(screen, rom, TRY(rom_regions::read_pointer(rom, pointers + 4))));
    TRY(front_vdp::load_1bpp_font_art(screen, rom, CREDIT_FONT_ART, 0, 1));
    TRY(front_vdp::load_flag_lz_byte_map(screen, rom, TRY(rom_regions::read_pointer(rom, pointers + 20))));
    screen.cram = TRY(front_vdp::read_palette_set(rom, SCENE_PALETTE_SET));

    // The three rows hold 64 cells each. The top row repeats an 8-cell pattern read backwards from
    // FLOOR_PATTERN_END: x = 9 reads the byte at FLOOR_PATTERN_END - 1.
    for (std::uint16_t x = 0; x < 64; ++x) {
        std::uint8_t const b = TRY(rom::read_byte(rom, FLOOR_PATTERN_END - x % 8));
        screen.write_word(static_cast<std::uint16_t>(FLOOR_ROW + 2 * x), static_cast<std::uint16_t>(0x2140 + b));
        screen.write_word(static_cast<std::uint16_t>(FLOOR_ROW + 0x80 + 2 * x), FLOOR_EDGE);
        screen.write_word(static_cast<std::uint16_t>(FLOOR_ROW + 0x100 + 2 * x), FLOOR_BASE);
    }
    for (int line = 0; line < vdp::Vdp::SCREEN_HEIGHT; ++line)
        screen.line_scroll[line].plane_a = line >= WINDOW_FIRST && line <= WINDOW_LAST ? 0 : 256;

    for (auto const& line : credit_lines)
        scene.m_credit_words.push_back(TRY(front_vdp::read_font_map(rom, line)));
    // Frame i comes from mapping RUNNER_MAPPING + i, so all four frames come from consecutive
    // mappings.
    for (std::uint16_t i = 0; i < scene.m_runner.size(); ++i)
        scene.m_runner[i] = TRY(read_pieces(rom, static_cast<std::uint16_t>(RUNNER_MAPPING + i)));
    scene.m_sine = TRY(rom::read_sine_table(rom));
    scene.m_roll_palette = TRY(rom::read_words<16>(rom, ROLL_PALETTE));
    scene.m_fixed = TRY(read_fixed_sprites(rom));
    return scene;
}

// Line j starts at plane A row 2j, column 10, because one line takes 256 bytes, which is two
// 128-byte rows. The offset wraps at 0x2000, so j = 33 lands on the cells of j = 1. The blank
// priority cells in rows 2 and 3 fall on line j + 1's rows, so lines must be placed in ascending
// order for each line's words to overwrite the blanks left by the one before.
void EndingScene::place_credit_line(std::uint32_t j)
{
    auto const& words = m_credit_words[j];
    for (std::uint32_t k = 0; k < CREDIT_CELLS; ++k) {
        std::uint32_t const offset = (256 * j + 20 + 2 * k) % 0x2000;
        // A short line leaves its missing cells blank rather than reading past its end.
        std::uint16_t const word = k < words.size() ? words[k] : 0;
        m_screen.write_word(static_cast<std::uint16_t>(0xC000 + offset), word | HIGH_PRIORITY);
        for (std::uint32_t row = 1; row <= 3; ++row)
            m_screen.write_word(static_cast<std::uint16_t>(0xC000 + (offset + 128 * row) % 0x2000), HIGH_PRIORITY);
    }
}

void EndingScene::render(std::uint32_t visible_lines, std::uint32_t roll_offset, bool fade, std::uint32_t runner_x)
{
    // The frame count goes up before anything uses it, so the first call runs as frame 1.
    ++m_frame;
    std::uint32_t const placed = std::min<std::uint32_t>(visible_lines, std::uint32_t(m_credit_words.size()));
    // Each line is written only once. A smaller visible_lines than before rewrites nothing, and
    // the max below keeps the count from going down.
    for (std::uint32_t j = m_lines_written; j < placed; ++j)
        place_credit_line(j);
    m_lines_written = std::max(m_lines_written, placed);

    // roll_offset 0 gives a vertical scroll of 304, and the sum keeps only its low 16 bits.
    m_screen.vertical_scroll[0] = low16(std::int64_t { roll_offset } + 304);

    auto& lines = m_screen.line_scroll;
    for (int line = WAVE_FIRST; line < WAVE_LAST; ++line)
        lines[line].plane_b = lines[line + 1].plane_b;
    // Frame 1 reads entry 832 and frame 2 reads entry (256 + 1152) % 1024 = 384.
    auto const s = static_cast<std::int16_t>(m_sine[(256 + 576 * std::uint64_t { m_frame }) % 1024]);
    // Adds 4.25·s, and s = 100 adds 425. The sum is done in unsigned arithmetic, so it wraps
    // instead of overflowing as a signed value.
    m_wave
        = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_wave) + static_cast<std::uint32_t>(4 * s + (s >> 2)));
    lines[WAVE_LAST].plane_b = low16((m_wave >> 16) - 16);

    std::int64_t const frame = m_frame;
    // The two floor bands scroll by -3/2 and -5/2 pixels per frame, so the lower band moves
    // faster.
    for (int line = 160; line <= 164; ++line)
        lines[line].plane_b = low16(floor_div(-3 * frame, std::int64_t { 2 }));
    for (int line = 165; line <= 168; ++line)
        lines[line].plane_b = low16(floor_div(-5 * frame, std::int64_t { 2 }));

    // Only every fourth frame steps the sixteen colours at CRAM 16..31 toward the roll palette.
    if (fade && m_frame % 4 == 0)
        for (unsigned i = 0; i < m_roll_palette.size(); ++i)
            m_screen.cram[16 + i] = render::fade_step(m_screen.cram[16 + i], m_roll_palette[i]);

    reset_sprites(m_screen.sat, m_fixed);
    SpriteFill fill(m_screen.sat);
    // Bits 3..4 of the frame choose the runner frame, so it changes every 8 frames: frames 8..15
    // use frame 1.
    for (auto const& piece : m_runner[(m_frame >> 3) & 3])
        fill.add(piece, std::int32_t(runner_x), RUNNER_Y, 0x200);
    fill.finish();
}

} // namespace quillon::ending
