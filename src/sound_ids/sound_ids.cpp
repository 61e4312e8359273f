/*
 * Answers sound commands from the cartridge's 16-byte sound rows. Event kinds go through
 * EVENT_ROWS straight to a row's address, while table lookups add 16 times the row number to the
 * base that table_base picks. Every read ends in rom::read_byte, and its failure is passed back in
 * the Result. sound_row_name reads the same rows for their text rather than their command byte.
 */
#include "sound_ids/sound_ids.h"

#include "rom/reader.h"

#include <fmt/format.h>

namespace quillon::sound_ids {
namespace {

// Byte 0 of the row each event kind plays; kind 26 has no row.
constexpr std::array<std::uint16_t, SOUND_EVENT_KINDS> EVENT_ROWS {
    0x5BA6, 0x5FE6, 0x5B76, 0x5B96, 0x5B86, 0x5CF6, 0x5BB6, 0x5C06, 0x5D46, 0x5C16, // 0..9
    0x5F46, 0x5F56, 0x5CE6, 0x5E46, 0x5B56, 0x5EF6, 0x5BF6, 0x5B66, 0x5C76, 0x5B66, // 10..19
    0x5BD6, 0x5D06, 0x5D56, 0x5AE6, 0x5A36, 0x5A46, 0x0000, 0x5B06, 0x5A86, 0x6036, // 20..29
    0x5F86, 0x5FB6, 0x5E66, 0x60A6, 0x5FD6, 0x6016, 0x6016, 0x6096, 0x5FD6, 0x6056, // 30..39
    0x5BD6, 0x5DC6, 0x5DC6, 0x5DC6, 0x6056, 0x5C76,                                 // 40..45
};

// Effect and Direct both land on EFFECT_TABLE; sound_row_byte returns for Direct before asking, so
// only Effect really uses it.
std::uint64_t table_base(SoundTable table)
{
    switch (table) {
    case SoundTable::Music: return MUSIC_TABLE;
    case SoundTable::Voice: return VOICE_TABLE;
    case SoundTable::Effect:
    case SoundTable::Direct: break;
    }
    return EFFECT_TABLE;
}

} // namespace

Result<std::uint8_t> event_sound_id(rom::RomBytes rom, std::uint8_t kind)
{
    // Kinds come from signal arguments that enemy data can carry; refuse rather than index past the table.
    if (kind >= SOUND_EVENT_KINDS)
        return fail(fmt::format("sound event kind {} outside 0..45", kind));
    // Kind 26 answers the fixed fade command without reading the image, so its zero in EVENT_ROWS
    // is never used.
    if (kind == FADE_OUT_EVENT)
        return FADE_OUT_COMMAND;
    return rom::read_byte(rom, EVENT_ROWS[kind]);
}

// The first kind whose read fails makes the whole table fail; no partial table is returned.
Result<std::array<std::uint8_t, SOUND_EVENT_KINDS>> event_sound_table(rom::RomBytes rom)
{
    std::array<std::uint8_t, SOUND_EVENT_KINDS> commands {};
    for (std::uint8_t kind = 0; kind < SOUND_EVENT_KINDS; ++kind)
        commands[kind] = TRY(event_sound_id(rom, kind));
    return commands;
}

Result<std::uint8_t> sound_row_byte(rom::RomBytes rom, SoundTable table, std::uint8_t row)
{
    if (table == SoundTable::Direct)
        return row;
    // E.g. Effect row 3 reads 0x5B56 + 16 * 3 = 0x5B86.
    return rom::read_byte(rom, table_base(table) + SOUND_ROW_SIZE * row);
}

Result<std::uint8_t> lookup_sound_row(rom::RomBytes rom, SoundTable table, std::uint64_t position)
{
    auto row = TRY(rom::read_byte(rom, position));
    return sound_row_byte(rom, table, row);
}

Result<std::vector<std::uint8_t>> collect_sound_row_bytes(rom::RomBytes rom, std::uint8_t first, std::uint8_t end)
{
    std::vector<std::uint8_t> commands;
    for (unsigned row = first; row < end; ++row)
        commands.push_back(TRY(sound_row_byte(rom, SoundTable::Effect, static_cast<std::uint8_t>(row))));
    return commands;
}

std::vector<std::uint8_t> sound_rows_for_codes(rom::RomBytes rom, std::uint8_t first, std::uint8_t last)
{
    std::array<bool, 256> played {};
    // A failed read marks code 0 as played instead of failing the query.
    for (std::uint8_t row = 0; row < EFFECT_ROWS; ++row)
        played[sound_row_byte(rom, SoundTable::Effect, row).value_or(0)] = true;
    std::vector<std::uint8_t> codes;
    // The counter is unsigned so that last = 255 still ends the loop, where a uint8_t would wrap
    // to 0 and never pass 255; first > last gives an empty list.
    for (unsigned code = first; code <= last; ++code) {
        if (played[code])
            codes.push_back(static_cast<std::uint8_t>(code));
    }
    return codes;
}

std::string sound_row_name(rom::RomBytes rom, std::uint64_t row_start)
{
    if (!rom::has_bytes(rom, row_start, SOUND_ROW_SIZE))
        return {};
    auto const bytes = rom.subspan(row_start + 2, SOUND_ROW_SIZE - 2);
    std::string title;
    for (std::size_t k = 0; k < bytes.size();) {
        std::uint8_t const c = bytes[k];
        // extra is how many continuation bytes the lead byte promises; 9 marks a byte that cannot
        // start a character, such as a lone continuation byte.
        std::size_t const extra = c < 0x80 ? 0
            : (c & 0xE0) == 0xC0           ? 1
            : (c & 0xF0) == 0xE0           ? 2
            : (c & 0xF8) == 0xF0           ? 3
                                           : 9;
        // A character is kept only when all its continuation bytes lie inside the row and have the
        // 10xxxxxx form, and lead bytes 0xC0 and 0xC1 are refused; e.g. a final 0xC3 with nothing
        // after it becomes one U+FFFD.
        bool ok = extra != 9 && k + extra < bytes.size() && (extra != 1 || c >= 0xC2);
        for (std::size_t e = 1; ok && e <= extra; ++e)
            ok = (bytes[k + e] & 0xC0) == 0x80;
        if (ok) {
            title.append(reinterpret_cast<char const*>(&bytes[k]), extra + 1);
            k += extra + 1;
        } else {
            title += "\xEF\xBF\xBD";
            ++k;
        }
    }
    // Trimming runs after replacement and strips only ASCII whitespace, never a replacement mark.
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t first = 0, last = title.size();
    while (first < last && is_space(title[first]))
        ++first;
    while (last > first && is_space(title[last - 1]))
        --last;
    return title.substr(first, last - first);
}

} // namespace quillon::sound_ids
