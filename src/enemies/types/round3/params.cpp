/*
 * Reads each round-3 enemy type's parameters from fixed cartridge addresses, and each loader
 * returns the first failed read through TRY, so no half-filled record is returned. The small
 * helpers only choose a read width and signedness, while the list, table and packed readers handle
 * the parts with structure before the loaders fold them in. load_collapse_params calls
 * load_enemy_a4_params for its embedded rock record, so any rock read failure fails the collapse
 * load as well. A few fields are set to constants instead of being read.
 */
#include "enemies/types/round3/params.h"

#include "rom_regions/regions.h"
#include "sound_ids/sound_ids.h"

namespace quillon::enemies::types::round3 {

namespace {

using rom::RomBytes;

Result<std::uint32_t> word(RomBytes rom, std::uint64_t at) { return rom::read_word_u32(rom, at); }
// Zero-extends rather than sign-extends: a stored 0xFFFF becomes 65535, where sword would give -1.
Result<std::int32_t> word_i32(RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(TRY(rom::read_word(rom, at)));
}
Result<std::uint16_t> word16(RomBytes rom, std::uint64_t at) { return rom::read_word(rom, at); }
Result<std::int32_t> sword(RomBytes rom, std::uint64_t at) { return rom::read_signed_word(rom, at); }
Result<std::uint32_t> ulong(RomBytes rom, std::uint64_t at) { return rom::read_long(rom, at); }
// The 32-bit value is reinterpreted as signed, so 0xFFFF0000 becomes -65536.
Result<std::int32_t> slong(RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(TRY(rom::read_long(rom, at)));
}
Result<std::uint8_t> byte(RomBytes rom, std::uint64_t at) { return rom::read_byte(rom, at); }

// Braced-list elements are evaluated left to right, so first is read, and its failure reported,
// before second.
Result<Pair> sword_pair(RomBytes rom, std::uint64_t first, std::uint64_t second)
{
    return Pair { TRY(sword(rom, first)), TRY(sword(rom, second)) };
}

Result<std::vector<SpitterFrame>> read_spitter_frames(RomBytes rom)
{
    std::vector<SpitterFrame> frames;
    // Each entry is four bytes, a box word then a control word, with at most MAX_SPITTER_FRAMES
    // entries even if no terminator appears.
    for (std::uint64_t k = 0; k < MAX_SPITTER_FRAMES; ++k) {
        auto const box = TRY(word16(rom, SPITTER_FRAMES + 4 * k));
        // A box with bit 15 set ends the list unstored and its control word is never read; a third
        // box of 0x8000 leaves two frames.
        if ((box & 0x8000) != 0)
            break;
        frames.push_back({ box, TRY(word16(rom, SPITTER_FRAMES + 4 * k + 2)) });
    }
    // A list that ends at its first entry is an error, so loaded frames number 1 to 16.
    if (frames.empty())
        return fail("empty Enemy98 frame list");
    return frames;
}

Result<std::array<Fragment, 8>> read_fragments(RomBytes rom)
{
    std::array<Fragment, 8> out {};
    for (std::uint64_t k = 0; k < out.size(); ++k) {
        // Eight-byte records: signed dx at +0, signed dy at +2, angle at +4 and shift read as a
        // word at +6.
        auto const at = ROCK_FRAGMENTS + 8 * k;
        out[k] = { TRY(sword(rom, at)), TRY(sword(rom, at + 2)), TRY(word16(rom, at + 4)), TRY(word(rom, at + 6)) };
    }
    return out;
}

Result<CollapseDust> read_collapse_dust(RomBytes rom)
{
    CollapseDust dust;
    dust.x_offset = TRY(word(rom, 0x18FA6));
    dust.speed_y = TRY(slong(rom, 0x18FC0));
    dust.gravity = TRY(word(rom, 0x18FD8));
    // Only the sequence's length and its first word are kept.
    auto const frames = TRY(rom::read_word_sequence(rom, DUST_FRAMES));
    if (frames.empty())
        return fail("empty Data_036878");
    dust.frame_count = static_cast<std::uint32_t>(frames.size());
    dust.x_mask = TRY(word16(rom, 0x18FA2));
    dust.gravity_mask = TRY(word16(rom, 0x18FD4));
    dust.attr = TRY(word16(rom, 0x18FE6));
    dust.mapping = frames.front();
    return dust;
}

// The byte at the position as the high half of a word read: 8 when bits 1..3 are clear.
Result<std::int32_t> sink_step(RomBytes rom)
{
    // Keeps the high byte of the word, which is the byte at the address itself.
    auto const h = static_cast<std::uint32_t>(TRY(word16(rom, COLLAPSE_SINK_STEP)) >> 8);
    // Bits 1..3 give a step of 1 to 7: a byte of 0x0A gives 5.
    return (h & 0x0E) != 0 ? static_cast<std::int32_t>((h >> 1) & 7) : 8;
}

} // namespace

Result<FlierParams> load_flier_params(RomBytes rom)
{
    auto const target_dx = TRY(sword(rom, 0x16F1C));
    auto const target_dy = TRY(sword(rom, 0x16F24));
    auto const retarget_ticks = TRY(word(rom, 0x16D8C));
    auto const wake_distance = TRY(word(rom, 0x16DAE));
    auto const resume_distance = TRY(word(rom, 0x16E1A));
    auto const give_up_distance = TRY(word(rom, 0x16E08));
    // One word holds two signed bytes, the high one the call count and the low one the call delay,
    // so 0x03FE gives count 3 and delay -2.
    auto const calls = TRY(word16(rom, 0x16DB4));
    return FlierParams {
        .target_dx = target_dx,
        .target_dy = target_dy,
        .retarget_ticks = retarget_ticks,
        .wake_distance = wake_distance,
        .resume_distance = resume_distance,
        .give_up_distance = give_up_distance,
        .call_count = static_cast<std::int8_t>(calls >> 8),
        .call_delay = static_cast<std::int8_t>(calls & 0xFF),
        .call_interval = TRY(byte(rom, 0x16DCD)),
        .chase_speed = TRY(slong(rom, 0x16DE4)),
        .return_speed = TRY(slong(rom, 0x16E4A)),
        .slow_distance = TRY(word_i32(rom, 0x16E50)),
        .arrive_distance = TRY(word_i32(rom, 0x16E62)),
        .fall_accel = TRY(word_i32(rom, 0x16E8E)),
        .burst_delay = TRY(word_i32(rom, 0x16E94)),
        .fly_box = TRY(word16(rom, 0x16F06)),
        .idle_box = TRY(word16(rom, 0x16D9E)),
        .fall_box = TRY(word16(rom, 0x16D44)),
        .defeat_phase = TRY(word16(rom, 0x16D78)),
        .call_sound = TRY(byte(rom, 0x16DD1)),
    };
}

Result<SpitterParams> load_spitter_params(RomBytes rom)
{
    // The frame list is read first, so a bad list fails before any other spitter read.
    auto frames = TRY(read_spitter_frames(rom));
    auto const offsets
        = std::array<Pair, 2> { TRY(sword_pair(rom, 0x1834A, 0x1834C)), TRY(sword_pair(rom, 0x1834E, 0x18350)) };
    auto const speed_x = TRY(ulong(rom, 0x18390));
    auto const speed_y = TRY(ulong(rom, 0x183A0));
    auto const gravity = TRY(word(rom, 0x183A8));
    auto const mapping = TRY(word16(rom, 0x18348));
    // This byte is an index, and the power is the object parameter byte it selects.
    auto const power_index = TRY(byte(rom, 0x18353));
    SpitterShot shot {
        .offsets = offsets,
        .speed_x = speed_x,
        .speed_y = speed_y,
        .gravity = gravity,
        .mapping = mapping,
        .power = TRY(rom::read_object_param_byte(rom, power_index)),
    };
    // count is the stored byte plus one, widened before adding, so 0xFF gives 256 rather than
    // wrapping to 0; particle_timer is fixed, not read.
    SpitterSpray spray {
        .count = std::uint64_t { TRY(byte(rom, 0x18281)) } + 1,
        .x_offset = TRY(word(rom, 0x182C6)),
        .gravity = TRY(word(rom, 0x18300)),
        .particle_timer = 16,
        .x_mask = TRY(word16(rom, 0x182C2)),
        .y_mask = TRY(word16(rom, 0x182D4)),
        .angle_mask = TRY(word16(rom, 0x182E4)),
        .angle_base = TRY(word16(rom, 0x182E8)),
        .attr = TRY(word16(rom, 0x18306)),
        .mapping = TRY(word16(rom, 0x1829E)),
    };
    // The frames join after the braces: a TRY that returns from inside
    // them leaves the members already built there undestroyed.
    SpitterParams out {
        .shot = shot,
        .spray = spray,
        .aim_box = TRY(word16(rom, 0x18064)),
        .shoot_box = TRY(word16(rom, 0x18066)),
        .turn_steps = TRY(word(rom, 0x180F6)),
        .wake_distance = TRY(word(rom, 0x18116)),
        .step_speed = TRY(ulong(rom, 0x1812A)),
        .step_accel = TRY(sword(rom, 0x18130)),
        .windup_ticks = TRY(word(rom, 0x181DC)),
        .aim_ticks = TRY(word(rom, 0x1820E)),
        .hurt_phase = TRY(word16(rom, 0x180EA)),
        .defeat_phase = TRY(word16(rom, 0x180F0)),
        .spit_mask = TRY(word16(rom, 0x18180)),
        .spit_sound = TRY(byte(rom, 0x18199)),
    };
    out.frames = std::move(frames);
    return out;
}

Result<EnemyA4Params> load_enemy_a4_params(RomBytes rom)
{
    auto const fragments = TRY(read_fragments(rom));
    auto const mapping_a = TRY(word16(rom, 0x14E14));
    auto const mapping_b = TRY(word16(rom, 0x14E16));
    auto const gravity = TRY(word(rom, 0x14F54));
    auto const gravity_mask = TRY(word16(rom, 0x14F50));
    auto const attr = TRY(word16(rom, 0x14EC6));
    auto const break_sound = TRY(byte(rom, 0x18CFD));
    // The marks' address comes from a pointer stored in the cartridge, and the list is read
    // wherever it points.
    auto const marks_at = TRY(rom_regions::read_pointer(rom, ROCK_MARKS_POINTER));
    auto marks = TRY(rom::read_entry_list(rom, marks_at));
    // The marks join after the braces: a TRY that returns from inside
    // them leaves the members already built there undestroyed.
    EnemyA4Params out {
        .fragments = fragments,
        .fragment_mapping_a = mapping_a,
        .fragment_mapping_b = mapping_b,
        .fragment_gravity = gravity,
        .fragment_gravity_mask = gravity_mask,
        .fragment_attr = attr,
        .break_sound = break_sound,
        .spots = { TRY(sword_pair(rom, 0x18AE4, 0x18AE6)), TRY(sword_pair(rom, 0x18AE8, 0x18AEA)),
                   TRY(sword_pair(rom, 0x18AEC, 0x18AEE)) },
        .near_x = TRY(word(rom, 0x18C60)),
        .near_y = TRY(word(rom, 0x18C6E)),
        .wake_x = TRY(word(rom, 0x18BAE)),
        .wake_y = TRY(word(rom, 0x18BBC)),
        .rock_gravity = TRY(word(rom, 0x18DBE)),
        .roll_gravity = TRY(word(rom, 0x18F1A)),
        .max_critters = TRY(byte(rom, 0x18F35)),
        .mark_dy = TRY(word(rom, 0x1904E)),
        .art_type = TRY(word16(rom, 0x18B24)),
        .nest_phase = TRY(word16(rom, 0x18B46)),
        .hurt_phase = TRY(word16(rom, 0x18B7A)),
        .defeat_phase = TRY(word16(rom, 0x18B80)),
        .nest_box = TRY(word16(rom, 0x18B8C)),
        .nest_mask = TRY(word16(rom, 0x18BA0)),
        .rock_box = TRY(word16(rom, 0x18DCA)),
        .rock_attr = TRY(word16(rom, 0x18DC4)),
    };
    out.marks = std::move(marks);
    return out;
}

Result<EnemyA8Params> load_enemy_a8_params(RomBytes rom)
{
    EnemyA8Params p;
    // Each probe is two signed bytes: one at the listed address and one two bytes after it.
    for (std::size_t k = 0; k < CRAWLER_PROBES.size(); ++k)
        p.probes[k] = { TRY(rom::read_signed_byte(rom, CRAWLER_PROBES[k])),
                        TRY(rom::read_signed_byte(rom, CRAWLER_PROBES[k] + 2)) };
    // cycle_step is fixed rather than read.
    p.cycle_step = 4;
    p.cycle_end = TRY(word(rom, 0x19082));
    p.fall_gravity = TRY(word(rom, 0x19242));
    p.blink_ticks = TRY(word(rom, 0x19248));
    p.crawl_box = TRY(word16(rom, 0x190D6));
    p.defeat_phase = TRY(word16(rom, 0x1910C));
    return p;
}

Result<CollapseParams> load_collapse_params(RomBytes rom)
{
    CollapseParams p;
    // Sixteen signed words two bytes apart, starting at COLLAPSE_ROCK_OFFSETS.
    for (std::size_t i = 0; i < p.rock_offsets.size(); ++i)
        p.rock_offsets[i] = TRY(sword(rom, COLLAPSE_ROCK_OFFSETS + 2 * i));
    // The collapse's rocks get a full A4 record, read again here.
    p.rock = TRY(load_enemy_a4_params(rom));
    p.stage_x = TRY(word_i32(rom, 0x19738));
    p.stage_y = TRY(word_i32(rom, 0x1973E));
    p.fall_y = TRY(word_i32(rom, 0x197CA));
    p.clear_y = TRY(word_i32(rom, 0x197DE));
    p.block_x = TRY(word_i32(rom, 0x19800));
    p.block_y = TRY(word_i32(rom, 0x19804));
    p.dust = TRY(read_collapse_dust(rom));
    p.start_delay = TRY(word(rom, 0x19682));
    p.drop_interval = TRY(word(rom, 0x196B0));
    p.drop_y = TRY(sword(rom, 0x196D6));
    p.quake_ticks = TRY(word(rom, 0x1971A));
    p.sink_step = TRY(sink_step(rom));
    p.sink_end = TRY(word_i32(rom, 0x19792));
    // The word at the higher address becomes the high half, so 0x0012 there and 0x3400 at the
    // lower one give 0x00123400.
    auto const low = TRY(word(rom, 0x1979E));
    p.break_command = (TRY(word(rom, 0x197A2)) << 16) | low;
    p.drop_mask = TRY(word16(rom, 0x196BC));
    p.sink_mask = TRY(word16(rom, 0x19784));
    // Both sounds are looked up as rows of the music sound table rather than stored as raw bytes.
    p.quake_sound = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Music, 0x19761));
    p.collapse_sound = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Music, 0x197AF));
    p.rock_budget = TRY(byte(rom, 0x19673));
    return p;
}

