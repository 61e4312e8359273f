#include "sound/player.h"

#include "sound/dac.h"
#include "sound/headers.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound/rom_layout.h"
#include "sound/sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <numbers>

namespace quillon::sound {

namespace {

// Two hardware channel ids name the same channel after $E0 is folded onto $C0.
bool same_hw_channel(uint8_t a, uint8_t b)
{
    auto fold = [](uint8_t id) { return id == 0xE0 ? uint8_t { 0xC0 } : id; };
    return fold(a) == fold(b);
}

bool stem_passes(Stem stem, ChannelKind kind)
{
    switch (stem) {
    case Stem::Mix: return true;
    case Stem::Fm: return kind != ChannelKind::Psg;
    case Stem::Psg: return kind == ChannelKind::Psg;
    }
    return true;
}

// Both sides at once, each with exactly the operations it would have alone.
using SidePair = double __attribute__((vector_size(16)));
using SideWholes = int32_t __attribute__((vector_size(8)));

SidePair side_pair(StereoValue const& value)
{
    SidePair pair;
    std::memcpy(&pair, &value, sizeof pair);
    return pair;
}

SidePair catmull_rom(SidePair h0, SidePair h1, SidePair h2, SidePair h3, double t)
{
    return h1 + 0.5 * t * ((h2 - h0) + t * ((2.0 * h0 - 5.0 * h1 + 4.0 * h2 - h3) + t * (3.0 * (h1 - h2) + h3 - h0)));
}

// The output samples of both sides: limited to -1..1, scaled, rounded half away
// from zero (as std::round, without its call); not-a-number is silence.
void to_samples(SidePair value, int16_t* out)
{
    SidePair const limited = value < -1.0 ? -1.0 : value > 1.0 ? 1.0 : value;
    SidePair const scaled = limited * SoundPlayer::OUTPUT_SCALE;
    // The truncated value and the fraction beside it are exact: |scaled| <= 28000.
    SideWholes whole = __builtin_convertvector(scaled, SideWholes);
    SidePair const fraction = scaled - __builtin_convertvector(whole, SidePair);
    // Comparisons give -1 where they hold.
    whole += __builtin_convertvector(fraction <= -0.5, SideWholes) - __builtin_convertvector(fraction >= 0.5, SideWholes);
    whole &= __builtin_convertvector(value == value, SideWholes);
    out[0] = static_cast<int16_t>(whole[0]);
    out[1] = static_cast<int16_t>(whole[1]);
}

} // namespace

Biquad Biquad::low_pass(double sample_rate, double corner, double d)
{
    double const w = 2.0 * std::numbers::pi * corner / sample_rate;
    double const s = std::sin(w);
    double const c = std::cos(w);
    double const alpha = s / d;
    double const a0 = 1.0 + alpha;
    Biquad q;
    q.b0 = (1.0 - c) / 2.0 / a0;
    q.b1 = (1.0 - c) / a0;
    q.b2 = q.b0;
    q.a1 = -2.0 * c / a0;
    q.a2 = (1.0 - alpha) / a0;
    return q;
}

Result<SoundPlayer> SoundPlayer::create(rom::RomBytes rom, uint32_t rate)
{
    TRY(parse_sound_headers(rom));
    if (rate < MIN_RATE || rate > MAX_RATE)
        return fail("sound sample rate must be 8000..192000 Hz");
    SoundPlayer player;
    player.m_rom.assign(rom.begin(), rom.end());
    player.m_rate = rate;
    player.m_dac_samples = TRY(read_dac_table(player.m_rom));
    // A fourth-order Butterworth low-pass just under the lower of the two Nyquist limits.
    double const corner = 0.45 * std::min<double>(rate, CHIP_RATE);
    player.m_filters[0] = Biquad::low_pass(CHIP_RATE, corner, 1.0823922);
    player.m_filters[1] = Biquad::low_pass(CHIP_RATE, corner, 2.613126);
    player.m_music.reserve(10);
    player.m_sfx.reserve(16);
    Block& b = player.m_block;
    b.ticks.resize(BLOCK);
    b.music_gain.resize(BLOCK);
    b.voice.resize(BLOCK);
    b.fm_voices.resize(MAX_FM_TOGETHER * BLOCK);
    b.left.resize(BLOCK);
    b.right.resize(BLOCK);
    b.frame_end.resize(BLOCK);
    b.frame_phase.resize(BLOCK);
    return player;
}

void SoundPlayer::queue_command(uint8_t command)
{
    if (m_queue_size == QUEUE_LIMIT) {
        m_queue_head = (m_queue_head + 1) % QUEUE_LIMIT;
        --m_queue_size;
    }
    m_queue[(m_queue_head + m_queue_size) % QUEUE_LIMIT] = command;
    ++m_queue_size;
}

std::optional<uint8_t> SoundPlayer::take_command()
{
    if (m_queue_size == 0)
        return {};
    uint8_t const command = m_queue[m_queue_head];
    m_queue_head = (m_queue_head + 1) % QUEUE_LIMIT;
    --m_queue_size;
    return command;
}

Result<void> SoundPlayer::start_music(uint8_t command)
{
    if (command < FIRST_MUSIC || command > LAST_MUSIC)
        return fail(fmt::format("invalid music command ${:02x}", command));
    rom::RomBytes const rom = m_rom;
    uint64_t const h = TRY(rom_regions::read_pointer(rom, MUSIC_POINTERS + 4u * (command - FIRST_MUSIC)));
    uint16_t const voice_offset = TRY(rom::read_word(rom, h));
    uint8_t const fm_count = TRY(rom::read_byte(rom, h + 2));
    uint8_t const psg_count = TRY(rom::read_byte(rom, h + 3));
    if (fm_count > 7 || psg_count > 3)
        return fail("invalid music channel count");
    uint8_t const multiplier = TRY(rom::read_byte(rom, h + 4));

    std::vector<SoundChannel> channels;
    channels.reserve(10);
    auto make_channel = [&](uint64_t entry, uint8_t hw, ChannelKind kind) -> Result<SoundChannel> {
        SoundChannel channel;
        channel.position = h + TRY(rom::read_word(rom, entry));
        channel.voice_table = h + voice_offset;
        channel.kind = kind;
        channel.hw_channel = hw;
        channel.transpose = TRY(rom::read_byte(rom, entry + 2));
        channel.volume = TRY(rom::read_byte(rom, entry + 3));
        channel.multiplier = multiplier;
        channel.active = true;
        return channel;
    };
    for (uint8_t i = 0; i < fm_count; ++i) {
        uint8_t const hw = TRY(rom::read_byte(rom, HW_CHANNELS + i));
        // FM channel 0 is the DAC channel.
        channels.push_back(TRY(make_channel(h + 6 + 4u * i, hw, i == 0 ? ChannelKind::Dac : ChannelKind::Fm)));
    }
    for (uint8_t j = 0; j < psg_count; ++j) {
        uint64_t const entry = h + 6 + 4u * fm_count + 6u * j;
        uint8_t const hw = TRY(rom::read_byte(rom, HW_CHANNELS + 8 + j));
        SoundChannel channel = TRY(make_channel(entry, hw, ChannelKind::Psg));
        channel.pitch_env = TRY(rom::read_byte(rom, entry + 4));
        channel.psg_env = TRY(rom::read_byte(rom, entry + 5));
        channels.push_back(std::move(channel));
    }

    m_music = std::move(channels);
    m_music_id = command;
    m_sfx.clear();
    m_sfx_priority = 0;
    m_driver = {};
    uint8_t const tempo = TRY(rom::read_byte(rom, h + 5));
    m_driver.tempo = m_driver.tempo_counter = tempo;
    // The driver clock restarts with the new piece.
    m_tick_accumulator = 0;
    return {};
}

Result<void> SoundPlayer::start_sfx(uint8_t command)
{
    if (command < FIRST_SFX || command > LAST_SFX)
        return fail(fmt::format("invalid SFX command ${:02x}", command));
    rom::RomBytes const rom = m_rom;
    uint64_t const h = TRY(rom_regions::read_pointer(rom, SFX_POINTERS + 4u * (command - FIRST_SFX)));
    uint16_t const voice_offset = TRY(rom::read_word(rom, h));
    uint8_t const multiplier = TRY(rom::read_byte(rom, h + 2));
    uint8_t const count = TRY(rom::read_byte(rom, h + 3));
    if (count > 6)
        return fail("invalid SFX channel count");

    std::array<SoundChannel, 6> channels;
    for (uint8_t k = 0; k < count; ++k) {
        uint64_t const entry = h + 4 + 6u * k;
        SoundChannel& channel = channels[k];
        uint8_t const id = TRY(rom::read_byte(rom, entry + 1));
        channel.position = h + TRY(rom::read_word(rom, entry + 2));
        channel.transpose = TRY(rom::read_byte(rom, entry + 4));
        channel.volume = TRY(rom::read_byte(rom, entry + 5));
        uint8_t const control = TRY(rom::read_byte(rom, entry));
        channel.voice_table = h + voice_offset;
        channel.kind = (id & 0x80) ? ChannelKind::Psg : ChannelKind::Fm;
        channel.hw_channel = id;
        channel.multiplier = multiplier;
        channel.active = (control & 0x80) != 0;
        uint32_t const voices = static_cast<uint32_t>(channel.voice_table);
        channel.aux = { static_cast<uint8_t>(voices >> 24), static_cast<uint8_t>(voices >> 16), static_cast<uint8_t>(voices >> 8),
            static_cast<uint8_t>(voices) };
        // This one effect is mixed quieter.
        channel.gain = command == 0xA5 ? 0.7 : 1.0;
    }
    if (!TRY(claim_sfx_priority(command)))
        return {};
    for (uint8_t k = 0; k < count; ++k) {
        uint8_t const hw = channels[k].hw_channel;
        std::erase_if(m_sfx, [&](SoundChannel const& c) { return same_hw_channel(c.hw_channel, hw); });
        m_sfx.push_back(std::move(channels[k]));
    }
    return {};
}

Result<bool> SoundPlayer::claim_sfx_priority(uint8_t command)
{
    uint8_t const priority = TRY(rom::read_byte(m_rom, SOUND_PRIORITIES + ((command - 1u) & 0x7F)));
    if (priority < m_sfx_priority)
        return false;
    // $80 and above always play and leave the standing priority alone.
    if (priority < 0x80)
        m_sfx_priority = priority;
    return true;
}

void SoundPlayer::stop_all()
{
    m_music_id.reset();
    m_music.clear();
    m_sfx.clear();
    m_sfx_priority = 0;
    m_driver = {};
}

void SoundPlayer::stop_effects()
{
    m_sfx.clear();
    m_sfx_priority = 0;
}

std::optional<uint8_t> SoundPlayer::current_music() const
{
    bool const playing = std::any_of(m_music.begin(), m_music.end(), [](SoundChannel const& c) { return c.active; });
    return playing ? m_music_id : std::nullopt;
}

void SoundPlayer::set_volume(double volume) { m_target_volume = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0); }

