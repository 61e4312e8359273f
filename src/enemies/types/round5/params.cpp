/*
 * Reads the commando's and the bomb thrower's parameter records from the cartridge image, one
 * value per TRY, so the first failing read becomes the loader's result. The bomb thrower's record
 * nests a bomb record from load_enemy28_bomb_params and break pieces from round 2's reader. The
 * commando's record is flat apart from its colour tables, muzzle pairs and explosion settings.
 */
#include "enemies/types/round5/params.h"

#include "enemies/param_reads.h"
#include "rom/reader.h"
#include "sound_ids/sound_ids.h"

namespace quillon::enemies::types::round5 {

namespace {

using rom::RomBytes;
using sound_ids::SoundTable;
using namespace param_reads;

} // namespace

// Fields are filled in the order the cartridge's values are read, which decides the first error.
Result<CommandoParams> load_commando_params(RomBytes rom)
{
    // The 32 index bytes run from 0x13762 to 0x13781, ending right where COMMANDO_COLOURS begins.
    CommandoParams p;
    for (std::size_t i = 0; i < HEALTH_COLOURS; ++i)
        p.colour_index[i] = TRY(byte(rom, COMMANDO_COLOUR_INDEX + i));
    // Records sit 12 bytes apart, six words each: record 6 starts at 0x137CA and its last word
    // ends just before 0x137D6, the entry_frame address.
    for (std::size_t i = 0; i < COLOUR_RECORDS; ++i)
        p.colours[i] = TRY(rom::read_words<6>(rom, COMMANDO_COLOURS + 12 * i));
    p.flash_colour = TRY(word16(rom, 0x13850));
    p.entry_x = TRY(word(rom, 0x13BE8));
    p.entry_y = TRY(word(rom, 0x13BF0));
    p.entry_frame = TRY(word16(rom, 0x137D6));
    p.stand_frame = TRY(word16(rom, 0x13912));
    p.aim_frame = TRY(word16(rom, 0x139EA));
    p.recoil_frame = TRY(word16(rom, 0x13BCE));
    p.stand_time = TRY(word(rom, 0x13918));
    p.lunge_wait = TRY(word(rom, 0x13982));
    p.aim_time = TRY(word(rom, 0x139D6));
    p.volley = TRY(word(rom, 0x139DC));
    p.fire_hold = TRY(word(rom, 0x13A22));
    p.recoil_time = TRY(word(rom, 0x13A3A));
    p.dash_count = TRY(word(rom, 0x139D0));
    p.damage_limit = TRY(word(rom, 0x13A76));
    p.lunge_speed = TRY(sword(rom, 0x13C6E));
    p.lunge_accel = TRY(sword(rom, 0x13C72));
    p.dash_speed = TRY(sword(rom, 0x13C78));
    p.dash_accel = TRY(sword(rom, 0x13C7C));
    p.reentry_x[0] = TRY(sword(rom, 0x13A8C));
    p.reentry_x[1] = TRY(sword(rom, 0x13A98));
    p.vulnerable_phase = TRY(word16(rom, 0x13C44));
    p.reach_x = TRY(word(rom, 0x13C4E));
    p.reach_half_width = TRY(word(rom, 0x13C5A));
    p.hurt_phase = TRY(word16(rom, 0x13882));
    p.defeat_phase = TRY(word16(rom, 0x13888));
    p.flash_time = TRY(word(rom, 0x13B5C));
    p.afterimage_delay = TRY(word16(rom, 0x13E84));
    p.dash_sound = TRY(byte(rom, 0x1394B));
    // Muzzles 0 and 1 are consecutive dx, dy word pairs, four bytes per muzzle, followed by the
    // shot's acceleration and then its speed.
    p.muzzle[0].dx = TRY(sword(rom, 0x137D8));
    p.muzzle[0].dy = TRY(sword(rom, 0x137DA));
    p.muzzle[1].dx = TRY(sword(rom, 0x137DC));
    p.muzzle[1].dy = TRY(sword(rom, 0x137DE));
    p.shot_accel = TRY(sword(rom, 0x137E0));
    p.shot_speed = TRY(sword(rom, 0x137E2));
    // Unlike the fixed-size tables above, this list's length is whatever read_word_sequence
    // returns for the address.
    p.shot_frames = TRY(rom::read_word_sequence(rom, COMMANDO_SHOT_FRAMES));
    p.shot_power = TRY(param_byte(rom, COMMANDO_SHOT_POWER));
    p.shot_sound = TRY(byte(rom, 0x13A15));
    p.blast_mask = TRY(word16(rom, 0x13AD0));
    p.defeat_time = TRY(word(rom, 0x13ABA));
    p.blast_sound = TRY(byte(rom, 0x13AD5));
    p.explosion.vy_shift = TRY(byte(rom, 0x13AF3));
    p.explosion.vx_shift = TRY(byte(rom, 0x13AE9));
    // Most sounds here are stored as raw bytes; this one and exit_sound go through
    // lookup_sound_row instead, with the effect table here and the music table for exit_sound.
    p.explosion.sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x36D97));
    p.fade_sound = TRY(byte(rom, 0x13B19));
    p.fade_time = TRY(word(rom, 0x13B10));
    p.exit_time = TRY(word(rom, 0x13B2E));
    p.exit_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Music, 0x13B37));
    return p;
}

