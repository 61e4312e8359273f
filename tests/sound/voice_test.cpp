// Checks of the voices against values worked out here from the chips'
// documented behaviour, measured on the rendered samples.

#include "rom/image.h"
#include "sound/channel.h"
#include "sound/dac.h"
#include "sound/player.h"
#include "sound/psg.h"
#include "sound/rom_layout.h"
#include "sound/sequencer.h"
#include "sound/ym2612.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace quillon::sound {
namespace {

// Frequency of a signal from its rising zero crossings, interpolated between samples.
double measured_frequency(std::vector<double> const& x, double sample_rate)
{
    // first and last hold the interpolated positions of the first and latest rising crossings; -1
    // means none has been seen yet, which works because every t found is at least 0.
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            // The crossing is found by linear interpolation between samples i-1 and i: for x = -1
            // then 3 it lies a quarter of the way along, at t = (i - 1) + 0.25.
            double const t = (i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // Fewer than two crossings span no whole period, so 0 is returned to mean no measurable
    // frequency.
    if (crossings < 2)
        return 0.0;
    // crossings - 1 whole periods lie between the first and last crossing; for example, 11
    // crossings spread over 1,000 samples at 48,000 Hz give 10 / 1000 * 48000 = 480 Hz.
    return (crossings - 1) / (last - first) * sample_rate;
}

// One sounding carrier (algorithm 7, operator 3), the other operators silent.
SoundChannel fm_sine_channel(uint16_t freq_word)
{
    SoundChannel channel;
    channel.kind = ChannelKind::Fm;
    channel.algorithm = 7;
    // Every operator starts at TL 127, the weakest level, so only an operator later set to a lower
    // TL can be heard; multiple 1 keeps it at the note's base pitch.
    for (FmOperator& op : channel.operators) {
        op.tl = 127;
        op.ks_ar = 31;
        op.d1l_rr = 0x0F;
        op.dt_mul = 1;
    }
    channel.operators[3].tl = 0;
    channel.freq_word = freq_word;
    channel.keyed = true;
    // The key-on call takes the frequency word, so it must come after freq_word is set; callers
    // that change operator fields afterwards key on again, as the release and attack tests do.
    ym2612_key_on(channel.operators, channel.freq_word, channel.fm3_offsets);
    return channel;
}

// Each sample comes from a fresh tick of the same ChipClocks, so the LFO and envelope timing run
// on across samples; the default register 0 keeps the LFO off.
std::vector<double> render_fm_samples(SoundChannel& channel, size_t count, uint8_t lfo_register = 0)
{
    ChipClocks clocks;
    std::vector<double> out(count);
    for (double& v : out)
        v = render_fm(channel, clocks.advance(lfo_register)).left;
    return out;
}

TEST(FmVoice, NotePitchFollowsFNumberAndBlock)
{
    struct Case {
        uint16_t fnumber;
        uint16_t block;
    };
    Case const cases[] = { { 644, 4 }, { 1081, 3 }, { 617, 5 }, { 1000, 1 }, { 700, 7 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "F=" << c.fnumber << " block=" << c.block);
        // The block goes in bits 11 and up and the F-number in bits 0-10, so every F-number here
        // up to 1081 fits.
        SoundChannel channel = fm_sine_channel(static_cast<uint16_t>(c.block << 11 | c.fnumber));
        // The pitch is F * 2^block * CHIP_RATE / 2^21; for F 644, block 4 that is 644 * 16 / 2^21,
        // about 0.0049 of the chip rate.
        double const expected = c.fnumber * std::exp2(c.block) * CHIP_RATE / std::exp2(21);
        double const measured = measured_frequency(render_fm_samples(channel, 53'267), CHIP_RATE);
        EXPECT_NEAR(measured, expected, expected * 0.001);
    }
}

// The loudness measure for the algorithm tests is the largest absolute left sample in the first
// 2,000 samples.
double fm_peak(SoundChannel& channel)
{
    double peak = 0.0;
    for (double v : render_fm_samples(channel, 2'000))
        peak = std::max(peak, std::abs(v));
    return peak;
}

TEST(FmVoice, CarriersByAlgorithm)
{
    // The chip's algorithm diagrams: which operators reach the output.
    struct Case {
        uint8_t algorithm;
        std::array<bool, 4> carrier;
    };
    // carrier[i] is true where operator i reaches the output in that algorithm; operator 3 is a
    // carrier in all eight.
    Case const cases[] = {
        { 0, { false, false, false, true } }, { 1, { false, false, false, true } },
        { 2, { false, false, false, true } }, { 3, { false, false, false, true } },
        { 4, { false, true, false, true } },  { 5, { false, true, true, true } },
        { 6, { false, true, true, true } },   { 7, { true, true, true, true } },
    };
    // This is the peak expected from one carrier at TL 0: 8191/8192 of the 0.22 the test takes as
    // full output.
    double const full = 8191.0 / 8192.0 * 0.22;
    for (auto const& c : cases) {
        for (size_t sounding = 0; sounding < 4; ++sounding) {
            SCOPED_TRACE(::testing::Message() << "algorithm " << int { c.algorithm } << ", operator " << sounding);
            SoundChannel channel = fm_sine_channel(static_cast<uint16_t>(4 << 11 | 644));
            channel.algorithm = c.algorithm;
            for (size_t i = 0; i < 4; ++i)
                channel.operators[i].tl = i == sounding ? 0 : 127;
            double const peak = fm_peak(channel);
            if (c.carrier[sounding]) {
                EXPECT_NEAR(peak, full, full * 0.01);
            } else {
                EXPECT_EQ(peak, 0.0);
            }
        }
    }
    // Algorithm 7 sums its four operators: each at a quarter level (TL 16 = 12 dB).
    SoundChannel all = fm_sine_channel(static_cast<uint16_t>(4 << 11 | 644));
    // All four operators are at TL 16, and together they should add back up to the single full
    // carrier's peak.
    for (FmOperator& op : all.operators)
        op.tl = 16;
    EXPECT_NEAR(fm_peak(all), full, full * 0.01);
}

TEST(FmVoice, CarrierLoudEnoughOnlyBelowAttenuation832)
{
    struct Case {
        uint8_t tl;
        uint8_t volume;
        bool audible;
    };
    // 8 * 104 = 832 attenuation steps: 8191 * 2^-13 truncates to 0.
    Case const cases[]
        = { { 103, 0, true }, { 104, 0, false }, { 100, 4, false }, { 100, 3, true }, { 0, 255, false } };
    // TL and volume add in steps of 8: TL 103 gives 824 and is heard, TL 104 gives 832 and is
    // silent; TL 100 with volume 4 reaches 800 + 32 = 832 and is silent, while volume 3 reaches
    // 824 and is heard.
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tl=" << int { c.tl } << " volume=" << int { c.volume });
        SoundChannel channel = fm_sine_channel(static_cast<uint16_t>(4 << 11 | 644));
        channel.operators[3].tl = c.tl;
        channel.volume = c.volume;
        double peak = 0.0;
        for (double v : render_fm_samples(channel, 1'000))
            peak = std::max(peak, std::abs(v));
        // A voice counts as audible if any one of the 1,000 samples is nonzero.
        EXPECT_EQ(peak > 0.0, c.audible);
    }
}

// Level increments a chip sample, averaged, for an envelope rate r (0..63):
// the generator steps every third chip sample, at rates below 48 only every
// 2^(11 - r/4)th of those, by the rate's row of increments.
double average_increment_per_chip_sample(unsigned r)
{
    // For rates below 48 the entry picked by the rate's two low bits gives the share of steps that
    // add 1, from 4/8 to 7/8.
    static constexpr double ROW_AVERAGE[4] = { 4.0 / 8, 5.0 / 8, 6.0 / 8, 7.0 / 8 };
    if (r < 48)
        return ROW_AVERAGE[r & 3] / std::exp2(11 - r / 4) / 3.0;
    // From 48 the increment doubles every four rates: 1, 1.25, 1.5, 1.75, 2, ...
    double const base = std::exp2((std::min(r, 60u) - 48) / 4) * (1.0 + 0.25 * (std::min(r, 60u) % 4));
    return base / 3.0;
}

TEST(FmVoice, ReleaseTimeFollowsTheReleaseRate)
{
    for (uint8_t rr : { 3, 6, 10, 15 }) {
        SCOPED_TRACE(int { rr });
        // Key code 7 (no key scaling at KS 0); multiple 15 keeps the tone near 1.5 kHz so
        // the last audible sample falls close to the level crossing.
        SoundChannel channel = fm_sine_channel(static_cast<uint16_t>(1 << 11 | 2000));
        channel.operators[3].dt_mul = 15;
        channel.operators[3].d1l_rr = rr;
        ym2612_key_on(channel.operators, channel.freq_word, channel.fm3_offsets);
        ChipClocks clocks;
        // The first 100 samples let the attack at AR 31 finish before the release starts.
        for (int i = 0; i < 100; ++i)
            render_fm(channel, clocks.advance(0));
        ym2612_key_off(channel);
        // The output is 0 once the level passes 832 (below one step of the 14-bit output).
        size_t silent_at = 0;
        size_t last_sound = 0;
        for (size_t i = 0; i < 3'000'000; ++i) {
            double const v = render_fm(channel, clocks.advance(0)).left;
            if (v != 0.0)
                last_sound = i;
            // 1023 is the lowest level, so the envelope reaching it ends the loop, with silent_at
            // set to that sample.
            if (channel.operators[3].level >= 1023) {
                silent_at = i;
                break;
            }
        }
        // The effective rate is 2 * (2 * rr + 1); for example, rr 10 gives rate 42.
        unsigned const r = 4 * rr + 2;
        // For rr 10 the rate is 0.75 / 2 / 3 = 0.125 per sample, so the sound should stop near
        // sample 832 / 0.125 = 6,656 and the level should reach the floor near 1023 / 0.125 =
        // 8,184.
        double const expected_silent = 832.0 / average_increment_per_chip_sample(r);
        double const expected_end = 1023.0 / average_increment_per_chip_sample(r);
        // The allowance of 3% plus 6 samples covers where the step pattern is when the key goes
        // off.
        EXPECT_NEAR(static_cast<double>(last_sound), expected_silent, expected_silent * 0.03 + 6);
        EXPECT_NEAR(static_cast<double>(silent_at), expected_end, expected_end * 0.03 + 6);
    }
}

TEST(FmVoice, AttackTimeFollowsTheAttackRate)
{
    // Each attack increment of 1 takes x = level + 1 to x - ceil(x / 16): an
    // exponential approach that turns linear near the top. Count the
    // increments from silence (x = 1024) to full level (x = 1).
    int increments = 0;
    // Each pass removes ceil(x / 16): the first pass goes from 1024 to 960, and the steps shrink
    // as x falls.
    for (int x = 1024; x > 1; x -= (x + 15) / 16)
        ++increments;
    for (uint8_t ar : { 8, 12, 16, 20 }) { // rates below 48: every increment is 0 or 1
        SCOPED_TRACE(int { ar });
        SoundChannel channel = fm_sine_channel(static_cast<uint16_t>(1 << 11 | 644));
        // KS stays 0 and AR is ar, so with block 1 the key scaling adds nothing and the rate is 2
        // * ar.
        channel.operators[3].ks_ar = ar;
        // The operator starts from the silent level, so the count covers the whole climb.
        channel.operators[3].level = 1023;
        ym2612_key_on(channel.operators, channel.freq_word, channel.fm3_offsets);
        ChipClocks clocks;
        size_t full_at = 0;
        for (size_t i = 0; i < 3'000'000; ++i) {
            render_fm(channel, clocks.advance(0));
            if (channel.operators[3].level == 0) {
                full_at = i;
                break;
            }
        }
        // For example, ar 8 gives rate 16, which makes 0.5 / 2^7 / 3 = 0.5 / 384 increments per
        // sample.
        double const expected = increments / average_increment_per_chip_sample(2u * ar);
        EXPECT_NEAR(static_cast<double>(full_at), expected, expected * 0.03 + 6);
    }
}

TEST(FmVoice, AmplitudeLfoRate)
{
    // The LFO steps every LFO_PERIOD chip samples through 128 steps a cycle.
    struct Case {
        uint8_t rate;
        double samples_per_step;
    };
    Case const cases[] = { { 7, 5 }, { 6, 8 }, { 5, 44 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(int { c.rate });
        SoundChannel channel = fm_sine_channel(static_cast<uint16_t>(7 << 11 | 1000)); // about 3.3 kHz
        // Bit 7 turns on amplitude modulation for the sounding operator.
        channel.operators[3].am_d1r = 0x80;
        channel.ams_pms = 0x30; // full AM depth
        // Bit 3 turns the LFO on and the low bits pick its rate.
        std::vector<double> x = render_fm_samples(channel, 200'000, static_cast<uint8_t>(8 | c.rate));
        // The envelope: peaks over windows of 16 samples, centred on their mean.
        std::vector<double> envelope;
        // The peak of each block of 16 samples traces the envelope, sampled at CHIP_RATE / 16.
        for (size_t i = 0; i + 16 <= x.size(); i += 16) {
            double peak = 0.0;
            for (size_t k = i; k < i + 16; ++k)
                peak = std::max(peak, std::abs(x[k]));
            envelope.push_back(peak);
        }
        double mean = 0.0;
        for (double e : envelope)
            mean += e;
        mean /= envelope.size();
        // Subtracting the mean makes the envelope cross zero once per LFO cycle, which
        // measured_frequency can count.
        for (double& e : envelope)
            e -= mean;
        // For example, rate 7 steps every 5 samples, so one cycle takes 640 chip samples.
        double const expected = CHIP_RATE / (128.0 * c.samples_per_step);
        EXPECT_NEAR(measured_frequency(envelope, CHIP_RATE / 16.0), expected, expected * 0.02);
    }
}

TEST(FmVoice, LfoOffHoldsAtStepZeroAndRestartsFromThere)
{
    ChipClocks clocks;
    // 1,000 ticks at rate 7 move the LFO away from step 0 before it is turned off.
    for (int i = 0; i < 1'000; ++i)
        clocks.advance(8 | 7);
    EXPECT_NE(clocks.lfo_step, 0);
    // Writing 0 must zero AM, PM, the step and the counter on that same tick, so a later turn-on
    // restarts from step 0.
    ChipTick const off = clocks.advance(0);
    EXPECT_EQ(off.am, 0);
    EXPECT_EQ(off.pm, 0);
    EXPECT_EQ(clocks.lfo_step, 0);
    EXPECT_EQ(clocks.lfo_counter, 0u);
}

// A ROM holding one PSG divider word for note $81 and one FM F-number.
rom::RomImage divider_rom(uint16_t divider)
{
    // The image is a 1 MiB block of zeros; only the divider word is written into it.
    rom::RomImage rom(0x100000, 0);
    // Note $81 with no transpose reads the word at ((2 * $81 - 2) mod 256).
    test_support::put_word(rom, PSG_DIVIDERS, divider);
    return rom;
}

TEST(PsgVoice, ToneAtClockOver32N)
{
    for (uint16_t n : { 254, 100, 427, 1000 }) {
        SCOPED_TRACE(n);
        rom::RomImage rom = divider_rom(n);
        SoundChannel channel;
        channel.kind = ChannelKind::Psg;
        channel.last_note = 0x81;
        channel.keyed = true;
        // The divider is read from the ROM and must be found.
        ASSERT_TRUE(update_channel_frequency(channel, rom));
        std::vector<double> x(53'267 * 2);
        for (double& v : x)
            v = render_psg(channel).left;
        // For example, n 254 gives 3,579,545 / 8,128, about 440.4 Hz.
        double const expected = 3'579'545.0 / (32.0 * n);
        EXPECT_NEAR(measured_frequency(x, CHIP_RATE), expected, expected * 0.001);
    }
}

TEST(PsgVoice, DividerWithBit15KeysTheNoteOff)
{
    rom::RomImage rom = divider_rom(0x8000);
    SoundChannel channel;
    channel.kind = ChannelKind::Psg;
    channel.last_note = 0x81;
    channel.keyed = true;
    channel.frequency = 440.0;
    // A divider with bit 15 set keys the note off and leaves the earlier frequency of 440 Hz in
    // place, so the voice goes silent.
    ASSERT_TRUE(update_channel_frequency(channel, rom));
    EXPECT_FALSE(channel.keyed);
    EXPECT_EQ(channel.frequency, 440.0);
    EXPECT_EQ(render_psg(channel).left, 0.0);
}

TEST(PsgVoice, ToneAboveTheChipRateAveragesOut)
{
    SoundChannel channel;
    channel.kind = ChannelKind::Psg;
    channel.keyed = true;
    // Divider 1 gives about 111,861 Hz.
    channel.frequency = 3'579'545.0 / 32.0; // divider 1: far above the chip rate
    double peak = 0.0;
    for (int i = 0; i < 10'000; ++i)
        peak = std::max(peak, std::abs(render_psg(channel).left));
    // The output must stay below a tenth of 0.25 in amplitude.
    EXPECT_LT(peak, 0.1 * 0.25);
}

TEST(PsgVoice, SilentAtAttenuation15ButStillAdvancing)
{
    SoundChannel channel;
    channel.kind = ChannelKind::Psg;
    channel.keyed = true;
    channel.noise_mode = true;
    channel.noise_control = 4; // white noise, fastest shift
    channel.volume = 10;
    // Volume 10 plus envelope level 5 makes attenuation 15.
    channel.psg_env_level = 5;
    uint16_t const before = channel.noise_shift;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(render_psg(channel).left, 0.0);
    // The noise shift register must move on even though every sample is silent.
    EXPECT_NE(channel.noise_shift, before);
}

TEST(DacVoice, DecodeDpcm)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<int16_t> samples;
    };
    // Each byte yields two samples, each made by adding a nibble's step to a running 16-bit value:
    // 0x11 steps by 256 twice, 0x88 wraps -32,768 back to 0, and no bytes give no samples.
    Case const cases[] = {
        { { 0x00 }, { 0, 0 } },
        { { 0x11 }, { 256, 512 } },
        { { 0x88 }, { -32'768, 0 } },
        { { 0x9F }, { -256, -16'640 } },
        { {}, {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decode_dpcm(c.bytes), c.samples);
}

TEST(DacVoice, PlaybackRateFromTheRateByte)
{
    struct Case {
        uint8_t rate_byte;
    };
    for (uint8_t rate_byte : { 0, 1, 10, 24 }) {
        SCOPED_TRACE(int { rate_byte });
        // A square wave of 16 samples a period: +64 for 8 samples, then -64.
        std::vector<uint8_t> bytes;
        for (int period = 0; period < 400; ++period) {
            bytes.push_back(0x70); // +64, +0
            bytes.push_back(0x00);
            bytes.push_back(0x00);
            bytes.push_back(0x00);
            bytes.push_back(0xF0); // -64 ... and back down below the middle
            bytes.push_back(0xF0);
            bytes.push_back(0x00);
            bytes.push_back(0x70);
        }
        SoundChannel channel;
        channel.kind = ChannelKind::Dac;
        // The channel plays the decoded samples, which it holds through a shared pointer.
        channel.dac = std::make_shared<std::vector<int16_t> const>(decode_dpcm(bytes));
        channel.dac_rate = dac_sample_rate(rate_byte);
        std::vector<double> x;
        // Rendering stops one sample short of the end of the data.
        while (channel.dac_position + 1 < static_cast<double>(channel.dac->size()))
            x.push_back(render_dac(channel).left);
        // The samples' own period, found from the decoded data.
        double const data_frequency
            = measured_frequency(std::vector<double>(channel.dac->begin(), channel.dac->end()), 1.0);
        // Rate byte 0 counts as 256.
        double const n = rate_byte == 0 ? 256.0 : rate_byte;
        // For example, byte 1 gives 3,579,545 / 212.5 = 16,844.918 and byte 0 gives 3,579,545 /
        // 3,527.5 = 1,014.754, matching the checks below.
        double const expected_rate = 3'579'545.0 / (13.0 * n + 199.5);
        EXPECT_NEAR(measured_frequency(x, CHIP_RATE) / data_frequency, expected_rate, expected_rate * 0.002);
    }
    EXPECT_NEAR(dac_sample_rate(0), 1'014.754, 0.001);
    EXPECT_NEAR(dac_sample_rate(1), 16'844.918, 0.001);
}

TEST(OutputFilter, MinusThreeDecibelsAtTheCornerAndButterworthStopBand)
{
    struct Case {
        uint32_t rate;
        double frequency;
    };
    // At 48 kHz the corner is 0.45 * 48,000 = 21,600 Hz; from the chip rate up it stays at 0.45 * chip rate.
    Case const cases[] = { { 48'000, 21'600.0 },         { 48'000, 10'000.0 }, { 48'000, 25'000.0 },
                           { 96'000, 0.45 * CHIP_RATE }, { 22'050, 9'922.5 },  { 22'050, 15'000.0 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz output, " << c.frequency << " Hz tone");
        // For example, 22,050 Hz output puts the corner at 9,922.5 Hz.
        double const corner = 0.45 * std::min<double>(c.rate, CHIP_RATE);
        Biquad first = Biquad::low_pass(CHIP_RATE, corner, 1.0823922);
        Biquad second = Biquad::low_pass(CHIP_RATE, corner, 2.613126);
        // Each of the two cascaded sections keeps its own pair of state values.
        double s1a = 0, s2a = 0, s1b = 0, s2b = 0;
        double peak = 0.0;
        size_t const n = 200'000;
        for (size_t i = 0; i < n; ++i) {
            double const x = std::sin(2.0 * std::numbers::pi * c.frequency * i / CHIP_RATE);
            double const y = second.step(first.step(x, s1a, s2a), s1b, s2b);
            // The peak is measured only over the second half, after the filter's start-up
            // transient has died away.
            if (i > n / 2)
                peak = std::max(peak, std::abs(y));
        }
        // A fourth-order Butterworth through the bilinear transform.
        double const warped
            = std::tan(std::numbers::pi * c.frequency / CHIP_RATE) / std::tan(std::numbers::pi * corner / CHIP_RATE);
        // A fourth-order Butterworth has |H|^2 = 1 / (1 + w^8).
        double const expected_db = -10.0 * std::log10(1.0 + std::pow(warped, 8));
        EXPECT_NEAR(20.0 * std::log10(peak), expected_db, 0.1 + std::abs(expected_db) * 0.01);
        // At the corner w is 1, so the gain is -10 log10(2), about -3.01 dB.
        if (c.frequency == corner) {
            EXPECT_NEAR(20.0 * std::log10(peak), -3.01, 0.05);
        }
    }
}

} // namespace
} // namespace quillon::sound