uint8_t SoundPlayer::take_status() { return std::exchange(m_driver.status, 0); }

Result<void> SoundPlayer::play_dac_one_shot(uint8_t command)
{
    uint8_t const priority = TRY(rom::read_byte(m_rom, SOUND_PRIORITIES + (command - 0x81u)));
    if (priority < m_sfx_priority)
        return {};
    if (priority < 0x80)
        m_sfx_priority = priority;
    uint8_t const id = static_cast<uint8_t>(command - 0x52);
    auto const* entry = dac_table_entry(m_dac_samples, id);
    if (entry == nullptr || !entry->has_value())
        return fail(fmt::format("invalid DAC sample ID ${:02x}", id));
    std::erase_if(m_sfx, [](SoundChannel const& c) { return c.kind == ChannelKind::Dac; });
    SoundChannel channel;
    channel.kind = ChannelKind::Dac;
    channel.hw_channel = 6;
    channel.active = false;
    channel.multiplier = 1;
    channel.dac = (*entry)->samples;
    channel.dac_position = 0.0;
    channel.dac_rate = dac_sample_rate((*entry)->rate_byte);
    m_sfx.push_back(std::move(channel));
    return {};
}

void SoundPlayer::fade_out()
{
    std::erase_if(m_sfx, [](SoundChannel const& c) { return c.kind != ChannelKind::Dac; });
    m_sfx_priority = 0;
    for (SoundChannel& channel : m_music)
        if (channel.kind == ChannelKind::Dac)
            channel.active = false;
    m_driver.fade_steps = 40;
    m_driver.fade_delay = 3;
}

