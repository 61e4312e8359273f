/*
 * Steps each channel's sound sequence by one driver tick and keeps its pitch, panning and envelope
 * state current. step_track counts down the current note. When the note runs out, read_track runs
 * command bytes from $E0 up through perform_command until it meets a note or a duration.
 * start_note then keys the channel on, keys it off, or only retunes it for a tie, and
 * per_tick_effects runs the pitch envelope, the frequency, and the PSG volume or FM panning
 * envelope. Commands also write the shared DriverState, and every loop over ROM bytes is bounded
 * by TRACK_COMMAND_LIMIT.
 */
#include "sound/sequencer.h"

#include "sound/dac.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound/rom_layout.h"
#include "sound/ym2612.h"

#include <fmt/format.h>

namespace quillon::sound {

namespace {

// The register order of operators: slot (r >> 2) & 3 addresses this operator.
constexpr std::array<uint8_t, 4> REGISTER_OPERATOR = { 0, 2, 1, 3 };

void restart_modulation(Modulation& m)
{
    // The first sweep runs half of mod_steps, so the offset swings evenly about zero: with
    // mod_steps 4 and mod_change 2 it goes 2, 4, then 2, 0, -2, -4, then back up to 4.
    m.mod_delay_left = m.mod_delay;
    m.mod_speed_left = m.mod_speed;
    m.mod_step = static_cast<int8_t>(m.mod_change);
    m.mod_steps_left = m.mod_steps / 2;
    m.mod_offset = 0;
}

Result<uint16_t> read_track_word(SoundChannel& channel, rom::RomBytes rom)
{
    uint16_t const word = TRY(rom::read_word(rom, channel.position));
    channel.position += 2;
    return word;
}

// A branch offset is relative to the byte after its own first byte.
Result<uint64_t> read_branch_target(SoundChannel& channel, rom::RomBytes rom)
{
    // Example: an offset word at $1000 holding $FFF0 (-16) gives $1000 + 1 - 16 = $FF1. Callers
    // replace the position, which has already moved past the word.
    uint64_t const at = channel.position;
    int16_t const offset = static_cast<int16_t>(TRY(read_track_word(channel, rom)));
    int64_t const target = static_cast<int64_t>(at) + 1 + offset;
    if (target < 0 || static_cast<uint64_t>(target) >= rom.size())
        return fail("sequence branch outside ROM");
    return static_cast<uint64_t>(target);
}

void write_fm_register(SoundChannel& channel, uint8_t r, uint8_t v)
{
    // Only FM channels keep operator registers, and only $30..$BF. The low two register bits play
    // no part, so the write always lands on this channel.
    if (channel.kind != ChannelKind::Fm || r < 0x30 || r > 0xBF)
        return;
    // Bits 2-3 pick the slot, mapped through REGISTER_OPERATOR: $44 is slot 1, so it sets operator
    // 2's total level.
    FmOperator& op = channel.operators[REGISTER_OPERATOR[(r >> 2) & 3]];
    switch (r & 0xF0) {
    case 0x30: op.dt_mul = v; break;
    case 0x40: op.tl = v; break;
    case 0x50: op.ks_ar = v; break;
    case 0x60: op.am_d1r = v; break;
    case 0x70: op.d2r = v; break;
    case 0x80: op.d1l_rr = v; break;
    case 0x90: op.ssg_eg = v & 0x0F; break;
    case 0xA0: break;
    case 0xB0:
        // Register bit 2 separates $B4.. (pan and AMS/PMS) from $B0.. (algorithm and feedback).
        if (r & 4) {
            channel.pan = v & 0xC0;
            channel.ams_pms = v & 0x37;
        } else {
            channel.algorithm = v & 7;
            channel.feedback = (v >> 3) & 7;
        }
        break;
    }
}

Result<void> load_voice(SoundChannel& channel, rom::RomBytes rom, uint8_t n)
{
    // Voices are 25-byte records: byte 0 packs algorithm and feedback, then six runs of four
    // bytes, one per operator in plain index order. Voice 3 starts 75 bytes into the table. A
    // failed read leaves the fields already read in place.
    uint64_t const voice = channel.voice_table + 25u * n;
    uint8_t const head = TRY(rom::read_byte(rom, voice));
    channel.algorithm = head & 7;
    channel.feedback = (head >> 3) & 7;
    for (size_t i = 0; i < 4; ++i) {
        FmOperator& op = channel.operators[i];
        op.dt_mul = TRY(rom::read_byte(rom, voice + 1 + i));
        op.ks_ar = TRY(rom::read_byte(rom, voice + 5 + i));
        op.am_d1r = TRY(rom::read_byte(rom, voice + 9 + i));
        op.d2r = TRY(rom::read_byte(rom, voice + 13 + i));
        op.d1l_rr = TRY(rom::read_byte(rom, voice + 17 + i));
        op.tl = TRY(rom::read_byte(rom, voice + 21 + i));
    }
    return {};
}

Result<void> extended_command(SoundChannel& channel, rom::RomBytes rom, DriverState& driver, uint64_t at)
{
    // After $FF: $00 sets all four operators' SSG-EG, $01 mutes the music, $02 sets the multiplier
    // override, and $03 or $04 sets or clears the FM/PSG volume adjustment. Any other value fails
    // and names the position of the $FF.
    uint8_t const s = TRY(read_track_byte(channel, rom));
    switch (s) {
    case 0x00:
        for (FmOperator& op : channel.operators) {
            op.ssg_eg = TRY(read_track_byte(channel, rom)) & 0x0F;
            // SSG-EG voices attack at the fastest rate without key scaling.
            op.ks_ar = 0x1F;
        }
        return {};
    case 0x01: driver.music_muted = TRY(read_track_byte(channel, rom)) != 0; return {};
    case 0x02: driver.multiplier_override = TRY(read_track_byte(channel, rom)); return {};
    case 0x03: {
        uint8_t const fm = TRY(read_track_byte(channel, rom));
        uint8_t const psg = TRY(read_track_byte(channel, rom));
        driver.volume_adjust = std::pair { fm, psg };
        return {};
    }
    case 0x04: driver.volume_adjust.reset(); return {};
    default: return fail(fmt::format("unknown extended sound command ${:02x} at ${:06x}", s, at));
    }
}

enum class Flow { Continue, EndCall };

Result<Flow> perform_command(SoundChannel& channel, rom::RomBytes rom, DriverState& driver, uint8_t command, bool& tie)
{
    // The command byte has already been read, so this is its own position; $F8 builds its return
    // address from it.
    uint64_t const at = channel.position - 1;
    bool const psg = channel.kind == ChannelKind::Psg;
    switch (command) {
    case 0xE0: channel.pan = TRY(read_track_byte(channel, rom)) & 0xC0; break;
    case 0xE1: channel.detune = static_cast<int8_t>(TRY(read_track_byte(channel, rom))); break;
    case 0xE2: driver.status = TRY(read_track_byte(channel, rom)); break;
    // $E3 and $F2 end the track for good. active goes false, so step_track skips the channel from
    // then on, and EndCall stops read_track before a note starts.
    case 0xE3:
    case 0xF2:
        channel.active = false;
        channel.ended = true;
        ym2612_key_off(channel);
        return Flow::EndCall;
    case 0xE4: {
        channel.pan_env_mode = TRY(read_track_byte(channel, rom));
        // Mode 0 keeps the old parameters. Any other mode reads four new ones, and aux keeps a
        // copy that $E9 also reads.
        if (channel.pan_env_mode != 0) {
            for (size_t i = 0; i < 4; ++i)
                channel.aux[i] = TRY(read_track_byte(channel, rom));
            channel.pan_env_index = channel.aux[0];
            channel.pan_env_start = channel.aux[1];
            channel.pan_env_limit = channel.aux[2];
            channel.pan_env_period = channel.aux[3];
        }
        channel.pan_env_count = channel.pan_env_start;
        channel.pan_env_tick = channel.pan_env_period;
        break;
    }
    case 0xE5: {
        uint8_t const a = TRY(read_track_byte(channel, rom));
        uint8_t const b = TRY(read_track_byte(channel, rom));
        // PSG channels take the first delta and the others take the second; the sum wraps at 256.
        channel.volume = static_cast<uint8_t>(channel.volume + (psg ? a : b));
        break;
    }
    case 0xE6:
    case 0xEC: channel.volume = static_cast<uint8_t>(channel.volume + TRY(read_track_byte(channel, rom))); break;
    case 0xE7: tie = true; break;
    // Sets both the reload and the running count. step_track keys the note off after that many
    // ticks, and 0 never does.
    case 0xE8: channel.timeout = channel.timeout_left = TRY(read_track_byte(channel, rom)); break;
    case 0xE9: {
        uint8_t const e = TRY(read_track_byte(channel, rom));
        uint8_t const v = TRY(read_track_byte(channel, rom));
        driver.lfo_register = e;
        // A 24-bit address built from aux[1..3]. Bits 7, 6, 5 and 4 of e select operators 0..3.
        // Each selected operator takes the byte at address + i, or keeps its own value if the read
        // fails, and bit 7 is set in either case.
        uint64_t const address = uint64_t { channel.aux[1] } << 16 | uint64_t { channel.aux[2] } << 8 | channel.aux[3];
        for (size_t i = 0; i < 4; ++i) {
            if (!((e >> (7 - i)) & 1))
                continue;
            FmOperator& op = channel.operators[i];
            auto byte = rom::read_byte(rom, address + i);
            op.am_d1r = static_cast<uint8_t>((byte ? *byte : op.am_d1r) | 0x80);
        }
        channel.ams_pms = v & 0x37;
        break;
    }
    case 0xEA: driver.tempo = driver.tempo_counter = TRY(read_track_byte(channel, rom)); break;
    case 0xEB: driver.pending_command = TRY(read_track_byte(channel, rom)); break;
    case 0xED: {
        uint8_t const r = TRY(read_track_byte(channel, rom));
        uint8_t const v = TRY(read_track_byte(channel, rom));
        write_fm_register(channel, r, v);
        break;
    }
    case 0xEE: {
        uint8_t const r = TRY(read_track_byte(channel, rom));
        uint8_t const v = TRY(read_track_byte(channel, rom));
        // Only a write to register $22 is kept, as the LFO setting; other registers are read past
        // and dropped.
        if (r == 0x22)
            driver.lfo_register = v;
        break;
    }
    case 0xEF: TRY(load_voice(channel, rom, TRY(read_track_byte(channel, rom)))); break;
    case 0xF0: {
        Modulation& m = channel.modulation;
        m.mod_delay = TRY(read_track_byte(channel, rom));
        m.mod_speed = TRY(read_track_byte(channel, rom));
        m.mod_change = TRY(read_track_byte(channel, rom));
        m.mod_steps = TRY(read_track_byte(channel, rom));
        m.mod_enabled = true;
        restart_modulation(m);
        break;
    }
    case 0xF1: {
        uint8_t const a = TRY(read_track_byte(channel, rom));
        uint8_t const b = TRY(read_track_byte(channel, rom));
        channel.pitch_env = psg ? a : b;
        break;
    }
    case 0xF3:
        channel.noise_mode = true;
        channel.noise_control = TRY(read_track_byte(channel, rom));
        break;
    case 0xF4: channel.pitch_env = TRY(read_track_byte(channel, rom)); break;
    case 0xF5: channel.psg_env = TRY(read_track_byte(channel, rom)); break;
    case 0xF6: channel.position = TRY(read_branch_target(channel, rom)); break;
    case 0xF7: {
        uint8_t const i = TRY(read_track_byte(channel, rom));
        uint8_t const n = TRY(read_track_byte(channel, rom));
        if (i >= channel.loop_counters.size())
            return fail("sequence loop index exceeds track storage");
        // A zero counter means the loop has not started, so it loads n. With n = 3 the counter
        // goes 2 and 1, branching back each time, then reaches 0 and skips the 2-byte offset, so
        // the body runs 3 times. n = 0 wraps to 255 and runs the body 256 times.
        uint8_t& counter = channel.loop_counters[i];
        if (counter == 0)
            counter = n;
        --counter;
        if (counter == 0)
            channel.position += 2;
        else
            channel.position = TRY(read_branch_target(channel, rom));
        break;
    }
    case 0xF8: {
        if (channel.call_depth >= channel.call_stack.size())
            return fail("sequence call stack overflow");
        uint64_t const target = TRY(read_branch_target(channel, rom));
        // The return address skips the $F8 byte and its 2-byte offset.
        channel.call_stack[channel.call_depth++] = at + 3;
        channel.position = target;
        break;
    }
    case 0xF9:
        if (channel.call_depth == 0)
            return fail("sequence return with empty stack");
        channel.position = channel.call_stack[--channel.call_depth];
        break;
    case 0xFA: channel.multiplier = TRY(read_track_byte(channel, rom)); break;
    case 0xFB: channel.transpose = static_cast<uint8_t>(channel.transpose + TRY(read_track_byte(channel, rom))); break;
    case 0xFC: channel.modulation.mod_enabled = true; break;
    case 0xFD: channel.modulation.mod_enabled = false; break;
    case 0xFE:
        // One index byte per FM3 offset, each 0..3, selecting a word of the FM3_OFFSETS table.
        for (uint16_t& offset : channel.fm3_offsets) {
            uint8_t const index = TRY(read_track_byte(channel, rom));
            if (index > 3)
                return fail("invalid FM3 pitch index");
            offset = TRY(rom::read_word(rom, FM3_OFFSETS + 2u * index));
        }
        break;
    case 0xFF: TRY(extended_command(channel, rom, driver, at)); break;
    default: break;
    }
    return Flow::Continue;
}

Result<void> step_pitch_envelope(SoundChannel& channel, rom::RomBytes rom)
{
    // Bit 7 is ignored. A value of 0 clears the offset, 1..8 pick a PITCH_ENVELOPES pointer, and
    // higher values fail. Each tick reads on from pitch_env_pos through $80 restarts, $82 jumps
    // and $84 scale changes until a value byte sets the offset.
    uint8_t const k = channel.pitch_env & 0x7F;
    if (k == 0) {
        channel.pitch_offset = 0;
        return {};
    }
    if (k >= 9)
        return fail(fmt::format("unverified pitch envelope {}", k));
    uint64_t const envelope = TRY(rom_regions::read_pointer(rom, PITCH_ENVELOPES + 4u * (k - 1)));
    auto next_byte = [&]() -> Result<uint8_t> {
        uint8_t const byte = TRY(rom::read_byte(rom, envelope + channel.pitch_env_pos));
        ++channel.pitch_env_pos;
        return byte;
    };
    for (int read = 0; read < TRACK_COMMAND_LIMIT;) {
        uint8_t const byte = TRY(next_byte());
        ++read;
        switch (byte) {
        case 0x80: channel.pitch_env_pos = 0; continue;
        case 0x81:
            // Hold: back onto the value before the $81, which is read again now and every tick.
            channel.pitch_env_pos = static_cast<uint8_t>(channel.pitch_env_pos - 2);
            continue;
        case 0x82:
            channel.pitch_env_pos = TRY(next_byte());
            ++read;
            continue;
        case 0x83: ym2612_key_off(channel); return {};
        case 0x84:
            channel.pitch_env_scale = static_cast<uint8_t>(channel.pitch_env_scale + TRY(next_byte()));
            ++read;
            continue;
        // A value byte is multiplied by the signed scale: $FE (-2) with scale 3 gives -6.
        // start_note resets the scale to 0, so without a $84 the offset stays 0.
        default:
            channel.pitch_offset
                = static_cast<int16_t>(static_cast<int8_t>(byte) * static_cast<int8_t>(channel.pitch_env_scale));
            return {};
        }
    }
    return fail("pitch envelope has no timed progress");
}

Result<void> per_tick_effects(SoundChannel& channel, rom::RomBytes rom, bool new_note)
{
    // The pitch envelope must set pitch_offset before the frequency is worked out from it.
    if (channel.kind == ChannelKind::Dac || !channel.keyed)
        return {};
    TRY(step_pitch_envelope(channel, rom));
    TRY(update_channel_frequency(channel, rom));
    if (channel.kind == ChannelKind::Psg)
        TRY(step_psg_envelope(channel, rom));
    else
        TRY(step_pan_envelope(channel, rom, new_note));
    return {};
}

// Reads up to the next duration or note. Answers whether the call goes on.
Result<bool> read_track(SoundChannel& channel, rom::RomBytes rom, DriverState& driver, bool& tie)
{
    // Each command counts toward TRACK_COMMAND_LIMIT, so a sequence that only loops over commands
    // fails instead of hanging the tick.
    for (int commands = 0;;) {
        uint8_t const b = TRY(read_track_byte(channel, rom));
        if (b >= 0xE0) {
            if (TRY(perform_command(channel, rom, driver, b, tie)) == Flow::EndCall)
                return false;
            if (++commands >= TRACK_COMMAND_LIMIT)
                return fail(fmt::format("sequence made no timed progress near ${:06x}", channel.position));
            continue;
        }
        if (b < 0x80) {
            // A lone duration replays last_note. Scaling by the multiplier wraps in 8 bits: $30
            // times 2 gives 96 ticks, and $40 times 4 gives 0.
            channel.last_duration = static_cast<uint8_t>(b * channel.multiplier);
            break;
        }
        channel.last_note = b;
        channel.note_seen = true;
        // A note with no duration after it keeps last_duration.
        uint8_t const next = TRY(rom::read_byte(rom, channel.position));
        // A duration may follow the note; a note or command after it waits for the next call.
        if (!(next & 0x80)) {
            ++channel.position;
            channel.last_duration = static_cast<uint8_t>(next * channel.multiplier);
        }
        break;
    }
    // Zero stands for 256 ticks, the longest a note can last.
    channel.duration_left = channel.last_duration == 0 ? 256 : channel.last_duration;
    return true;
}

Result<void> start_note(SoundChannel& channel, rom::RomBytes rom, DacTable const& dac_samples, bool tie)
{
    // A noise channel that has never seen a note sounds its noise on the rest note.
    bool const noise_on_rest = channel.kind == ChannelKind::Psg && channel.noise_mode && !channel.note_seen
        && (channel.noise_control & 3) != 3;
    // A rest ($80) keys off, except in the noise case above.
    if (channel.last_note == 0x80 && !noise_on_rest) {
        ym2612_key_off(channel);
        return {};
    }
    // A tie keeps the note and its envelopes running and only retunes the channel.
    if (tie) {
        if (channel.last_note != 0x80)
            TRY(update_channel_frequency(channel, rom));
        return {};
    }
    channel.keyed = true;
    channel.timeout_left = channel.timeout;
    channel.psg_env_pos = 0;
    channel.psg_env_level = 0;
    channel.pitch_env_pos = 0;
    channel.pitch_env_scale = 0;
    channel.pitch_offset = 0;
    restart_modulation(channel.modulation);
    // A DAC channel loads the note's sample, start position and rate from the DAC table.
    if (channel.kind == ChannelKind::Dac) {
        DacNote note = TRY(dac_note_sample(rom, dac_samples, channel.last_note));
        channel.dac = std::move(note.samples);
        channel.dac_position = note.position;
        channel.dac_rate = note.rate;
    }
    if (channel.last_note != 0x80)
        TRY(update_channel_frequency(channel, rom));
    ym2612_key_on(channel.operators, channel.freq_word, channel.fm3_offsets);
    return {};
}

} // namespace

Result<uint8_t> read_track_byte(SoundChannel& channel, rom::RomBytes rom)
{
    uint8_t const byte = TRY(rom::read_byte(rom, channel.position));
    ++channel.position;
    return byte;
}

void step_modulation(Modulation& m)
{
    // Waits out the delay, then acts every mod_speed ticks. While steps remain it adds mod_step;
    // otherwise it reloads the steps and reverses direction, with no step on that tick.
    if (m.mod_delay_left != 0) {
        --m.mod_delay_left;
        return;
    }
    if (--m.mod_speed_left != 0)
        return;
    m.mod_speed_left = m.mod_speed;
    if (m.mod_steps_left != 0) {
        --m.mod_steps_left;
        m.mod_offset = static_cast<int16_t>(m.mod_offset + m.mod_step);
    } else {
        m.mod_steps_left = m.mod_steps;
        m.mod_step = static_cast<int8_t>(-m.mod_step);
    }
}

Result<void> step_track(SoundChannel& channel, rom::RomBytes rom, DacTable const& dac_samples, DriverState& driver)
{
    if (!channel.active)
        return {};
    // c is the count before this tick. A note given 3 ticks sees c = 3 and then 2 here; at c = 1
    // (or 0) the next command run starts, three ticks after the note began.
    uint16_t const c = channel.duration_left;
    channel.duration_left = c > 0 ? static_cast<uint16_t>(c - 1) : 0;
    if (c >= 2) {
        if (channel.timeout_left != 0 && --channel.timeout_left == 0)
            ym2612_key_off(channel);
        if (channel.modulation.mod_enabled)
            step_modulation(channel.modulation);
        return per_tick_effects(channel, rom, false);
    }
    bool tie = false;
    // read_track answers false once the track has ended, and then no note starts.
    if (!TRY(read_track(channel, rom, driver, tie)))
        return {};
    TRY(start_note(channel, rom, dac_samples, tie));
    return per_tick_effects(channel, rom, true);
}

Result<void> update_channel_frequency(SoundChannel& channel, rom::RomBytes rom)
{
    if (channel.kind == ChannelKind::Dac) {
        channel.frequency = 0.0;
        return {};
    }
    Modulation const& m = channel.modulation;
    // Detune, pitch envelope and vibrato are summed in 16 bits, so a negative sum wraps and lowers
    // the word it is added to.
    uint16_t const offset
        = static_cast<uint16_t>(channel.detune + channel.pitch_offset + (m.mod_enabled ? m.mod_offset : 0));
    uint8_t const n = static_cast<uint8_t>(channel.transpose + channel.last_note);
    if (channel.kind == ChannelKind::Fm) {
        uint8_t const k = n & 0x7F;
        // The octave goes into bits 11-13: note $25 (37) is semitone 1 of octave 3, so the table
        // word is ORed with $1800.
        uint16_t const f = TRY(rom::read_word(rom, FM_FNUMBERS + 2u * (k % 12)));
        // Offsets go onto the whole word and may carry into the block.
        channel.freq_word = static_cast<uint16_t>(offset + (f | ((k / 12) & 7) << 11));
        return {};
    }
    // 2n - 2 wraps in 8 bits, so note $81 reads the first divider word and $82 the second.
    uint16_t const w = TRY(rom::read_word(rom, PSG_DIVIDERS + static_cast<uint8_t>(2 * n - 2)));
    // A divider with its top bit set keys the channel off instead of setting a frequency.
    if (w & 0x8000) {
        ym2612_key_off(channel);
        return {};
    }
    uint32_t period = (offset + w) & 0x3FF;
    // A zero period becomes 1, so the division below is never by zero.
    if (period == 0)
        period = 1;
    // The PSG divides its clock by 32 times the period.
    channel.frequency = PSG_CLOCK / (32.0 * period);
    return {};
}

Result<void> step_psg_envelope(SoundChannel& channel, rom::RomBytes rom)
{
    // 0 clears the level, 1..10 select a PSG_ENVELOPES pointer, and higher values fail.
    uint8_t const k = channel.psg_env;
    if (k == 0) {
        channel.psg_env_level = 0;
        return {};
    }
    if (k > 10)
        return fail("unverified PSG envelope index");
    uint64_t const envelope = TRY(rom_regions::read_pointer(rom, PSG_ENVELOPES + 4u * (k - 1)));
    for (int read = 0; read < TRACK_COMMAND_LIMIT;) {
        uint8_t const at = channel.psg_env_pos;
        uint8_t const byte = TRY(rom::read_byte(rom, envelope + at));
        channel.psg_env_pos = static_cast<uint8_t>(at + 1);
        ++read;
        switch (byte) {
        case 0x80: channel.psg_env_pos = 0; continue;
        case 0x81:
            // Hold: the next tick reads the value before the $81 again.
            channel.psg_env_pos = static_cast<uint8_t>(at - 1);
            return {};
        case 0x82:
            channel.psg_env_pos = TRY(rom::read_byte(rom, envelope + channel.psg_env_pos));
            ++read;
            continue;
        case 0x83: ym2612_key_off(channel); return {};
        // A value byte becomes the level, which the PSG renderer adds to the channel's volume
        // attenuation, capped at 15.
        default: channel.psg_env_level = byte; return {};
        }
    }
    return fail("PSG envelope has no timed progress");
}

Result<void> step_pan_envelope(SoundChannel& channel, rom::RomBytes rom, bool new_note)
{
    // Mode 0 is off, and mode 1 steps only on a new note. Modes 2 and up step every tick and
    // restart on each new note; mode 2 holds at the end, while higher modes wrap.
    uint8_t const mode = channel.pan_env_mode;
    if (mode == 0 || (mode == 1 && !new_note))
        return {};
    if (mode >= 2 && new_note) {
        channel.pan_env_count = 0;
        channel.pan_env_tick = channel.pan_env_period;
    }
    // Each entry lasts pan_env_period ticks. With mode 2, period 2 and limit 3, a new note reads
    // entries 0, 0, 1, 1, 2, 2, 3, 3, then keeps the last pan, so limit + 1 entries play in all.
    if (channel.pan_env_tick == channel.pan_env_period) {
        if (channel.pan_env_count > channel.pan_env_limit) {
            if (mode == 2)
                return {};
            channel.pan_env_count = 0;
        }
        ++channel.pan_env_count;
        channel.pan_env_tick = 1;
    } else {
        ++channel.pan_env_tick;
    }
    if (channel.pan_env_index < 1 || channel.pan_env_index > 3 || channel.pan_env_count == 0)
        return fail("invalid panning envelope");
    uint64_t const envelope = TRY(rom_regions::read_pointer(rom, PAN_ENVELOPES + 4u * (channel.pan_env_index - 1)));
    channel.pan = TRY(rom::read_byte(rom, envelope + channel.pan_env_count - 1)) & 0xC0;
    // The count is written back to aux[1], which $E9 reads as the top byte of its address.
    channel.aux[1] = channel.pan_env_count;
    return {};
}

} // namespace quillon::sound
