/*
 * Builds the round 2 enemy parameter structs from the ROM image by reading words, bytes, pointers
 * and sound rows at fixed addresses. Each read goes through TRY, so the first failed read returns
 * its error from the loader. Small helpers decode shapes used by more than one type: offset
 * records, scaled pairs, break-piece lists, scripts, chain frames and carrier flight. The type 08
 * carrier and the mid-boss kite both load their flight from load_carrier_params. Loaders that hold
 * vectors read them before the braced initializer and move them in afterward.
 */
#include "enemies/types/round2/params.h"

#include "enemies/param_reads.h"
#include "rom_regions/regions.h"
#include "sound_ids/sound_ids.h"

namespace quillon::enemies::types::round2 {

namespace {

using rom::RomBytes;
using sound_ids::SoundTable;

using namespace param_reads;

// The count field of a quick instruction: bits 9..11, where 0 stands for 8.
Result<std::int32_t> quick_operand(RomBytes rom, std::uint64_t at)
{
    // Only bits 9 to 11 of the word are used. For example, 0x5C00 gives 6, and a word with those
    // bits clear gives 8, so the result is always between 1 and 8.
    auto const q = (TRY(rom::read_word(rom, at)) >> 9) & 7;
    return q == 0 ? 8 : static_cast<std::int32_t>(q);
}

// The mid-boss's four spin frames as byte offsets from a base read later.
Result<std::array<std::uint8_t, 4>> spin_offsets(RomBytes rom)
{
    // Four consecutive bytes, in order. offset_tile_quad later adds a base to each of them.
    return std::array<std::uint8_t, 4> { TRY(byte(rom, 0x1572C)), TRY(byte(rom, 0x1572D)), TRY(byte(rom, 0x1572E)),
                                         TRY(byte(rom, 0x1572F)) };
}

Result<combat::ExplosionParams> mid_boss_explosion(RomBytes rom)
{
    // Both shifts are single bytes. The sound is resolved through the effect table rather than
    // kept as a raw byte.
    return combat::ExplosionParams { .vy_shift = TRY(byte(rom, 0x156E3)),
                                     .vx_shift = TRY(byte(rom, 0x156E1)),
                                     .sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x36D97)) };
}

} // namespace

Result<Offsets> read_offsets(RomBytes rom, std::uint64_t at)
{
    auto const v = TRY(rom::read_offsets_record(rom, at));
    // The record holds six values. The first four are kept whole, and the last two are narrowed to
    // bytes.
    return Offsets { { v[0], v[1], v[2], v[3] }, { static_cast<std::uint8_t>(v[4]), static_cast<std::uint8_t>(v[5]) } };
}

std::array<std::uint16_t, 4> offset_tile_quad(std::array<std::uint8_t, 4> bytes, std::uint16_t base)
{
    std::array<std::uint16_t, 4> out {};
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint16_t>(bytes[i] + base);
    return out;
}

Result<Pair> read_sword_pair_x16(RomBytes rom, std::uint64_t position)
{
    // Both signed words are scaled by 16. A stored -3 becomes -48.
    return Pair { TRY(sword(rom, position)) * 16, TRY(sword(rom, position + 2)) * 16 };
}

Result<BreakPieces> read_break_pieces(RomBytes rom, std::uint64_t index)
{
    BreakPieces out;
    // Each index selects a 4-byte pointer. The pointer leads to up to eight 8-byte piece records.
    auto const p = TRY(rom_regions::read_pointer(rom, BREAK_PIECE_POINTERS + 4 * index));
    for (std::uint64_t k = 0; k < 8; ++k) {
        auto const at = p + 8 * k;
        auto const m = TRY(sword(rom, at));
        // A negative first word ends the list early. A list with no such word stops after eight
        // pieces.
        if (m < 0)
            break;
        auto const a = TRY(sword(rom, at + 2));
        auto const b = TRY(sword(rom, at + 4));
        auto const c = TRY(word(rom, at + 6));
        // The fourth word picks a 2-byte entry from the x-speed table, and that entry is scaled by
        // 16.
        auto const w = TRY(word(rom, BREAK_PIECE_VX_WORDS + 2 * std::uint64_t { c }));
        out.pieces.push_back({ a, b, static_cast<std::int16_t>(m), static_cast<std::int32_t>(w * 16) });
    }
    // These three shared values come from fixed addresses whatever the index.
    out.vy = TRY(rom::read_long(rom, 0x162D4));
    out.gravity = TRY(word(rom, 0x162CE));
    out.bounces = TRY(byte(rom, 0x162F7));
    return out;
}

