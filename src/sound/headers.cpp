/*
 * Walks the music and SFX pointer tables and parses each header's channel entries into absolute
 * track addresses. It checks that the header end, its voice table and every track start lie inside
 * the ROM. Track and voice offsets are relative to the header start. Parsing stops at the first
 * bad header, and describe_sound_headers turns the result into a text listing.
 */
#include "sound/headers.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound/rom_layout.h"

#include <fmt/format.h>

namespace quillon::sound {

namespace {

enum class Layout { Music, Sfx };

// Bounds-checked here so that a truncated header reports which kind of header was short.
Result<uint8_t> read_count(rom::RomBytes rom, uint64_t position, char const* message)
{
    if (position >= rom.size())
        return fail(message);
    return rom[position];
}

Result<SoundHeader> parse_header(rom::RomBytes rom, uint64_t h, uint8_t id, Layout layout)
{
    SoundHeader header;
    header.id = id;
    header.start = h;
    uint64_t const voice_offset = TRY(rom::read_word(rom, h));
    uint64_t end = h;
    // Reads count entries of stride bytes from first; the word at offset_at in each entry is a
    // track offset from h. end moves just past the last entry read, so after the two music calls
    // it follows the PSG entries.
    auto add_entries = [&](uint64_t first, uint64_t count, uint64_t stride, uint64_t offset_at) -> Result<void> {
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t const entry = first + stride * i;
            header.tracks.push_back(h + TRY(rom::read_word(rom, entry + offset_at)));
        }
        end = first + stride * count;
        return {};
    };
    // Music: FM and PSG counts sit at h+2 and h+3, FM entries of 4 bytes start at h+6, then PSG
    // entries of 6. With 6 FM and 3 PSG channels, end is h + 6 + 24 + 18 = h + 48.
    if (layout == Layout::Music) {
        uint8_t const fm = TRY(read_count(rom, h + 2, "short music header"));
        TRY(add_entries(h + 6, fm, 4, 0));
        uint8_t const psg = TRY(read_count(rom, h + 3, "short music header"));
        TRY(add_entries(h + 6 + 4u * fm, psg, 6, 0));
    } else {
        // SFX: the count sits at h+3, and 6-byte entries start at h+4 with the track offset at
        // byte 2.
        uint8_t const count = TRY(read_count(rom, h + 3, "short SFX header"));
        TRY(add_entries(h + 4, count, 6, 2));
    }
    header.end = end;
    header.voices = h + voice_offset;
    // Only the voice table start, the header end and each track start are tested, not anything
    // past those addresses.
    bool outside = header.voices >= rom.size() || header.end > rom.size();
    for (uint64_t track : header.tracks)
        outside = outside || track >= rom.size();
    if (outside)
        return fail("sound header references outside ROM");
    return header;
}

} // namespace

Result<SoundHeaders> parse_sound_headers(rom::RomBytes rom)
{
    TRY(rom_regions::identify_region(rom)); // the sound data is only trusted in a recognised image
    SoundHeaders headers;
    headers.music.reserve(LAST_MUSIC - FIRST_MUSIC + 1);
    for (uint8_t n = 0; n <= LAST_MUSIC - FIRST_MUSIC; ++n) {
        // Four bytes per pointer; entry n belongs to command FIRST_MUSIC + n.
        uint64_t const h = TRY(rom_regions::read_pointer(rom, MUSIC_POINTERS + 4u * n));
        headers.music.push_back(TRY(parse_header(rom, h, static_cast<uint8_t>(FIRST_MUSIC + n), Layout::Music)));
    }
    headers.sfx.reserve(LAST_SFX - FIRST_SFX + 1);
    for (uint8_t n = 0; n <= LAST_SFX - FIRST_SFX; ++n) {
        uint64_t const h = TRY(rom_regions::read_pointer(rom, SFX_POINTERS + 4u * n));
        headers.sfx.push_back(TRY(parse_header(rom, h, static_cast<uint8_t>(FIRST_SFX + n), Layout::Sfx)));
    }
    headers.z80_start = Z80_IMAGE_START;
    headers.z80_end = Z80_IMAGE_END;
    return headers;
}

std::string describe_sound_headers(SoundHeaders const& headers)
{
    // One line per header follows the Z80 line, with addresses as six hex digits.
    std::string text = fmt::format("Sound Z80 image: ${:06x}..${:06x}\n", headers.z80_start, headers.z80_end);
    auto list = [&](std::vector<SoundHeader> const& list, char const* kind) {
        for (SoundHeader const& h : list) {
            text += fmt::format("{} ${:02x}: header ${:06x}..${:06x}, instruments ${:06x}, channels", kind, h.id,
                                h.start, h.end, h.voices);
            for (uint64_t track : h.tracks)
                text += fmt::format(" ${:06x}", track);
            text += '\n';
        }
    };
    list(headers.music, "music");
    list(headers.sfx, "SFX");
    return text;
}

} // namespace quillon::sound
