#include "combat/rom_tables.h"

#include "combat/spawn_list.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound_ids/sound_ids.h"

#include <algorithm>

namespace quillon::combat {
namespace {

using rom::RomBytes;

inline constexpr std::uint64_t EFFECT_SOUND_ROWS = 66;

template <std::size_t N>
Result<std::array<std::uint16_t, N>> words_at(RomBytes rom, std::uint64_t at)
{
    std::array<std::uint16_t, N> words {};
    for (std::size_t i = 0; i < N; ++i)
        words[i] = TRY(rom::read_word(rom, at + 2 * i));
    return words;
}

template <std::size_t N>
Result<std::array<std::uint8_t, N>> bytes_at(RomBytes rom, std::uint64_t at)
{
    std::array<std::uint8_t, N> bytes {};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = TRY(rom::read_byte(rom, at + i));
    return bytes;
}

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
        type.mapping_id = find_routine_mapping(rom, type.routine);
        types.push_back(type);
    }
    return types;
}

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
        std::uint16_t first = TRY(rom::read_word(rom, at + 4 * k));
        if (first & 0x8000)
            break;
        pairs.emplace_back(first, TRY(rom::read_word(rom, at + 4 * k + 2)));
    }
    return pairs;
}

Result<Data01c2d1> read_data_01c2d1(RomBytes rom)
{
    Data01c2d1 d;
    std::uint64_t steps = TRY(rom::read_byte(rom, 0x1C2D1)) + 1u;
    std::uint64_t p = TRY(rom_regions::read_pointer(rom, 0x1C2D4));
    for (std::uint64_t i = 0; i < steps; ++i) {
        SamuraiStep step;
        step.a = TRY(rom::read_word(rom, p + 8 * i));
        step.b = TRY(rom::read_word(rom, p + 8 * i + 2));
        step.c = TRY(rom::read_signed_word(rom, p + 8 * i + 4)) * 16;
        d.steps.push_back(step);
    }
    std::uint64_t pairs = TRY(rom::read_byte(rom, 0x1C475)) + 1u;
    std::uint64_t q = TRY(rom_regions::read_pointer(rom, 0x1C478));
    for (std::uint64_t j = 0; j < pairs; ++j) {
        std::uint32_t first = TRY(rom::read_word(rom, q + 4 * j));
        d.pairs.emplace_back(first, TRY(rom::read_word(rom, q + 4 * j + 2)));
    }
    d.count_1c3bb = TRY(rom::read_byte(rom, 0x1C3BB)) + 1u;
    d.word_1c306 = TRY(rom::read_word(rom, 0x1C306));
    d.long_1c330 = TRY(rom::read_long(rom, 0x1C330));
    std::uint64_t const words_a[] = { 0x1C33C, 0x1C342, 0x1C348, 0x1C412, 0x1C440 };
    for (std::size_t i = 0; i < d.words_a.size(); ++i)
        d.words_a[i] = TRY(rom::read_word(rom, words_a[i]));
    std::uint64_t const words_b[] = { 0x1C4B6, 0x1C4D2, 0x1C4D8 };
    for (std::size_t i = 0; i < d.words_b.size(); ++i)
        d.words_b[i] = TRY(rom::read_word(rom, words_b[i]));
    d.quick_1c51e = quick_operand(TRY(rom::read_word(rom, 0x1C51E)));
    d.indirect_1c2fe = TRY(rom::read_word(rom, TRY(rom_regions::read_pointer(rom, 0x1C2FE))));
    std::uint64_t const indirect[] = { 0x1C45E, 0x1C436, 0x1C448, 0x1C4A2 };
    for (std::size_t i = 0; i < d.indirect_words.size(); ++i)
        d.indirect_words[i] = TRY(rom::read_word(rom, TRY(rom_regions::read_pointer(rom, indirect[i]))));
    d.word_1c2f8 = TRY(rom::read_word(rom, 0x1C2F8));
    return d;
}

Result<Data0379f4> read_data_0379f4(RomBytes rom)
{
    Data0379f4 d;
    d.bytes_379fc = TRY(bytes_at<64>(rom, 0x379FC));
    d.bytes_38ba0 = TRY(bytes_at<64>(rom, 0x38BA0));
    d.bytes_3882c = TRY(bytes_at<32>(rom, 0x3882C));
    d.bytes_3881c = TRY(bytes_at<16>(rom, 0x3881C));
    d.words_37e18 = TRY(words_at<24>(rom, 0x37E18));
    auto value = TRY(bytes_at<4>(rom, 0x3884C));
    d.value_3884c = std::uint32_t { value[0] } | std::uint32_t { value[1] } << 8 | std::uint32_t { value[2] } << 16
                    | std::uint32_t { value[3] } << 24;
    d.word_37972 = TRY(rom::read_word(rom, 0x37972));
    d.word_384ac = TRY(rom::read_word(rom, 0x384AC));
    d.bytes_379f4 = TRY(bytes_at<4>(rom, 0x379F4));
    d.bytes_379f8 = TRY(bytes_at<3>(rom, 0x379F8));
    return d;
}

} // namespace

