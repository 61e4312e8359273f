/*
 * Loads every parameter of the round-1 boss from fixed cartridge addresses into a Boss1, wraps it
 * in a Boss1Handler, and answers the handler's hit questions. Each read goes through TRY, so one
 * failed read fails the whole load and no handler is made. During the fight, hit_class first
 * checks for a screen attack and then defers to hit_class_from_mode. hit_class_from_mode reads the
 * hit mode that the last update left in the slot's type state.
 */
#include "bosses/round1/boss1.h"

#include "bosses/kit/boss_tick.h"
#include "bosses/kit/rom_fields.h"
#include "rom/reader.h"
#include "sound_ids/sound_ids.h"

#include <cstdlib>
#include <fmt/format.h>

namespace quillon::bosses {

namespace {

using rom::RomBytes;
using sound_ids::SoundTable;
using fields::sbyte;
using fields::ubyte;
using fields::word;

// Keeps the low 32 bits of the long as a signed int, so a value with its top bit set comes out
// negative.
Result<std::int32_t> long_low(RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(rom::read_long_usize(rom, at))));
}

} // namespace

Result<Boss1Part> read_boss1_part(RomBytes rom, std::uint64_t base, std::uint64_t box_word, std::uint64_t flag_word)
{
    Boss1Part part;
    // The box id comes from its own word, apart from the record at base. The four geometry bytes
    // sit six bytes apart, starting at base + 1.
    part.box_id = TRY(rom::read_word(rom, box_word));
    // The routine mirrors the x offset itself, so only its size counts.
    part.x_offset = std::abs(TRY(sbyte(rom, base + 1)));
    part.y_offset = TRY(sbyte(rom, base + 7));
    part.half_width = TRY(sbyte(rom, base + 13));
    part.half_height = TRY(sbyte(rom, base + 19));
    part.placement_flag = TRY(rom::read_word(rom, flag_word)) != 0;
    // Both parts read their damage from the same byte, so each strike box hits equally hard.
    part.damage = TRY(rom::read_byte(rom, 0x1E9B1));
    return part;
}

