/*
 * Loads the final boss's record from the ROM image by reading each table and value from a fixed
 * address. load_boss7 fills one Boss7 in five groups, in order. The tables group runs first
 * because it reads box_base, and the animation, volley and mapping readers in later steps add that
 * base to their byte codes. Every read goes through TRY, so the first failed read ends the whole
 * load with that error. The player animation flags are the one exception: past the end of the
 * image they read as 0xFF instead of failing. new_boss7_handler wraps the loaded record in a
 * shared const handler.
 */
#include "bosses/round7/boss7.h"

#include "bosses/kit/rom_fields.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::bosses {

namespace {

using rom::RomBytes;
using fields::sbyte;
using fields::word;

// The word here is added by based to every one-byte box code, so a byte code only names a mapping
// once this base is known.
constexpr std::uint64_t BOX_BASE = 0x34746;
// Four-byte pointers, one per animation, ANIMATION_COUNT of them in a row; animation i's pointer
// is at ANIMATION_POINTERS + 4 * i.
constexpr std::uint64_t ANIMATION_POINTERS = 0x3474E;
constexpr std::size_t ANIMATION_COUNT = 24;
// Caps the frames read per animation, so a list with no end marker stops after 64 frames instead
// of running on through the image.
constexpr std::size_t MAX_ANIMATION_FRAMES = 64;
constexpr std::uint8_t END_OF_ANIMATION = 0xFF;
constexpr std::uint64_t SOUND_ROWS = 0x5F76; // rows of 16 bytes; byte 0 is the command
constexpr std::uint64_t SEQUENCE_LIST = 0x339F2;
// Caps the sequence list; the list otherwise ends at the first byte with its top bit set.
constexpr std::size_t MAX_SEQUENCE = 128;
constexpr std::uint64_t PLAYER_FLAGS = 0x344EC;
constexpr std::uint64_t CIRCLE_FRAMES = 0x36B66;
constexpr std::uint16_t END_OF_CIRCLE = 0xFFFF;

// Reads an unsigned 32-bit value and reinterprets the same bits as signed, so 0xFFFF0000 becomes
// -65536.
Result<std::int32_t> long32(RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(rom::read_long_usize(rom, at))));
}
// The word is read whole; only its low byte is an operand.
Result<std::uint8_t> low_byte(RomBytes rom, std::uint64_t at)
{
    // The cast keeps bits 0 to 7, so a word of 0x1234 yields 0x34.
    return static_cast<std::uint8_t>(TRY(rom::read_word(rom, at)));
}
// An object id operand, then that object's damage value in the per-object table.
Result<std::uint8_t> object_param(RomBytes rom, std::uint64_t at)
{
    return rom::read_object_param_byte(rom, TRY(rom::read_byte(rom, at)));
}
// The sum wraps modulo 65536 through the cast; a base of 0x0300 and a byte of 0x12 give 0x0312.
std::uint16_t based(std::uint16_t box_base, std::uint8_t b) { return static_cast<std::uint16_t>(box_base + b); }

// Sound ids for rows 0 to 31; push_row_sound in the fight ignores any row number from 32 up.
Result<std::vector<std::uint8_t>> row_sound_ids(RomBytes rom)
{
    std::vector<std::uint8_t> out;
    // Row r's command byte sits at SOUND_ROWS + 16 * r, so row 2 is read from 0x5F96.
    for (std::uint64_t r = 0; r < 32; ++r)
        out.push_back(TRY(rom::read_byte(rom, SOUND_ROWS + 16 * r)));
    return out;
}

// Eight entries stored as interleaved pairs: the x and y bytes at 0x1EA6E + 2 * i fill 16 bytes,
// ending exactly where the direction and shift pairs at 0x1EA7E begin.
Result<std::array<Boss7Spread, 8>> spread_table(RomBytes rom)
{
    std::array<Boss7Spread, 8> out {};
    for (std::uint64_t i = 0; i < out.size(); ++i) {
        out[i].x = TRY(sbyte(rom, 0x1EA6E + 2 * i));
        out[i].y = TRY(sbyte(rom, 0x1EA6F + 2 * i));
        out[i].direction = TRY(rom::read_byte(rom, 0x1EA7E + 2 * i));
        out[i].shift = TRY(rom::read_byte(rom, 0x1EA7F + 2 * i));
    }
    return out;
}

