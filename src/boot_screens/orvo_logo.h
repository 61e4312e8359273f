#pragma once

// The start-up logo: the console maker's four letters from a small 4-bit
// bitmap, shown at several zoom levels (variant 0) or scrolled past a bar
// (variant 1), then a white glint runs through the palette and the picture
// fades out. Start fades out at once and skips to the title.

#include "boot_screens/boot_screen.h"
#include "core/result.h"
#include "front_vdp/front_screen.h"
#include "front_vdp/loaders.h"
#include "modes/mode.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::boot_screens {

inline constexpr std::uint64_t LOGO_LETTERS = 0x7452;     // descriptor LZ, four 32 × 32 4-bit letters
inline constexpr std::uint64_t LOGO_ROM_SPRITES = 0x734A; // four sprite entries
inline constexpr std::uint64_t LOGO_WOBBLE = 0x73E0;      // 32 signed x steps
inline constexpr std::uint64_t LOGO_SOUND = 0x6046;
inline constexpr std::uint64_t FRONT_ART = 0x3A000; // the front end's 1-bit art
inline constexpr std::size_t LETTER_BYTES = 2048;

enum class LogoStep : std::uint8_t { Finished = 0, Skipped = 1, Running = 2 };

struct LogoScreen {
    front_vdp::FrontScreen front { 0, 0 };
    std::vector<std::uint8_t> letters; // at least LETTER_BYTES
    front_vdp::TileArt art;
    std::uint32_t hold = 0;
    std::uint32_t hold_tick = 0;
    front_vdp::CramWords logo_palette {};
    std::array<std::array<std::uint16_t, 4>, 4> rom_sprites {};
    std::array<std::int8_t, 32> wobble {};
    std::uint32_t timer = 0;
    std::uint16_t phase = 0;
    std::uint16_t step = 0;
    std::uint16_t count = 0; // in phases 8 and 12 a saved colour
    std::uint8_t variant = 0;
};

Result<LogoScreen> load_logo(rom::RomBytes rom, std::uint8_t variant, std::uint16_t frame_counter);
LogoStep logo_step(LogoScreen& screen, bool start);

// A bitmap W cells wide (4W bytes a pixel row) as the tiles of W / 4 sprites of 4 × 4 cells side by side:
// each band of 32 rows becomes W columns of four tiles, column after column.
std::vector<std::uint8_t> arrange_sprite_tiles(std::span<std::uint8_t const> bytes, unsigned cells_per_row);
// One name word a pixel: the solid tile of the pixel's colour, with priority.
std::array<std::uint16_t, 32> pixels_to_cells(std::span<std::uint8_t const, 16> row);
// As pixels_to_cells with every word twice.
std::array<std::uint16_t, 64> pixels_to_double_cells(std::span<std::uint8_t const, 16> row);
// Letter bytes from `offset` drawn one cell a pixel, pixel rows `stride` bytes apart.
void write_letter_cells(LogoScreen& screen, std::size_t offset, std::uint16_t address, std::uint16_t stride);
// The eight-cell bar down the screen, 32 rows of `word`.
void fill_logo_bar(vdp::Vram& vram, std::uint16_t word);

class OrvoLogo final : public BootScreen {
public:
    OrvoLogo(modes::SceneContext context, std::uint8_t variant, Scenes scenes);
    // Steps the context's random word and takes bit 2 of the old word as the variant.
    static std::unique_ptr<OrvoLogo> pick_variant(modes::SceneContext context, Scenes scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "OrvoLogo"; }

    std::optional<LogoScreen> const& screen() const { return m_screen; }

private:
    std::optional<LogoScreen> m_screen;
};

} // namespace quillon::boot_screens
