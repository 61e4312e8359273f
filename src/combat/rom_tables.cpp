/*
 * Reads the combat constants out of a cartridge image into one CombatRomTables value.
 * load_combat_rom_tables fills each field in turn, using small readers for word and byte runs,
 * explosions, puffs, pair lists and pointer-indirect words, and two larger readers for the
 * leader's decorations and the karura's particles. Every read goes through TRY, so the first read
 * that fails ends the whole load with its error and no partial table is returned. Object type
 * parameters also rely on the mapping scan in spawn_list.cpp, which yields 0 rather than an error.
 */
#include "combat/rom_tables.h"

#include "combat/spawn_list.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound_ids/sound_ids.h"

#include <algorithm>

namespace quillon::combat {
namespace {

using rom::RomBytes;

// How many rows of the effect sound table go into sound_list, starting at row 0.
inline constexpr std::uint64_t EFFECT_SOUND_ROWS = 66;

// Reads N consecutive words at a 2-byte stride; the first failing read returns its error and drops
// the words read so far.
template <std::size_t N>
Result<std::array<std::uint16_t, N>> words_at(RomBytes rom, std::uint64_t at)
{
    std::array<std::uint16_t, N> words {};
    for (std::size_t i = 0; i < N; ++i)
        words[i] = TRY(rom::read_word(rom, at + 2 * i));
    return words;
}

// The byte counterpart of words_at, at a 1-byte stride, with the same failure rule.
template <std::size_t N>
Result<std::array<std::uint8_t, N>> bytes_at(RomBytes rom, std::uint64_t at)
{
    std::array<std::uint8_t, N> bytes {};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = TRY(rom::read_byte(rom, at + i));
    return bytes;
}

// Builds one entry per object type from three tables laid out at a 4-byte stride, so entry i
// serves type code 4i. The contact word packs damage in its high byte and health minus 1 in its
// low byte: 0x0302 gives contact_damage 3 and health_minus_1 2.
Result<std::vector<TypeParams>> read_type_params(RomBytes rom)
{
    std::vector<TypeParams> types;
    for (std::uint64_t i = 0; i < OBJECT_TYPES; ++i) {
        TypeParams type;
        type.routine = TRY(rom_regions::read_pointer(rom, TYPE_ROUTINES + 4 * i));
        std::uint16_t contact = TRY(rom::read_word(rom, TYPE_CONTACT + 4 * i));
        type.contact_damage = static_cast<std::uint8_t>(contact >> 8);
        type.health_minus_1 = static_cast<std::uint8_t>(contact);
        type.score_bcd = TRY(rom::read_word(rom, TYPE_SCORES + 4 * i));
        // The mapping scan never fails; a routine with no recognised mapping store gets 0.
        type.mapping_id = find_routine_mapping(rom, type.routine);
        types.push_back(type);
    }
    return types;
}

// Each shift is a single byte at its own address; the third address holds a row that is turned
// into a sound id through the effect table.
Result<ExplosionParams> read_explosion(RomBytes rom, std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    ExplosionParams explosion;
    explosion.vy_shift = TRY(rom::read_byte(rom, a));
    explosion.vx_shift = TRY(rom::read_byte(rom, b));
    explosion.sound = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Effect, c));
    return explosion;
}

Result<PuffParams> read_puff(RomBytes rom, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d,
                             std::uint64_t e)
{
    PuffParams puff;
    // Velocities are the signed word times 16, so -0x0100 becomes -0x1000; ay is kept as stored.
    puff.vx = TRY(rom::read_signed_word(rom, a)) * 16;
    puff.vy = TRY(rom::read_signed_word(rom, b)) * 16;
    puff.ay = TRY(rom::read_signed_word(rom, c));
    puff.mapping = TRY(rom::read_word(rom, d));
    puff.param = TRY(rom::read_word(rom, e));
    return puff;
}

