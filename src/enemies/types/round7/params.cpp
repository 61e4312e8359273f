/*
 * Reads each round-7 enemy type's parameter record from fixed cartridge addresses through small
 * readers that differ by width and sign. TRY returns the first failed read's error at once, so a
 * loader yields either a complete record or that error. Frame lists are read in three ways: as
 * fixed counts, as short lists that end at a word with bit 15 set, or through read_word_sequence.
 * run_length_frames turns word lists into timed frames by merging neighbours that repeat.
 */
#include "enemies/types/round7/params.h"

#include "rom/reader.h"

namespace quillon::enemies::types::round7 {

namespace {

using rom::RomBytes;

// The names say how each value is read: word and word16 are unsigned words widened to 32 or 16
// bits, sword is a signed word, ulong is a long, and byte is a byte.
Result<std::uint32_t> word(RomBytes rom, std::uint64_t at) { return rom::read_word_u32(rom, at); }
Result<std::uint16_t> word16(RomBytes rom, std::uint64_t at) { return rom::read_word(rom, at); }
Result<std::int32_t> sword(RomBytes rom, std::uint64_t at) { return rom::read_signed_word(rom, at); }
Result<std::uint32_t> ulong(RomBytes rom, std::uint64_t at) { return rom::read_long(rom, at); }
Result<std::uint8_t> byte(RomBytes rom, std::uint64_t at) { return rom::read_byte(rom, at); }
Result<std::int32_t> sbyte(RomBytes rom, std::uint64_t at)
{
    // The byte is reinterpreted as signed, so 0xFF gives -1 and 0x7F gives 127.
    return static_cast<std::int8_t>(TRY(rom::read_byte(rom, at)));
}
// The byte at `at` indexes the object parameter table.
Result<std::uint8_t> param_byte(RomBytes rom, std::uint64_t at)
{
    return rom::read_object_param_byte(rom, TRY(rom::read_byte(rom, at)));
}

// Words up to the first with bit 15 set, never more than 16.
Result<std::vector<std::uint16_t>> short_list(RomBytes rom, std::uint64_t at)
{
    // The terminator is never included. Words 0x10, 0x12, 0x8000 give {0x10, 0x12}. If there is no
    // terminator within EMITTER_LIST_MAX words, exactly that many are returned, and a failed read
    // ends the list with its error.
    std::vector<std::uint16_t> out;
    for (std::uint64_t k = 0; k < EMITTER_LIST_MAX; ++k) {
        auto const w = TRY(word16(rom, at + 2 * k));
        if ((w & 0x8000) != 0)
            break;
        out.push_back(w);
    }
    return out;
}

} // namespace

// Only neighbours merge: words A, A, B, A with step 4 give (A, 8), (B, 4), (A, 4). An empty list
// gives an empty timeline. A long run wraps its duration past 65535 through the cast.
Timeline run_length_frames(std::vector<std::uint16_t> const& words, std::uint16_t step)
{
    Timeline out;
    for (auto w : words) {
        if (!out.empty() && out.back().mapping == w)
            out.back().duration = static_cast<std::uint16_t>(out.back().duration + step);
        else
            out.push_back({ w, step });
    }
    return out;
}

Result<SwooperParams> load_swooper_params(RomBytes rom)
{
    SwooperParams p;
    // The 65 wobble values are signed words read 4 bytes apart.
    for (std::uint64_t i = 0; i < p.wobble.size(); ++i)
        p.wobble[i] = TRY(sword(rom, SWOOPER_WOBBLE + 4 * i));
    p.rest_frame = TRY(word16(rom, 0x1C772));
    p.wreck_frame = TRY(word16(rom, 0x1CA9E));
    p.hover_height = TRY(word(rom, 0x1C780));
    p.trigger_range = TRY(word(rom, 0x1C78C));
    p.descent_speed = TRY(sword(rom, 0x1C7A4));
    p.stop_height = TRY(word(rom, 0x1C7B4));
    p.brake_ay = TRY(sword(rom, 0x1C7BE));
    p.rebound_speed = TRY(sword(rom, 0x1C7D8));
    p.swoop_ay = TRY(sword(rom, 0x1C828));
    p.swoop_vx = TRY(ulong(rom, 0x1C842));
    p.strafe_vx = TRY(ulong(rom, 0x1C898));
    p.aim_offset = TRY(word(rom, 0x1C868));
    p.dive_left_ax = TRY(sword(rom, 0x1C8BE));
    p.dive_right_ax = TRY(sword(rom, 0x1C934));
    p.dive_left_vy = TRY(ulong(rom, 0x1C8C4));
    p.dive_right_vy = TRY(ulong(rom, 0x1C93A));
    p.dive_left_ay = TRY(sword(rom, 0x1C8CC));
    p.dive_right_ay = TRY(sword(rom, 0x1C942));
    p.dive_left_limit = TRY(word16(rom, 0x1C8D2));
    p.dive_right_limit = TRY(word16(rom, 0x1C948));
    p.strafe_time = TRY(word(rom, 0x1C880));
    // The band's edges are measured from the aiming point, whose word is read with each.
    auto const top_offset = TRY(word(rom, 0x1C868));
    // The aim word at 0x1C868 is read three times, into aim_offset and into each band edge. A band
    // word of 40 with an aim word of 16 gives 56, summed in unsigned 32 bits.
    p.band_top = TRY(word(rom, 0x1C9C2)) + top_offset;
    auto const bottom_offset = TRY(word(rom, 0x1C868));
    p.band_bottom = TRY(word(rom, 0x1C9DA)) + bottom_offset;
    p.shot_vx = TRY(sword(rom, 0x1CA3E));
    p.shot_vy = TRY(sword(rom, 0x1CA42));
    p.shot_frame = TRY(word16(rom, 0x1CA6E));
    p.shot_power = TRY(param_byte(rom, 0x1CA27));
    p.shot_sound = TRY(byte(rom, 0x1CA79));
    p.fall_vy = TRY(ulong(rom, 0x1CAB0));
    p.wobble_start = TRY(word(rom, 0x1CADA));
    p.smoke_period = TRY(word(rom, 0x1CAD0));
    p.wreck_smoke_period = TRY(word(rom, 0x1CB74));
    p.wreck_time = TRY(word(rom, 0x1CB7E));
    p.smoke_dx = TRY(sbyte(rom, 0x1CAC5));
    p.smoke_dy = TRY(sbyte(rom, 0x1CACB));
    p.smoke_spread_x = TRY(byte(rom, 0x1CAB9));
    p.smoke_spread_y = TRY(byte(rom, 0x1CABF));
    std::vector<std::uint16_t> smoke;
    // There are exactly 12 smoke words, and each lasts one tick per occurrence.
    for (std::uint64_t i = 0; i < 12; ++i)
        smoke.push_back(TRY(word16(rom, SWOOPER_SMOKE + 2 * i)));
    p.smoke_frames = run_length_frames(smoke, 1);
    return p;
}

Result<CrawlerParams> load_crawler_params(RomBytes rom)
{
    CrawlerParams p;
    p.crawl_frame = TRY(word16(rom, 0x199BC));
    p.crawl_speed = TRY(sword(rom, 0x1996C));
    p.jump_wait_mask = TRY(word16(rom, 0x19978));
    p.jump_wait = TRY(word(rom, 0x1997C));
    p.wall_probe_dx = TRY(word(rom, 0x19988));
    p.start_shift = TRY(sbyte(rom, 0x199A1));
    p.side_probe_dx = TRY(sbyte(rom, 0x199E9));
    p.jump_vx = TRY(sbyte(rom, 0x19A09));
    p.jump_vy = TRY(sword(rom, 0x19A20));
    p.jump_gravity = TRY(word(rom, 0x19A26));
    p.head_room = TRY(word(rom, 0x19A56));
    p.landing_offset = TRY(sbyte(rom, 0x19A8F));
    p.defeat_gravity = TRY(word(rom, 0x19AE4));
    p.defeat_time = TRY(word(rom, 0x19AEA));
    return p;
}

Result<TurretParams> load_turret_params(RomBytes rom)
{
    TurretParams p;
    // The array sizes set the counts: 32 code bytes read one apart and 24 angle words read two
    // apart.
    for (std::uint64_t i = 0; i < p.direction_codes.size(); ++i)
        p.direction_codes[i] = TRY(byte(rom, TURRET_CODES + i));
    for (std::uint64_t i = 0; i < p.direction_angles.size(); ++i)
        p.direction_angles[i] = TRY(word16(rom, TURRET_ANGLES + 2 * i));
    p.alert_frame = TRY(word16(rom, 0x1A0C2));
    p.base_frame = TRY(word16(rom, 0x1A0C4));
    p.barrel_frame = TRY(word16(rom, 0x1A2D6));
    p.visible_depth = TRY(word(rom, 0x1A154));
    p.alert_range = TRY(word(rom, 0x1A1BA));
    p.alert_time = TRY(word(rom, 0x1A1CE));
    p.fire_delay = TRY(word(rom, 0x1A1F0));
    p.reload_time = TRY(word(rom, 0x1A20E));
    p.aim_dy = TRY(sword(rom, 0x1A268));
    p.shot_frame = TRY(word16(rom, 0x1A446));
    p.shot_power = TRY(param_byte(rom, 0x1A3D5));
    p.shot_sound = TRY(byte(rom, 0x1A451));
    p.fall_vy = TRY(ulong(rom, 0x1A34A));
    p.fall_gravity = TRY(word(rom, 0x1A352));
    p.spin_frames = TRY(sbyte(rom, 0x1A3A9));
    // Each debris word becomes a one-tick frame, and repeats stretch it.
    p.debris_frames = run_length_frames(TRY(rom::read_word_sequence(rom, TURRET_DEBRIS)), 1);
    p.debris_gravity = TRY(sword(rom, 0x1A39C));
    return p;
}

Result<EmitterParams> load_emitter_params(RomBytes rom)
{
    EmitterParams p;
    // Grow and shrink lists stop at a bit-15 word or at 16 entries. spark_frames stay raw words,
    // and spawn_charge_spark gives them 4 ticks each. hurt_time is not read here, so it keeps its
    // default of 14.
    p.grow_frames = TRY(short_list(rom, EMITTER_GROW));
    p.attr_word = TRY(word16(rom, 0x1ACC8));
    p.idle_frame = TRY(word16(rom, 0x1ACCE));
    p.charge_frame = TRY(word16(rom, 0x1AD42));
    p.charged_frame = TRY(word16(rom, 0x1AD4E));
    p.charge_steps = TRY(word(rom, 0x1AD3C));
    p.wait_base = TRY(word(rom, 0x1ACF0));
    p.fire_time = TRY(word(rom, 0x1ACF4));
    p.charge_time = TRY(word(rom, 0x1AD14));
    p.charge_sound = TRY(byte(rom, 0x1AD23));
    p.release_delay = TRY(word(rom, 0x1AD6E));
    p.fire_sound = TRY(byte(rom, 0x1B197));
    p.beam_dy = TRY(word(rom, 0x1B17E));
    p.beam_power = TRY(param_byte(rom, 0x1B15B));
    // The two hold words sit next to each other, and the braced list reads them left to right.
    p.hold_frames = { TRY(word16(rom, 0x1B142)), TRY(word16(rom, 0x1B144)) };
    p.shrink_frames = TRY(short_list(rom, EMITTER_SHRINK));
    p.smoke_time = TRY(word(rom, 0x1ADBE));
    p.smoke_sound = TRY(byte(rom, 0x1AF7F));
    p.smoke_attr = TRY(word16(rom, 0x1AF9E));
    p.smoke_angle = TRY(word(rom, 0x1AFBE));
    p.smoke_hold = TRY(word(rom, 0x1ADD4));
    p.debris_time = TRY(word(rom, 0x1ADEA));
    p.debris_sound = TRY(byte(rom, 0x1AE01));
    p.spark_frames = TRY(rom::read_word_sequence(rom, EMITTER_SPARKS));
    p.spark_attr = TRY(word16(rom, 0x1AF30));
    p.spark_dy = TRY(word(rom, 0x1AEDE));
    p.spark_dx = TRY(word(rom, 0x1AEF4));
    p.spark_stop = TRY(word(rom, 0x1AF3A));
    return p;
}

Result<RecoilGunParams> load_recoil_gun_params(RomBytes rom)
{
    RecoilGunParams p;
    p.active_width = TRY(word(rom, 0x1B296));
    p.attr_word = TRY(word16(rom, 0x1B2B8));
    p.base_frame = TRY(word16(rom, 0x1B2BE));
    p.charge_time = TRY(word(rom, 0x1B2EA));
    p.charge_sound = TRY(byte(rom, 0x1B2F3));
    p.fire_delay = TRY(word(rom, 0x1B30C));
    p.shots = TRY(word(rom, 0x1B312));
    p.recoil_time = TRY(word(rom, 0x1B328));
    p.recoil_dx = TRY(word(rom, 0x1B334));
    p.return_time = TRY(word(rom, 0x1B344));
    p.hurt_time = TRY(word(rom, 0x1B388));
    p.fall_vx = TRY(sword(rom, 0x1B3B8));
    p.fall_vy = TRY(sword(rom, 0x1B3BE));
    p.fall_gravity = TRY(word(rom, 0x1B3C4));
    p.fall_delay = TRY(word(rom, 0x1B3CA));
    p.debris_dy = TRY(sword(rom, 0x1B3EA));
    p.debris_sound = TRY(byte(rom, 0x1B3F7));
    p.shot_frame = TRY(word16(rom, 0x1B44E));
    p.shot_power = TRY(param_byte(rom, 0x1B41F));
    p.shot_sound = TRY(byte(rom, 0x1B459));
    p.shot_vx = TRY(sword(rom, 0x1B442));
    p.shot_ax = TRY(sword(rom, 0x1B448));
    return p;
}

Result<CannonParams> load_cannon_params(RomBytes rom)
{
    CannonParams p;
    // Each muzzle is a pair of signed bytes, dx then dy, two bytes per muzzle.
    for (std::uint64_t k = 0; k < p.muzzles.size(); ++k)
        p.muzzles[k] = { TRY(sbyte(rom, CANNON_MUZZLES + 2 * k)), TRY(sbyte(rom, CANNON_MUZZLES + 2 * k + 1)) };
    p.attr_word = TRY(word16(rom, 0x1B506));
    p.base_frame = TRY(word16(rom, 0x1B50C));
    p.shot_gap = TRY(word(rom, 0x1B56A));
    p.shot_frame = TRY(word16(rom, 0x1B638));
    p.shot_power = TRY(param_byte(rom, 0x1B5E9));
    p.shot_sound = TRY(byte(rom, 0x1B63D));
    p.shot_vx = TRY(sword(rom, 0x1B626));
    p.shot_vy = TRY(sword(rom, 0x1B62C));
    // This is the same address that load_recoil_gun_params uses for its hurt_time, so both types
    // share that value.
    p.hurt_time = TRY(word(rom, 0x1B388));
    p.explosion_dx = TRY(word(rom, 0x1B5CE));
    p.explosion_dy = TRY(word(rom, 0x1B5D2));
    // Each trail word lasts 2 ticks, and runs of the same word are merged.
    p.shot_trail = run_length_frames(TRY(rom::read_word_sequence(rom, CANNON_TRAIL)), 2);
    return p;
}

} // namespace quillon::enemies::types::round7
