/*
 * Renders one sound command on its own to interleaved stereo PCM, and packs 16-bit stereo samples
 * into a RIFF/WAVE file, either as one byte vector or streamed to an ostream. render_sound_cue
 * builds a fresh SoundPlayer, starts the command and sizes the buffer from the tick count.
 * check_wav_size runs before that allocation and again inside the encoder, so both paths reject
 * the same sizes. Both encoders share encode_wav_pieces and differ only in the sink that receives
 * each piece.
 */
#include "sound/cue.h"

#include "sound/player.h"
#include "sound/rom_layout.h"

#include <fmt/format.h>

#include <array>
#include <ostream>

namespace quillon::sound {

// samples counts int16 values, two per frame. Both limits keep the header's 32-bit fields in
// range: below 2^31 samples the byte count fits in 32 bits, and data_bytes + 36 is written as the
// RIFF size, so data_bytes must stay below 0xFFFFFFDC (2^32 − 36).
Result<void> check_wav_size(uint64_t samples)
{
    if (samples % 2 != 0)
        return fail("PCM buffer must contain complete stereo frames");
    uint64_t const data_bytes = 2 * samples;
    if (samples >= (uint64_t { 1 } << 31) || data_bytes >= 0xFFFFFFDCu)
        return fail("WAV exceeds RIFF size limit");
    return {};
}

Result<std::vector<int16_t>> render_sound_cue(rom::RomBytes rom, uint8_t command, uint32_t ticks, uint32_t rate,
                                              Stem stem)
{
    SoundPlayer player = TRY(SoundPlayer::create(rom, rate));
    player.set_stem(stem);
    if (command >= FIRST_MUSIC && command <= LAST_MUSIC)
        TRY(player.start_music(command));
    else if (command >= FIRST_SFX && command <= LAST_SFX)
        TRY(player.start_sfx(command));
    else
        return fail(fmt::format("${:02x} is not a music or SFX command", command));
    // Ticks are taken at 60 a second: at 44100 Hz, 120 ticks give 88200 frames, so 176400 samples.
    uint64_t const frames = uint64_t { rate } * ticks / 60;
    // Refuse before allocating or rendering anything a WAV file could not hold.
    TRY(check_wav_size(2 * frames));
    std::vector<int16_t> samples(2 * frames);
    TRY(player.render(samples));
    return samples;
}

namespace {

// The header, then the samples as little-endian 16-bit words, handed to `sink`
// a piece at a time: no copy of the whole file is made on the way.
template <typename Sink>
Result<void> encode_wav_pieces(std::span<int16_t const> samples, uint32_t rate, Sink sink)
{
    // Checked before anything reaches the sink, so a refused size emits no bytes at all.
    TRY(check_wav_size(samples.size()));
    uint32_t const data_bytes = static_cast<uint32_t>(2 * samples.size());
    // The 44-byte header and every sample take an even number of bytes and 4096 is even, so a u16
    // never straddles a flush; the buffer is sent only when exactly full.
    std::array<uint8_t, 4096> piece;
    size_t at = 0;
    auto text = [&](char const(&four)[5]) {
        for (int i = 0; i < 4; ++i)
            piece[at++] = static_cast<uint8_t>(four[i]);
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            piece[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        piece[at++] = static_cast<uint8_t>(v);
        piece[at++] = static_cast<uint8_t>(v >> 8);
    };
    text("RIFF");
    // The RIFF size counts everything after this field: the 36 remaining header bytes plus the
    // data.
    u32(data_bytes + 36);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(2); // channels
    u32(rate);
    u32(4 * rate); // bytes per second
    u16(4);        // bytes per frame
    u16(16);       // bits per sample
    text("data");
    u32(data_bytes);
    for (int16_t sample : samples) {
        if (at == piece.size()) {
            sink(std::span<uint8_t const>(piece.data(), at));
            at = 0;
        }
        u16(static_cast<uint16_t>(sample));
    }
    // This final piece is never empty: with no samples it is the 44-byte header, otherwise it
    // holds at least the last sample.
    sink(std::span<uint8_t const>(piece.data(), at));
    return {};
}

} // namespace

Result<std::vector<uint8_t>> encode_wav(std::span<int16_t const> samples, uint32_t rate)
{
    std::vector<uint8_t> bytes;
    // 44 header bytes plus two per sample, so the inserts never reallocate.
    bytes.reserve(44 + 2 * samples.size());
    TRY(encode_wav_pieces(
        samples, rate, [&](std::span<uint8_t const> piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); }));
    return bytes;
}

Result<void> write_wav(std::ostream& out, std::span<int16_t const> samples, uint32_t rate)
{
    // Write errors are left in the stream's state; the result reports only the size check.
    return encode_wav_pieces(samples, rate, [&](std::span<uint8_t const> piece) {
        out.write(reinterpret_cast<char const*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    });
}

} // namespace quillon::sound
