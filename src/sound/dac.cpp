/*
 * Reads the cartridge's DAC sample descriptors, decodes their 4-bit delta data into 16-bit sample
 * buffers, and plays a channel's current sample at the chip rate. read_dac_table builds one
 * optional entry per sample id. dac_table_entry and dac_note_sample look entries up and pick the
 * playback rate. render_dac_block advances the channel's fractional position through the buffer
 * with linear interpolation. Decoded buffers are held by shared pointer, so every channel playing
 * a sample reads the same vector.
 */
#include "sound/dac.h"

#include "rom/reader.h"
#include "sound/rom_layout.h"

#include <cmath>
#include <fmt/format.h>

namespace quillon::sound {

double dac_sample_rate(uint8_t rate_byte)
{
    // Example: rate byte 1 gives PSG_CLOCK / 212.5; a byte of 0 counts as 256 and so gives the
    // slowest rate.
    double const n = rate_byte == 0 ? 256.0 : rate_byte;
    // The driver's sample loop takes 13 Z80 cycles a rate count plus a fixed 199.5.
    return PSG_CLOCK / (13.0 * n - 5.0 + 204.5);
}

// Each byte yields two samples, high nibble first. The nibble picks a DELTA entry that is added to
// an 8-bit accumulator starting at 128, wrapping modulo 256. The accumulator minus 128, times 256,
// is the output, so values span −32768..32512. Example: byte $11 adds DELTA[1] twice, giving 129
// then 130, so outputs 256 then 512.
std::vector<int16_t> decode_dpcm(std::span<uint8_t const> bytes)
{
    static constexpr uint8_t DELTA[16] = { 0, 1, 2, 4, 8, 16, 32, 64, 128, 0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0 };
    std::vector<int16_t> samples;
    samples.reserve(bytes.size() * 2);
    uint8_t accumulator = 128;
    for (uint8_t byte : bytes) {
        for (uint8_t nibble : { static_cast<uint8_t>(byte >> 4), static_cast<uint8_t>(byte & 15) }) {
            accumulator = static_cast<uint8_t>(accumulator + DELTA[nibble]);
            samples.push_back(static_cast<int16_t>((accumulator - 128) * 256));
        }
    }
    return samples;
}

Result<std::optional<DacSample>> read_dac_descriptor(rom::RomBytes rom, uint8_t id)
{
    if (id == 0x87 || id < FIRST_DAC_SAMPLE || id >= FIRST_DAC_SAMPLE + DAC_SAMPLE_COUNT)
        return std::optional<DacSample> {};
    // Ids below $87 index the low descriptor table from $81, ids from $88 the high one, at 12
    // bytes an entry: $83 reads DAC_DESCRIPTORS_LOW + 24, and $88 reads DAC_DESCRIPTORS_HIGH + 0.
    bool const first_bank = id < 0x87;
    uint64_t const descriptor
        = first_bank ? DAC_DESCRIPTORS_LOW + 12u * (id - 0x81u) : DAC_DESCRIPTORS_HIGH + 12u * (id - 0x88u);
    uint64_t const bank = first_bank ? DAC_BANK_LOW : DAC_BANK_HIGH;
    std::array<uint8_t, 5> head {};
    for (size_t i = 0; i < 4; ++i)
        head[i] = TRY(rom::read_byte(rom, descriptor + i));
    head[4] = TRY(rom::read_byte(rom, descriptor + 4));
    // A nonzero byte 4 marks a looped sample, which is refused rather than played once.
    if (head[4] != 0)
        return fail(fmt::format("looped DAC descriptor ${:06x} needs an explicit loop policy", descriptor));
    // Bytes 0–1 are the little-endian start offset within the bank, bytes 2–3 the length in bytes,
    // and byte 11 the rate byte.
    uint64_t const start = bank + (head[0] | head[1] << 8);
    uint64_t const length = head[2] | head[3] << 8;
    if (start + length > rom.size())
        return fail("DAC sample outside ROM");
    DacSample sample;
    // The length is in bytes, so the decoded buffer holds twice as many samples.
    sample.samples = std::make_shared<std::vector<int16_t> const>(decode_dpcm(rom.subspan(start, length)));
    sample.rate_byte = TRY(rom::read_byte(rom, descriptor + 11));
    return std::optional<DacSample> { std::move(sample) };
}

Result<DacTable> read_dac_table(rom::RomBytes rom)
{
    DacTable table;
    // Any failing descriptor fails the whole table; the $87 slot holds an empty optional.
    for (size_t i = 0; i < DAC_SAMPLE_COUNT; ++i)
        table[i] = TRY(read_dac_descriptor(rom, static_cast<uint8_t>(FIRST_DAC_SAMPLE + i)));
    return table;
}

std::optional<DacSample> const* dac_table_entry(DacTable const& table, uint8_t id)
{
    if (id < FIRST_DAC_SAMPLE || id >= FIRST_DAC_SAMPLE + DAC_SAMPLE_COUNT)
        return nullptr;
    // The pointer points into table and stays valid only as long as table does.
    return &table[id - FIRST_DAC_SAMPLE];
}

Result<DacNote> dac_note_sample(rom::RomBytes rom, DacTable const& table, uint8_t note)
{
    uint8_t id = note;
    std::optional<uint8_t> rate_byte;
    // Example: note $8A reads its rate at DAC_NOTE_RATES + 2 and plays sample $85 at that rate;
    // other notes play their own id at the descriptor's rate byte.
    if (note & 8) {
        // Notes with bit 3 set share one sample, each at its own rate.
        id = 0x85;
        rate_byte = TRY(rom::read_byte(rom, DAC_NOTE_RATES + static_cast<uint8_t>(note - 0x88)));
    }
    auto const* entry = dac_table_entry(table, id);
    if (entry == nullptr || !entry->has_value())
        return fail(fmt::format("invalid DAC sample ID ${:02x}", id));
    DacSample const& sample = **entry;
    return DacNote { sample.samples, 0.0, dac_sample_rate(rate_byte.value_or(sample.rate_byte)) };
}

bool render_dac_block(SoundChannel& channel, size_t count, double* out)
{
    if (!channel.dac || count == 0)
        return false;
    std::vector<int16_t> const& samples = *channel.dac;
    // Source samples advanced per chip sample.
    double const step = channel.dac_rate / CHIP_RATE;
    double p = channel.dac_position;
    // Past its last sample the voice outputs exactly 0 while its position moves on.
    if (p >= static_cast<double>(samples.size())) {
        // Added step by step, as the playing loop does, so the position ends exactly where playing
        // would have left it.
        for (size_t n = 0; n < count; ++n)
            p = p + step;
        channel.dac_position = p;
        return false;
    }
    for (size_t n = 0; n < count; ++n) {
        double whole = 0.0;
        uint64_t i = 0;
        if (p >= 0.0 && p < 0x1p52) {
            // Truncation is the floor here; std::floor is a call.
            i = static_cast<uint64_t>(static_cast<int64_t>(p));
            whole = static_cast<double>(static_cast<int64_t>(i));
        } else {
            whole = std::floor(p);
            // Negative positions read from index 0. UINT64_MAX − 1 keeps i + 1 from wrapping, so
            // both reads fall past the end and yield 0.
            i = whole <= 0.0 ? 0 : whole < 1.8e19 ? static_cast<uint64_t>(whole) : UINT64_MAX - 1;
        }
        // Indexes past the end read 0, so the last sample ramps to silence over one step.
        double const a = i < samples.size() ? samples[i] : 0.0;
        double const b = i + 1 < samples.size() ? samples[i + 1] : 0.0;
        // Linear interpolation scaled to ±0.45 of full scale: p = 2.25 between 1000 and 2000 gives
        // 1250 / 32768 × 0.45 ≈ 0.0172.
        out[n] = (a + (b - a) * (p - whole)) / 32'768.0 * 0.45;
        p = p + step;
    }
    channel.dac_position = p;
    return true;
}

StereoValue render_dac(SoundChannel& channel) { return centred_sample(channel, render_dac_block); }

} // namespace quillon::sound