// N points of two signed bytes each, x then y, two bytes apart; the burst points and child offsets
// both use it.
template <std::size_t N>
Result<std::array<Boss7Point, N>> byte_points(RomBytes rom, std::uint64_t at)
{
    std::array<Boss7Point, N> out {};
    for (std::uint64_t i = 0; i < N; ++i)
        out[i] = { TRY(sbyte(rom, at + 2 * i)), TRY(sbyte(rom, at + 2 * i + 1)) };
    return out;
}

// Two parallel nine-byte arrays: directions from 0x1F194, and mapping bytes from 0x1F19D, right
// after the ninth direction, each offset by box_base.
Result<std::array<Boss7Volley, 9>> volley_table(RomBytes rom, std::uint16_t box_base)
{
    std::array<Boss7Volley, 9> out {};
    for (std::uint64_t i = 0; i < out.size(); ++i) {
        out[i].direction = TRY(rom::read_byte(rom, 0x1F194 + i));
        out[i].mapping = based(box_base, TRY(rom::read_byte(rom, 0x1F19D + i)));
    }
    return out;
}

// 64 entries of two signed words each, four bytes per entry; entry i's x is at 0x34A00 + 4 * i and
// its y two bytes later.
Result<std::array<Boss7Point, 64>> direction_table(RomBytes rom)
{
    std::array<Boss7Point, 64> out {};
    for (std::uint64_t i = 0; i < out.size(); ++i)
        out[i] = { TRY(rom::read_signed_word(rom, 0x34A00 + 4 * i)), TRY(rom::read_signed_word(rom, 0x34A02 + 4 * i)) };
    return out;
}

// ROWS rows of two byte codes, each turned into a full mapping by based; row 1, column 0 is read
// from at + 2.
template <std::size_t ROWS>
Result<std::array<std::array<std::uint16_t, 2>, ROWS>> mapping_pairs(RomBytes rom, std::uint64_t at,
                                                                     std::uint16_t box_base)
{
    std::array<std::array<std::uint16_t, 2>, ROWS> out {};
    for (std::uint64_t r = 0; r < ROWS; ++r)
        for (std::uint64_t c = 0; c < 2; ++c)
            out[r][c] = based(box_base, TRY(rom::read_byte(rom, at + 2 * r + c)));
    return out;
}

// Eight rows of four words, eight bytes per row, read as x, y, angle and shift.
Result<std::vector<Boss7Circle>> circle_table(RomBytes rom)
{
    std::vector<Boss7Circle> out;
    for (std::uint64_t i = 0; i < 8; ++i) {
        auto const at = 0x36B26 + 8 * i;
        Boss7Circle row;
        row.x = TRY(rom::read_word(rom, at));
        row.y = TRY(rom::read_word(rom, at + 2));
        row.angle = TRY(rom::read_word(rom, at + 4));
        row.shift = TRY(rom::read_word(rom, at + 6));
        out.push_back(row);
    }
    return out;
}

} // namespace