Result<std::vector<ScriptStep>> read_kusarigama_script(RomBytes rom, std::uint64_t index)
{
    std::vector<ScriptStep> steps;
    auto const p = TRY(rom_regions::read_pointer(rom, SCRIPT_POINTERS + 4 * index));
    for (std::uint64_t k = 0; k < 16; ++k) {
        auto const first = TRY(word16(rom, p + 4 * k));
        // A first word with bit 15 set ends the script and is not itself stored. If the very first
        // step has that bit, the script is empty.
        if ((first & 0x8000) != 0)
            return steps;
        steps.push_back({ static_cast<std::int16_t>(first), TRY(word16(rom, p + 4 * k + 2)) });
    }
    // Reached only when none of the 16 steps carried the end bit.
    return fail("unterminated $E0 script");
}

Result<ChainFrames> read_chain_frames(RomBytes rom, std::uint64_t index)
{
    auto const words = TRY(rom::read_words<8>(rom, CHAIN_FRAMES + 16 * index));
    ChainFrames frames {};
    for (std::size_t i = 0; i < 4; ++i)
        frames[i] = { static_cast<std::int16_t>(words[2 * i]), (words[2 * i + 1] & 0x0800) != 0 };
    return frames;
}

Result<CarrierParams> load_carrier_params(RomBytes rom)
{
    return CarrierParams {
        .puff_dx_odd = TRY(word(rom, 0x15A2A)),
        .puff_dy_odd = TRY(quick_operand(rom, CARRIER_PUFF_DY_INSTRUCTION)),
        .puff_vx = TRY(word(rom, 0x15A38)),
        .puff_vy = TRY(word(rom, 0x15A3E)),
        .fly_vx = TRY(slong(rom, 0x158AC)),
        .fly_vy = TRY(slong(rom, 0x158B4)),
        .entry_screen_x = TRY(word(rom, 0x158CE)),
        .entry_dy = TRY(word(rom, 0x158D2)),
        .puff_dx = TRY(sword(rom, 0x15A0C)),
        .puff_dy = TRY(sword(rom, 0x15A10)),
        .fly_gravity = TRY(sword(rom, 0x158BC)),
        .circle_time = TRY(word(rom, 0x15908)),
        .frame_base = TRY(word16(rom, 0x158DE)),
        .puff_mapping = TRY(word16(rom, 0x15A1C)),
    };
}

Result<Enemy04Params> load_enemy04_params(RomBytes rom)
{
    return Enemy04Params {
        .throw_recipe = { .throw_offsets = TRY(read_offsets(rom, 0x13254)),
                          .puff_offsets = TRY(read_offsets(rom, 0x1325A)),
                          .puff_kind = 0,
                          .speed = TRY(slong(rom, 0x1CD86)),
                          .mapping = TRY(word16(rom, 0x1CD62)),
                          .power = TRY(param_byte(rom, 0)),
                          .sound = TRY(byte(rom, 0x1327F)) },
        .walk_frame_count = TRY(word(rom, 0x131CC)),
        .walk_time = TRY(word(rom, 0x1302E)),
        .throw_windup_time = TRY(word(rom, 0x13080)),
        .high_throw_windup_time = TRY(word(rom, 0x1309A)),
        .throw_hold_time = TRY(word(rom, 0x130BC)),
        .throw_recover_time = TRY(word(rom, 0x130DA)),
        .high_throw_recover_time = TRY(word(rom, 0x13114)),
        .walk_speed = TRY(sword_whole(rom, 0x1301C)),
        .fall_gravity = TRY(word(rom, 0x13180)),
        .fall_vy = TRY(sword(rom, 0x13186)),
        .watch_dx = TRY(word(rom, 0x13240)),
        .watch_dy = TRY(word(rom, 0x13244)),
        .walk_frame_base = TRY(word16(rom, 0x131D2)),
        .throw_pose = TRY(word16(rom, 0x1307A)),
        .high_throw_pose = TRY(word16(rom, 0x1308E)),
        .fall_pose = TRY(word16(rom, 0x12F9C)),
        .defeat_phase = TRY(word16(rom, 0x13000)),
        .hurt_phase = TRY(word16(rom, 0x13006)),
        .failed_throw_sound = TRY(byte(rom, 0x13287)),
    };
}