// Up to eight pairs; a first word with bit 15 set ends the list early.
Result<WordPairs> read_pairs(RomBytes rom, std::uint64_t at)
{
    WordPairs pairs;
    for (std::uint64_t k = 0; k < 8; ++k) {
        // An entry's second word is read only after its first passes the end check, so an end
        // marker needs just one readable word.
        std::uint16_t first = TRY(rom::read_word(rom, at + 4 * k));
        if (first & 0x8000)
            break;
        pairs.emplace_back(first, TRY(rom::read_word(rom, at + 4 * k + 2)));
    }
    // Eight pairs with no end marker are all kept.
    return pairs;
}

// Follows the pointer stored at the address and reads the word it points to.
Result<std::uint16_t> indirect_word(RomBytes rom, std::uint64_t at)
{
    return rom::read_word(rom, TRY(rom_regions::read_pointer(rom, at)));
}

Result<LeaderDecorations> read_leader_decorations(RomBytes rom)
{
    LeaderDecorations d;
    // The stored count is one less than the number of spots, so a byte of 0 gives one spot.
    std::uint64_t steps = TRY(rom::read_byte(rom, 0x1C2D1)) + 1u;
    std::uint64_t p = TRY(rom_regions::read_pointer(rom, 0x1C2D4));
    // Spots sit at an 8-byte stride, of which only the first six bytes are read; vx is scaled by
    // 16 like the puff velocities.
    for (std::uint64_t i = 0; i < steps; ++i) {
        LauncherSpot spot;
        spot.x = TRY(rom::read_word(rom, p + 8 * i));
        spot.y = TRY(rom::read_word(rom, p + 8 * i + 2));
        spot.vx = TRY(rom::read_signed_word(rom, p + 8 * i + 4)) * 16;
        d.launcher_spots.push_back(spot);
    }
    // Block spots use the same count-minus-one byte, with a 4-byte stride of two words each.
    std::uint64_t pairs = TRY(rom::read_byte(rom, 0x1C475)) + 1u;
    std::uint64_t q = TRY(rom_regions::read_pointer(rom, 0x1C478));
    for (std::uint64_t j = 0; j < pairs; ++j) {
        std::uint32_t first = TRY(rom::read_word(rom, q + 4 * j));
        d.block_spots.emplace_back(first, TRY(rom::read_word(rom, q + 4 * j + 2)));
    }
    d.sparks_per_burst = TRY(rom::read_byte(rom, 0x1C3BB)) + 1u;
    d.launcher_dx = TRY(rom::read_word(rom, 0x1C306));
    d.launcher_vy = TRY(rom::read_long(rom, 0x1C330));
    d.launcher_ay = TRY(rom::read_word(rom, 0x1C33C));
    d.launcher_delay = TRY(rom::read_word(rom, 0x1C342));
    d.launcher_flight_time = TRY(rom::read_word(rom, 0x1C348));
    d.spark_gravity = TRY(rom::read_word(rom, 0x1C412));
    d.spark_life = TRY(rom::read_word(rom, 0x1C440));
    d.block_dx = TRY(rom::read_word(rom, 0x1C4B6));
    d.block_delay = TRY(rom::read_word(rom, 0x1C4D2));
    d.block_sink_time = TRY(rom::read_word(rom, 0x1C4D8));
    // This value is the operand decoded from an instruction word by quick_operand, not a plain
    // data word.
    d.block_push = quick_operand(TRY(rom::read_word(rom, 0x1C51E)));
    d.launcher_mapping = TRY(indirect_word(rom, 0x1C2FE));
    d.spark_mappings[0] = TRY(indirect_word(rom, 0x1C45E));
    // Nothing shows the word behind $1C436, but an image must hold it.
    TRY(indirect_word(rom, 0x1C436));
    d.spark_mappings[1] = TRY(indirect_word(rom, 0x1C448));
    d.block_mapping = TRY(indirect_word(rom, 0x1C4A2));
    d.decoration_attr = TRY(rom::read_word(rom, 0x1C2F8));
    return d;
}

