/*
 * Runs the sound driver model. It owns a copy of the ROM, the decoded DAC table, the music and SFX
 * channel lists and the driver state, and advances them one driver tick at a time. Commands arrive
 * through a bounded queue, and driver_tick takes one per tick: it applies the tempo delay and fade
 * steps, performs the command, then steps every music and SFX track. Starting music replaces every
 * SFX channel and resets the driver state. An effect starts only if it matches or beats the
 * standing SFX priority, which an ending effect resets to 0.
 */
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

Result<SoundPlayer> SoundPlayer::create(rom::RomBytes rom, uint32_t rate)
{
    // The header parse only validates; its result is dropped.
    TRY(parse_sound_headers(rom));
    if (rate < MIN_RATE || rate > MAX_RATE)
        return fail("sound sample rate must be 8000..192000 Hz");
    SoundPlayer player;
    // The player keeps its own copy, and the DAC table and every later read use it, so the
    // caller's buffer need not outlive the player.
    player.m_rom.assign(rom.begin(), rom.end());
    player.m_rate = rate;
    player.m_dac_samples = TRY(read_dac_table(player.m_rom));
    // A fourth-order Butterworth low-pass just under the lower of the two Nyquist limits.
    double const corner = 0.45 * std::min<double>(rate, CHIP_RATE);
    player.m_filters[0] = Biquad::low_pass(CHIP_RATE, corner, 1.0823922);
    player.m_filters[1] = Biquad::low_pass(CHIP_RATE, corner, 2.613126);
    // Music holds at most 7 FM plus 3 PSG channels, as start_music enforces.
    player.m_music.reserve(10);
    player.m_sfx.reserve(16);
    Block& b = player.m_block;
    // The block buffers are sized to BLOCK entries once, here.
    b.ticks.resize(BLOCK);
    b.music_gain.resize(BLOCK);
    b.voice.resize(BLOCK);
    b.left.resize(BLOCK);
    b.right.resize(BLOCK);
    b.frame_end.resize(BLOCK);
    b.frame_phase.resize(BLOCK);
    return player;
}

void SoundPlayer::queue_command(uint8_t command)
{
    // A full queue drops its oldest command to make room, so the newest commands survive.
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
    // Commands come out in arrival order.
    uint8_t const command = m_queue[m_queue_head];
    m_queue_head = (m_queue_head + 1) % QUEUE_LIMIT;
    --m_queue_size;
    return command;
}

Result<void> SoundPlayer::start_music(uint8_t command)
{
    if (command < FIRST_MUSIC || command > LAST_MUSIC)
        return fail(fmt::format("invalid music command ${:02x}", command));
    // Reads the header directly rather than through parse_sound_headers, using the same layout:
    // voice offset, FM and PSG counts, the multiplier at h+4 and the tempo at h+5.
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
    // Each entry starts with a track offset from h, then transpose and volume; all channels share
    // the piece's voice table and multiplier.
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
        // HW_CHANNELS gives FM hardware ids at indexes 0..6 and PSG ids from index 8.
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

    // Every channel read has succeeded before any member changes, so a bad entry leaves the
    // current piece playing.
    m_music = std::move(channels);
    m_music_id = command;
    // Starting music clears any playing effect and its priority.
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

    // Entry layout: byte 0 is control (bit 7 marks the channel active), byte 1 the hardware id
    // (bit 7 selects PSG), bytes 2–3 the track offset, byte 4 the transpose and byte 5 the volume.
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
        // aux holds the voice table address as bytes, most significant first.
        uint32_t const voices = static_cast<uint32_t>(channel.voice_table);
        channel.aux = { static_cast<uint8_t>(voices >> 24), static_cast<uint8_t>(voices >> 16),
                        static_cast<uint8_t>(voices >> 8), static_cast<uint8_t>(voices) };
        // This one effect is mixed quieter.
        channel.gain = command == 0xA5 ? 0.7 : 1.0;
    }
    // Checked only after every read has succeeded; a refused effect returns success and changes
    // nothing.
    if (!TRY(claim_sfx_priority(command)))
        return {};
    for (uint8_t k = 0; k < count; ++k) {
        uint8_t const hw = channels[k].hw_channel;
        // Each new channel displaces any effect channel already on the same hardware channel;
        // inactive entries are still added.
        std::erase_if(m_sfx, [&](SoundChannel const& c) { return same_hw_channel(c.hw_channel, hw); });
        m_sfx.push_back(std::move(channels[k]));
    }
    return {};
}

Result<bool> SoundPlayer::claim_sfx_priority(uint8_t command)
{
    // Example: command $9D reads priority byte $1C. An equal priority is accepted and replaces the
    // standing one.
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
    // The id stays set after every channel ends, but it is reported only while some music channel
    // is active.
    return playing ? m_music_id : std::nullopt;
}

