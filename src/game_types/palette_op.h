#pragma once

// A palette operation: what enemies, bosses and the stage objects ask of the
// scene's four CRAM lines; the game applies it. Colours are the console's CRAM
// words (blue, green, red nibbles at bits 8, 4, 0).
//
// Values are carried as given: a line above 3, an entry above 15 or a run past
// the line's end is the applying code's to refuse.

#include <array>
#include <cstdint>
#include <variant>

namespace quillon::game_types {

namespace palette {

using Colours = std::array<std::uint16_t, 16>;
using HalfLine = std::array<std::uint16_t, 8>;
inline constexpr std::uint16_t WHITE = 0x0FFF;

// The boss palette program stops.
struct StopFlash {
    bool operator==(StopFlash const&) const = default;
};

// The boss palette program starts; up to 256 colours, more than a byte counts.
struct StartFlash {
    Colours colours {};
    std::uint16_t count = 0;
    std::uint8_t line = 0;
    bool operator==(StartFlash const&) const = default;
};

// One step of a line toward white.
struct Whiten {
    std::uint8_t line = 0;
    bool operator==(Whiten const&) const = default;
};

// One step of a line toward 16 colours.
struct FadeTo {
    Colours colours {};
    std::uint8_t line = 0;
    bool operator==(FadeTo const&) const = default;
};

// One step of the first `count` colours toward the given ones.
struct FadeFirst {
    Colours colours {};
    std::uint8_t line = 0;
    std::uint8_t count = 0;
    bool operator==(FadeFirst const&) const = default;
};

// One step of one colour toward a colour.
struct FadeEntry {
    std::uint16_t colour = 0;
    std::uint8_t line = 0;
    std::uint8_t entry = 0;
    bool operator==(FadeEntry const&) const = default;
};

// The whole line becomes one colour.
struct FillLine {
    std::uint16_t colour = 0;
    std::uint8_t line = 0;
    bool operator==(FillLine const&) const = default;
};

// The first `count` colours become one colour.
struct FillFirst {
    std::uint16_t colour = 0;
    std::uint8_t line = 0;
    std::uint8_t count = 0;
    bool operator==(FillFirst const&) const = default;
};

// One step of a line toward the part's own palette.
struct FadeToBase {
    std::uint8_t line = 0;
    bool operator==(FadeToBase const&) const = default;
};

// A line becomes the part's own palette.
struct RestoreBase {
    std::uint8_t line = 0;
    bool operator==(RestoreBase const&) const = default;
};

// A line becomes 16 colours.
struct SetLine {
    Colours colours {};
    std::uint8_t line = 0;
    bool operator==(SetLine const&) const = default;
};

// Eight colours from a first entry on.
struct SetEntries {
    HalfLine colours {};
    std::uint8_t line = 0;
    std::uint8_t first = 0;
    bool operator==(SetEntries const&) const = default;
};

// One colour.
struct SetEntry {
    std::uint16_t colour = 0;
    std::uint8_t line = 0;
    std::uint8_t entry = 0;
    bool operator==(SetEntry const&) const = default;
};

// A run of colours rotates by one, the last becoming the first.
struct RotateRight {
    std::uint8_t line = 0;
    std::uint8_t first = 0;
    std::uint8_t count = 0;
    bool operator==(RotateRight const&) const = default;
};

// Stops the boss palette program, as StopFlash does.
struct EndFlash {
    bool operator==(EndFlash const&) const = default;
};

// The backdrop colour index; six bits count.
struct Backdrop {
    std::uint8_t index = 0;
    bool operator==(Backdrop const&) const = default;
};

} // namespace palette

// The alternatives stand in the order of the operations' numbers 0..15.
using PaletteOp = std::variant<palette::StopFlash, palette::StartFlash, palette::Whiten, palette::FadeTo,
                               palette::FadeFirst, palette::FadeEntry, palette::FillLine, palette::FillFirst,
                               palette::FadeToBase, palette::RestoreBase, palette::SetLine, palette::SetEntries,
                               palette::SetEntry, palette::RotateRight, palette::EndFlash, palette::Backdrop>;

} // namespace quillon::game_types
