/*
 * Fills one Boss2 record from fixed cartridge addresses and wraps it in the handler that the enemy
 * system calls each tick. load_boss2 reads the animations and image boxes, the drop speeds and
 * burst velocities, and then the templates, presentation, health, fight, sound and effect groups
 * in that order. Any failed read, or any failed range check on the colour-cycle offsets or the
 * drop-frame words, returns that failure through TRY, so no partly filled record comes out.
 * read_presentation has to run before read_effects, because spark_frames is computed from
 * spark_mapping. Past loading, the handler only answers which box, name and hit class the slot
 * gets.
 */
#include "bosses/round2/boss2.h"

#include "bosses/kit/rom_fields.h"
#include "rom/reader.h"
#include "sound_ids/sound_ids.h"

#include <fmt/format.h>

namespace quillon::bosses {

namespace {

using rom::RomBytes;
using sound_ids::SoundTable;
using fields::ubyte;
using fields::word;

// Holds one word per phase (13 in all). Each word is an offset from this table's own start to a
// list made of a step byte followed by the frame bytes.
constexpr std::uint64_t ANIMATION_TABLE = 0x2BE92;
constexpr std::size_t MAX_FRAMES = 15;
constexpr std::uint8_t END_OF_FRAMES = 0xFF;
constexpr std::uint64_t DROP_FRAME_DIVISOR = 0x25F90;
constexpr std::uint64_t DROP_FRAME_COUNT = 0x25F7C;
// Holds 16 byte offsets into the 14-byte colour groups at 0x2BDAA. read_presentation turns each
// offset into a group index.
constexpr std::uint64_t CYCLE_SEQUENCE = 0x2BDF0;
constexpr std::uint64_t CYCLE_GROUP_BYTES = 14; // seven colour words
constexpr std::uint16_t CHILD_LIFETIME_WALK = 5;

// Whole pixels as 16.16; the word's high bits fall off as the cartridge's swap did.
Result<std::int32_t> pixels(Result<std::int32_t> value)
{
    // The cast to unsigned keeps the shift defined for negative words. For example, 3 becomes
    // 196608, -2 becomes -131072, and 0x12345 becomes 0x23450000.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(std::move(value))) << 16);
}
Result<std::uint8_t> effect_row(RomBytes rom, std::uint64_t at)
{
    return sound_ids::lookup_sound_row(rom, SoundTable::Effect, at);
}

// Reads frame bytes up to the 0xFF end marker, stopping after 15 frames. A list that starts with
// 0xFF gives no frames, and a list with no marker in its first 15 bytes keeps all 15.
Result<Boss2Animation> read_animation(RomBytes rom, std::uint64_t list)
{
    Boss2Animation animation;
    for (std::size_t i = 0; i < MAX_FRAMES; ++i) {
        auto const frame = TRY(rom::read_byte(rom, list + 1 + i));
        if (frame == END_OF_FRAMES)
            break;
        animation.frames.push_back(frame);
    }
    animation.step = TRY(rom::read_byte(rom, list));
    return animation;
}

combat::CombatObject enemy_object(std::uint16_t mapping, std::uint8_t power, std::uint16_t lifetime)
{
    combat::CombatObject object;
    object.mapping = mapping;
    object.power = power;
    object.lifetime = lifetime;
    object.hostile = 1;
    object.active = 1;
    object.deflected = 1; // the terrain never stops these
    return object;
}

// The walk child's vx is set to the raw value 1, not to a 16.16 pixel. The drop falls at a
// whole-pixel speed, while its ay is taken as a raw 16.16 word.
Result<void> read_templates(RomBytes rom, Boss2& b)
{
    auto const shot_power = TRY(rom::read_byte(rom, 0x25E62));
    auto const walk_mapping = TRY(rom::read_word(rom, 0x26114));
    auto const walk_power = TRY(rom::read_byte(rom, 0x2611A));
    b.walk_object_template = enemy_object(walk_mapping, walk_power, CHILD_LIFETIME_WALK);
    b.walk_object_template.vx = 1;
    b.shot_template = enemy_object(TRY(rom::read_word(rom, 0x25E56)), shot_power, combat::UNLIMITED_LIFETIME);

    auto const drop_mapping = TRY(rom::read_word(rom, 0x25F2A));
    auto const drop_power = TRY(rom::read_byte(rom, 0x25F36));
    auto& drop = b.drop_template = enemy_object(drop_mapping, drop_power, combat::UNLIMITED_LIFETIME);
    drop.vy = TRY(pixels(rom::read_signed_word(rom, 0x25F48)));
    drop.ay = TRY(word(rom, 0x25F5C));

    // The player's weapons break a drop; what is left is the burst particle.
    auto& burst = drop.break_effect;
    burst.effect_kind = combat::BreakKind::Debris;
    burst.effect_mapping = TRY(rom::read_word(rom, 0x2623C));
    auto const last = TRY(rom::read_word(rom, 0x262A8));
    // This is the last burst mapping word minus the first one, cut to 8 bits.
    burst.effect_landed = static_cast<std::uint8_t>(last - TRY(rom::read_word(rom, 0x2623C)));
    // The burst timer is the stored word plus one.
    burst.effect_timer = static_cast<std::uint16_t>(TRY(rom::read_word(rom, 0x2629E)) + 1u);
    burst.effect_sound = TRY(effect_row(rom, 0x26057));
    // The same row is kept a second time in the record as burst_sound.
    b.burst_sound = burst.effect_sound;
    return {};
}

Result<void> read_presentation(RomBytes rom, Boss2& b)
{
    // There are eight spark records, each 8 bytes apart. Their speeds are whole pixels, but their
    // accelerations are raw 16.16 words.
    for (auto& motion : b.spark_motions) {
        auto const n = static_cast<std::uint64_t>(&motion - b.spark_motions.data());
        motion.vx = TRY(pixels(rom::read_signed_word(rom, 0x263C6 + 8 * n)));
        motion.vy = TRY(pixels(rom::read_signed_word(rom, 0x263C8 + 8 * n)));
        motion.ax = TRY(rom::read_signed_word(rom, 0x263CA + 8 * n));
        motion.ay = TRY(rom::read_signed_word(rom, 0x263CC + 8 * n));
    }
    b.spark_mapping = TRY(rom::read_word(rom, 0x2635A));
    for (std::size_t n = 0; n < b.cycle_palettes.size(); ++n)
        b.cycle_palettes[n] = TRY(rom::read_words<7>(rom, 0x2BDAA + CYCLE_GROUP_BYTES * n));
    for (std::size_t n = 0; n < b.cycle_sequence.size(); ++n) {
        auto const at = CYCLE_SEQUENCE + n;
        auto const offset = TRY(rom::read_byte(rom, at));
        // Dividing by 14 picks the group, so 28 and 30 both give group 2. Any offset of 70 or more
        // lies past the five groups and fails.
        if (offset / CYCLE_GROUP_BYTES >= b.cycle_palettes.size())
            return fail(fmt::format("Boss2 colour cycle offset at ${:05x} is ${:02x}, past the {} colour groups", at,
                                    offset, b.cycle_palettes.size()));
        b.cycle_sequence[n] = static_cast<std::uint8_t>(offset / CYCLE_GROUP_BYTES);
    }
    // There are eight colour pairs, each held in a 4-byte record.
    for (std::size_t n = 0; n < b.cycle_colours.size(); ++n) {
        b.cycle_colours[n].first = TRY(rom::read_word(rom, 0x2BE00 + 4 * n));
        b.cycle_colours[n].second = TRY(rom::read_word(rom, 0x2BE02 + 4 * n));
    }
    return {};
}

Result<void> read_drop_frames(RomBytes rom, Boss2& b)
{
    b.drop_settle_y = TRY(word(rom, 0x25FB2));
    b.drop_frame_count = TRY(rom::read_word(rom, DROP_FRAME_COUNT));
    // drop_frame_count is checked here for zero.
    if (b.drop_frame_count == 0)
        return fail(fmt::format("Boss2 drop frame count at ${:05x} is 0", DROP_FRAME_COUNT));
    // The cartridge divides 256 by this word; 0 or more than 256 leaves no frame period.
    auto const divisor = TRY(rom::read_word(rom, DROP_FRAME_DIVISOR));
    if (divisor == 0 || divisor > 256)
        return fail(
            fmt::format("Boss2 drop frame divisor at ${:05x} is {}, not 1 to 256", DROP_FRAME_DIVISOR, divisor));
    // The check above means the period always lies between 1 and 256. For example, a divisor of 3
    // gives 85 and a divisor of 256 gives 1.
    b.drop_frame_period = static_cast<std::uint16_t>(256 / divisor);
    b.drop_bob_speed = TRY(rom::read_word(rom, 0x25FE6));
    return {};
}

Result<void> read_fight(RomBytes rom, Boss2& b)
{
    b.home_x_offset = TRY(word(rom, 0x2B2CE));
    b.home_y_offset = TRY(word(rom, 0x2B2DA));
    b.entrance_radius = TRY(word(rom, 0x2B2E2));
    b.entrance_turn = TRY(word(rom, 0x2B50C));
    b.sweep_left = TRY(word(rom, 0x2B5F4));
    b.sweep_right = TRY(word(rom, 0x2B600));
    b.sweep_top = TRY(word(rom, 0x2B610));
    b.sweep_bottom = TRY(word(rom, 0x2B61A));
    b.sweep_speed = TRY(word(rom, 0x2B5FA));
    b.sweep_time = TRY(word(rom, 0x2B64A));
    b.sweep_bob_speed = TRY(word(rom, 0x2B652));
    b.sweep_bob_amplitude = TRY(word(rom, 0x2B658));
    b.image_half_width = TRY(ubyte(rom, 0x2B128));
    b.image_half_height = TRY(ubyte(rom, 0x2B129));
    b.recover_stun = static_cast<std::int16_t>(TRY(rom::read_word(rom, 0x2B37A)));
    b.hit_stun = static_cast<std::int16_t>(TRY(rom::read_word(rom, 0x2B212)));
    b.hover_y = TRY(word(rom, 0x2B6AC));
    b.walk_pattern = TRY(word(rom, 0x2B696));
    b.walk_cycles = TRY(word(rom, 0x2B69C));
    b.walk_pattern_next = TRY(word(rom, 0x2B75C));
    b.walk_object_y_offset = TRY(word(rom, 0x26120));
    // Adding one to the byte puts the child limit between 1 and 256.
    b.child_limit = TRY(rom::read_byte(rom, 0x2B29D)) + 1u;
    b.shoot_offset = TRY(word(rom, 0x2B818));
    b.shoot_y_offset = TRY(word(rom, 0x2B8DC));
    // The horizontal shot speed comes from an unsigned byte and the vertical one from a word, and
    // both become whole pixels.
    b.shot_speed_x = TRY(pixels(ubyte(rom, 0x2B927)));
    b.shot_speed_y = TRY(pixels(word(rom, 0x2B920)));
    b.shot_offset_x = TRY(ubyte(rom, 0x2B92B));
    b.shot_offset_y = TRY(word(rom, 0x2B918));
    b.shot_floor_y = TRY(word(rom, 0x25E7C));
    b.drop_y = TRY(word(rom, 0x2B9BA));
    b.drop_wait = TRY(word(rom, 0x2B9D6));
    b.drop_rise_top = TRY(word(rom, 0x2BA3C));
    b.drop_recover = TRY(word(rom, 0x2BA74));
    TRY(read_drop_frames(rom, b));
    b.teleport_y = TRY(word(rom, 0x2BBF0));
    b.teleport_random_x = TRY(word(rom, 0x2BC16));
    b.teleport_fixed_x = TRY(word(rom, 0x2BC32));
    // Each of the three teleport landings is tied to a fixed phase: hover, charge or drop. Its bob
    // speed and amplitude come from the cartridge.
    b.teleport_targets[0] = { TRY(word(rom, 0x2BC92)), Boss2Phase::Hover, TRY(word(rom, 0x2BC98)) };
    b.teleport_targets[1] = { TRY(word(rom, 0x2BCB8)), Boss2Phase::Charge, TRY(word(rom, 0x2BCBE)) };
    b.teleport_targets[2] = { TRY(word(rom, 0x2BCCE)), Boss2Phase::Drop, TRY(word(rom, 0x2BCD4)) };
    b.defeat_gravity = TRY(word(rom, 0x2B40C));
    b.defeat_rise = TRY(rom::read_signed_word(rom, 0x2B412));
    b.defeat_left = TRY(word(rom, 0x2B41C));
    b.defeat_right = TRY(word(rom, 0x2B424));
    b.defeat_floor = TRY(word(rom, 0x2B438));
    // The first byte is the contact damage used normally, and the second is the one used in
    // multi-image mode.
    b.contact_damage = { TRY(rom::read_byte(rom, 0x2B1CD)), TRY(rom::read_byte(rom, 0x2B1C5)) };
    return {};
}

Result<void> read_sounds(RomBytes rom, Boss2& b)
{
    // Each sound is resolved through the effect table, except the defeat sound, which is looked up
    // in the music table.
    b.hurt_sounds = { TRY(effect_row(rom, 0x2B33D)), TRY(effect_row(rom, 0x2B341)) };
    b.entrance_sound = TRY(effect_row(rom, 0x2B2F5));
    b.defeat_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Music, 0x2B231));
    b.fall_sound = TRY(effect_row(rom, 0x2B3EB));
    b.bounce_sound = TRY(effect_row(rom, 0x2B493));
    b.walk_object_sounds = { TRY(effect_row(rom, 0x2B74D)), TRY(effect_row(rom, 0x26137)) };
    b.charge_sound = TRY(effect_row(rom, 0x2B7C1));
    b.shot_sound = TRY(effect_row(rom, 0x2B8FD));
    b.drop_sound = TRY(effect_row(rom, 0x2B9DF));
    b.hover_sound = TRY(effect_row(rom, 0x2BCA1));
    return {};
}