Result<void> SoundPlayer::perform_command(uint8_t command, bool& started_music)
{
    if (command >= FIRST_MUSIC && command <= LAST_MUSIC) {
        TRY(start_music(command));
        started_music = true;
    } else if (command >= FIRST_SFX && command <= LAST_SFX) {
        TRY(start_sfx(command));
    } else if (command >= FIRST_DAC_COMMAND && command <= LAST_DAC_COMMAND) {
        TRY(play_dac_one_shot(command));
    } else if (command == 0xFC) {
        fade_out();
    } else if (command == 0xFD || command == 0xFE) {
        stop_effects();
    } else if (command == 0xFF) {
        stop_all();
    }
    return {};
}

Result<void> SoundPlayer::driver_tick()
{
    rom::RomBytes const rom = m_rom;
    bool delay_tick = false;
    if (m_driver.tempo != 0) {
        if (static_cast<uint8_t>(m_driver.tempo_counter - 1) == 0) {
            delay_tick = true;
            m_driver.tempo_counter = m_driver.tempo;
        } else {
            --m_driver.tempo_counter;
        }
    }

    if (m_driver.fade_steps != 0) {
        if (m_driver.fade_delay != 0) {
            --m_driver.fade_delay;
        } else if (m_driver.fade_steps == 1) {
            stop_all();
        } else {
            --m_driver.fade_steps;
            m_driver.fade_delay = 3;
            for (SoundChannel& channel : m_music) {
                if (!channel.active || channel.kind == ChannelKind::Dac)
                    continue;
                channel.volume = static_cast<uint8_t>(channel.volume + 1);
                bool const silent = channel.kind == ChannelKind::Psg ? channel.volume >= 16 : channel.volume >= 128;
                if (silent) {
                    channel.active = false;
                    ym2612_key_off(channel);
                }
            }
        }
    }

    std::optional<uint8_t> command = take_command();
    if (command)
        m_driver.pending_command.reset();
    else if (m_driver.pending_command)
        command = std::exchange(m_driver.pending_command, std::nullopt);
    if (command) {
        bool started_music = false;
        TRY(perform_command(*command, started_music));
        // The new channels take their first step at the next driver tick.
        if (started_music)
            return {};
    }

    if (!m_driver.music_muted) {
        for (SoundChannel& channel : m_music) {
            // A delay tick holds every note one tick longer.
            if (delay_tick)
                channel.duration_left = static_cast<uint16_t>(channel.duration_left % 256 + 1);
            TRY(step_track(channel, rom, m_dac_samples, m_driver));
        }
    }
    for (SoundChannel& channel : m_sfx) {
        TRY(step_track(channel, rom, m_dac_samples, m_driver));
        if (channel.ended) {
            channel.ended = false;
            m_sfx_priority = 0;
        }
    }

    if (auto multiplier = std::exchange(m_driver.multiplier_override, std::nullopt))
        for (SoundChannel& channel : m_music)
            channel.multiplier = *multiplier;
    if (auto adjust = std::exchange(m_driver.volume_adjust, std::nullopt)) {
        for (SoundChannel& channel : m_music) {
            unsigned const amount = channel.kind == ChannelKind::Psg ? adjust->second : adjust->first;
            channel.volume = static_cast<uint8_t>(std::min(channel.volume + amount, 255u));
        }
    }
    return {};
}