Result<Enemy08Params> load_enemy08_params(RomBytes rom)
{
    return Enemy08Params {
        .send_screen_x = TRY(sword(rom, 0x13344)),
        .send_dy = TRY(word(rom, 0x13350)),
        .carrier = TRY(load_carrier_params(rom)),
        .drop_gravity = TRY(word(rom, 0x1340A)),
        .send_pose = TRY(word16(rom, 0x13364)),
        .drop_pose = TRY(word16(rom, 0x13424)),
    };
}

Result<Enemy0CParams> load_enemy0c_params(RomBytes rom)
{
    return Enemy0CParams {
        .star_offsets = TRY(read_offsets(rom, 0x1D1CE)),
        .entry_y_limit = TRY(word(rom, 0x13474)),
        .run_y = TRY(word(rom, 0x1350A)),
        .reentry_screen_x = TRY(word(rom, 0x13502)),
        .exit_dx = TRY(word(rom, 0x13576)),
        .jump_vy = TRY(sword(rom, 0x13544)),
        .jump_gravity = TRY(word(rom, 0x1354A)),
        .jump_vx = TRY(sword(rom, 0x13550)),
        .leave_vx = TRY(sword(rom, 0x135E6)),
        .sent_pose = TRY(word16(rom, 0x13364)),
        .run_frame_base = TRY(word16(rom, 0x1368C)),
        .jump_pose = TRY(word16(rom, 0x13556)),
        .apex_pose = TRY(word16(rom, 0x136A6)),
        .star_pose = TRY(word16(rom, 0x136B6)),
        .leave_pose = TRY(word16(rom, 0x135E0)),
        .defeat_pose = TRY(word16(rom, 0x13618)),
        .defeat_phase = TRY(word16(rom, 0x13492)),
        .star_sound = TRY(byte(rom, 0x13667)),
    };
}