// Declared in the header as well, so it can be loaded on its own; load_enemy28_params calls it to
// fill its bomb field.
Result<Enemy28BombParams> load_enemy28_bomb_params(RomBytes rom)
{
    Enemy28BombParams p;
    // Two 8-byte entries, one per facing: signed dx and dy words, then a 32-bit speed, so entry 1
    // starts at 0x160B8.
    p.throw_offsets[0].dx = TRY(sword(rom, 0x160B0));
    p.throw_offsets[0].dy = TRY(sword(rom, 0x160B2));
    p.throw_offsets[0].speed = TRY(ulong(rom, 0x160B4));
    p.throw_offsets[1].dx = TRY(sword(rom, 0x160B8));
    p.throw_offsets[1].dy = TRY(sword(rom, 0x160BA));
    p.throw_offsets[1].speed = TRY(ulong(rom, 0x160BC));
    p.bomb_frame = TRY(word16(rom, 0x1DAF2));
    p.bomb_vy = TRY(ulong(rom, 0x1DAF8));
    p.bomb_gravity = TRY(word(rom, 0x1DB00));
    p.bomb_power = TRY(param_byte(rom, BOMB_POWER));
    p.throw_sound = TRY(byte(rom, 0x1DB11));
    p.fuse_sound = TRY(byte(rom, 0x1DB2B));
    // Three words, two bytes apart: 0x1D0E2, 0x1D0E4 and 0x1D0E6.
    for (std::size_t i = 0; i < p.fire_angles.size(); ++i)
        p.fire_angles[i] = TRY(word16(rom, 0x1D0E2 + 2 * i));
    p.fire_frames = TRY(rom::read_word_sequence(rom, FIRE_FRAMES));
    p.fire_gravity = TRY(word(rom, 0x1D170));
    p.fire_y = TRY(word(rom, 0x1D10E));
    p.fire_power = TRY(param_byte(rom, FIRE_POWER));
    return p;
}

Result<Enemy28Params> load_enemy28_params(RomBytes rom)
{
    Enemy28Params p;
    p.ready_frame = TRY(word16(rom, 0x160A6));
    p.release_frame = TRY(word16(rom, 0x160A8));
    p.defeat_frame = TRY(word16(rom, 0x160C0));
    p.wait_mask = TRY(word16(rom, 0x16158));
    p.aim_time = TRY(word(rom, 0x16168));
    p.throw_hold = TRY(word(rom, 0x16194));
    p.rest_time = TRY(word(rom, 0x161B4));
    p.defeat_phase = TRY(word16(rom, 0x16108));
    p.fall_vy = TRY(ulong(rom, 0x161CA));
    p.fall_gravity = TRY(word(rom, 0x161D2));
    p.fall_vx = TRY(ulong(rom, 0x161D8));
    p.fall_time = TRY(word(rom, 0x161EC));
    // The bomb record is read only after all of the thrower's own fields, so an error there
    // surfaces only once those reads have succeeded.
    p.bomb = TRY(load_enemy28_bomb_params(rom));
    // Read with round 2's reader into its BreakPieces type.
    p.pieces = TRY(round2::read_break_pieces(rom, BOMB_THROWER_PIECES));
    return p;
}

} // namespace quillon::enemies::types::round5
