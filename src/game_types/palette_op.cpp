/*
 * Builds palette operations as fixed byte records and reads their fields back. Every record starts
 * with the kind word at byte 0. It then has sixteen colour or argument words from byte 2, a line
 * byte at 34, a count byte at 35 and a 16-bit extra count at 36. Each factory fills only the
 * fields its kind uses. The accessors switch on the kind to find the same field again, so a
 * factory and its accessor case must change together.
 */
#include "game_types/palette_op.h"

#include "game_types/little_endian.h"

#include <algorithm>

namespace quillon::game_types {

namespace {

// Word i sits at byte 2 + 2i, so the sixteen words end at byte 33, just before LINE_AT.
constexpr std::size_t WORDS_AT = 2;
constexpr std::size_t LINE_AT = 34;
constexpr std::size_t COUNT_AT = 35;
constexpr std::size_t EXTRA_AT = 36;

// A line byte and a second byte packed into one word: the low byte comes first in the record.
constexpr std::uint16_t pack(std::uint8_t low, std::uint8_t high)
{
    // pack(2, 5) gives 0x0502; stored little-endian, the line byte 2 lands at the lower address.
    // The accessors take the line as the low byte and the other value as the high byte.
    return static_cast<std::uint16_t>(low | high << 8);
}

} // namespace

// Only the kind word is written here; the factories below write the rest.
PaletteOp::PaletteOp(PaletteOpKind kind) { put_u16(m_bytes, 0, static_cast<std::uint16_t>(kind)); }

void PaletteOp::set_word(std::size_t index, std::uint16_t value) { put_u16(m_bytes, WORDS_AT + 2 * index, value); }

// The first two argument words go at bytes 2..5.
PaletteOp PaletteOp::two_words(PaletteOpKind kind, std::uint16_t w0, std::uint16_t w1)
{
    PaletteOp op(kind);
    op.set_word(0, w0);
    op.set_word(1, w1);
    return op;
}

// The sixteen colours fill words 0..15, so the line needs its own byte at LINE_AT.
PaletteOp PaletteOp::whole_line(PaletteOpKind kind, Colours const& colours, std::uint8_t line)
{
    PaletteOp op(kind);
    for (std::size_t i = 0; i < colours.size(); ++i)
        op.set_word(i, colours[i]);
    op.m_bytes[LINE_AT] = line;
    return op;
}

PaletteOp PaletteOp::stop_flash() { return PaletteOp(PaletteOpKind::StopFlash); }

PaletteOp PaletteOp::start_flash(Colours const& colours, std::uint16_t count, std::uint8_t line)
{
    PaletteOp op = whole_line(PaletteOpKind::StartFlash, colours, line);
    // Up to 256 colours: too many for the count byte.
    put_u16(op.m_bytes, EXTRA_AT, count);
    return op;
}

// Kinds that carry only a line keep it in word 0; line() reads it back as that word's low byte.
PaletteOp PaletteOp::whiten(std::uint8_t line) { return two_words(PaletteOpKind::Whiten, line, 0); }

PaletteOp PaletteOp::fade_to(Colours const& colours, std::uint8_t line)
{
    return whole_line(PaletteOpKind::FadeTo, colours, line);
}

PaletteOp PaletteOp::fade_first(Colours const& colours, std::uint8_t line, std::uint8_t count)
{
    PaletteOp op = whole_line(PaletteOpKind::FadeFirst, colours, line);
    op.m_bytes[COUNT_AT] = count;
    return op;
}

// Word 1 holds the line in its low byte and the entry in its high byte; first() reads the entry
// back.
PaletteOp PaletteOp::fade_entry(std::uint16_t colour, std::uint8_t line, std::uint8_t entry)
{
    return two_words(PaletteOpKind::FadeEntry, colour, pack(line, entry));
}

PaletteOp PaletteOp::fill_line(std::uint16_t colour, std::uint8_t line)
{
    return two_words(PaletteOpKind::FillLine, colour, line);
}

// The count goes in word 1's high byte, which count() reads as word(1) >> 8.
PaletteOp PaletteOp::fill_first(std::uint16_t colour, std::uint8_t line, std::uint8_t count)
{
    return two_words(PaletteOpKind::FillFirst, colour, pack(line, count));
}

PaletteOp PaletteOp::fade_to_base(std::uint8_t line) { return two_words(PaletteOpKind::FadeToBase, line, 0); }

PaletteOp PaletteOp::restore_base(std::uint8_t line) { return two_words(PaletteOpKind::RestoreBase, line, 0); }

PaletteOp PaletteOp::set_line(Colours const& colours, std::uint8_t line)
{
    return whole_line(PaletteOpKind::SetLine, colours, line);
}

// Eight colours take words 0..7, so word 8 carries the line and first entry. line() and first()
// read it for this kind.
PaletteOp PaletteOp::set_entries(HalfLine const& colours, std::uint8_t line, std::uint8_t first)
{
    PaletteOp op(PaletteOpKind::SetEntries);
    for (std::size_t i = 0; i < colours.size(); ++i)
        op.set_word(i, colours[i]);
    op.set_word(colours.size(), pack(line, first));
    return op;
}

PaletteOp PaletteOp::set_entry(std::uint16_t colour, std::uint8_t line, std::uint8_t entry)
{
    return two_words(PaletteOpKind::SetEntry, colour, pack(line, entry));
}

// Unlike the entry kinds, the line and first entry share word 0, and the count is word 1's low
// byte.
PaletteOp PaletteOp::rotate_right(std::uint8_t line, std::uint8_t first, std::uint8_t count)
{
    return two_words(PaletteOpKind::RotateRight, pack(line, first), count);
}

PaletteOp PaletteOp::end_flash() { return PaletteOp(PaletteOpKind::EndFlash); }

PaletteOp PaletteOp::backdrop(std::uint8_t index) { return two_words(PaletteOpKind::Backdrop, index, 0); }

// The StopFlash kind is only a starting value; the copy overwrites all SIZE bytes, the kind word
// included.
PaletteOp PaletteOp::from_bytes(std::span<std::uint8_t const, SIZE> bytes)
{
    PaletteOp op(PaletteOpKind::StopFlash);
    std::copy(bytes.begin(), bytes.end(), op.m_bytes.begin());
    return op;
}

std::uint16_t PaletteOp::op() const { return get_u16(m_bytes, 0); }

std::uint16_t PaletteOp::word(std::size_t index) const
{
    // Indices 16 and up read as 0 instead of reaching the line and count bytes.
    return index < 16 ? get_u16(m_bytes, WORDS_AT + 2 * index) : 0;
}

PaletteOp::Colours PaletteOp::colours() const
{
    Colours colours {};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = word(i);
    return colours;
}

// The line's place depends on the kind: its own byte for the whole-line kinds, otherwise the low
// byte of word 0, 1 or 8.
std::uint8_t PaletteOp::line() const
{
    switch (kind()) {
    case PaletteOpKind::StartFlash:
    case PaletteOpKind::FadeTo:
    case PaletteOpKind::FadeFirst:
    case PaletteOpKind::SetLine:
        return m_bytes[LINE_AT];
    case PaletteOpKind::Whiten:
    case PaletteOpKind::FadeToBase:
    case PaletteOpKind::RestoreBase:
    case PaletteOpKind::RotateRight:
        return static_cast<std::uint8_t>(word(0));
    case PaletteOpKind::FadeEntry:
    case PaletteOpKind::FillLine:
    case PaletteOpKind::FillFirst:
    case PaletteOpKind::SetEntry:
        return static_cast<std::uint8_t>(word(1));
    case PaletteOpKind::SetEntries:
        return static_cast<std::uint8_t>(word(8));
    // StopFlash, EndFlash and Backdrop carry no line and give 0.
    default:
        return 0;
    }
}

std::uint16_t PaletteOp::colour() const { return word(0); }

std::uint8_t PaletteOp::first() const
{
    switch (kind()) {
    case PaletteOpKind::FadeEntry:
    case PaletteOpKind::SetEntry:
        return static_cast<std::uint8_t>(word(1) >> 8);
    case PaletteOpKind::SetEntries:
        return static_cast<std::uint8_t>(word(8) >> 8);
    case PaletteOpKind::RotateRight:
        return static_cast<std::uint8_t>(word(0) >> 8);
    default:
        return 0;
    }
}

// Example: fill_first(c, 1, 4) stores word 1 as 0x0401, and this returns 0x0401 >> 8 = 4.
std::uint16_t PaletteOp::count() const
{
    switch (kind()) {
    case PaletteOpKind::StartFlash:
        return get_u16(m_bytes, EXTRA_AT);
    case PaletteOpKind::FadeFirst:
        return m_bytes[COUNT_AT];
    case PaletteOpKind::FillFirst:
        return static_cast<std::uint16_t>(word(1) >> 8);
    case PaletteOpKind::RotateRight:
        return static_cast<std::uint16_t>(word(1) & 0xFF);
    default:
        return 0;
    }
}

// Only six bits count: a stored 0x7F reads as 0x3F.
std::uint8_t PaletteOp::backdrop_index() const { return static_cast<std::uint8_t>(word(0) & 0x3F); }

} // namespace quillon::game_types
