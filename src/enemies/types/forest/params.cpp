/*
 * Reads the tuning values of the forest's enemy types from fixed cartridge addresses into one
 * ForestParams. There is one loader per type, and load_forest_params calls them in turn. Small
 * helpers turn raw operands into the forms the behaviour code uses: signed longs, speeds scaled by
 * 16, knockback triples, samurai mappings picked by a byte index into SAMURAI_POSE_TABLE, and
 * frame lists. Every read goes through TRY, so one failed read ends the whole load with that
 * result instead of a partly filled record.
 */
#include "enemies/types/forest/params.h"

#include "rom/reader.h"

namespace quillon::enemies::types::forest {

namespace {

using rom::RomBytes;

Result<std::int32_t> read_signed_long(RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(TRY(rom::read_long(rom, at)));
}

// A sword operand shifted left by 4: the cartridge keeps these speeds in 1/16 pixel.
Result<std::int32_t> read_speed_x16(RomBytes rom, std::uint64_t at)
{
    // The shift is done on the unsigned value so negative words keep their sign bits without
    // signed overflow. For example, -2 becomes 0xFFFFFFE0, which reads back as -32.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(rom::read_signed_word(rom, at))) << 4);
}

// Three operands that stand together: the longs at `first` and `second`, then the word at `third`.
Result<Knockback> read_knockback(RomBytes rom, std::uint64_t first, std::uint64_t second, std::uint64_t third)
{
    auto const values = TRY(rom::read_long_pair_and_word(rom, second, third, first));
    // The three values fill x speed, y speed and gravity in the order the reader returns them.
    return Knockback { static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]), values[2] };
}

// A mapping word of the samurai's pose table, picked by the byte at `index_at`.
Result<std::uint16_t> read_pose(RomBytes rom, std::uint64_t index_at)
{
    auto const index = TRY(rom::read_byte(rom, index_at));
    // The byte is a byte offset into the table, not a word index: an index of 6 reads the word 6
    // bytes past SAMURAI_POSE_TABLE.
    return rom::read_word(rom, SAMURAI_POSE_TABLE + index);
}

Result<std::vector<FrameStep>> read_frames(RomBytes rom, std::uint64_t at)
{
    auto const entries = TRY(rom::read_frame_list(rom, at, SAMURAI_POSE_TABLE));
    std::vector<FrameStep> steps;
    steps.reserve(entries.size());
    // Entries keep their order. Each duration becomes the step's end tick and each value its
    // mapping, which frame_at in the samurai code scans in that order.
    for (auto const& entry : entries)
        steps.push_back({ entry.duration, entry.value });
    return steps;
}

Result<NinjaParams> load_ninja(RomBytes rom)
{
    NinjaParams p;
    p.throw_poses = TRY(rom::read_words<4>(rom, 0x148B6));
    p.poses = TRY(rom::read_words<3>(rom, 0x14DBA));
    p.recover_pose = TRY(rom::read_word(rom, 0x148BE));
    p.hurt_pose = TRY(rom::read_word(rom, 0x148C2));
    p.wake_distance = TRY(rom::read_word_u32(rom, 0x149E8));
    p.appear_count = TRY(rom::read_word(rom, 0x14A5C));
    p.appear_mask = TRY(rom::read_word(rom, 0x14A68));
    p.appear_vx = TRY(read_signed_long(rom, 0x14A84));
    p.gravity = TRY(rom::read_word_u32(rom, 0x14AA4));
    p.jump_vy_random = TRY(rom::read_long(rom, 0x14BC6));
    p.jump_vy_up = TRY(read_signed_long(rom, 0x14BD8));
    p.jump_vy_level = TRY(read_signed_long(rom, 0x14BE4));
    p.throw_delay[0] = TRY(rom::read_word(rom, 0x14B32));
    p.throw_delay[1] = TRY(rom::read_word(rom, 0x14B42));
    p.windup_time = TRY(rom::read_word(rom, 0x14C28));
    p.release_time = TRY(rom::read_word(rom, 0x14CA2));
    p.recover_time = TRY(rom::read_word(rom, 0x14CCE));
    p.crouch_time = TRY(rom::read_word(rom, 0x14D08));
    p.star_step = TRY(read_speed_x16(rom, 0x14C54));
    auto const offsets = TRY(rom::read_offsets_record(rom, 0x1D1CE));
    // The record holds dx, dy for facing 0 and then dx, dy for facing 1, so elements 0 and 2 form
    // dx and elements 1 and 3 form dy.
    p.star_offsets = { { offsets[0], offsets[2] }, { offsets[1], offsets[3] } };
    // The last two are plain bytes.
    p.star_extra = { static_cast<std::uint32_t>(offsets[4]) & 0xFF, static_cast<std::uint32_t>(offsets[5]) & 0xFF };
    p.knockback = TRY(read_knockback(rom, 0x14D5A, 0x14D62, 0x14D68));
    return p;
}

