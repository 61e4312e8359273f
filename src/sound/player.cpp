#include "sound/player.h"

#include "sound/dac.h"
#include "sound/headers.h"
#include "sound/rom_access.h"
#include "sound/rom_layout.h"
#include "sound/sequencer.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

namespace quillon {

using sound::read_byte;
using sound::read_sound_pointer;
using sound::read_word;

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

int16_t to_sample(double value)
{
    if (std::isnan(value))
        return 0;
    double const v = std::max(value, -1.0);
    if (v > 1.0)
        return static_cast<int16_t>(SoundPlayer::OUTPUT_SCALE);
    double const scaled = std::round(v * SoundPlayer::OUTPUT_SCALE);
    return static_cast<int16_t>(std::clamp(scaled, -32'768.0, 32'767.0));
}

double catmull_rom(double h0, double h1, double h2, double h3, double t)
{
    return h1 + 0.5 * t * ((h2 - h0) + t * ((2 * h0 - 5 * h1 + 4 * h2 - h3) + t * (3 * (h1 - h2) + h3 - h0)));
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

double Biquad::step(double x, double& state1, double& state2) const
{
    double const y = b0 * x + state1;
    state1 = state2 + b1 * x - a1 * y;
    state2 = b2 * x - a2 * y;
    return y;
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
    uint64_t const h = TRY(read_sound_pointer(rom, MUSIC_POINTERS + 4u * (command - FIRST_MUSIC)));
    uint16_t const voice_offset = TRY(read_word(rom, h));
    uint8_t const fm_count = TRY(read_byte(rom, h + 2));
    uint8_t const psg_count = TRY(read_byte(rom, h + 3));
    if (fm_count > 7 || psg_count > 3)
        return fail("invalid music channel count");
    uint8_t const multiplier = TRY(read_byte(rom, h + 4));

    std::vector<SoundChannel> channels;
    channels.reserve(10);
    auto make_channel = [&](uint64_t entry, uint8_t hw, ChannelKind kind) -> Result<SoundChannel> {
        SoundChannel channel;
        channel.position = h + TRY(read_word(rom, entry));
        channel.voice_table = h + voice_offset;
        channel.kind = kind;
        channel.hw_channel = hw;
        channel.transpose = TRY(read_byte(rom, entry + 2));
        channel.volume = TRY(read_byte(rom, entry + 3));
        channel.multiplier = multiplier;
        channel.active = true;
        return channel;
    };
    for (uint8_t i = 0; i < fm_count; ++i) {
        uint8_t const hw = TRY(read_byte(rom, HW_CHANNELS + i));
        // FM channel 0 is the DAC channel.
        channels.push_back(TRY(make_channel(h + 6 + 4u * i, hw, i == 0 ? ChannelKind::Dac : ChannelKind::Fm)));
    }
    for (uint8_t j = 0; j < psg_count; ++j) {
        uint64_t const entry = h + 6 + 4u * fm_count + 6u * j;
        uint8_t const hw = TRY(read_byte(rom, HW_CHANNELS + 8 + j));
        SoundChannel channel = TRY(make_channel(entry, hw, ChannelKind::Psg));
        channel.pitch_env = TRY(read_byte(rom, entry + 4));
        channel.psg_env = TRY(read_byte(rom, entry + 5));
        channels.push_back(std::move(channel));
    }

    m_music = std::move(channels);
    m_music_id = command;
    m_sfx.clear();
    m_sfx_priority = 0;
    m_driver = {};
    uint8_t const tempo = TRY(read_byte(rom, h + 5));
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
    uint64_t const h = TRY(read_sound_pointer(rom, SFX_POINTERS + 4u * (command - FIRST_SFX)));
    uint16_t const voice_offset = TRY(read_word(rom, h));
    uint8_t const multiplier = TRY(read_byte(rom, h + 2));
    uint8_t const count = TRY(read_byte(rom, h + 3));
    if (count > 6)
        return fail("invalid SFX channel count");

    std::array<SoundChannel, 6> channels;
    for (uint8_t k = 0; k < count; ++k) {
        uint64_t const entry = h + 4 + 6u * k;
        SoundChannel& channel = channels[k];
        uint8_t const id = TRY(read_byte(rom, entry + 1));
        channel.position = h + TRY(read_word(rom, entry + 2));
        channel.transpose = TRY(read_byte(rom, entry + 4));
        channel.volume = TRY(read_byte(rom, entry + 5));
        uint8_t const control = TRY(read_byte(rom, entry));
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
    uint8_t const priority = TRY(read_byte(m_rom, SOUND_PRIORITIES + ((command - 1u) & 0x7F)));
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
    uint8_t const priority = TRY(read_byte(m_rom, SOUND_PRIORITIES + (command - 0x81u)));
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

void SoundPlayer::chip_sample()
{
    ChipTick const tick = m_clocks.advance(m_driver.lfo_register);
    m_volume += std::clamp(m_target_volume - m_volume, -VOLUME_RAMP, VOLUME_RAMP);

    // Weights by channel kind (DAC, FM, PSG) under the stem, for music and effects.
    double const music_volume = m_driver.music_muted ? 0.0 : m_volume;
    std::array<double, 3> music_weight {};
    std::array<double, 3> effect_pass {};
    for (ChannelKind kind : { ChannelKind::Dac, ChannelKind::Fm, ChannelKind::Psg }) {
        bool const passes = stem_passes(m_stem, kind);
        music_weight[static_cast<size_t>(kind)] = passes ? music_volume : 0.0;
        effect_pass[static_cast<size_t>(kind)] = passes ? 1.0 : 0.0;
    }

    double left = 0.0;
    double right = 0.0;
    for (SoundChannel& channel : m_music) {
        StereoValue const v = render_channel(channel, tick);
        double g = music_weight[static_cast<size_t>(channel.kind) % 3];
        // An effect on the same hardware channel takes it over while it plays.
        for (SoundChannel const& effect : m_sfx) {
            if (same_hw_channel(effect.hw_channel, channel.hw_channel)
                && (effect.active || (effect.dac && static_cast<double>(effect.dac->size()) > effect.dac_position))) {
                g = 0.0;
                break;
            }
        }
        left += g * v.left;
        right += g * v.right;
    }
    for (SoundChannel& channel : m_sfx) {
        StereoValue const v = render_channel(channel, tick);
        double const g = channel.gain * effect_pass[static_cast<size_t>(channel.kind) % 3];
        left += g * v.left;
        right += g * v.right;
    }

    Biquad& first = m_filters[0];
    Biquad& second = m_filters[1];
    double const l1 = first.step(left, first.s1.left, first.s2.left);
    double const r1 = first.step(right, first.s1.right, first.s2.right);
    double const l2 = second.step(l1, second.s1.left, second.s2.left);
    double const r2 = second.step(r1, second.s1.right, second.s2.right);
    m_history[0] = m_history[1];
    m_history[1] = m_history[2];
    m_history[2] = m_history[3];
    m_history[3] = { l2, r2 };
}

Result<void> SoundPlayer::render(std::span<int16_t> output)
{
    if (output.size() % 2 != 0)
        return fail("PCM buffer must contain complete stereo frames");
    std::fill(output.begin(), output.end(), int16_t { 0 });
    double const chip_step = CHIP_RATE / m_rate;
    for (size_t frame = 0; frame < output.size() / 2; ++frame) {
        if (m_tick_accumulator < 60)
            TRY(driver_tick());
        m_chip_phase += chip_step;
        while (m_chip_phase >= 1.0) {
            m_chip_phase -= 1.0;
            chip_sample();
        }
        double const t = m_chip_phase;
        auto const& h = m_history;
        output[2 * frame] = to_sample(catmull_rom(h[0].left, h[1].left, h[2].left, h[3].left, t));
        output[2 * frame + 1] = to_sample(catmull_rom(h[0].right, h[1].right, h[2].right, h[3].right, t));
        // Exactly 60 driver ticks fall in every `rate` output frames.
        m_tick_accumulator += 60;
        if (m_tick_accumulator >= m_rate)
            m_tick_accumulator -= m_rate;
    }
    return {};
}

} // namespace quillon
