#pragma once

// A palette operation: the 38-byte record that enemies, bosses and the stage
// objects leave for the game, which applies it to the scene's four CRAM lines.
// Colours are the console's CRAM words (blue, green, red nibbles at bits 8, 4, 0).
//
// Layout, multi-byte fields little-endian:
//   0  op     u16
//   2  words  16 x u16 (w0..w15)
//   34 line   u8
//   35 count  u8
//   36 extra  u16
// Operations that carry a single colour pack their byte fields into w0/w1 in
// the order the producers push them (colour, then line, then entry or count);
// the accessors below unpack them, so nothing else needs to know where they sit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon::game_types {

enum class PaletteOpKind : std::uint16_t {
    StopFlash = 0,    // the boss palette program stops
    StartFlash = 1,   // the boss palette program starts (16 colours, count, line)
    Whiten = 2,       // one step of a line toward white
    FadeTo = 3,       // one step of a line toward 16 colours
    FadeFirst = 4,    // one step of the first `count` colours toward the given ones
    FadeEntry = 5,    // one step of one colour toward a colour
    FillLine = 6,     // the whole line becomes one colour
    FillFirst = 7,    // the first `count` colours become one colour
    FadeToBase = 8,   // one step of a line toward the part's own palette
    RestoreBase = 9,  // a line becomes the part's own palette
    SetLine = 10,     // a line becomes 16 colours
    SetEntries = 11,  // eight colours from a first entry on
    SetEntry = 12,    // one colour
    RotateRight = 13, // a run of colours rotates by one, the last becoming the first
    EndFlash = 14,    // stops the boss palette program, as StopFlash does
    Backdrop = 15,    // the backdrop colour index
};

class PaletteOp {
public:
    static constexpr std::size_t SIZE = 38;
    static constexpr std::uint16_t WHITE = 0x0FFF;
    using Colours = std::array<std::uint16_t, 16>;
    using HalfLine = std::array<std::uint16_t, 8>;
    using Bytes = std::array<std::uint8_t, SIZE>;

    static PaletteOp stop_flash();
    static PaletteOp start_flash(Colours const& colours, std::uint16_t count, std::uint8_t line);
    static PaletteOp whiten(std::uint8_t line);
    static PaletteOp fade_to(Colours const& colours, std::uint8_t line);
    static PaletteOp fade_first(Colours const& colours, std::uint8_t line, std::uint8_t count);
    static PaletteOp fade_entry(std::uint16_t colour, std::uint8_t line, std::uint8_t entry);
    static PaletteOp fill_line(std::uint16_t colour, std::uint8_t line);
    static PaletteOp fill_first(std::uint16_t colour, std::uint8_t line, std::uint8_t count);
    static PaletteOp fade_to_base(std::uint8_t line);
    static PaletteOp restore_base(std::uint8_t line);
    static PaletteOp set_line(Colours const& colours, std::uint8_t line);
    static PaletteOp set_entries(HalfLine const& colours, std::uint8_t line, std::uint8_t first);
    static PaletteOp set_entry(std::uint16_t colour, std::uint8_t line, std::uint8_t entry);
    static PaletteOp rotate_right(std::uint8_t line, std::uint8_t first, std::uint8_t count);
    static PaletteOp end_flash();
    static PaletteOp backdrop(std::uint8_t index);

    Bytes const& bytes() const { return m_bytes; }

    std::uint16_t op() const;
    PaletteOpKind kind() const { return static_cast<PaletteOpKind>(op()); }
    std::uint16_t word(std::size_t index) const; // w0..w15; 0 past w15
    Colours colours() const;                     // w0..w15

    // Unpacked fields. Values are returned as stored: a line above 3, an entry
    // above 15 or a run past the line's end is the applying code's to refuse.
    std::uint8_t line() const;    // the palette line the operation changes
    std::uint16_t colour() const; // the one colour of FadeEntry, FillLine, FillFirst, SetEntry
    std::uint8_t first() const;   // FadeEntry, SetEntry: the entry; SetEntries, RotateRight: the first entry
    std::uint16_t count() const;  // StartFlash, FadeFirst, FillFirst, RotateRight
    std::uint8_t backdrop_index() const; // Backdrop: six bits

    friend bool operator==(PaletteOp const&, PaletteOp const&) = default;

private:
    friend class GameSignal;
    // The record as it sits inside a game signal (bytes 2..39).
    static PaletteOp from_bytes(std::span<std::uint8_t const, SIZE> bytes);
    explicit PaletteOp(PaletteOpKind kind);
    static PaletteOp whole_line(PaletteOpKind kind, Colours const& colours, std::uint8_t line);
    static PaletteOp two_words(PaletteOpKind kind, std::uint16_t w0, std::uint16_t w1);
    void set_word(std::size_t index, std::uint16_t value);

    Bytes m_bytes {};
};

} // namespace quillon::game_types
