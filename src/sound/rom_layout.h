#pragma once

// Where the cartridge keeps its sound data (positions in the canonical image).

#include <cstdint>

namespace quillon::sound {

inline constexpr uint64_t MUSIC_POINTERS = 0x6CE3C;   // 28 longs, music $81..$9C
inline constexpr uint64_t SFX_POINTERS = 0x6CF2C;     // 60 longs, effects $9D..$D8
inline constexpr uint64_t SOUND_PRIORITIES = 0x6CEAC; // one byte a command from $81
inline constexpr uint64_t HW_CHANNELS = 0x69F34;      // FM ids, then PSG ids from +8
inline constexpr uint64_t Z80_IMAGE_START = 0x6AD3E;
inline constexpr uint64_t Z80_IMAGE_END = 0x6CC27;

inline constexpr uint64_t FM_FNUMBERS = 0x6A55C; // 12 words, one a semitone
inline constexpr uint64_t PSG_DIVIDERS = 0x6A71C;
inline constexpr uint64_t FM3_OFFSETS = 0x6AC22;     // 4 words
inline constexpr uint64_t PITCH_ENVELOPES = 0x6CC48; // 8 pointers
inline constexpr uint64_t PSG_ENVELOPES = 0x6CD0C;   // 10 pointers
inline constexpr uint64_t PAN_ENVELOPES = 0x69C3A;   // 3 pointers

inline constexpr uint64_t DAC_DESCRIPTORS_LOW = 0x6AEA9; // ids $81..$86
inline constexpr uint64_t DAC_BANK_LOW = 0x6AD3E;
inline constexpr uint64_t DAC_DESCRIPTORS_HIGH = 0x78D86; // ids $88..$9D
inline constexpr uint64_t DAC_BANK_HIGH = 0x78D86;
inline constexpr uint64_t DAC_NOTE_RATES = 0x698E8;

inline constexpr uint8_t FIRST_MUSIC = 0x81;
inline constexpr uint8_t LAST_MUSIC = 0x9C;
inline constexpr uint8_t FIRST_SFX = 0x9D;
inline constexpr uint8_t LAST_SFX = 0xD8;
inline constexpr uint8_t FIRST_DAC_COMMAND = 0xD9;
inline constexpr uint8_t LAST_DAC_COMMAND = 0xFB;

} // namespace quillon::sound