void SoundPlayer::set_volume(double volume)
{
    // NaN counts as 0; every other value is clamped to 0..1.
    m_target_volume = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
}

// Reads and clears the status in one step.
uint8_t SoundPlayer::take_status() { return std::exchange(m_driver.status, 0); }

Result<void> SoundPlayer::play_dac_one_shot(uint8_t command)
{
    // Same priority rule as claim_sfx_priority, indexed by command − $81.
    uint8_t const priority = TRY(rom::read_byte(m_rom, SOUND_PRIORITIES + (command - 0x81u)));
    if (priority < m_sfx_priority)
        return {};
    if (priority < 0x80)
        m_sfx_priority = priority;
    // Example: command $DA plays sample $88.
    uint8_t const id = static_cast<uint8_t>(command - 0x52);
    auto const* entry = dac_table_entry(m_dac_samples, id);
    if (entry == nullptr || !entry->has_value())
        return fail(fmt::format("invalid DAC sample ID ${:02x}", id));
    // Only one DAC one-shot plays at a time; a new one cuts off the old.
    std::erase_if(m_sfx, [](SoundChannel const& c) { return c.kind == ChannelKind::Dac; });
    SoundChannel channel;
    channel.kind = ChannelKind::Dac;
    channel.hw_channel = 6;
    // It has no track position; it plays through the dac fields set below, at the descriptor's
    // rate.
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
    // All effects stop except a DAC one-shot, and the music's DAC channel is silenced at once; the
    // other music channels fade through driver_tick.
    std::erase_if(m_sfx, [](SoundChannel const& c) { return c.kind != ChannelKind::Dac; });
    m_sfx_priority = 0;
    for (SoundChannel& channel : m_music)
        if (channel.kind == ChannelKind::Dac)
            channel.active = false;
    // As driver_tick runs it: 39 volume steps, one every 4 ticks, then stop_all on tick 160.
    m_driver.fade_steps = 40;
    m_driver.fade_delay = 3;
}

Result<void> SoundPlayer::perform_command(uint8_t command, bool& started_music)
{
    // Commands outside every range listed here are ignored; started_music is set only when music
    // starts.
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
        // The counter reaching 1 marks a delay tick and reloads it: with tempo 3, every third tick
        // is a delay tick. A tempo of 0 turns this off.
        if (static_cast<uint8_t>(m_driver.tempo_counter - 1) == 0) {
            delay_tick = true;
            m_driver.tempo_counter = m_driver.tempo;
        } else {
            --m_driver.tempo_counter;
        }
    }

    // Runs before the command, so a fade started on this tick begins counting on the next.
    if (m_driver.fade_steps != 0) {
        if (m_driver.fade_delay != 0) {
            --m_driver.fade_delay;
        } else if (m_driver.fade_steps == 1) {
            stop_all();
        } else {
            --m_driver.fade_steps;
            // Each step waits 4 ticks: the delay counts down 3, 2, 1, 0 before the next step.
            m_driver.fade_delay = 3;
            for (SoundChannel& channel : m_music) {
                if (!channel.active || channel.kind == ChannelKind::Dac)
                    continue;
                // Volume acts as attenuation: a PSG channel falls silent at 16 and an FM channel
                // at 128, and it is keyed off then.
                channel.volume = static_cast<uint8_t>(channel.volume + 1);
                bool const silent = channel.kind == ChannelKind::Psg ? channel.volume >= 16 : channel.volume >= 128;
                if (silent) {
                    channel.active = false;
                    ym2612_key_off(channel);
                }
            }
        }
    }

    // A queued command wins and discards any pending one; a pending command is used only once.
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
    // Effects step even while music is muted.
    for (SoundChannel& channel : m_sfx) {
        TRY(step_track(channel, rom, m_dac_samples, m_driver));
        if (channel.ended) {
            // An ending effect frees the priority, so any effect may start again.
            channel.ended = false;
            m_sfx_priority = 0;
        }
    }

    // Pending overrides in the driver state are applied once to all music channels and then
    // cleared.
    if (auto multiplier = std::exchange(m_driver.multiplier_override, std::nullopt))
        for (SoundChannel& channel : m_music)
            channel.multiplier = *multiplier;
    if (auto adjust = std::exchange(m_driver.volume_adjust, std::nullopt)) {
        for (SoundChannel& channel : m_music) {
            // first applies to FM and DAC channels, second to PSG; the result is capped at 255.
            unsigned const amount = channel.kind == ChannelKind::Psg ? adjust->second : adjust->first;
            channel.volume = static_cast<uint8_t>(std::min(channel.volume + amount, 255u));
        }
    }
    return {};
}

} // namespace quillon::sound