Result<KaruraParticleData> read_karura_particles(RomBytes rom)
{
    KaruraParticleData d;
    d.burst_frames = TRY(bytes_at<64>(rom, 0x379FC));
    d.heading_by_slope = TRY(bytes_at<64>(rom, 0x38BA0));
    d.flutter_frames = TRY(bytes_at<32>(rom, 0x3882C));
    d.flutter_angles = TRY(bytes_at<16>(rom, 0x3881C));
    d.spark_frames = TRY(words_at<24>(rom, 0x37E18));
    auto value = TRY(bytes_at<4>(rom, 0x3884C));
    // The four bytes are packed lowest first, so bytes 1, 2, 3, 4 give 0x04030201 and byte k
    // answers quarter turn k.
    d.flutter_attr_choices = std::uint32_t { value[0] } | std::uint32_t { value[1] } << 8
        | std::uint32_t { value[2] } << 16 | std::uint32_t { value[3] } << 24;
    d.burst_gravity = TRY(rom::read_word(rom, 0x37972));
    d.flutter_gravity = TRY(rom::read_word(rom, 0x384AC));
    d.burst_angles_first = TRY(bytes_at<4>(rom, 0x379F4));
    d.burst_angles_rest = TRY(bytes_at<3>(rom, 0x379F8));
    return d;
}

} // namespace