Result<KomusoParams> load_komuso(RomBytes rom)
{
    KomusoParams p;
    p.poses = TRY(rom::read_words<6>(rom, 0x15C9E));
    p.speed = TRY(read_speed_x16(rom, 0x15CAC));
    p.hurt_pose = TRY(rom::read_word(rom, 0x15CB0));
    p.attack_mask = TRY(rom::read_word(rom, 0x15D5A));
    p.step_mask = TRY(rom::read_word(rom, 0x15D74));
    p.windup_time = TRY(rom::read_word(rom, 0x15DF2));
    p.recover_time = TRY(rom::read_word(rom, 0x15E14));
    p.knockback = TRY(read_knockback(rom, 0x15EA6, 0x15EAE, 0x15EBC));
    // Four signed bytes in a row: dx and dy for facing 0, then for facing 1.
    p.object_offsets.dx[0] = TRY(rom::read_signed_byte(rom, 0x15F6C));
    p.object_offsets.dy[0] = TRY(rom::read_signed_byte(rom, 0x15F6D));
    p.object_offsets.dx[1] = TRY(rom::read_signed_byte(rom, 0x15F6E));
    p.object_offsets.dy[1] = TRY(rom::read_signed_byte(rom, 0x15F6F));
    p.object_step = TRY(rom::read_long(rom, 0x15FC6));
    p.object_power = TRY(rom::read_byte(rom, 0x1FC1D));
    return p;
}

Result<HopperParams> load_hopper(RomBytes rom)
{
    HopperParams p;
    p.poses = TRY(rom::read_words<6>(rom, 0x16958));
    p.wake_distance = TRY(rom::read_word_u32(rom, 0x169D8));
    p.appear_count = TRY(rom::read_word(rom, 0x169E2));
    p.appear_mask = TRY(rom::read_word(rom, 0x169EC));
    // The signed word lands in the upper, whole-pixel half, so -3 becomes 0xFFFD0000.
    p.appear_vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(rom::read_signed_word(rom, 0x16A26))) << 16);
    p.appear_gravity = TRY(rom::read_word_u32(rom, 0x16A20));
    p.fast_speed = TRY(rom::read_long(rom, 0x16A48));
    p.floor_dy = TRY(rom::read_signed_word(rom, 0x16A82));
    p.late_fall_count = TRY(rom::read_word(rom, 0x16A6A));
    p.land_wait = TRY(rom::read_word(rom, 0x16AA2));
    p.home_left = TRY(rom::read_word_u32(rom, 0x16AB6));
    p.home_right = TRY(rom::read_word_u32(rom, 0x16AC8));
    p.leave_vy = TRY(read_signed_long(rom, 0x16B7A));
    p.hurt_land_wait = TRY(rom::read_word(rom, 0x16B5C));
    p.jump_vy = TRY(rom::read_long(rom, 0x16BEE));
    p.gravity = TRY(rom::read_word_u32(rom, 0x16BF6));
    p.jump_vx = TRY(read_signed_long(rom, 0x16BFC));
    p.gravity_mask = TRY(rom::read_word(rom, 0x16C28));
    return p;
}