Result<EnemyCCParams> load_enemy_cc_params(RomBytes rom)
{
    // Every grabber field is read directly, and none is fixed.
    EnemyCCParams p;
    p.grab_x = TRY(word(rom, 0x19F0A));
    p.grab_y = TRY(word(rom, 0x19F22));
    p.wake_x = TRY(word(rom, 0x19D64));
    p.lunge_vy = TRY(slong(rom, 0x19D76));
    p.mouth_dy = TRY(sword(rom, 0x19D9C));
    p.peek_ticks = TRY(word(rom, 0x19DB6));
    p.sink_vy = TRY(slong(rom, 0x19DEC));
    p.grab_vy = TRY(slong(rom, 0x19E38));
    p.hold_vy = TRY(slong(rom, 0x19E76));
    p.release_ticks = TRY(word(rom, 0x19EC0));
    p.open_max = TRY(byte(rom, 0x19FB5));
    p.frame_base = TRY(word16(rom, 0x19CE8));
    p.defeat_phase = TRY(word16(rom, 0x19D16));
    p.hurt_phase = TRY(word16(rom, 0x19D1C));
    p.close_mask = TRY(word16(rom, 0x19FE6));
    p.squeeze_mask = TRY(word16(rom, 0x1A03E));
    p.alert_sound = TRY(byte(rom, 0x19D6D));
    return p;
}