size_t SoundPlayer::taken_over_samples(SoundChannel const& channel, size_t count) const
{
    // An effect on the same hardware channel takes it over while it plays.
    size_t taken = 0;
    for (SoundChannel const& effect : m_sfx) {
        if (!same_hw_channel(effect.hw_channel, channel.hw_channel))
            continue;
        if (effect.active)
            return count;
        if (!effect.dac)
            continue;
        double const size = static_cast<double>(effect.dac->size());
        if (effect.kind != ChannelKind::Dac) {
            // Only the DAC voice moves its position.
            if (size > effect.dac_position)
                return count;
            continue;
        }
        // The positions the effect's voice steps through in this block, before each of its samples.
        double position = effect.dac_position;
        double const step = effect.dac_rate / CHIP_RATE;
        size_t n = 0;
        while (n < count && size > position) {
            position = position + step;
            ++n;
        }
        taken = std::max(taken, n);
    }
    return taken;
}

void SoundPlayer::mix_voice(SoundChannel& channel, double const* voice, double const* gain, double constant_gain, size_t from, size_t count)
{
    // FM channels pan; the other voices reach both sides. A side a channel does not
    // reach gets nothing: adding zero to these sums never changes them.
    bool const to_left = channel.kind != ChannelKind::Fm || (channel.pan & 0x80);
    bool const to_right = channel.kind != ChannelKind::Fm || (channel.pan & 0x40);
    double* left = m_block.left.data();
    double* right = m_block.right.data();
    auto add = [&](auto gain_at) {
        if (to_left && to_right) {
            for (size_t n = from; n < count; ++n) {
                double const v = gain_at(n) * voice[n];
                left[n] += v;
                right[n] += v;
            }
        } else if (to_left || to_right) {
            double* side = to_left ? left : right;
            for (size_t n = from; n < count; ++n)
                side[n] += gain_at(n) * voice[n];
        }
    };
    if (gain != nullptr)
        add([&](size_t n) { return gain[n]; });
    else
        add([&](size_t) { return constant_gain; });
}