Result<Boss1> load_boss1(RomBytes rom)
{
    Boss1 b;
    // Ten words, two bytes apart, fill the frame list that frame_change indexes.
    for (std::size_t i = 0; i < b.frames.size(); ++i)
        b.frames[i] = TRY(rom::read_word(rom, 0x2A504 + 2 * i));
    b.attack_a_frames = TRY(read_bytes<4>(rom, 0x2A896));
    b.attack_b_frames = TRY(read_bytes<4>(rom, 0x2A906));
    b.reaction_table = TRY(read_bytes<56>(rom, 0x2A798));
    b.attack_animations = TRY(read_bytes<74>(rom, 0x344EC));

    b.start_health = TRY(rom::read_byte(rom, 0x362DB));
    b.start_x = TRY(word(rom, 0x2A634));
    b.walk_time = TRY(rom::read_word(rom, 0x2A726));
    b.walk_step = TRY(word(rom, 0x2A73C));
    b.near_distance = TRY(word(rom, 0x2A712));
    b.attack_wait = TRY(rom::read_word(rom, 0x2A778));
    b.attack_a_time = TRY(rom::read_word(rom, 0x2A860));
    b.attack_a_extra = TRY(rom::read_word(rom, 0x2A87E));
    b.attack_b_time = TRY(rom::read_word(rom, 0x2A8EC));
    b.patience = TRY(ubyte(rom, 0x2AB21));
    b.guard_time = TRY(ubyte(rom, 0x2AB3F));
    b.recoil_first_frame = TRY(word(rom, 0x2A926));
    b.recoil_last_frame = TRY(word(rom, 0x2A9A0));
    b.recoil_first_time = TRY(ubyte(rom, 0x2A921));
    b.recoil_frame_time = TRY(ubyte(rom, 0x2A9A7));
    b.step_time = TRY(rom::read_word(rom, 0x2AA52));
    b.step_extra = TRY(rom::read_word(rom, 0x2AAC4));
    b.step_last_frame = TRY(word(rom, 0x2AA66));
    b.step_distance = TRY(word(rom, 0x2AACA));
    b.charge_frame = TRY(word(rom, 0x2AAA2));
    // Only the magnitude of charge_accel is used: step_back applies it against the starting charge
    // speed.
    b.charge_speed = TRY(long_low(rom, 0x2AA7E));
    b.charge_accel = TRY(rom::read_signed_word(rom, 0x2AA84));
    b.charge_max_speed = TRY(long_low(rom, 0x34B0E));
    b.charge_right_limit = TRY(word(rom, 0x2AC28));
    b.charge_left_limit = TRY(word(rom, 0x2AC38));
    b.intro_wait = TRY(word(rom, 0x2A698));
    b.intro_count = TRY(word(rom, 0x2A6C2));
    b.box_growth.first = TRY(ubyte(rom, 0x2AE97));
    b.box_growth.second = TRY(ubyte(rom, 0x2AE9D));
    b.attack_box_growth = TRY(ubyte(rom, 0x2A7F9));
    b.guard_animation_limit = TRY(rom::read_word(rom, 0x2AB74));
    b.debris_y = TRY(sbyte(rom, 0x2A9E5));

    // Thirteen pairs, x then y, each a signed byte, make up the debris offsets that spawn_debris
    // walks through in turn.
    for (std::size_t n = 0; n < b.debris_offsets.size(); ++n) {
        b.debris_offsets[n].first = TRY(sbyte(rom, 0x34B56 + 2 * n));
        b.debris_offsets[n].second = TRY(sbyte(rom, 0x34B57 + 2 * n));
    }

    b.explosion_sound_period = TRY(word(rom, 0x2ACCC));
    b.fade_delay = TRY(word(rom, 0x2AE16));
    b.fade_steps = TRY(rom::read_word(rom, 0x2AE44));
    b.clear_palette = TRY(rom::read_words<16>(rom, 0x2A656));
    // A word from the cartridge picks which health palette set combat reads.
    auto const set = TRY(rom::read_word(rom, 0x2A954));
    b.health_palette = TRY(combat::read_health_palette_set(rom, set));
    b.flash_palette = TRY(combat::read_flash_palette(rom));

    b.flash_length = TRY(rom::read_word(rom, 0x2A95A));
    b.body_contact_damage = TRY(rom::read_byte(rom, 0x2AF7B));
    b.charge_damage = TRY(rom::read_byte(rom, 0x2ACB5));

    b.parts[0] = TRY(read_boss1_part(rom, 0x2A5D6, 0x2A50E, 0x2A5F6));
    b.parts[1] = TRY(read_boss1_part(rom, 0x2A60A, 0x2A512, 0x2A62A));

    b.attack_a_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x2A86B));
    b.attack_b_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x2A8FD));
    b.charge_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x2AAAD));
    b.explosion_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x2ACD3));
    b.defeat_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Voice, 0x2AA3F));
    // Unlike the other sounds, the fade sound is a raw byte and is not looked up in a sound table.
    b.fade_sound = TRY(rom::read_byte(rom, 0x4A8B));
    // Fixed in code, not read. explode moves on to the fade once the stun count gains bit 7, which
    // is 128 ticks after the recoil clears it.
    b.explode_mask = 128;
    return b;
}

Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss1_handler(RomBytes rom)
{
    // The parameters are loaded first, so a failed load returns the error and no handler exists.
    return std::shared_ptr<enemies::EnemyHandler const>(std::make_shared<Boss1Handler>(TRY(load_boss1(rom))));
}

std::string Boss1Handler::name() const { return fmt::format("Boss1 ${:05X}", BOSS1_ROUTINE); }

// Every type starts with the box id of the first frame.
std::uint16_t Boss1Handler::box_id(std::uint16_t) const { return m_params.frames[0]; }

std::uint8_t Boss1Handler::hit_class_from_mode(enemies::EnemySlot const& slot)
{
    // A hurt or defeat still waiting to be taken makes the boss unhittable until update consumes
    // it.
    if (slot.pending_hit == enemies::HIT_HURT || slot.pending_hit == enemies::HIT_DEFEATED)
        return 0;
    // Immune, and any other value, gives class 0.
    switch (slot.type_state.read<Boss1State>().hit_mode) {
    case Boss1HitMode::Guarded: return 2;
    case Boss1HitMode::Open: return 3;
    default: return 0;
    }
}

std::uint8_t Boss1Handler::hit_class(enemies::EnemySlot const& slot, std::uint16_t, std::uint8_t power) const
{
    // A screen attack hurts the boss while it is on its feet, whatever it is doing.
    bool const pending = slot.pending_hit == enemies::HIT_HURT || slot.pending_hit == enemies::HIT_DEFEATED;
    auto const phase = phase_of<Boss1Phase>(slot);
    // Example: power 8 during Walk with nothing pending gives 3 even while the mode is Guarded. In
    // Recoil, in Charge, or in any later phase such as the Enter phases, the call falls through to
    // the mode.
    if (power == 8 && phase < Boss1Phase::Charge && phase != Boss1Phase::Recoil && !pending)
        return 3;
    return hit_class_from_mode(slot);
}

// Every screen attack takes 8 health, whatever its own damage.
std::uint16_t Boss1Handler::screen_attack_damage(std::uint16_t, std::uint16_t) const { return 8; }

} // namespace quillon::bosses