Result<Enemy1CParams> load_enemy1c_params(RomBytes rom)
{
    // Read before the initializer because spin_poses needs these bytes together with a base word.
    auto const spin_bytes = TRY(spin_offsets(rom));
    return Enemy1CParams {
        .landing_vx = TRY(sword_whole(rom, 0x153CA)),
        .landing_ax = TRY(sword(rom, 0x153D0)),
        .pause_mask = TRY(word16(rom, 0x15440)),
        .pause_time = TRY(word(rom, 0x15444)),
        .leap_v = TRY(sword_pair(rom, 0x15468, 0x1546E)),
        .leap_gravity = TRY(sword(rom, 0x15474)),
        .guard_count = TRY(word(rom, 0x15480)),
        .leap_pose = TRY(word16(rom, 0x1547A)),
        .drop_delay = TRY(word(rom, 0x15486)),
        .return_mask = TRY(word16(rom, 0x154EE)),
        .return_time = TRY(word(rom, 0x154F2)),
        .land_vx = TRY(sword_whole(rom, 0x155B4)),
        .land_ax = TRY(sword(rom, 0x155BA)),
        .rest_mask = TRY(word16(rom, 0x155DC)),
        .rest_time = TRY(word(rom, 0x155E0)),
        .run_frame_count = TRY(word(rom, 0x15718)),
        .run_frame_base = TRY(word16(rom, 0x15724)),
        .spin_poses = offset_tile_quad(spin_bytes, TRY(word16(rom, 0x15740))),
        .vulnerable_phase = TRY(word16(rom, 0x1574E)),
        .vulnerable_dx = TRY(word(rom, 0x15758)),
        .weapon_offset = { TRY(word(rom, 0x15A74)), TRY(word(rom, 0x15A78)) },
        .kite = TRY(load_carrier_params(rom)),
        .kite_circle_time = TRY(word16(rom, 0x15366)),
        .dismount_dx = TRY(quick_operand(rom, DISMOUNT_DX_INSTRUCTION)),
        .dismount_v = TRY(sword_pair(rom, 0x15394, 0x1539A)),
        .dismount_gravity = TRY(sword(rom, 0x153A0)),
        .dismount_pose = TRY(word16(rom, 0x153A6)),
        .arrival_y = TRY(word(rom, 0x153B6)),
        .wait_time = TRY(word(rom, 0x153FA)),
        .run_vx = TRY(sword_whole(rom, 0x1544C)),
        .turn_vx = -TRY(sword(rom, 0x1550A)),
        .ground_y = TRY(word(rom, 0x154B8)),
        .attack_range = TRY(word(rom, 0x15528)),
        .attack_v = TRY(sword_pair(rom, 0x1552E, 0x15534)),
        .attack_gravity = TRY(sword(rom, 0x1553A)),
        .attack_pose = TRY(word16(rom, 0x15540)),
        .attack_time = TRY(word(rom, 0x15546)),
        .strike_v = TRY(sword_pair(rom, 0x15570, 0x15576)),
        .strike_a = TRY(sword_pair(rom, 0x1557C, 0x15582)),
        .strike_pose = TRY(word16(rom, 0x15588)),
        .knock_v = TRY(sword_pair(rom, 0x15606, 0x1560C)),
        .knock_ax = TRY(sword(rom, 0x15612)),
        .knock_pose = TRY(word16(rom, 0x15600)),
        .knock_gravity = TRY(sword(rom, 0x15618)),
        .hurt_spark_word = TRY(word(rom, 0x15860)),
        .hurt_spark_vy = TRY(sword(rom, 0x15866)),
        .hurt_spark_gravity = TRY(sword(rom, 0x1586C)),
        .hurt_spark_mapping = TRY(word16(rom, 0x1585A)),
        .hurt_spark_vx = TRY(sword(rom, 0x15872)),
        .defeat_vx = TRY(sword_whole(rom, 0x156A4)),
        .defeat_time = TRY(word(rom, 0x156B0)),
        .defeat_explosion = TRY(mid_boss_explosion(rom)),
        .defeat_pause = TRY(word(rom, 0x15700)),
        .clear_time = TRY(word(rom, 0x13B2E)),
        .weapon_floor = TRY(word(rom, 0x15AB8)),
        .guard_dy = TRY(sword(rom, 0x15B1E)),
        .guard_vy = TRY(sword_whole(rom, 0x15B32)),
        .guard_gravity = TRY(sword(rom, 0x15B38)),
        .guard_attr = TRY(word16(rom, 0x15B26)),
        .guard_pose = TRY(word16(rom, 0x15B2C)),
        .guard_sound = TRY(byte(rom, 0x15B41)),
        .palette = TRY(rom::read_words<7>(rom, 0x42DF4)),
        .run_pose = TRY(word16(rom, 0x153E4)),
        .apex_pose = TRY(word16(rom, 0x1555E)),
        .defeat_pose = TRY(word16(rom, 0x156AA)),
        .weapon_mapping = TRY(word16(rom, 0x15A60)),
        .music = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Music, 0x1535B)),
        .attack_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Voice, 0x1554F)),
        .strike_sound = TRY(byte(rom, 0x15597)),
        .blast_sound = TRY(byte(rom, 0x156CB)),
        .last_blast_sound = TRY(byte(rom, 0x15709)),
        .clear_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Music, 0x13B37)),
        .weapon_power = TRY(param_byte(rom, 0x39)),
        .knock_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Voice, 0x15AE5)),
    };
}