size_t SoundPlayer::plan_block(size_t frames_left, size_t& chips)
{
    Block& b = m_block;
    bool const muted = m_driver.music_muted;
    uint8_t const lfo_register = m_driver.lfo_register;
    double const chip_step = CHIP_RATE / m_rate;
    double const target = m_target_volume;
    // Locals, so that the compiler keeps them in registers rather than in the player.
    ChipClocks clocks = m_clocks;
    double volume = m_volume;
    double phase = m_chip_phase;
    uint64_t accumulator = m_tick_accumulator;
    size_t count = 0;
    size_t due = 0;
    do {
        phase += chip_step;
        while (phase >= 1.0) {
            phase -= 1.0;
            // Field by field: the compiler would otherwise assemble the tick in memory
            // from narrow stores and read it back whole, which stalls.
            ChipTick const tick = clocks.advance(lfo_register);
            ChipTick& slot = b.ticks[due];
            slot.eg_counter = tick.eg_counter;
            slot.am = tick.am;
            slot.pm = tick.pm;
            slot.eg_tick = tick.eg_tick;
            volume += std::clamp(target - volume, -VOLUME_RAMP, VOLUME_RAMP);
            b.music_gain[due] = muted ? 0.0 : volume;
            ++due;
        }
        b.frame_end[count] = static_cast<uint32_t>(due);
        b.frame_phase[count] = phase;
        ++count;
        // Exactly 60 driver ticks fall in every `rate` output frames.
        accumulator += 60;
        if (accumulator >= m_rate)
            accumulator -= m_rate;
    } while (count < frames_left && accumulator >= 60 && count < BLOCK && due + 8 <= BLOCK);
    m_clocks = clocks;
    m_volume = volume;
    m_chip_phase = phase;
    m_tick_accumulator = accumulator;
    chips = due;
    return count;
}