Result<EnemyFCParams> load_enemy_fc_params(RomBytes rom)
{
    EnemyFCParams p;
    p.wall_probe_dx = TRY(word(rom, 0x1B910));
    // Fixed at 8 rather than read, matching the struct default.
    p.wall_probe_dy = 8;
    p.hop_vy = TRY(slong(rom, 0x1B6E0));
    p.high_hop_vy = TRY(slong(rom, 0x1B6EE));
    auto const jump_whole = TRY(word(rom, 0x1B6F8));
    // The first word becomes the high half and the second the low half of a signed value: 0xFFFA
    // and 0x8000 give 0xFFFA8000, which is -360448, or -5.5 read as 16.16.
    p.jump_vy = static_cast<std::int32_t>((jump_whole << 16) | TRY(word(rom, 0x1B6FA)));
    p.hop_vx = TRY(slong(rom, 0x1B700));
    p.hop_ay = TRY(word_i32(rom, 0x1B70C));
    p.hop_count = TRY(word(rom, 0x1B712));
    p.floor_probe_dy = TRY(word(rom, 0x1B734));
    p.land_wait = TRY(word(rom, 0x1B74E));
    p.leave_margin = TRY(sword(rom, 0x1B762));
    p.rehop_speed = TRY(ulong(rom, 0x1B78C));
    p.rest_ticks = TRY(word(rom, 0x1B7A4));
    p.flee_vy = TRY(slong(rom, 0x1B836));
    p.flee_ay = TRY(word(rom, 0x1B83E));
    p.flee_vx = TRY(slong(rom, 0x1B844));
    p.ceiling_probe_dy = TRY(word(rom, 0x1B956));
    p.defeat_phase = TRY(word16(rom, 0x1B6D6));
    p.air_box = TRY(word16(rom, 0x1B65E));
    p.ground_box = TRY(word16(rom, 0x1B65C));
    p.flee_box = TRY(word16(rom, 0x1B660));
    return p;
}

} // namespace quillon::enemies::types::round3
