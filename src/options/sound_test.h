#pragma once

// The sound test's three lists over the cartridge's sound rows. A row whose
// byte 1 is not 0 is skipped when stepping; the effect list ends with the
// effect codes no row names, which are never skipped.

#include "rom/image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::options {

enum class SoundList : std::uint8_t { Music, Effect, Voice };

class SoundTest {
public:
    static constexpr std::uint16_t MUSIC_ROWS = 29;
    static constexpr std::uint16_t EFFECT_ROWS = 66;
    static constexpr std::uint16_t VOICE_ROWS = 22;
    static constexpr std::uint8_t FIRST_EFFECT_CODE = 0x9D;
    static constexpr std::uint8_t LAST_EFFECT_CODE = 0xD8;

    explicit SoundTest(rom::RomBytes rom);

    std::uint16_t size(SoundList list) const;
    // The entry `delta` steps on (wrapping), passing skipped rows; an unreadable row stops where it is.
    std::uint16_t next(rom::RomBytes rom, SoundList list, std::uint16_t index, std::int32_t delta) const;
    // The driver byte the entry plays, none when it cannot be read.
    std::optional<std::uint8_t> id(rom::RomBytes rom, SoundList list, std::uint16_t index) const;
    std::string name(rom::RomBytes rom, SoundList list, std::uint16_t index) const;
    std::vector<std::uint8_t> const& extra_effects() const { return m_extra; }

private:
    std::vector<std::uint8_t> m_extra;
};

} // namespace quillon::options