Result<void> read_effects(RomBytes rom, Boss2& b)
{
    // Both dust_count and spark_count are the stored byte plus one.
    b.dust_count = TRY(rom::read_byte(rom, 0x2BEE3)) + 1u;
    b.dust_gravity = TRY(word(rom, 0x2643A));
    b.dust_mapping = TRY(rom::read_word(rom, 0x26418));
    b.dust_life = TRY(word(rom, 0x26440));
    b.spark_count = TRY(rom::read_byte(rom, 0x2BF0F)) + 1u;
    // This is the offset of the last spark mapping from the first, cut to 8 bits. It depends on
    // spark_mapping having been read by read_presentation.
    b.spark_frames = static_cast<std::uint8_t>(TRY(rom::read_word(rom, 0x263B8)) - b.spark_mapping);
    b.spark_delay_mask = TRY(rom::read_word(rom, 0x2BF32));
    b.spark_life = TRY(rom::read_word(rom, 0x2637E));
    b.flare_life = TRY(word(rom, 0x2BCFE));
    b.flare_speed = TRY(word(rom, 0x2BBD6));
    b.flare_mapping = TRY(rom::read_word(rom, 0x2BCEC));
    b.flare_spread = TRY(word(rom, 0x2BC42));
    b.sweep_trail_mapping = TRY(rom::read_word(rom, 0x2B58C));
    b.sweep_trail_life = TRY(word(rom, 0x2B592));
    b.chase_trail_mapping = TRY(rom::read_word(rom, 0x2BFAC));
    b.chase_trail_life = TRY(word(rom, 0x2BFC4));
    b.trail_attribute = TRY(rom::read_word(rom, 0x2BFB2));
    b.orbit_y_offset = TRY(word(rom, 0x2B6E4));
    b.orbit_life = TRY(word(rom, 0x262C8));
    b.orbit_attribute = TRY(rom::read_word(rom, 0x2B6DC));
    b.orbit_mapping = TRY(rom::read_word(rom, 0x262CE));
    b.shot_flash_y_offset = TRY(word(rom, 0x26516));
    b.shot_flash_speed_x = TRY(ubyte(rom, 0x2651F));
    b.shot_flash_speed_y = TRY(rom::read_signed_word(rom, 0x26536));
    b.shot_flash_mapping = TRY(rom::read_word(rom, 0x26510));
    b.shot_flash_gravity = TRY(word(rom, 0x2653E));
    b.shot_flash_attribute = TRY(rom::read_word(rom, 0x2651C));
    b.wave_phase_step = TRY(word(rom, 0x2B876));
    b.wave_amplitude_step = TRY(word(rom, 0x2B880));
    b.wave_amplitude_max = TRY(word(rom, 0x2B884));
    b.flash_colour = TRY(rom::read_word(rom, 0x2B77E));
    b.fade_time = TRY(word(rom, 0x2B7D6));
    return {};
}

} // namespace

