#include "render/color.h"
#include "render/fade.h"

namespace quillon::render {

namespace {

// A 3-bit CRAM level as an 8-bit channel.
constexpr uint8_t level_channel(unsigned level) { return uint8_t(level * 255 / 7); }

} // namespace

Color lumora_color(uint16_t word)
{
    // Each channel is a nibble whose bit 0 the console ignores.
    return { level_channel((word >> 1) & 7), level_channel((word >> 5) & 7), level_channel((word >> 9) & 7) };
}

Palette cram_palette(std::span<uint16_t const, 16> words)
{
    Palette palette;
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = lumora_color(words[i]);
    return palette;
}

std::array<Palette, 4> cram_palettes(std::span<uint16_t const, 64> words)
{
    std::array<Palette, 4> palettes;
    for (std::size_t line = 0; line < palettes.size(); ++line)
        palettes[line] = cram_palette(words.subspan(line * 16).first<16>());
    return palettes;
}

Lines cram_lines(std::array<Palette, 4> const& palettes)
{
    return { PaletteRef::cram(0, palettes[0]), PaletteRef::cram(1, palettes[1]), PaletteRef::cram(2, palettes[2]),
             PaletteRef::cram(3, palettes[3]) };
}

uint8_t Fade::channel(uint8_t value) const
{
    // Back to the nearest 3-bit level, as a nibble.
    unsigned nibble = ((unsigned(value) * 7 + 127) / 255) * 2;
    unsigned faded = kind == Kind::Out ? (nibble > step ? nibble - step : 0) : (nibble < step ? nibble : step);
    // An odd nibble shows the level below: the console ignores bit 0.
    return level_channel(faded / 2);
}

uint16_t fade_step(uint16_t current, uint16_t target)
{
    uint16_t result = 0;
    for (uint16_t unit : { uint16_t(0x100), uint16_t(0x010), uint16_t(0x001) }) {
        uint16_t mask = uint16_t(unit * 0xF);
        uint16_t from = current & mask;
        uint16_t to = target & mask;
        if (from < to)
            from = uint16_t(from + unit);
        else if (from > to)
            from = uint16_t(from - unit);
        result = uint16_t(result | from);
    }
    return result;
}

} // namespace quillon::render
