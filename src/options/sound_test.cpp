/*
 * Builds the sound test's three lists over the cartridge's sound rows, found through the sound_ids
 * tables. The effect list is extended with the codes in FIRST_EFFECT_CODE..LAST_EFFECT_CODE that
 * no row names; these are collected once at construction. next steps through a list, passing rows
 * whose flag byte is set; id reads an entry's driver byte; name gives the row's name or a hex
 * label for an extra code. Callers pass the ROM on each call, and only the extra codes are stored.
 */
#include "options/sound_test.h"

#include "rom/reader.h"
#include "sound_ids/sound_ids.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::options {
namespace {

std::uint64_t table_of(SoundList list)
{
    switch (list) {
    case SoundList::Music: return sound_ids::MUSIC_TABLE;
    case SoundList::Effect: return sound_ids::EFFECT_TABLE;
    // Voice falls through to the voice table.
    case SoundList::Voice: break;
    }
    return sound_ids::VOICE_TABLE;
}

std::uint64_t row_start(SoundList list, std::uint16_t index)
{
    // For example, index 3 starts 3 * SOUND_ROW_SIZE bytes into its table. Byte 0 is the id and
    // byte 1 is the skip flag.
    return table_of(list) + sound_ids::SOUND_ROW_SIZE * index;
}

} // namespace

SoundTest::SoundTest(rom::RomBytes rom)
{
    auto const named = sound_ids::sound_rows_for_codes(rom, FIRST_EFFECT_CODE, LAST_EFFECT_CODE);
    for (unsigned code = FIRST_EFFECT_CODE; code <= LAST_EFFECT_CODE; ++code) {
        // binary_search needs named in ascending order. The unsigned loop variable lets the loop
        // end cleanly at the last code.
        if (!std::ranges::binary_search(named, static_cast<std::uint8_t>(code)))
            m_extra.push_back(static_cast<std::uint8_t>(code));
    }
}

std::uint16_t SoundTest::size(SoundList list) const
{
    switch (list) {
    case SoundList::Music: return MUSIC_ROWS;
    case SoundList::Effect: return static_cast<std::uint16_t>(EFFECT_ROWS + m_extra.size());
    case SoundList::Voice: break;
    }
    return VOICE_ROWS;
}

std::uint16_t SoundTest::next(rom::RomBytes rom, SoundList list, std::uint16_t index, std::int32_t delta) const
{
    std::int64_t const count = size(list);
    if (delta == 0 || count == 0)
        return index;
    std::int64_t at = index;
    // At most count steps are taken, so with delta ±1 a list whose rows are all skipped comes back
    // to index. For example, 29 music rows from index 0 with delta -1 gives 28.
    for (std::int64_t steps = 0; steps < count; ++steps) {
        at = ((at + delta) % count + count) % count;
        // Extra effect entries have no row and are never skipped.
        if (list == SoundList::Effect && at >= EFFECT_ROWS)
            break;
        auto skip = rom::read_byte(rom, row_start(list, static_cast<std::uint16_t>(at)) + 1);
        if (!skip || *skip == 0)
            break;
    }
    return static_cast<std::uint16_t>(at);
}

std::optional<std::uint8_t> SoundTest::id(rom::RomBytes rom, SoundList list, std::uint16_t index) const
{
    // Extra entries take their code from m_extra. Other indices past the list size give none.
    if (list == SoundList::Effect && index >= EFFECT_ROWS) {
        std::size_t const extra = index - EFFECT_ROWS;
        if (extra >= m_extra.size())
            return std::nullopt;
        return m_extra[extra];
    }
    if (index >= size(list))
        return std::nullopt;
    auto byte = rom::read_byte(rom, row_start(list, index));
    return byte ? std::optional<std::uint8_t>(*byte) : std::nullopt;
}

std::string SoundTest::name(rom::RomBytes rom, SoundList list, std::uint16_t index) const
{
    if (list == SoundList::Effect && index >= EFFECT_ROWS) {
        auto code = id(rom, list, index);
        // For example, code 0x9D gives "SFX $9D".
        return code ? fmt::format("SFX ${:02X}", *code) : std::string {};
    }
    return sound_ids::sound_row_name(rom, row_start(list, index));
}

} // namespace quillon::options
