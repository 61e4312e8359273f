/*
 * Reads round 4's enemy parameters out of the cartridge image into the records declared in
 * params.h. Small readers turn fixed-layout runs of bytes (poses, muzzles, escort legs, pair
 * lists, debris lists) into structs. One loader per type then gathers scalars from scattered fixed
 * addresses, using those readers where a record is needed. Reads are wrapped in TRY, so the first
 * failing read returns its error from the loader. LandingParams is loaded on its own and passed
 * into the guard, emitter, skimmer and spawner loaders, which copy it in. The vent is filled by
 * two calls, fields then lists, on the same record.
 */
#include "enemies/types/round4/params.h"

#include "combat/spawn_list.h"
#include "enemies/param_reads.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound_ids/sound_ids.h"

namespace quillon::enemies::types::round4 {

namespace {

using rom::RomBytes;
using sound_ids::SoundTable;

using namespace param_reads;

// Reads the two halves of a Pair with sword_whole. Braced initialisation evaluates left to right,
// so the first address is read, and can fail, before the second.
Result<Pair> whole_pair(RomBytes rom, std::uint64_t first, std::uint64_t second)
{
    return Pair { TRY(sword_whole(rom, first)), TRY(sword_whole(rom, second)) };
}

// Forwards to the sound-id lookup; the table argument chooses which sound table the byte at the
// address is resolved through (Music, Voice or Effect in the callers).
Result<std::uint8_t> sound_row(RomBytes rom, SoundTable table, std::uint64_t at)
{
    return sound_ids::lookup_sound_row(rom, table, at);
}

template <std::size_t N>
Result<std::array<std::uint16_t, N>> words(RomBytes rom, std::uint64_t at)
{
    return rom::read_words<N>(rom, at);
}

// The eight words alternate mapping and attr, so w[2] and w[3] become poses[1], and w[6] and w[7]
// become poses[3].
Result<std::array<Pose, 4>> read_poses(RomBytes rom, std::uint64_t at)
{
    auto const w = TRY(words<8>(rom, at));
    std::array<Pose, 4> poses {};
    for (std::size_t i = 0; i < 4; ++i)
        poses[i] = { w[2 * i], w[2 * i + 1] };
    return poses;
}

} // namespace

// Six consecutive words; the guard loader steps its health palettes 12 bytes apart, one record per
// step.
Result<PaletteRecord> read_colour_record(RomBytes rom, std::uint64_t at) { return words<6>(rom, at); }

// The three fields come from three separate addresses rather than one block. The guard passes them
// out of address order (0x143BB, 0x143D0, 0x143C6), matching the value, dx, y field order.
Result<SprayRecord> read_spray_record(RomBytes rom, std::uint64_t byte_at, std::uint64_t sword_at,
                                      std::uint64_t word_at)
{
    return SprayRecord { TRY(byte(rom, byte_at)), TRY(sword(rom, sword_at)), TRY(word(rom, word_at)) };
}

// A 12-byte leg: frames at +0 and +2, wait +4, glide +6, spray_dy +8, start_dy +10. Designated
// initialisers must follow declaration order, so frames is listed third although it is read from
// the start. The two legs at 0x144D0 and 0x144DC are exactly 12 apart.
Result<EscortLeg> read_escort_leg(RomBytes rom, std::uint64_t at)
{
    return EscortLeg { .wait = TRY(word(rom, at + 4)),
                       .glide = TRY(word(rom, at + 6)),
                       .frames = { TRY(word16(rom, at)), TRY(word16(rom, at + 2)) },
                       .spray_dy = TRY(sword(rom, at + 8)),
                       .start_dy = TRY(sword(rom, at + 10)) };
}

Result<Muzzle> read_muzzle(RomBytes rom, std::uint64_t at)
{
    // The 32-bit word at +4 is converted to int32, so a stored value above 0x7FFFFFFF comes out
    // negative as a 16.16 velocity.
    return Muzzle { TRY(sword(rom, at)), TRY(sword(rom, at + 2)), static_cast<std::int32_t>(TRY(ulong(rom, at + 4))) };
}

// Scans 4-byte entries (mapping word, signed length) from PUFF_PAIR_LIST. For example, if the
// entry at PUFF_PAIR_LIST + 8 has bit 15 set, two frames are returned and that entry's length is
// never read.
Result<std::vector<PuffFrame>> read_pair_list(RomBytes rom)
{
    std::vector<PuffFrame> pairs;
    for (std::uint64_t i = 0; i < 32; ++i) {
        auto const at = PUFF_PAIR_LIST + 4 * i;
        auto const mapping = TRY(word16(rom, at));
        // The terminating entry itself is not stored, so every returned mapping has bit 15 clear.
        if ((mapping & 0x8000) != 0)
            return pairs;
        pairs.push_back({ mapping, TRY(sword(rom, at + 2)) });
    }
    // Reached only when none of the 32 mappings had bit 15 set.
    return fail("unterminated pair list");
}

// Exactly four 4-byte entries with no terminator. The walker's two walks at 0x1A9F0 and 0x1AA00
// sit 16 bytes apart, each filling one array.
Result<std::array<StepFrame, 4>> read_four_pairs(RomBytes rom, std::uint64_t at)
{
    std::array<StepFrame, 4> pairs {};
    for (std::uint64_t i = 0; i < 4; ++i)
        pairs[i] = { TRY(word16(rom, at + 4 * i)), TRY(sword(rom, at + 4 * i + 2)) };
    return pairs;
}

// The pointer's target holds 16 index bytes, one per list. List i is the entry list that starts at
// p + 16 + 8 × k. For example, k = 3 reads from p + 40. Two slots with the same index get equal
// lists.
Result<DebrisLists> read_debris_lists(RomBytes rom, std::uint64_t pointer_at)
{
    auto const p = TRY(rom_regions::read_pointer(rom, pointer_at));
    DebrisLists lists;
    for (std::uint64_t i = 0; i < lists.size(); ++i) {
        auto const k = TRY(byte(rom, p + i));
        for (auto const& entry : TRY(rom::read_entry_list(rom, p + 16 + 8 * std::uint64_t { k })))
            lists[i].push_back({ entry.first, entry.code, entry.second });
    }
    return lists;
}

// Has no dependencies; it must be loaded before the guard, emitter, skimmer and spawner loaders,
// which take its result as an argument.
Result<LandingParams> load_landing_params(RomBytes rom)
{
    LandingParams landing;
    landing.projectile_mapping = TRY(word16(rom, 0x1773E));
    landing.surface_y = TRY(word(rom, 0x177BA));
    landing.power = TRY(byte(rom, 0x1FC22));
    landing.effect_value = TRY(byte(rom, 0x17815));
    landing.effect_dx = TRY(sword(rom, 0x176B2));
    landing.effect_dy = TRY(sword(rom, 0x176BE));
    return landing;
}

// Braced initialisation reads the fields in the listed order, so an error comes from the first
// unreadable address in that order.
Result<EscortParams> load_escort_params(RomBytes rom)
{
    return EscortParams {
        .legs = { TRY(read_escort_leg(rom, 0x144D0)), TRY(read_escort_leg(rom, 0x144DC)) },
        .launch_ax = TRY(word(rom, 0x145AA)),
        .launch_vx = TRY(ulong(rom, 0x145B0)),
        .hover_dx = TRY(sword(rom, 0x13ECE)),
        .hover_dy = TRY(sword(rom, 0x13ED0)),
        .glide_ax = TRY(sword(rom, 0x14602)),
        .spray_value = TRY(byte(rom, 0x1463B)),
        .hover_swing = TRY(sword(rom, 0x14692)),
        .flight_mapping = TRY(word16(rom, 0x1451E)),
        .spray_mask = TRY(word16(rom, 0x14636)),
        .hover_mapping = TRY(word16(rom, 0x14568)),
        .sound_index = TRY(byte(rom, 0x145BB)),
    };
}

Result<GuardParams> load_guard_params(RomBytes rom, LandingParams const& landing)
{
    // Filled field by field on a default record; a failed read returns the error and discards g.
    GuardParams g;
    // 32 bytes from 0x136CE end at 0x136EE, where the health palette records begin.
    for (std::uint64_t i = 0; i < g.palette_by_health.size(); ++i)
        g.palette_by_health[i] = TRY(byte(rom, 0x136CE + i));
    g.dip_ticks = TRY(word(rom, 0x141D0));
    g.wave_ticks = TRY(word(rom, 0x14208));
    g.dive_mapping = TRY(word16(rom, 0x141DC));
    g.wave_mapping = TRY(word16(rom, 0x1420E));
    g.climb_ticks = TRY(word(rom, 0x1425E));
    g.intro_ticks = TRY(word(rom, 0x13FDE));
    g.drift_ticks = TRY(word(rom, 0x14008));
    g.intro_accel = TRY(sword_pair(rom, 0x1401E, 0x14024));
    g.shot_mask = TRY(word(rom, 0x1443E));
    g.shot_base = TRY(word(rom, 0x14442));
    g.guard_mapping = TRY(word16(rom, 0x1416E));
    g.leave_ax = TRY(sword(rom, 0x14174));
    g.turn_mask = TRY(word(rom, 0x142C0));
    g.turn_base = TRY(word(rom, 0x142C4));
    g.throw_dx = TRY(sword(rom, 0x146C6));
    g.throw_dy = TRY(sword(rom, 0x146CA));
    g.landing = landing;
    // 0x13742 is 0x136EE + 7 × 12, the first address past the seven health palette records.
    g.palette = TRY(words<16>(rom, 0x13742));
    // 0x13736 equals 0x136EE + 12 × 6, so this reads the same six words as health_palettes[6].
    g.entry_palette = TRY(read_colour_record(rom, 0x13736));
    for (std::uint64_t i = 0; i < g.health_palettes.size(); ++i)
        g.health_palettes[i] = TRY(read_colour_record(rom, 0x136EE + 12 * i));
    g.flash_ticks = TRY(word(rom, 0x13B5C));
    g.spray = TRY(read_spray_record(rom, 0x143BB, 0x143D0, 0x143C6));
    g.spray_period = TRY(word(rom, 0x143B6));
    g.wake = TRY(read_spray_record(rom, 0x14419, 0x1442E, 0x14424));
    g.wake_phase_first = TRY(word16(rom, 0x14404));
    g.wake_phase_end = TRY(word16(rom, 0x1440A));
    g.appear_dx = TRY(sword(rom, 0x13FB8));
    g.appear_dy = TRY(sword(rom, 0x13FC4));
    g.appear_mapping = TRY(word16(rom, 0x13FCC));
    g.appear_vx = TRY(word(rom, 0x13FD8));
    g.flap_mappings = { TRY(word16(rom, 0x1402E)), TRY(word16(rom, 0x1403A)) };
    g.enter_dx = TRY(sword(rom, 0x1405C));
    g.enter_velocity = TRY(whole_pair(rom, 0x14074, 0x1407A));
    g.enter_ay = TRY(sword(rom, 0x14080));
    g.enter_box = TRY(word16(rom, 0x14086));
    // Sums a signed word and an unsigned word as int32. For example, -16 at 0x140B4 and 200 at
    // 0x140B0 give 184.
    g.drop_y = TRY(sword(rom, 0x140B4)) + static_cast<std::int32_t>(TRY(word(rom, 0x140B0)));
    g.drop_accel = TRY(sword_pair(rom, 0x140CA, 0x140D0));
    g.drop_ticks = TRY(word(rom, 0x140D6));
    g.drop_ay = TRY(sword(rom, 0x140F6));
    g.floor_y = TRY(word(rom, 0x14104));
    g.shot_count = TRY(word(rom, 0x14136));
    g.offscreen_ticks = TRY(word(rom, 0x14196));
    g.dive_x = TRY(word(rom, 0x141BC));
    g.shot_dy = TRY(sword(rom, 0x1448C));
    g.shot_velocity = TRY(whole_pair(rom, 0x14498, 0x1449E));
    g.shot_ay = TRY(sword(rom, 0x144A4));
    g.throw_speed = TRY(sword_whole(rom, 0x146D6));
    g.defeat_vx = TRY(ulong(rom, 0x1430C));
    g.defeat_ticks = TRY(word(rom, 0x14314));
    g.clear_ticks = TRY(word(rom, 0x14382));
    g.explode_ticks = TRY(word(rom, 0x14362));
    g.flash_colour = TRY(word16(rom, 0x13F46));
    g.wake_mask = TRY(word16(rom, 0x14414));
    g.cruise_mapping = TRY(word16(rom, 0x14130));
    g.throw_mapping = TRY(word16(rom, 0x146E8));
    g.burst_mapping = TRY(word16(rom, 0x147E2));
    // The appear, clear and dive sounds are resolved through sound tables, while the later
    // *_sound_index fields keep the raw byte.
    g.appear_sound = TRY(sound_row(rom, SoundTable::Music, 0x13FF7));
    g.clear_sound = TRY(sound_row(rom, SoundTable::Music, 0x1438B));
    g.dive_sound = TRY(sound_row(rom, SoundTable::Voice, 0x141E1));
    g.floor_sound_index = TRY(byte(rom, 0x14123));
    g.shot_sound_index = TRY(byte(rom, 0x144C9));
    // Read by index from the shared parameter bytes, not from a fixed address like the other
    // fields.
    g.throw_power = TRY(param_byte(rom, 56));
    g.throw_sound_index = TRY(byte(rom, 0x146F9));
    g.defeat_sound_index = TRY(byte(rom, 0x1436B));
    return g;
}

Result<VentParams> load_vent_fields(RomBytes rom)
{
    VentParams vent;
    // harmful[i] is true only when the i-th pointer, at a 6-byte stride from
    // VENT_ROUTINE_POINTERS, equals HARMFUL_PUFF_ROUTINE.
    for (std::uint64_t i = 0; i < vent.harmful.size(); ++i)
        vent.harmful[i] = TRY(rom_regions::read_pointer(rom, VENT_ROUTINE_POINTERS + 6 * i)) == HARMFUL_PUFF_ROUTINE;
    for (std::uint64_t i = 0; i < vent.nozzles.size(); ++i) {
        auto const at = 0x16F70 + 6 * i;
        // Each 6-byte nozzle holds angle at +0, dx at +2 and dy at +4. The reads are ordered +2,
        // +0, +4 to match Nozzle's dx, angle, dy fields.
        vent.nozzles[i] = { TRY(sword(rom, at + 2)), TRY(word16(rom, at)), TRY(sword(rom, at + 4)) };
    }
    vent.poses_a = TRY(read_poses(rom, 0x16FD8));
    vent.poses_b = TRY(read_poses(rom, 0x17018));
    return vent;
}

// Adds the lists to a record already built by load_vent_fields. On failure, the fields set before
// the failing read stay in vent and the rest keep their earlier values.
Result<void> load_vent_lists(RomBytes rom, VentParams& vent)
{
    vent.puff_frames = TRY(read_pair_list(rom));
    vent.power = TRY(param_byte(rom, 13));
    // Collects round 4's spawn entries of type 0x68, the same value as TYPE_VENT.
    vent.round4_entries = TRY(combat::spawn_entries_of_type(rom, 4, 0x68));
    vent.debris_lists_a = TRY(read_debris_lists(rom, VENT_DEBRIS_POINTER_A));
    vent.debris_lists_b = TRY(read_debris_lists(rom, VENT_DEBRIS_POINTER_B));
    return {};
}

// bob_step_x is the only field not read from the image; it is set to 4, the same as its default.
Result<FlamerParams> load_flamer_params(RomBytes rom)
{
    auto frames = TRY(rom::read_word_sequence(rom, FLAMER_FRAMES));
    // The frames join after the braces: a TRY that returns from inside
    // them leaves the members already built there undestroyed.
    FlamerParams out {
        .muzzles = { TRY(read_muzzle(rom, 0x16536)), TRY(read_muzzle(rom, 0x1653E)) },
        .rest_ticks = TRY(word(rom, 0x165A4)),
        .aim_ticks = TRY(word(rom, 0x165E4)),
        .fire_ticks = TRY(word(rom, 0x1660E)),
        .near_x = TRY(word(rom, 0x165DE)),
        .bob_step_y = TRY(word16(rom, 0x16666)),
        .bob_step_x = 4,
        .rest_mapping = TRY(word16(rom, 0x16546)),
        .aim_mapping = TRY(word16(rom, 0x165EA)),
        .fire_mapping = TRY(word16(rom, 0x16614)),
        .sweep_step = TRY(word16(rom, 0x1D96E)),
        .flame_power = TRY(param_byte(rom, 34)),
        .aim_sound_index = TRY(byte(rom, 0x1661D)),
    };
    // The frames read before the braced initialiser are moved in only after every other field has
    // been read.
    out.frames = std::move(frames);
    return out;
}

Result<CirclerParams> load_circler_params(RomBytes rom)
{
    CirclerParams c;
    c.frames = TRY(rom::read_word_sequence(rom, CIRCLER_FRAMES));
    c.shot_offsets = TRY(round2::read_offsets(rom, 0x1D1CE));
    // Collects round 6's spawn entries of type 0x38, the same value as TYPE_CIRCLER.
    c.round6_entries = TRY(combat::spawn_entries_of_type(rom, 6, 0x38));
    c.near_x = TRY(word(rom, 0x16738));
    c.orbit_ticks = TRY(word(rom, 0x1678E));
    c.fall_vy = TRY(ulong(rom, 0x14D5A));
    c.fall_ay = TRY(word(rom, 0x14D62));
    c.fall_vx = TRY(ulong(rom, 0x14D68));
    // Two raw bytes followed by a sound resolved through the Effect table, in ExplosionParams'
    // field order.
    c.explosion
        = { TRY(byte(rom, 0x36DA5)), TRY(byte(rom, 0x36DA7)), TRY(sound_row(rom, SoundTable::Effect, 0x36DAB)) };
    c.rest_mapping = TRY(word16(rom, 0x16726));
    c.wake_mapping = TRY(word16(rom, 0x1674C));
    c.aim_mapping = TRY(word16(rom, 0x16874));
    c.fall_mapping = TRY(word16(rom, 0x166B0));
    c.orbit_phase = TRY(word16(rom, 0x16788));
    c.shot_sound_index = TRY(byte(rom, 0x168CB));
    return c;
}

Result<EmitterParams> load_emitter_params(RomBytes rom, LandingParams const& landing)
{
    EmitterParams e;
    // THRESHOLD_POINTER holds the list's address, not the list itself.
    auto const p = TRY(rom_regions::read_pointer(rom, THRESHOLD_POINTER));
    // Stops at the first word with bit 15 set. Unlike read_pair_list, reaching 64 words without
    // one is not an error; the 64 words are kept. Every stored threshold therefore lies in
    // 0..0x7FFF.
    for (std::uint64_t i = 0; i < 64; ++i) {
        auto const w = TRY(word16(rom, p + 2 * i));
        if ((w & 0x8000) != 0)
            break;
        e.thresholds.push_back(w);
    }
    e.spawn_dx = TRY(word(rom, 0x1692A));
    e.spawn_dy = TRY(word(rom, 0x16936));
    e.landing = landing;
    e.mapping = TRY(word16(rom, 0x1694C));
    e.layer_word = TRY(word16(rom, 0x16952));
    return e;
}

// Both variants read the same addresses; only the stored variant differs between them.
Result<SkimmerParams> load_skimmer_params(RomBytes rom, std::uint8_t variant, LandingParams const& landing)
{
    SkimmerParams s;
    s.debris_angles = TRY(words<4>(rom, 0x179F6));
    s.surface_y = TRY(word(rom, 0x1763A));
    s.trail_mapping = TRY(word16(rom, 0x1787E));
    s.trail_mapping_2 = TRY(word16(rom, 0x17884));
    s.splash_mask = TRY(word(rom, 0x17A60));
    s.splash_value = TRY(byte(rom, 0x17A65));
    s.splash_dy = TRY(sword(rom, 0x17A74));
    s.entry_x = TRY(word(rom, 0x17AC4));
    s.fall_velocity = TRY(whole_pair(rom, 0x17604, 0x1760A));
    s.fall_ay = TRY(word(rom, 0x17610));
    s.husk_velocity = TRY(whole_pair(rom, 0x179B2, 0x179B8));
    s.husk_ay = TRY(word(rom, 0x179BE));
    s.float_vx = TRY(sword_whole(rom, 0x179E0));
    s.debris_ay = TRY(word(rom, 0x17A1C));
    s.bob_step = TRY(word16(rom, 0x1768E));
    s.shadow_mapping = TRY(word16(rom, 0x17AD6));
    s.splash_trail_mapping = TRY(word16(rom, 0x17A56));
    s.fall_mapping = TRY(word16(rom, 0x17616));
    s.husk_mapping = TRY(word16(rom, 0x179C4));
    s.debris_mapping = TRY(word16(rom, 0x17A26));
    s.appear_sound_index = TRY(byte(rom, 0x174B3));
    s.wait_mask_a = TRY(word(rom, 0x174D6));
    s.wait_base_a = TRY(word(rom, 0x174DA));
    s.y_mask_a = TRY(word16(rom, 0x17500));
    s.y_base_a = TRY(word(rom, 0x17504));
    s.wait_mask_b = TRY(word(rom, 0x175D0));
    s.wait_base_b = TRY(word(rom, 0x175D4));
    s.shot_dx = TRY(sword(rom, 0x1771C));
    s.shot_dy = TRY(sword(rom, 0x17720));
    s.wait_mask_c = TRY(word(rom, 0x17C2A));
    s.wait_base_c = TRY(word(rom, 0x17C2E));
    s.y_mask_c = TRY(word16(rom, 0x17C54));
    s.y_base_c = TRY(word(rom, 0x17C58));
    s.drop_step = TRY(sword(rom, 0x17D52));
    s.drop_speed = TRY(sword(rom, 0x17D58));
    s.drop_dx = TRY(sword(rom, 0x17D38));
    s.drop_dy = TRY(sword(rom, 0x17D44));
    s.landing = landing;
    s.start_ticks = TRY(word(rom, 0x17494));
    s.pass_ax = TRY(word(rom, 0x174A4));
    s.fly_vx = TRY(ulong(rom, 0x17518));
    s.shot_period = TRY(word(rom, 0x176FA));
    s.first_shot_delay = TRY(word(rom, 0x17520));
    s.turn_x = TRY(sword(rom, 0x17542));
    s.turn_ticks = TRY(word(rom, 0x17560));
    s.return_ax = TRY(word(rom, 0x1758E));
    s.back_x = TRY(word(rom, 0x175BA));
    s.shot_velocity = TRY(whole_pair(rom, 0x1772C, 0x17732));
    s.shot_ay = TRY(word(rom, 0x17738));
    s.enter_ax = TRY(sword(rom, 0x17BDC));
    s.enter_vx = TRY(ulong(rom, 0x17BE2));
    s.cruise_vx = TRY(ulong(rom, 0x17C0C));
    s.drop_count = TRY(word(rom, 0x17C60));
    s.hover_vx = TRY(ulong(rom, 0x17C88));
    s.hover_x = TRY(word(rom, 0x17CB8));
    s.return_vx = TRY(ulong(rom, 0x17CCE));
    s.return_x = TRY(sword(rom, 0x17CEC));
    s.drop_pause = TRY(word(rom, 0x17D90));
    s.fly_mapping = TRY(word16(rom, 0x17512));
    s.hover_mapping = TRY(word16(rom, 0x17C7C));
    s.drop_mapping = TRY(word16(rom, 0x17D4C));
    s.puff_mapping = TRY(word16(rom, 0x17930));
    s.shot_sound_index = TRY(byte(rom, 0x1774F));
    s.drop_power = TRY(param_byte(rom, 48));
    s.drop_sound_index = TRY(byte(rom, 0x17D63));
    s.variant = variant;
    return s;
}

Result<SpawnerParams> load_spawner_params(RomBytes rom, LandingParams const& landing)
{
    SpawnerParams e;
    // Sixteen signed words, 2 bytes apart, from 0x1733C.
    for (std::uint64_t i = 0; i < e.offsets_y.size(); ++i)
        e.offsets_y[i] = TRY(sword(rom, 0x1733C + 2 * i));
    // Each type word is shifted left by two, so a stored 0x1C becomes 0x70. The uint16 cast drops
    // bits shifted past bit 15: 0x4000 becomes 0.
    e.spawn_types = { static_cast<std::uint16_t>(TRY(word16(rom, 0x17344)) << 2),
                      static_cast<std::uint16_t>(TRY(word16(rom, 0x17346)) << 2) };
    e.spawn_dx = TRY(sword(rom, 0x17378));
    e.spawn_vx = TRY(sword_whole(rom, 0x17380));
    e.landing = landing;
    e.period = TRY(word16(rom, 0x173F8));
    e.spawn_box = TRY(word16(rom, 0x1738C));
    return e;
}

Result<WalkerParams> load_walker_params(RomBytes rom)
{
    WalkerParams e;
    // At most four 4-byte frames from E4_ATTACK_FRAMES. The frame is stored before its value is
    // tested, so a negative frame ends the list as its last element. Finding no negative frame is
    // not an error.
    for (std::uint64_t i = 0; i < 4; ++i) {
        auto const at = E4_ATTACK_FRAMES + 4 * i;
        StepFrame const frame { TRY(word16(rom, at)), TRY(sword(rom, at + 2)) };
        e.attack_frames.push_back(frame);
        if (frame.value < 0)
            break;
    }
    e.walk_out = TRY(read_four_pairs(rom, 0x1A9F0));
    e.walk_back = TRY(read_four_pairs(rom, 0x1AA00));
    e.fire_mapping = TRY(word16(rom, 0x1AB16));
    e.fire_tick = TRY(word(rom, 0x1AB20));
    e.near_x = TRY(word(rom, 0x1AAB2));
    e.attack_x = TRY(word(rom, 0x1AADE));
    e.step_budget = TRY(word(rom, 0x1AAB8));
    e.step_ticks = TRY(word(rom, 0x1AAC4));
    e.rest_ticks = TRY(word(rom, 0x1AB00));
    e.rest_mapping = TRY(word16(rom, 0x1A9E0));
    e.fall_mapping = TRY(word16(rom, 0x1AA20));
    e.shot_mapping = TRY(word16(rom, 0x1AC56));
    e.shot_power = TRY(param_byte(rom, 53));
    return e;
}

} // namespace quillon::enemies::types::round4