// Follows each animation's pointer and reads frame and tick byte pairs until a frame byte of 0xFF
// or 64 frames. Only the frame byte is tested against the marker, so a tick byte of 0xFF is an
// ordinary duration. An animation whose first byte is the marker comes out empty.
Result<std::vector<Boss7Animation>> read_boss7_animations(RomBytes rom, std::uint16_t box_base)
{
    std::vector<Boss7Animation> out;
    for (std::uint64_t i = 0; i < ANIMATION_COUNT; ++i) {
        auto p = TRY(rom_regions::read_pointer(rom, ANIMATION_POINTERS + 4 * i));
        Boss7Animation frames;
        while (frames.size() < MAX_ANIMATION_FRAMES) {
            auto const f = TRY(rom::read_byte(rom, p));
            if (f == END_OF_ANIMATION)
                break;
            auto const t = TRY(rom::read_byte(rom, p + 1));
            // Tick bytes of 0 and 1 both become 1 and 5 stays 5, so no stored frame lasts zero
            // ticks.
            frames.push_back({ based(box_base, f), static_cast<std::uint16_t>(t >= 2 ? t : 1) });
            p += 2;
        }
        out.push_back(std::move(frames));
    }
    return out;
}

// Copies bytes until the first one of 0x80 or above, or until 128 bytes; the marker byte itself is
// not stored.
Result<std::vector<std::uint8_t>> read_boss7_sequence_list(RomBytes rom)
{
    std::vector<std::uint8_t> out;
    for (std::uint64_t k = 0; k < MAX_SEQUENCE; ++k) {
        auto const b = TRY(rom::read_byte(rom, SEQUENCE_LIST + k));
        if (b >= 0x80)
            break;
        out.push_back(b);
    }
    return out;
}

// Three entries: signed byte offsets in pairs from 0x1E9F0, and two signed speed words per entry,
// four bytes apart, from 0x1E9F6.
Result<std::array<Boss7Launch, 3>> read_boss7_launch_table(RomBytes rom)
{
    std::array<Boss7Launch, 3> out {};
    for (std::uint64_t i = 0; i < out.size(); ++i) {
        out[i].x = TRY(sbyte(rom, 0x1E9F0 + 2 * i));
        out[i].y = TRY(sbyte(rom, 0x1E9F1 + 2 * i));
        // Signed words scaled by 16 into 16.16; done on the unsigned pattern so that nothing overflows.
        out[i].speed_x = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(TRY(rom::read_signed_word(rom, 0x1E9F6 + 4 * i))) << 4);
        // The word is sign-extended before the shift, so -2 becomes 0xFFFFFFFE and then
        // 0xFFFFFFE0, which reads back as -32.
        out[i].speed_y = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(TRY(rom::read_signed_word(rom, 0x1E9F8 + 4 * i))) << 4);
    }
    return out;
}

// Returns a plain array, not a Result, because a short image cannot fail this read.
std::array<std::uint8_t, 74> read_boss7_player_animation_flags(RomBytes rom)
{
    std::array<std::uint8_t, 74> out {};
    // A short image reads as "no flag" past its end rather than failing the load.
    for (std::uint64_t i = 0; i < out.size(); ++i)
        out[i] = PLAYER_FLAGS + i < rom.size() ? rom[PLAYER_FLAGS + i] : 0xFF;
    return out;
}

// Reads all 16 words at once, so the image must hold the whole block even when the 0xFFFF marker
// comes early. Each word before the marker becomes a one-tick frame.
Result<std::vector<Boss7Frame>> read_boss7_circle_frames(RomBytes rom)
{
    auto const words = TRY(rom::read_words<16>(rom, CIRCLE_FRAMES));
    std::vector<Boss7Frame> out;
    for (auto const w : words) {
        if (w == END_OF_CIRCLE)
            break;
        out.push_back({ w, 1 });
    }
    return out;
}

// Three tiers; the first two are read from blocks 0x1C bytes apart, each block holding two words
// and two longs.
Result<std::array<Boss7JumpTier, 3>> read_boss7_jump_tiers(RomBytes rom)
{
    std::array<Boss7JumpTier, 3> out {};
    out[0] = { TRY(word(rom, 0x33AC6)), TRY(word(rom, 0x33ACC)), TRY(long32(rom, 0x33AD2)), TRY(long32(rom, 0x33AD8)) };
    out[1] = { TRY(word(rom, 0x33AE2)), TRY(word(rom, 0x33AE8)), TRY(long32(rom, 0x33AEE)), TRY(long32(rom, 0x33AF4)) };
    // The last tier takes any distance and jumps straight up.
    out[2] = { 0, TRY(word(rom, 0x33AFE)), 0, TRY(long32(rom, 0x33B06)) };
    return out;
}