Result<CombatRomTables> load_combat_rom_tables(RomBytes rom)
{
    CombatRomTables t;
    t.sound_list = TRY(sound_ids::collect_sound_row_bytes(rom, 0, EFFECT_SOUND_ROWS));
    t.type_params = TRY(read_type_params(rom));
    // Each palette is reached through its own pointer, the pointers 4 bytes apart, and holds 8
    // words.
    for (std::uint64_t i = 0; i < t.samurai_health_palettes.size(); ++i)
        t.samurai_health_palettes[i] = TRY(words_at<8>(rom, TRY(rom_regions::read_pointer(rom, 0x1B9E0 + 4 * i))));
    auto sine = TRY(rom::read_sine_table(rom));
    // The sine table is copied into a vector so the tables stay a plain comparable value.
    t.sine_table.assign(sine.begin(), sine.end());
    t.tangent_table = TRY(words_at<64>(rom, 0xA148));
    t.komuso_piece_mapping = TRY(rom::read_word(rom, 0x15CB2));
    t.komuso_piece_dx = TRY(rom::read_signed_word(rom, 0x15CB4));
    t.komuso_piece_dy = TRY(rom::read_signed_word(rom, 0x15CB6));
    // The signed word becomes the whole part of a 16.16 value; the shift is done on the unsigned
    // form, so -3 gives 0xFFFD0000, which reads back as -3.0.
    t.komuso_piece_vy
        = static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(rom::read_signed_word(rom, 0x15CB8))) << 16);
    t.komuso_piece_gravity = TRY(rom::read_word(rom, 0x15CBA));
    t.komuso_piece_bounces = TRY(rom::read_signed_word(rom, 0x15CBC));
    t.debris_flips = TRY(words_at<4>(rom, 0x15CBE));
    t.shard_angles = TRY(words_at<4>(rom, 0x36F3E));
    t.shard_frames = TRY(rom::read_word_sequence(rom, 0x36F46));
    t.shard_gravity = TRY(rom::read_word(rom, 0x36F78));
    t.small_shard_angles = TRY(words_at<3>(rom, 0x36A16));
    t.small_shard_frames = TRY(rom::read_word_sequence(rom, 0x36A1E));
    t.small_shard_gravity = TRY(rom::read_word(rom, 0x36A54));
    t.shatter_sound = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Effect, 0x36F37));
    t.knockback[0] = TRY(rom::read_long(rom, 0x12E1A));
    t.knockback[1] = TRY(rom::read_long(rom, 0x12E22));
    t.knockback[2] = TRY(rom::read_word(rom, 0x12E28));
    t.explosion_a = TRY(read_explosion(rom, 0x36DAF, 0x36DB1, 0x36DB5));
    t.explosion_b = TRY(read_explosion(rom, 0x36D91, 0x36D93, 0x36D97));
    t.explosion_c = TRY(read_explosion(rom, 0x36D9B, 0x36D9D, 0x36DA1));
    t.puff_a = TRY(read_puff(rom, 0x369C8, 0x369E0, 0x369EC, 0x3699A, 0x36A00));
    t.puff_b = TRY(read_puff(rom, 0x36D2E, 0x36D46, 0x36D52, 0x36D02, 0x36D66));
    t.muzzle_flash_frames = TRY(read_pairs(rom, 0x303DE));
    // Four rows of three words, each row 6 bytes after the last.
    for (std::uint64_t i = 0; i < t.timed_spark_frames.size(); ++i)
        t.timed_spark_frames[i] = TRY(words_at<3>(rom, 0x30500 + 6 * i));
    t.scatter_frames = TRY(read_pairs(rom, 0x3051A));
    t.scatter_patterns = TRY(words_at<10>(rom, 0x31AD6));
    t.scatter_attr = TRY(rom::read_word(rom, 0x31AEE));
    t.explosion_count = TRY(rom::read_word(rom, 0x36E9A));
    t.debris_frames = TRY(rom::read_word_sequence(rom, 0x36D7C));
    t.explosion_gravity = TRY(rom::read_word(rom, 0x36E78));
    t.explosion_angle_base = TRY(rom::read_word(rom, 0x36E58));
    t.explosion_angle_mask = TRY(rom::read_word(rom, 0x36E46));
    t.sparkle_frames = TRY(rom::read_word_sequence(rom, 0x36878));
    t.hurt_spark_frames = TRY(rom::read_word_sequence(rom, 0x36856));
    t.defeat_spark_frames = TRY(rom::read_word_sequence(rom, 0x368AC));
    t.shield_spark_frames = TRY(rom::read_word_sequence(rom, 0x36834));
    t.appear_puff_mapping = TRY(rom::read_word(rom, 0x1519E));
    t.appear_puff_attr = TRY(rom::read_word(rom, 0x151A4));
    for (std::uint64_t i = 0; i < t.leaf_drift_steps.size(); ++i)
        t.leaf_drift_steps[i] = TRY(rom::read_signed_byte(rom, 0x151E2 + i));
    t.leaf_gravity = TRY(rom::read_word(rom, 0x1522E));
    t.leaf_fall_time = TRY(rom::read_word(rom, 0x15234));
    t.burst_debris_frames = TRY(rom::read_word_sequence(rom, 0x36784));
    t.burst_debris_angles = TRY(words_at<8>(rom, 0x36774));
    t.deflect_sound = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Effect, 0x368ED));
    t.flash_colour = TRY(rom::read_word(rom, 0x1BF26));
    t.samurai_palette = TRY(words_at<8>(rom, 0x43012));
    t.samurai_defeat_palette = TRY(words_at<8>(rom, 0x42FF2));
    t.debris_burst.mapping = TRY(rom::read_word(rom, 0x36FE6));
    // The piece count is stored minus one; a byte of 0 gives one piece.
    t.debris_burst.pieces = static_cast<std::uint16_t>(TRY(rom::read_byte(rom, 0x37003)) + 1u);
    t.debris_burst.angle_mask = TRY(rom::read_word(rom, 0x37066));
    t.debris_burst.sound_row = TRY(rom::read_byte(rom, 0x36FF3));
    auto events = TRY(sound_ids::event_sound_table(rom));
    std::ranges::copy(events, t.event_sounds.begin());
    t.drip = TRY(load_drip_table(rom));
    t.leader_decorations = TRY(read_leader_decorations(rom));
    t.karura_particles = TRY(read_karura_particles(rom));
    return t;
}

} // namespace quillon::combat
