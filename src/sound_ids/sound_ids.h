#pragma once

// The game never hard-codes a sound: each event's one-byte sound command comes
// from the cartridge's own tables of 16-byte rows, whose byte 0 is the command.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon::sound_ids {

inline constexpr std::uint64_t MUSIC_TABLE = 0x5986;
inline constexpr std::uint64_t EFFECT_TABLE = 0x5B56;
inline constexpr std::uint64_t VOICE_TABLE = 0x5F76;
inline constexpr std::uint64_t SOUND_ROW_SIZE = 16;
inline constexpr std::uint8_t EFFECT_ROWS = 66;

// Which table a lookup goes through; in Direct the row number is the command.
enum class SoundTable : std::uint8_t {
    Music = 0,
    Effect = 1,
    Voice = 2,
    Direct = 3,
};

inline constexpr std::uint8_t SOUND_EVENT_KINDS = 46;

// Kind 26 is not in the tables: it always fades the music out.
inline constexpr std::uint8_t FADE_OUT_EVENT = 26;
inline constexpr std::uint8_t FADE_OUT_COMMAND = 0xFC;

// The command of one game event kind (0..45).
Result<std::uint8_t> event_sound_id(rom::RomBytes rom, std::uint8_t kind);

// The commands of kinds 0..45 in order.
Result<std::array<std::uint8_t, SOUND_EVENT_KINDS>> event_sound_table(rom::RomBytes rom);

// Byte 0 of row n of the table; Direct answers n without a read.
Result<std::uint8_t> sound_row_byte(rom::RomBytes rom, SoundTable table, std::uint8_t row);

// The row number is the byte at position (an operand inside the cartridge's
// code); answers that row's command, or for Direct the byte itself.
Result<std::uint8_t> lookup_sound_row(rom::RomBytes rom, SoundTable table, std::uint64_t position);

// Byte 0 of effect rows first..end-1, in order; empty when first >= end.
Result<std::vector<std::uint8_t>> collect_sound_row_bytes(rom::RomBytes rom, std::uint8_t first, std::uint8_t end);

// The codes first..last (inclusive, ascending) that some effect row plays; an
// effect row beyond the image counts as command 0.
std::vector<std::uint8_t> sound_rows_for_codes(rom::RomBytes rom, std::uint8_t first, std::uint8_t last);

// The sound test's name of the row that starts at `row_start`: bytes 2..15,
// trimmed, each byte that begins no well-formed UTF-8 character shown as
// U+FFFD; empty when the image ends before the row does.
std::string sound_row_name(rom::RomBytes rom, std::uint64_t row_start);

} // namespace quillon::sound_ids