Result<GuardParams> load_enemy94_params(RomBytes rom)
{
    return GuardParams {
        .piece_a_v = TRY(read_sword_pair_x16(rom, 0x15C2E)),
        .piece_b_v = TRY(read_sword_pair_x16(rom, 0x15C32)),
        .walk_speed = TRY(word(rom, 0x1ED6)),
        .fall_dy = TRY(word(rom, 0x15BA0)),
        .landing_y = TRY(word(rom, 0x15BA4)),
        .piece_a_mapping = TRY(word16(rom, 0x15B4C)),
        .piece_b_mapping = TRY(word16(rom, 0x15B4E)),
        .piece_gravity = TRY(sword(rom, 0x15C72)),
        .piece_word = TRY(word(rom, 0x15C78)),
        .spark_dy = TRY(word(rom, 0x15C26)),
        .break_phase = TRY(word16(rom, 0x15B88)),
    };
}

Result<Enemy2CParams> load_enemy2c_params(RomBytes rom)
{
    // Index 1 of the break-piece table.
    auto pieces = TRY(read_break_pieces(rom, 1));
    // The pieces join after the braces: a TRY that returns from inside
    // them leaves the members already built there undestroyed.
    Enemy2CParams out {
        .throw_recipe = { .throw_offsets = {},
                          .puff_offsets = TRY(read_offsets(rom, 0x36CFC)),
                          .puff_kind = 1,
                          .speed = TRY(slong(rom, 0x1DBAE)),
                          .mapping = TRY(word16(rom, 0x1DB78)),
                          .power = TRY(param_byte(rom, 0x24)),
                          .sound = TRY(byte(rom, 0x16527)) },
        .throw_origin = { TRY(sword_pair(rom, 0x1DB70, 0x1DB72)), TRY(sword_pair(rom, 0x1DB74, 0x1DB76)) },
        .idle_time = TRY(word(rom, 0x163DC)),
        .burst_count = TRY(word(rom, 0x163E2)),
        .watch_dy = TRY(word(rom, 0x16404)),
        .throw_interval = TRY(word(rom, 0x16422)),
        .defeat_vy = TRY(rom::read_long(rom, 0x16476)),
        .defeat_gravity = TRY(word(rom, 0x1647E)),
        .defeat_vx = TRY(rom::read_long(rom, 0x16484)),
        .defeat_time = TRY(word(rom, 0x16496)),
        .fall_gravity = TRY(word(rom, 0x164CE)),
        .pose = TRY(word16(rom, 0x16340)),
        .reload_pose = TRY(word16(rom, 0x1633E)),
        .defeat_pose = TRY(word16(rom, 0x16356)),
        .defeat_phase = TRY(word16(rom, 0x16392)),
    };
    out.pieces = std::move(pieces);
    return out;
}

Result<PickupScheduler> load_pickup_scheduler(RomBytes rom)
{
    PickupScheduler out;
    for (std::uint64_t s = 0; s < out.schedules.size(); ++s) {
        auto const p = TRY(rom_regions::read_pointer(rom, SCHEDULE_POINTERS + 4 * s));
        for (std::uint64_t k = 0;; ++k) {
            auto const w = TRY(word16(rom, p + 4 * k));
            if (w == 0xFFFF)
                break;
            // Checked after the terminator test, so a schedule may hold exactly
            // MAX_SCHEDULE_ENTRIES entries before its 0xFFFF.
            if (k == MAX_SCHEDULE_ENTRIES)
                return fail("unterminated $3629C schedule");
            auto const b2 = TRY(byte(rom, p + 4 * k + 2));
            auto const b3 = TRY(byte(rom, p + 4 * k + 3));
            // The low 15 bits give the value and bit 15 gives the flag, with the two trailing
            // bytes stored in swapped order. For example, w 0x8005 gives value 5 with the flag
            // set.
            out.schedules[s].push_back({ w & 0x7FFF, b3, b2, (w & 0x8000) != 0 });
        }
    }
    out.spawn_dx = TRY(word16(rom, 0x361B8));
    out.speed = TRY(sword_whole(rom, 0x36208));
    return out;
}

