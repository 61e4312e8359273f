/*
 * Derives a run's starting values from ROM tables indexed by the game options. Each option index
 * is masked to its table's range, and unreadable bytes count as 0. Also translates controller bits
 * through the selected control scheme. Table schemes map each face button through one ROM byte,
 * while schemes 4 and 5 rebuild the A and B buttons from fixed rules.
 */
#include "game/options.h"

#include "input/input.h"
#include "rom/reader.h"

#include <array>
#include <bit>

namespace quillon::game {

using input::Button;
using input::button_bit;

std::uint16_t starting_shurikens(game_types::GameOptions const& options, rom::RomBytes rom)
{
    // The melee-only row is checked first, so it gives 0 even when infinite is set.
    if (options.shurikens == MELEE_ONLY_ROW)
        return 0;
    if (options.infinite)
        return INFINITE_SHURIKENS;
    return rom::byte_or_zero(rom, SHURIKEN_ROWS + (options.shurikens & 7));
}

LivesHealth level_lives_health(game_types::GameOptions const& options, rom::RomBytes rom)
{
    // Two bytes per level, lives first: level 2 reads LIVES_AND_HEALTH + 4 and + 5.
    std::uint64_t const at = LIVES_AND_HEALTH + 2 * (options.level & 3);
    return { rom::byte_or_zero(rom, at), rom::byte_or_zero(rom, at + 1) };
}

static std::uint8_t level_table_byte(game_types::GameOptions const& options, rom::RomBytes rom)
{
    // Levels are four bytes apart, and only the first byte of each is used here.
    return rom::byte_or_zero(rom, LEVEL_TABLE + 4 * (options.level & 3));
}

std::uint8_t starting_continues(game_types::GameOptions const& options, rom::RomBytes rom)
{
    return rom::byte_or_zero(rom, CONTINUE_ROWS + (level_table_byte(options, rom) & 7));
}

std::uint32_t bcd_word(std::uint16_t word)
{
    std::uint32_t value = 0;
    // Reads nibbles from high to low, so 0x0150 gives 150.
    for (int shift = 12; shift >= 0; shift -= 4)
        value = value * 10 + ((word >> shift) & 0xF);
    return value;
}

ExtraLifeRule extra_life_rule(game_types::GameOptions const& options, rom::RomBytes rom)
{
    // Bits 4 and 5 of the level byte pick a 4-byte row: 0x30 gives offset 12.
    std::uint64_t const row = (level_table_byte(options, rom) >> 2) & 12;
    // The row's first word is a BCD step counted in thousands: 0x0050 gives 50000.
    std::uint32_t const step = 1000 * bcd_word(rom::word_or_zero(rom, EXTRA_LIFE_ROWS + row));
    // Enabled only with a nonzero step and a zero second word.
    bool const enabled = step != 0 && rom::word_or_zero(rom, EXTRA_LIFE_ROWS + 2 + row) == 0;
    return { enabled, step };
}

static constexpr std::uint16_t FACE_BUTTONS
    = button_bit(Button::C) | button_bit(Button::B) | button_bit(Button::Start) | button_bit(Button::A);

// Schemes 1..3: a table byte per button (Start, A, C, B) names the button it
// becomes by a single bit 4..7.
static std::uint16_t remap_by_table(rom::RomBytes rom, std::uint8_t scheme, std::uint16_t mask)
{
    static constexpr std::array<Button, 4> SOURCES { Button::Start, Button::A, Button::C, Button::B };
    static constexpr std::array<Button, 4> TARGETS { Button::B, Button::C, Button::A, Button::Start };
    // Non-face bits pass through unchanged, and face buttons return only through the table.
    std::uint16_t out = mask & ~FACE_BUTTONS;
    for (std::size_t i = 0; i < SOURCES.size(); ++i) {
        if (!(mask & button_bit(SOURCES[i])))
            continue;
        // Each scheme has four bytes, indexed in the order of SOURCES.
        std::uint8_t const byte = rom::byte_or_zero(rom, CONTROL_SCHEMES + 4 * scheme + i);
        // A byte without exactly one set bit drops its button. A single bit maps 4 to B, 5 to C, 6
        // to A and 7 to Start, so 0x20 gives C.
        if (std::popcount(byte) != 1)
            continue;
        int const bit = std::countr_zero(byte);
        if (bit >= 4 && bit <= 7)
            out |= button_bit(TARGETS[bit - 4]);
    }
    return out;
}

std::pair<std::uint16_t, std::uint16_t> remap_buttons(rom::RomBytes rom, std::uint8_t scheme, std::uint16_t held,
                                                      std::uint16_t pressed)
{
    std::uint16_t const a = button_bit(Button::A), b = button_bit(Button::B);
    auto has = [](std::uint16_t mask, Button button) { return (mask & button_bit(button)) != 0; };
    switch (scheme) {
    case 1:
    case 2:
    // Held and pressed are remapped independently through the same table.
    case 3: return { remap_by_table(rom, scheme, held), remap_by_table(rom, scheme, pressed) };
    case 4: {
        // Held and pressed follow different rules here: held gains B only from A, while pressed
        // gains B from B, X or Y, and A from Z.
        std::uint16_t h = held & ~(a | b), p = pressed & ~(a | b);
        if (has(held, Button::A))
            h |= b;
        if (has(pressed, Button::B) || has(pressed, Button::X) || has(pressed, Button::Y))
            p |= b;
        if (has(pressed, Button::Z))
            p |= a;
        return { h, p };
    }
    case 5: {
        std::uint16_t h = held & ~(a | b), p = pressed & ~(a | b);
        if (has(held, Button::Y))
            h |= b;
        if (has(pressed, Button::B) || has(pressed, Button::X))
            p |= b;
        if (has(pressed, Button::A) || has(pressed, Button::Z))
            p |= a;
        return { h, p };
    }
    // Scheme 0 and any unknown scheme leave both masks untouched.
    default: return { held, pressed };
    }
}

} // namespace quillon::game