Result<SamuraiParams> load_samurai(RomBytes rom)
{
    SamuraiParams p;
    p.leader_walk_frames = TRY(read_frames(rom, 0x1BD14));
    p.attack_frames = TRY(read_frames(rom, 0x1BDA2));
    p.defeat_frames = TRY(read_frames(rom, 0x1BEB8));
    p.stand_pose = TRY(read_pose(rom, 0x1BD11));
    p.hurt_pose = TRY(read_pose(rom, 0x1BE69));
    p.sword_mapping = TRY(read_pose(rom, 0x1C1C9));
    // Only the low seven bits are kept; attack compares them with a frame index.
    p.strike_frame = TRY(rom::read_byte(rom, 0x1BD8F)) & 0x7F;
    p.idle_time = TRY(rom::read_word(rom, 0x1BC0C));
    p.fire_time = TRY(rom::read_word(rom, 0x1BC30));
    p.rest_time = TRY(rom::read_word(rom, 0x1BDE8));
    p.stun_time = TRY(rom::read_word(rom, 0x1BE4A));
    // The cartridge loads the timer and counts it down by a second operand before the flash shows.
    auto const flash = TRY(rom::read_word(rom, 0x1BE5A));
    // The stored flash time is the first operand minus the second, kept to 16 bits; operands of 40
    // and 8 give 32.
    p.flash_time = static_cast<std::uint16_t>(flash - TRY(rom::read_word(rom, 0x1BE9C)));
    auto const defeat_flash = TRY(rom::read_word(rom, 0x1BF20));
    p.defeat_flash_time = static_cast<std::uint16_t>(defeat_flash - TRY(rom::read_word(rom, 0x1BFAE)));
    p.defeat_vx = TRY(rom::read_long(rom, 0x1BF3C));
    p.defeat_wait[0] = TRY(rom::read_word(rom, 0x1BFDA));
    p.defeat_wait[1] = TRY(rom::read_word(rom, 0x1BFF0));
    p.leader_walk_speed = TRY(rom::read_long(rom, 0x1BCD0));
    p.leader_walk_min = TRY(rom::read_word_u32(rom, 0x1BCF2));
    p.leader_walk_max = TRY(rom::read_word_u32(rom, 0x1BCD8));
    p.sword_base_dx = TRY(rom::read_signed_word(rom, 0x1C0E6));
    p.sword_dx = TRY(rom::read_signed_word(rom, 0x1C118));
    p.sword_step = TRY(rom::read_long(rom, 0x1C110));
    p.sword_power = TRY(rom::read_byte(rom, 0x1FC28));
    p.leader_wave_vx = TRY(rom::read_long(rom, 0x1C160));
    p.leader_wave_ax = TRY(rom::read_word_u32(rom, 0x1C16C));
    p.leader_wave_dx = TRY(rom::read_signed_word(rom, 0x1C14E));
    p.leader_wave_lifetime = TRY(rom::read_word(rom, 0x1C176));
    p.leader_entry_x = TRY(rom::read_word_u32(rom, 0x1C65A));
    p.leader_trigger_distance = TRY(rom::read_word_u32(rom, 0x1C69A));
    p.leader_fight_line = TRY(rom::read_word_u32(rom, 0x1C6E4));
    return p;
}

} // namespace

// The types load in this order, and the first failure is returned at once without loading the
// rest.
Result<ForestParams> load_forest_params(RomBytes rom)
{
    ForestParams params;
    params.ninja = TRY(load_ninja(rom));
    params.komuso = TRY(load_komuso(rom));
    params.hopper = TRY(load_hopper(rom));
    params.samurai = TRY(load_samurai(rom));
    return params;
}

} // namespace quillon::enemies::types::forest