Result<EnemyB0Params> load_enemyb0_params(RomBytes rom)
{
    // The first four poses come from the frame base. A fifth is read 8 bytes on and added as the
    // last pose.
    auto const poses = TRY(rom::read_words<4>(rom, GUN_POST_FRAME_BASE));
    auto slide_in = TRY(rom::read_frame_list(rom, GUN_POST_FRAME_LISTS[0], GUN_POST_FRAME_BASE));
    auto slide_back = TRY(rom::read_frame_list(rom, GUN_POST_FRAME_LISTS[1], GUN_POST_FRAME_BASE));
    auto fire = TRY(rom::read_frame_list(rom, GUN_POST_FRAME_LISTS[2], GUN_POST_FRAME_BASE));
    // The frame lists join after the braces: a TRY that returns from inside
    // them leaves the members already built there undestroyed.
    EnemyB0Params out {
        .muzzle_offsets = TRY(read_offsets(rom, 0x19602)),
        .slide_dx = TRY(word(rom, 0x19318)),
        .aim_time = TRY(word(rom, 0x19386)),
        .slide_ticks = TRY(word(rom, 0x193CE)),
        .slide_speed = TRY(rom::read_long(rom, 0x193D8)),
        .fire_delay = TRY(word(rom, 0x194E4)),
        .band_dy = TRY(word(rom, 0x19336)),
        .band_height = TRY(word(rom, 0x1933A)),
        .shot_dx = TRY(sword(rom, 0x19584)),
        .shot_dy = TRY(sword(rom, 0x195A6)),
        .shot_shift = 2,
        .poses = { poses[0], poses[1], poses[2], poses[3], TRY(word16(rom, GUN_POST_FRAME_BASE + 8)) },
        .shot_angle = TRY(word16(rom, 0x19580)),
        .shot_mapping = TRY(word16(rom, 0x3041A)),
        .shot_power = TRY(param_byte(rom, 0x2A)),
        .fire_sound = TRY(byte(rom, 0x1955B)),
    };
    out.slide_in_frames = std::move(slide_in);
    out.slide_back_frames = std::move(slide_back);
    out.fire_frames = std::move(fire);
    return out;
}

Result<KusarigamaParams> load_kusarigama_params(RomBytes rom)
{
    KusarigamaParams out;
    // Each script index is read in turn. The first unterminated or unreadable script fails the
    // whole load.
    for (std::uint64_t i = 0; i < out.scripts.size(); ++i)
        out.scripts[i] = TRY(read_kusarigama_script(rom, i));
    // Two chain-frame sets, indices 0 and 1, each 16 bytes apart in the table.
    out.chain_frames = { TRY(read_chain_frames(rom, 0)), TRY(read_chain_frames(rom, 1)) };
    out.throw_dy = TRY(sword_pair(rom, 0x1A808, 0x1A80A));
    out.wake_range = TRY(word(rom, 0x1A5AC));
    out.close_range = TRY(word(rom, 0x1A5EC));
    out.wind_time = TRY(word(rom, 0x1A5B2));
    out.centre_range = TRY(word(rom, 0x1A674));
    out.catch_range = TRY(word(rom, 0x1A69E));
    out.throw_dx = TRY(word(rom, 0x1A80C));
    out.throw_speed = TRY(rom::read_long(rom, 0x1A84C));
    out.throw_decel = TRY(sword(rom, 0x1A852));
    out.defeat_vy = TRY(rom::read_long(rom, 0x1A754));
    out.defeat_gravity = TRY(word(rom, 0x1A75C));
    out.defeat_vx = TRY(rom::read_long(rom, 0x1A76A));
    out.drop_offset = TRY(sword_pair(rom, 0x1A502, 0x1A504));
    out.drop_vy = TRY(sword_whole(rom, 0x1A506));
    out.drop_mapping = TRY(word16(rom, 0x1A500));
    out.drop_gravity = TRY(word(rom, 0x1A508));
    out.idle_pose = TRY(word16(rom, 0x1A59E));
    out.defeat_pose = TRY(word16(rom, 0x1A4FE));
    out.slash_mapping = TRY(word16(rom, 0x1AC56));
    out.sickle_power = TRY(param_byte(rom, 0x0A));
    out.throw_sound = TRY(byte(rom, 0x1A897));
    out.slash_power = TRY(param_byte(rom, 0x35));
    return out;
}

} // namespace quillon::enemies::types::round2
