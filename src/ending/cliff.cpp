/*
 * Builds the picture that opens the ending from the ROM and moves it forward one count at a time.
 * create loads the tiles, two maps, the palette, three piece lists and the fixed sprites, and any
 * failed read fails the whole result. step sets the plane scroll, cycles five colours, moves the
 * palette toward its target and rebuilds the sprite table. The colour cycle and the fades change
 * stored state, so the picture comes out as intended only when each count is stepped once, in
 * rising order, after the step(0) that create makes.
 */
#include "ending/cliff.h"

#include "front_vdp/loaders.h"
#include "render/fade.h"
#include "rom_regions/regions.h"

#include <algorithm>

namespace quillon::ending {

namespace {

constexpr std::array<std::uint16_t, 4> DRIFT_ATTRIBUTES { 0x40FD, 0x40FF, 0x40FE, 0x40FF };
constexpr std::array<std::uint16_t, 8> RETURN_ATTRIBUTES { 0x40FD, 0x40FF, 0x40FE, 0x40FF,
                                                           0x610A, 0x690A, 0x60CB, 0x60CF };
constexpr unsigned CYCLE_FIRST = 32 + 8; // colours 8..12 of line 2
constexpr unsigned CYCLE_LAST = 32 + 12;
constexpr std::uint32_t LAST_PARTICLE = 60;

// The fade-in window leaves out its last count; the flash and return windows include theirs.
// Outside all three, the palette is set straight to its target.
bool in_fade_window(std::uint32_t c)
{
    return (c >= CLIFF_FADE_IN && c < CLIFF_FULL) || (c >= CLIFF_FLASH && c <= CLIFF_FLASH_FADE_END)
        || (c >= CLIFF_RETURN && c <= CLIFF_RETURN_END);
}

} // namespace

Result<Cliff> Cliff::create(rom::RomBytes rom)
{
    Cliff cliff;
    auto const pointers = TRY(rom_regions::read_pointer(rom, ART_POINTERS));
    auto const tiles = TRY(rom_regions::read_pointer(rom, pointers));
    TRY(front_vdp::load_flag_lz_tile_block(cliff.m_screen, rom, tiles));
    // The two byte maps come from the pointer table's entries at offsets 8 and 12.
    TRY(front_vdp::load_flag_lz_byte_map(cliff.m_screen, rom, TRY(rom_regions::read_pointer(rom, pointers + 8))));
    TRY(front_vdp::load_flag_lz_byte_map(cliff.m_screen, rom, TRY(rom_regions::read_pointer(rom, pointers + 12))));
    cliff.m_target = TRY(front_vdp::read_palette_set(rom, CLIFF_PALETTE_SET));
    // The screen starts on the full palette, but the step(0) below turns it black, because 0 is
    // before CLIFF_FADE_IN.
    cliff.m_screen.cram = cliff.m_target;
    cliff.m_drifter = TRY(read_pieces(rom, DRIFTER_MAPPING));
    cliff.m_particle = TRY(read_pieces(rom, PARTICLE_MAPPING));
    cliff.m_spark = TRY(read_pieces(rom, SPARK_MAPPING));
    cliff.m_fixed = TRY(read_fixed_sprites(rom));
    cliff.step(0);
    return cliff;
}

void Cliff::step(std::uint32_t c)
{
    // Slides the plane from -80 to 0. At count 78, (390 - 390) >> 4 gives -80; at 334, 1280 >> 4
    // reaches the cap of 80 and gives 0. The branch keeps 5 * c - 390 from wrapping for counts
    // below 78.
    std::int16_t const pan
        = c < CLIFF_PAN ? -80 : static_cast<std::int16_t>(std::min<std::uint32_t>((5 * c - 390) >> 4, 80) - 80);
    for (auto& line : m_screen.line_scroll)
        line.plane_a = pan;

    // Every fourth count, colours 40..44 rotate left by one. The change stays in m_target, so the
    // cycle carries on across calls.
    if (c % 4 == 0)
        std::rotate(m_target.begin() + CYCLE_FIRST, m_target.begin() + CYCLE_FIRST + 1,
                    m_target.begin() + CYCLE_LAST + 1);

    step_palette(c);
    reset_sprites(m_screen.sat, m_fixed);
    if (c < CLIFF_DRIFT)
        return;
    SpriteFill fill(m_screen.sat);
    if (c < CLIFF_RETURN)
        place_drift(c, fill);
    else
        place_return(c, fill);
    fill.finish();
}

void Cliff::step_palette(std::uint32_t c)
{
    if (c < CLIFF_FADE_IN) {
        m_screen.cram.fill(0);
        return;
    }
    auto target = m_target;
    // During the flash the first 32 colours aim at black and the rest at 0x0EEE, in place of the
    // picture.
    if (c >= CLIFF_FLASH && c < CLIFF_RETURN) {
        std::fill(target.begin(), target.begin() + 32, 0x000);
        std::fill(target.begin() + 32, target.end(), 0x0EEE);
    }
    if (!in_fade_window(c)) {
        m_screen.cram = target;
        return;
    }
    // Inside a window, each colour moves one fade step every 2, 4 or 8 counts. At count 34 in the
    // fade-in window a step is made; at 35 none is.
    std::uint32_t const cadence = c < CLIFF_FLASH ? 2 : c < CLIFF_RETURN ? 4 : 8;
    if (c % cadence != 0)
        return;
    for (unsigned i = 0; i < m_screen.cram.size(); ++i)
        m_screen.cram[i] = render::fade_step(m_screen.cram[i], target[i]);
}

void Cliff::place_drift(std::uint32_t c, SpriteFill& fill) const
{
    std::uint32_t const t = c - CLIFF_DRIFT;
    // The drifter starts at x 144 and moves one pixel right every 8 counts and one pixel down
    // every 4.
    for (auto const& piece : m_drifter)
        fill.add(piece, std::int32_t(t >> 3) + 144, std::int32_t(t >> 2), 0x6000);
    // Places up to 31 particles, k = 0, 2, ..., 60, each born k counts after the drift starts. For
    // example, t 10 and k 2 give age 8, x = 1 + 104 % 31 + 129 = 141 and y = 2 - 1 = 1.
    for (std::uint32_t k = 0; k <= LAST_PARTICLE && k <= t; k += 2) {
        std::uint32_t const age = t - k;
        std::int32_t const x = std::int32_t((age >> 3) + (13 * age) % 31) - std::int32_t(k >> 2) + 129;
        std::int32_t const y = std::int32_t(age >> 2) - std::int32_t(k >> 1);
        for (auto const& piece : m_particle)
            fill.add(piece, x, y, DRIFT_ATTRIBUTES[(k >> 2) & 3]);
    }
}

void Cliff::place_return(std::uint32_t c, SpriteFill& fill) const
{
    std::uint32_t const e = c - CLIFF_RETURN;
    for (std::uint32_t j = 0; j <= LAST_PARTICLE && j <= e; j += 2) {
        std::uint32_t const age = e - j;
        // Kinds 6 and 7 (j 24..30 and 56..60) use the spark pieces and the rest use particle
        // pieces. y drops by j * j / 128, which is 28 rows for j 60.
        unsigned const kind = (j >> 2) & 7;
        std::int32_t const x = std::int32_t((13 * age) % 31) - std::int32_t(j >> 3) + 208;
        std::int32_t const y = std::int32_t((7 * age) % 15) - std::int32_t((j * j) >> 7) + 144;
        for (auto const& piece : kind >= 6 ? m_spark : m_particle)
            fill.add(piece, x, y, RETURN_ATTRIBUTES[kind]);
    }
}

} // namespace quillon::ending