Result<Boss2> load_boss2(RomBytes rom)
{
    Boss2 b;
    for (std::size_t n = 0; n < b.animations.size(); ++n) {
        auto const offset = TRY(rom::read_word(rom, ANIMATION_TABLE + 2 * n));
        // The offset is added to the table's start, not to the slot's own position.
        b.animations[n] = TRY(read_animation(rom, ANIMATION_TABLE + offset));
    }
    b.box_base = TRY(rom::read_word(rom, 0x2BE7E));
    for (std::size_t n = 0; n < b.image_boxes.size(); ++n)
        b.image_boxes[n] = static_cast<std::uint16_t>(b.box_base + TRY(rom::read_word(rom, 0x2BE8A + 2 * n)));
    for (std::size_t n = 0; n < b.drop_speeds.size(); ++n)
        b.drop_speeds[n] = TRY(pixels(word(rom, 0x25F20 + 2 * n)));
    for (std::size_t n = 0; n < b.burst_velocities.size(); ++n) {
        // A quarter pixel per tick for each unit of the byte.
        b.burst_velocities[n].first = TRY(rom::read_signed_byte(rom, 0x26068 + 2 * n)) * 16384;
        b.burst_velocities[n].second = TRY(rom::read_signed_byte(rom, 0x26069 + 2 * n)) * 16384;
    }
    TRY(read_templates(rom, b));
    TRY(read_presentation(rom, b));

    b.start_health = TRY(word(rom, 0x2B2EC));
    b.health_palette = TRY(combat::read_health_palette(rom, combat::HEALTH_LINE, 0x2AFA4, 11));
    TRY(read_fight(rom, b));
    TRY(read_sounds(rom, b));
    TRY(read_effects(rom, b));
    return b;
}

Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss2_handler(RomBytes rom)
{
    // A failed load passes its failure straight out, so no handler is built.
    return std::shared_ptr<enemies::EnemyHandler const>(std::make_shared<Boss2Handler>(TRY(load_boss2(rom))));
}

// The name carries the routine's address in hexadecimal.
std::string Boss2Handler::name() const { return fmt::format("Boss2 ${:05X}", BOSS2_ROUTINE); }

// Every type gets the same box, box_base.
std::uint16_t Boss2Handler::box_id(std::uint16_t) const { return m_params.box_base; }

// In Setup, Defeat and Clear the class is 0, and in multi-image mode it is 7. Otherwise the boss
// takes damage only while its stun is 0, so the hit stun set by take_hit and the recover stun set
// by hurt make it immune for that long.
std::uint8_t Boss2Handler::hit_class(enemies::EnemySlot const& slot, std::uint16_t, std::uint8_t) const
{
    auto const phase = phase_of<Boss2Phase>(slot);
    if (phase == Boss2Phase::Setup || phase == Boss2Phase::Defeat || phase == Boss2Phase::Clear)
        return 0;
    if (slot.type_state.read<Boss2State>().multi_image)
        return 7;
    return slot.stun == 0 ? enemies::CLASS_DAMAGE : enemies::CLASS_IMMUNE;
}

} // namespace quillon::bosses
