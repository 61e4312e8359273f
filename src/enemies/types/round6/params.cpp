/*
 * Reads round 6's enemy parameters from the cartridge image through the rom reader, each loader
 * filling one record field by field. Every read goes through TRY, so the first failed read returns
 * its error from the loader. A few fields are derived while loading, such as the dart speed, the
 * runner speed and Karura's segment count. circle_at mirrors the 65-entry circle table to cover a
 * full turn.
 */
#include "enemies/types/round6/params.h"

#include "rom/reader.h"

namespace quillon::enemies::types::round6 {

namespace {

using rom::RomBytes;

// Thin wrappers so the loaders below read words, signed words, longs and bytes at absolute
// addresses.
Result<std::uint32_t> word(RomBytes rom, std::uint64_t at) { return rom::read_word_u32(rom, at); }
Result<std::uint16_t> word16(RomBytes rom, std::uint64_t at) { return rom::read_word(rom, at); }
Result<std::int32_t> sword(RomBytes rom, std::uint64_t at) { return rom::read_signed_word(rom, at); }
Result<std::int32_t> slong(RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(TRY(rom::read_long(rom, at)));
}
Result<std::uint8_t> byte(RomBytes rom, std::uint64_t at) { return rom::read_byte(rom, at); }

template <std::size_t N>
Result<std::array<std::uint8_t, N>> bytes(RomBytes rom, std::uint64_t at)
{
    // Reads N consecutive bytes from at; any failed byte fails the whole table.
    std::array<std::uint8_t, N> out {};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = TRY(byte(rom, at + i));
    return out;
}

// Keeps the low 32 bits as two's complement, e.g. 0x100000005 gives 5 and −1 stays −1.
std::int32_t wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

} // namespace

CirclePair KaruraParams::circle_at(std::uint32_t a) const
{
    // Angles are 7-bit: 0–64 come straight from the table and 65–127 reuse entry 128 − a with the
    // sine negated, e.g. 96 gives entry 32 with its sine negated.
    a &= 127;
    if (a <= 64)
        return circle[a];
    auto const& [c, s] = circle[128 - a];
    return { c, -s };
}

Result<ShuttleParams> load_shuttle_params(RomBytes rom, std::uint64_t routine)
{
    // Only the routine at SHUTTLE_90 has a trigger. It takes hold time, sound and trigger distance
    // from fixed addresses, while other routines read at fixed offsets from their start.
    bool const trigger = routine == SHUTTLE_90;
    ShuttleParams p;
    p.has_trigger = trigger ? 1 : 0;
    p.routine = routine;
    // The box id sits in the word just before the routine.
    p.box_id = TRY(word16(rom, routine - 2));
    p.offset = TRY(word(rom, routine + 0x76));
    p.out_step = TRY(sword(rom, routine + 0x7A));
    p.back_step = TRY(sword(rom, routine + 0x7E));
    p.hold_time = TRY(word(rom, trigger ? 0x18006 : routine + 0xCE));
    p.rest_time = TRY(word(rom, routine + 0x6E));
    if (trigger)
        p.trigger_distance = TRY(word(rom, 0x17FDC));
    p.sound_index = TRY(byte(rom, trigger ? 0x17FED : routine + 0xB5));
    return p;
}

Result<DartTrapParams> load_dart_trap_params(RomBytes rom)
{
    DartTrapParams p;
    p.dart_mapping = TRY(word16(rom, 0x19BA4));
    p.dart_power = TRY(byte(rom, 0x19BAA));
    // Bits 9–11 of the word pick the shift.
    p.dart_speed = 1u << ((TRY(word(rom, 0x19BF8)) >> 9) & 7);
    p.dart_sound_index = TRY(byte(rom, 0x19BFF));
    return p;
}

Result<RunnerParams> load_runner_params(RomBytes rom)
{
    RunnerParams p;
    // Six pairs of mapping words, 4 bytes apart.
    for (std::uint64_t i = 0; i < p.run_frames.size(); ++i)
        p.run_frames[i] = { TRY(word16(rom, 0x1851A + 4 * i)), TRY(word16(rom, 0x1851A + 4 * i + 2)) };
    // Attack records are 6 bytes (mapping, ticks, slash flag) and end at a mapping with the top
    // bit set or after 8; a nonzero flag is stored as 1.
    for (std::uint64_t j = 0; j < RUNNER_LIST_MAX; ++j) {
        auto const at = RUNNER_ATTACKS + 6 * j;
        auto const mapping = TRY(word16(rom, at));
        if ((mapping & 0x8000) != 0)
            break;
        auto const ticks = TRY(word(rom, at + 2));
        auto const slash = TRY(word(rom, at + 4));
        p.attack_steps.push_back({ ticks, mapping, static_cast<std::uint8_t>(slash != 0 ? 1 : 0) });
    }
    // Idle records are 4 bytes (mapping, ticks) with the same end rule.
    for (std::uint64_t j = 0; j < RUNNER_LIST_MAX; ++j) {
        auto const at = RUNNER_IDLES + 4 * j;
        auto const mapping = TRY(word16(rom, at));
        if ((mapping & 0x8000) != 0)
            break;
        p.idle_steps.push_back({ mapping, TRY(word(rom, at + 2)) });
    }
    auto const w = TRY(word(rom, 0x18AC8));
    p.jump_pose = TRY(word16(rom, 0x1855E));
    p.land_on_player_pose = TRY(word16(rom, 0x18564));
    p.slash_mapping = TRY(word16(rom, 0x18566));
    p.defeat_pose = TRY(word16(rom, 0x1856E));
    p.entry_x = { TRY(sword(rom, 0x18568)), TRY(sword(rom, 0x1856A)), TRY(sword(rom, 0x1856C)) };
    auto const l = TRY(slong(rom, 0x18640));
    auto const minus_w = wrap(-std::int64_t { w });
    // run_speed = −(floor(−w/8) + floor(−w/2) + l) on 32 bits; w = 16 and l = 0 give −(−2 − 8) =
    // 10.
    p.run_speed = wrap(-std::int64_t { wrap(std::int64_t { minus_w >> 3 } + (minus_w >> 1) + l) });
    p.jumper_mask = TRY(word16(rom, 0x18654));
    p.jumper_threshold = TRY(word16(rom, 0x18658));
    p.stop_distance = TRY(word(rom, 0x1870C));
    p.leap_distance = TRY(word(rom, 0x18734));
    p.height_range = TRY(word(rom, 0x13298));
    // Whole-pixel signed word moved into 16.16.
    p.leap_vy = wrap(std::int64_t { TRY(sword(rom, 0x18742)) } * 65536);
    p.gap_jump_vy = TRY(slong(rom, 0x18752));
    p.ledge_jump_vy = TRY(slong(rom, 0x1875E));
    p.jump_gravity = TRY(word(rom, 0x18766));
    p.jump_vx = TRY(slong(rom, 0x1877A));
    p.attack_windup = TRY(word(rom, 0x1879A));
    p.attack_recover = TRY(word(rom, 0x18800));
    p.idle_wait = TRY(word(rom, 0x18870));
    p.patience_reset = TRY(word(rom, 0x186D6));
    p.fall_pose_delay = TRY(word(rom, 0x18902));
    p.land_wait = TRY(word(rom, 0x1896A));
    p.slash_lifetime = TRY(word16(rom, 0x18A68));
    p.slash_power = TRY(rom::read_object_param_byte(rom, 43));
    p.defeat_phase_value = TRY(word16(rom, 0x185E0));
    p.defeat_vy = TRY(slong(rom, 0x189C8));
    p.defeat_gravity = TRY(word(rom, 0x189D0));
    p.defeat_vx = TRY(slong(rom, 0x189DE));
    return p;
}

Result<KaruraParams> load_karura_params(RomBytes rom)
{
    KaruraParams p;
    // 65 cosine and sine pairs, 4 bytes apart, for angles 0 to 64.
    for (std::uint64_t i = 0; i < CIRCLE_LENGTH; ++i)
        p.circle[i] = { TRY(sword(rom, 0x34A00 + 4 * i)), TRY(sword(rom, 0x34A02 + 4 * i)) };
    p.bob_offsets = TRY(bytes<BOB_LENGTH>(rom, 0x35850));
    p.hover_frames = TRY(bytes<BOB_LENGTH>(rom, 0x35876));
    p.dive_frames = TRY(bytes<DIVE_LENGTH>(rom, 0x3589C));
    p.dive_turns = TRY(bytes<TURNS_LENGTH>(rom, 0x3590A));
    p.glide_track = TRY(bytes<GLIDE_LENGTH>(rom, 0x35976));
    p.shudder_offsets = TRY(bytes<BOB_LENGTH>(rom, 0x359E8));
    p.ring_frames = TRY(bytes<RING_LENGTH>(rom, 0x3827C));
    p.ring_attrs = TRY(bytes<RING_LENGTH>(rom, 0x381FC));
    // Stored count plus one, truncated to 16 bits, so 0xFFFF becomes 0, and the handler then falls
    // back to 4 segments.
    p.segments = static_cast<std::uint16_t>(TRY(word16(rom, 0x3645C)) + 1u);
    p.sound_appear = TRY(byte(rom, 0x5EA6));
    p.sound_flap = TRY(byte(rom, 0x5C96));
    p.sound_dive = TRY(byte(rom, 0x5C26));
    p.sound_hurt = TRY(byte(rom, 0x5FC6));
    p.sound_burst = TRY(byte(rom, 0x5F96));
    p.sound_fall = TRY(byte(rom, 0x5AE6));
    p.sprite_attr = TRY(word16(rom, 0x34C8E));
    // The word names the palette set to read, not the palette itself.
    auto const set = TRY(word(rom, 0x3563C));
    p.health_palette = TRY(combat::read_health_palette_set(rom, set));
    p.flash_palette = TRY(combat::read_flash_palette(rom));
    p.flash_length = TRY(word16(rom, 0x35642));
    return p;
}

} // namespace quillon::enemies::types::round6