Result<CombatRomTables> load_combat_rom_tables(RomBytes rom)
{
    CombatRomTables t;
    t.sound_list = TRY(sound_ids::collect_sound_row_bytes(rom, 0, EFFECT_SOUND_ROWS));
    t.type_params = TRY(read_type_params(rom));
    for (std::uint64_t i = 0; i < t.data_01b9e0.size(); ++i)
        t.data_01b9e0[i] = TRY(words_at<8>(rom, TRY(rom_regions::read_pointer(rom, 0x1B9E0 + 4 * i))));
    auto sine = TRY(rom::read_sine_table(rom));
    t.sine_table.assign(sine.begin(), sine.end());
    t.data_00a148 = TRY(words_at<64>(rom, 0xA148));
    t.data_015cb2 = TRY(rom::read_word(rom, 0x15CB2));
    t.data_015cb4 = TRY(rom::read_signed_word(rom, 0x15CB4));
    t.data_015cb6 = TRY(rom::read_signed_word(rom, 0x15CB6));
    t.data_015cb8 = static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(rom::read_signed_word(rom, 0x15CB8))) << 16);
    t.data_015cba = TRY(rom::read_word(rom, 0x15CBA));
    t.data_015cbc = TRY(rom::read_signed_word(rom, 0x15CBC));
    t.data_015cbe = TRY(words_at<4>(rom, 0x15CBE));
    t.data_036f3e = TRY(words_at<4>(rom, 0x36F3E));
    t.data_036f46 = TRY(rom::read_word_sequence(rom, 0x36F46));
    t.data_036f78 = TRY(rom::read_word(rom, 0x36F78));
    t.data_036a16 = TRY(words_at<3>(rom, 0x36A16));
    t.data_036a1e = TRY(rom::read_word_sequence(rom, 0x36A1E));
    t.data_036a54 = TRY(rom::read_word(rom, 0x36A54));
    t.sound_036f37 = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Effect, 0x36F37));
    t.data_012e1a[0] = TRY(rom::read_long(rom, 0x12E1A));
    t.data_012e1a[1] = TRY(rom::read_long(rom, 0x12E22));
    t.data_012e1a[2] = TRY(rom::read_word(rom, 0x12E28));
    t.explosion_a = TRY(read_explosion(rom, 0x36DAF, 0x36DB1, 0x36DB5));
    t.explosion_b = TRY(read_explosion(rom, 0x36D91, 0x36D93, 0x36D97));
    t.explosion_c = TRY(read_explosion(rom, 0x36D9B, 0x36D9D, 0x36DA1));
    t.puff_a = TRY(read_puff(rom, 0x369C8, 0x369E0, 0x369EC, 0x3699A, 0x36A00));
    t.puff_b = TRY(read_puff(rom, 0x36D2E, 0x36D46, 0x36D52, 0x36D02, 0x36D66));
    t.pairs_0303de = TRY(read_pairs(rom, 0x303DE));
    for (std::uint64_t i = 0; i < t.triples_030500.size(); ++i)
        t.triples_030500[i] = TRY(words_at<3>(rom, 0x30500 + 6 * i));
    t.pairs_03051a = TRY(read_pairs(rom, 0x3051A));
    t.data_031ad6 = TRY(words_at<10>(rom, 0x31AD6));
    t.data_031aee = TRY(rom::read_word(rom, 0x31AEE));
    t.explosion_count = TRY(rom::read_word(rom, 0x36E9A));
    t.data_036d7c = TRY(rom::read_word_sequence(rom, 0x36D7C));
    t.explosion_gravity = TRY(rom::read_word(rom, 0x36E78));
    t.explosion_angle_base = TRY(rom::read_word(rom, 0x36E58));
    t.explosion_angle_mask = TRY(rom::read_word(rom, 0x36E46));
    t.data_036878 = TRY(rom::read_word_sequence(rom, 0x36878));
    t.data_036856 = TRY(rom::read_word_sequence(rom, 0x36856));
    t.data_0368ac = TRY(rom::read_word_sequence(rom, 0x368AC));
    t.data_036834 = TRY(rom::read_word_sequence(rom, 0x36834));
    t.data_01519e = TRY(rom::read_word(rom, 0x1519E));
    t.data_0151a4 = TRY(rom::read_word(rom, 0x151A4));
    for (std::uint64_t i = 0; i < t.data_0151e2.size(); ++i)
        t.data_0151e2[i] = TRY(rom::read_signed_byte(rom, 0x151E2 + i));
    t.data_01522e = TRY(rom::read_word(rom, 0x1522E));
    t.data_015234 = TRY(rom::read_word(rom, 0x15234));
    t.data_036784 = TRY(rom::read_word_sequence(rom, 0x36784));
    t.data_036774 = TRY(words_at<8>(rom, 0x36774));
    t.sound_0368ed = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Effect, 0x368ED));
    t.data_01bf26 = TRY(rom::read_word(rom, 0x1BF26));
    t.data_043012 = TRY(words_at<8>(rom, 0x43012));
    t.data_042ff2 = TRY(words_at<8>(rom, 0x42FF2));
    t.data_036fe6.word_36fe6 = TRY(rom::read_word(rom, 0x36FE6));
    t.data_036fe6.count_37003 = static_cast<std::uint16_t>(TRY(rom::read_byte(rom, 0x37003)) + 1u);
    t.data_036fe6.word_37066 = TRY(rom::read_word(rom, 0x37066));
    t.data_036fe6.byte_36ff3 = TRY(rom::read_byte(rom, 0x36FF3));
    auto events = TRY(sound_ids::event_sound_table(rom));
    std::ranges::copy(events, t.event_sounds.begin());
    t.drip = TRY(load_drip_table(rom));
    t.data_01c2d1 = TRY(read_data_01c2d1(rom));
    t.data_0379f4 = TRY(read_data_0379f4(rom));
    return t;
}

} // namespace quillon::combat