void SoundPlayer::mix_block(size_t chips)
{
    Block& b = m_block;
    std::span<ChipTick const> const ticks(b.ticks.data(), chips);
    // An effect's DAC voice runs outside its stem too: its position decides when
    // the music gets its channel back.
    auto rendered = [&](SoundChannel const& channel, bool effect) {
        return stem_passes(m_stem, channel.kind) || (effect && channel.kind == ChannelKind::Dac);
    };

    // The FM channels first, together (faster than one by one), each into its own buffer.
    std::array<FmVoice, MAX_FM_TOGETHER> fm;
    std::array<bool, MAX_FM_TOGETHER> fm_audible {};
    size_t fm_count = 0;
    for (auto* channels : { &m_music, &m_sfx }) {
        for (SoundChannel& channel : *channels) {
            if (channel.kind == ChannelKind::Fm && stem_passes(m_stem, channel.kind) && fm_count < MAX_FM_TOGETHER) {
                fm[fm_count] = { &channel, b.fm_voices.data() + fm_count * BLOCK, &fm_audible[fm_count] };
                ++fm_count;
            }
        }
    }
    render_fm_blocks({ fm.data(), fm_count }, ticks);

    // Then every channel adds in order, music first; a silent channel or one its
    // stem leaves out would add only zeros, which leave the sums as they are.
    std::fill_n(b.left.begin(), chips, 0.0);
    std::fill_n(b.right.begin(), chips, 0.0);
    size_t fm_next = 0;
    auto voice = [&](SoundChannel& channel) -> double const* {
        if (fm_next < fm_count && fm[fm_next].channel == &channel) {
            ++fm_next;
            return fm_audible[fm_next - 1] ? fm[fm_next - 1].out : nullptr;
        }
        return render_voice_block(channel, ticks, b.voice.data()) ? b.voice.data() : nullptr;
    };
    for (SoundChannel& channel : m_music) {
        if (!rendered(channel, false))
            continue;
        size_t const taken = taken_over_samples(channel, chips);
        if (double const* v = voice(channel))
            mix_voice(channel, v, b.music_gain.data(), 0.0, taken, chips);
    }
    for (SoundChannel& channel : m_sfx) {
        if (!rendered(channel, true))
            continue;
        double const* v = voice(channel);
        if (v != nullptr && stem_passes(m_stem, channel.kind))
            mix_voice(channel, v, nullptr, channel.gain, 0, chips);
    }
}

void SoundPlayer::output_block(int16_t* out, size_t count)
{
    Block const& b = m_block;
    // Both filter sections on both sides, each side exactly as alone; the
    // coefficients are paired once for the block.
    struct Section {
        SidePair b0, b1, b2, a1, a2;
    };
    auto section = [](Biquad const& q) {
        return Section { { q.b0, q.b0 }, { q.b1, q.b1 }, { q.b2, q.b2 }, { q.a1, q.a1 }, { q.a2, q.a2 } };
    };
    Section const first_section = section(m_filters[0]);
    Section const second_section = section(m_filters[1]);
    Biquad const& first = m_filters[0];
    Biquad const& second = m_filters[1];
    SidePair f1 = side_pair(first.s1), f2 = side_pair(first.s2), g1 = side_pair(second.s1), g2 = side_pair(second.s2);
    SidePair h0 = side_pair(m_history[0]), h1 = side_pair(m_history[1]), h2 = side_pair(m_history[2]), h3 = side_pair(m_history[3]);
    // Filtering each frame's chip samples beside its interpolation lets the two overlap.
    size_t chip = 0;
    for (size_t i = 0; i < count; ++i) {
        for (; chip < b.frame_end[i]; ++chip) {
            SidePair const x = { b.left[chip], b.right[chip] };
            h0 = h1;
            h1 = h2;
            h2 = h3;
            h3 = biquad_step(second_section, biquad_step(first_section, x, f1, f2), g1, g2);
        }
        to_samples(catmull_rom(h0, h1, h2, h3, b.frame_phase[i]), out + 2 * i);
    }
    auto store = [](SidePair pair) { return StereoValue { pair[0], pair[1] }; };
    m_filters[0].s1 = store(f1);
    m_filters[0].s2 = store(f2);
    m_filters[1].s1 = store(g1);
    m_filters[1].s2 = store(g2);
    m_history = { store(h0), store(h1), store(h2), store(h3) };
}

Result<void> SoundPlayer::render(std::span<int16_t> output)
{
    if (output.size() % 2 != 0)
        return fail("PCM buffer must contain complete stereo frames");
    size_t const frames = output.size() / 2;
    size_t frame = 0;
    while (frame < frames) {
        if (m_tick_accumulator < 60) {
            if (auto ticked = driver_tick(); !ticked) {
                std::fill(output.begin() + static_cast<ptrdiff_t>(2 * frame), output.end(), int16_t { 0 });
                return ticked;
            }
        }
        // The frames up to the next driver tick (as many as the block holds),
        // rendered channel by channel.
        size_t chips = 0;
        size_t const count = plan_block(frames - frame, chips);
        mix_block(chips);
        output_block(output.data() + 2 * frame, count);
        frame += count;
    }
    return {};
}

} // namespace quillon::sound