namespace {

// The tables: animations, sounds, sequences and the objects' launch, spread and burst points.
Result<void> read_boss7_tables(RomBytes rom, Boss7& b)
{
    // Must come before every reader given b.box_base, both here and in read_boss7_objects, or
    // their byte codes would be offset from an unset base.
    b.box_base = TRY(rom::read_word(rom, BOX_BASE));
    b.animations = TRY(read_boss7_animations(rom, b.box_base));
    b.row_sound_ids = TRY(row_sound_ids(rom));
    b.sequence_list = TRY(read_boss7_sequence_list(rom));
    b.launch_table = TRY(read_boss7_launch_table(rom));
    b.spread_table = TRY(spread_table(rom));
    b.burst_points = TRY(byte_points<16>(rom, 0x1EDF8));
    b.volley_table = TRY(volley_table(rom, b.box_base));
    b.child_offsets = TRY(byte_points<4>(rom, 0x1EF4E));
    // The only read in the load without TRY; see the fallback in the reader.
    b.player_animation_flags = read_boss7_player_animation_flags(rom);
    // Sixteen words each; the second palette's block lies just before the start palette's.
    b.start_palette = TRY(rom::read_words<16>(rom, 0x36582));
    b.second_palette = TRY(rom::read_words<16>(rom, 0x36562));
    b.direction_table = TRY(direction_table(rom));
    return {};
}

// The intro and the moves on the ground: walking, striking, lunging, launching and dashing.
Result<void> read_boss7_ground_moves(RomBytes rom, Boss7& b)
{
    // Box values are read as whole words through rom::read_word and are not passed through based,
    // unlike the byte codes in the tables.
    b.start_box = TRY(rom::read_word(rom, 0x331A2));
    b.home_offset_x = TRY(word(rom, 0x33182));
    b.roam_width = TRY(word(rom, 0x346A2));
    b.gravity = TRY(word(rom, 0x33190));
    b.start_animation = TRY(word(rom, 0x3319C));
    // A signed byte, so stored values of 0x80 and above read as negative.
    b.hit_points = TRY(sbyte(rom, 0x331A9));
    b.intro_end_sound = TRY(rom::read_byte(rom, 0x331FB));
    b.intro_palette_param = TRY(rom::read_byte(rom, 0x34E3));
    b.idle_ticks = TRY(word(rom, 0x33234));
    b.near_distance = TRY(word(rom, 0x33288));
    b.walk_animation = TRY(word(rom, 0x33294));
    b.launch_animation = TRY(word(rom, 0x332B4));
    b.dash_windup_animation = TRY(word(rom, 0x332D6));
    b.summon_animation = TRY(word(rom, 0x332EC));
    // Speeds are 32-bit values read through long32, so their sign comes from the top bit of the
    // long.
    b.walk_speed = TRY(long32(rom, 0x34484));
    b.walk_stop_distance = TRY(word(rom, 0x344A2));
    b.walk_box = TRY(rom::read_word(rom, 0x344AC));
    b.jump_animation = TRY(word(rom, 0x333A8));
    b.strike_box = TRY(rom::read_word(rom, 0x333B6));
    b.lunge_box = TRY(rom::read_word(rom, 0x333D4));
    b.lunge_start_countdown = TRY(word(rom, 0x333DC));
    b.lunge_speed = TRY(long32(rom, 0x333E4));
    b.lunge_stop_countdown = TRY(word(rom, 0x333FC));
    b.launch_box = TRY(rom::read_word(rom, 0x3340E));
    b.launch_sound = TRY(rom::read_byte(rom, 0x3341D));
    b.launch_count = TRY(sbyte(rom, 0x33425));
    b.after_launch_animations[0] = TRY(word(rom, 0x3346C));
    b.after_launch_animations[1] = TRY(word(rom, 0x3347C));
    b.dash_windup_box = TRY(rom::read_word(rom, 0x33498));
    b.dash_windup_row_sound = TRY(rom::read_byte(rom, 0x334AB));
    b.dash_animation = TRY(word(rom, 0x334C4));
    b.dash_speed = TRY(long32(rom, 0x334CA));
    b.dash_box = TRY(rom::read_word(rom, 0x334E4));
    b.dash_brake_distance = TRY(word(rom, 0x334FE));
    b.dash_brake = TRY(word(rom, 0x33506));
    b.dash_end_box = TRY(rom::read_word(rom, 0x33534));
    return {};
}

// Jumps, hops, dives and pounces, the summon, the rise and the volley.
Result<void> read_boss7_air_moves(RomBytes rom, Boss7& b)
{
    b.land_animation = TRY(word(rom, 0x335BE));
    b.takeoff_box = TRY(rom::read_word(rom, 0x3360E));
    b.jump_speed_x = TRY(long32(rom, 0x33628));
    b.jump_limit_left = TRY(word(rom, 0x33636));
    b.jump_reach = TRY(word(rom, 0x3363A));
    b.jump_limit_right = TRY(word(rom, 0x33646));
    b.jump_speed_y = TRY(long32(rom, 0x33658));
    b.jump_gravity = TRY(word(rom, 0x33660));
    // Sound operands stored in a word use only its low byte, through low_byte.
    b.jump_sound = TRY(low_byte(rom, 0x33666));
    b.hop_box = TRY(rom::read_word(rom, 0x33674));
    b.hop_speed_x = TRY(long32(rom, 0x33684));
    b.hop_speed_y = TRY(long32(rom, 0x33696));
    b.spread_frame = TRY(word(rom, 0x336A2));
    b.spread_sound = TRY(rom::read_byte(rom, 0x336B1));
    b.spread_count = TRY(sbyte(rom, 0x336B9));
    b.dive_box = TRY(rom::read_word(rom, 0x3376C));
    b.dive_speed_y = TRY(long32(rom, 0x33780));
    b.dive_gravity = TRY(word(rom, 0x33788));
    b.anti_air_distance = TRY(word(rom, 0x34438));
    b.anti_air_animation = TRY(word(rom, 0x34468));
    b.anti_air_speed_x = TRY(long32(rom, 0x3446E));
    b.guard_counter_box = TRY(rom::read_word(rom, 0x337AE));
    b.guard_ticks = TRY(word(rom, 0x337FE));
    b.summon_sound = TRY(low_byte(rom, 0x3383E));
    b.summon_end_animation = TRY(word(rom, 0x33864));
    b.summon_end_sound = TRY(low_byte(rom, 0x3386A));
    b.combo_animations[0] = TRY(word(rom, 0x3436A));
    b.combo_animations[1] = TRY(word(rom, 0x3437A));
    b.rise_hold_ticks = TRY(word(rom, 0x338E0));
    b.rise_sound = TRY(rom::read_byte(rom, 0x338ED));
    b.rise_speed_y = TRY(long32(rom, 0x3390A));
    b.defeat_delay_ticks = TRY(word(rom, 0x3393C));
    b.defeat_row_sound = TRY(low_byte(rom, 0x33956));
    b.volley_interval = TRY(word(rom, 0x33972));
    b.volley_speed_y = TRY(long32(rom, 0x33978));
    b.volley_sound = TRY(rom::read_byte(rom, 0x339E9));
    // The tier table, whose last tier reads only two of its four values.
    b.jump_tiers = TRY(read_boss7_jump_tiers(rom));
    b.pounce_windup_animation = TRY(word(rom, 0x33B42));
    b.pounce_speed_x = TRY(long32(rom, 0x33B5C));
    b.pounce_speed_y = TRY(long32(rom, 0x33B70));
    b.rebound_animation = TRY(word(rom, 0x33BA6));
    b.rebound_speed_x = TRY(long32(rom, 0x33BAC));
    b.rebound_speed_y = TRY(long32(rom, 0x33BC0));
    return {};
}

// The transformation, the knockback and the defeat, deflects and guards.
Result<void> read_boss7_second_form(RomBytes rom, Boss7& b)
{
    // Values for the transformation and for the fight after it, read the same way as the first
    // form's.
    b.transform_jump_distance = TRY(word(rom, 0x33D08));
    b.transform_box = TRY(rom::read_word(rom, 0x33D46));
    b.fade_step_ticks = TRY(word(rom, 0x33D64));
    b.transform_sound = TRY(low_byte(rom, 0x33D82));
    b.transform_end_box = TRY(rom::read_word(rom, 0x33E8E));
    b.transform_end_sound = TRY(low_byte(rom, 0x33EAC));
    b.knockback_box = TRY(rom::read_word(rom, 0x33FD2));
    // Like the first form's hit_points, a signed byte.
    b.second_hit_points = TRY(sbyte(rom, 0x34017));
    b.knockback_ticks = TRY(word(rom, 0x345F6));
    b.knockback_speed_x = TRY(long32(rom, 0x345D0));
    b.knockback_speed_y = TRY(long32(rom, 0x345E4));
    b.fall_animation = TRY(word(rom, 0x34044));
    b.defeat_step_ticks = TRY(word(rom, 0x34092));
    b.defeat_end_sound = TRY(rom::read_byte(rom, 0x340FF));
    b.defeat_tick_sound = TRY(rom::read_byte(rom, 0x34127));
    b.hit_streak_ticks = TRY(sbyte(rom, 0x3459F));
    b.knockback_hits = TRY(sbyte(rom, 0x345B9));
    b.deflect_cooldown = TRY(sbyte(rom, 0x34389));
    b.deflect_sound = TRY(rom::read_byte(rom, 0x3439F));
    b.counter_animation = TRY(word(rom, 0x342B6));
    b.counter_row_sound = TRY(rom::read_byte(rom, 0x342BB));
    b.deflect_animations[0] = TRY(word(rom, 0x342C4));
    b.deflect_height = TRY(word(rom, 0x342D2));
    b.deflect_animations[1] = TRY(word(rom, 0x342D8));
    // Both hurt durations are raw words from rom::read_word, not fields::word.
    b.hurt_ticks = TRY(rom::read_word(rom, 0x34626));
    b.hurt_ticks_guarded = TRY(rom::read_word(rom, 0x34632));
    b.guard_box = TRY(rom::read_word(rom, 0x342FA));
    b.guard_box_2 = TRY(rom::read_word(rom, 0x34302));
    return {};
}

// The objects it throws and summons, and the circle and orbs of its end.
Result<void> read_boss7_objects(RomBytes rom, Boss7& b)
{
    // Each object_param first reads an object id stored at the address, then returns that object's
    // value from the per-object table, so the address holds an id, not the value itself.
    b.spread_object_param = TRY(object_param(rom, 0x33427));
    b.launch_mappings = TRY(mapping_pairs<3>(rom, 0x1EA02, b.box_base));
    b.spread_mappings = TRY(mapping_pairs<8>(rom, 0x1EA8E, b.box_base));
    b.strike_offset_x = TRY(word(rom, 0x1E49E));
    b.strike_offset_y = TRY(word(rom, 0x1E4B0));
    b.strike_animation = TRY(word(rom, 0x1E4BC));
    b.burst_animation = TRY(word(rom, 0x1E57C));
    b.strike_object_param = TRY(object_param(rom, 0x333C5));
    b.burst_sound = TRY(low_byte(rom, 0x1E58C));
    b.burst_object_param = TRY(object_param(rom, 0x1E5A9));
    b.volley_object_param = TRY(object_param(rom, 0x339C5));
    b.volley_offset_y = TRY(word(rom, 0x1F1EC));
    b.counter_effect_animation = TRY(word(rom, 0x1EFD0));
    // The counter shot, summon shot and guard mappings are full words, so box_base is not added to
    // them.
    b.counter_shot_mapping = TRY(rom::read_word(rom, 0x1F042));
    b.counter_shot_sound = TRY(low_byte(rom, 0x1F076));
    b.summon_offset_y = TRY(word(rom, 0x1F2D8));
    b.summon_effect_animation = TRY(word(rom, 0x1F2E4));
    b.summon_shot_offset_x = TRY(word(rom, 0x1F342));
    b.summon_shot_accel_x = TRY(word(rom, 0x1F346));
    b.summon_shot_param = TRY(object_param(rom, 0x3382F));
    b.summon_shot_mappings[0] = TRY(rom::read_word(rom, 0x1F414));
    b.summon_shot_mappings[1] = TRY(rom::read_word(rom, 0x1F424));
    b.summon_shot_offset_y = TRY(word(rom, 0x1F366));
    b.summon_check_box = TRY(rom::read_word(rom, 0x338A2));
    b.walk_row_sound = TRY(rom::read_byte(rom, 0x3329D));
    b.guard_counter_row_sound = TRY(rom::read_byte(rom, 0x337D3));
    b.deflect_box = TRY(rom::read_word(rom, 0x33C7C));
    b.deflect_row_sound = TRY(rom::read_byte(rom, 0x33C8B));
    b.dive_guard_mappings[0] = TRY(rom::read_word(rom, 0x1F088));
    b.dive_guard_mappings[1] = TRY(rom::read_word(rom, 0x1F098));
    b.pounce_guard_mappings[0] = TRY(rom::read_word(rom, 0x1F124));
    b.pounce_guard_mappings[1] = TRY(rom::read_word(rom, 0x1F134));
    b.summon_guard_mapping = TRY(rom::read_word(rom, 0x1F18E));
    b.guard_object_param = TRY(object_param(rom, 0x33797));
    b.dive_guard_row_sound = TRY(low_byte(rom, 0x1F0BE));
    b.pounce_guard_row_sound = TRY(low_byte(rom, 0x1F108));
    b.release_ticks = TRY(word(rom, 0x1EF02));
    b.release_mapping = TRY(rom::read_word(rom, 0x1EF3A));
    b.orb_mapping = TRY(rom::read_word(rom, 0x37D72));
    b.orb_rise = TRY(word(rom, 0x37D6A));
    b.orb_speed_y = TRY(long32(rom, 0x37D8E));
    // Eight rows of circle positions and angles, followed by the circle's one-tick frames.
    b.circle_table = TRY(circle_table(rom));
    b.circle_frames = TRY(read_boss7_circle_frames(rom));
    b.defeat_particle_animation = TRY(word(rom, 0x38ED0));
    return {};
}

} // namespace

// Fills a default Boss7 group by group; TRY returns as soon as a group fails, so no partly loaded
// record reaches the caller.
Result<Boss7> load_boss7(RomBytes rom)
{
    Boss7 b;
    TRY(read_boss7_tables(rom, b));
    TRY(read_boss7_ground_moves(rom, b));
    TRY(read_boss7_air_moves(rom, b));
    TRY(read_boss7_second_form(rom, b));
    TRY(read_boss7_objects(rom, b));
    return b;
}

// Any load error passes through TRY unchanged; on success the handler owns the record and is
// shared as const.
Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss7_handler(RomBytes rom)
{
    return std::shared_ptr<enemies::EnemyHandler const>(std::make_shared<Boss7Handler>(TRY(load_boss7(rom))));
}

// The routine number is printed with a $ prefix as at least five uppercase hex digits, so 0x1234
// would read "Boss7 $01234".
std::string Boss7Handler::name() const { return fmt::format("Boss7 ${:05X}", BOSS7_ROUTINE); }

} // namespace quillon::bosses
