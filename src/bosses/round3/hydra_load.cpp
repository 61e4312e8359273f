/*
 * Reads the Hydra's parameters out of the ROM image at fixed addresses, once, into HydraParams for
 * the body and HydraPartParams for its parts, and wraps each in a handler. Every read goes through
 * TRY, so the first failing read ends the whole load with that read's error. Mapping boxes come
 * only from ids up to 958. Action lists end at their first byte with bit 7 set, and patch lists
 * end at a zero long.
 */
#include "bosses/round3/hydra.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound_ids/sound_ids.h"

#include <fmt/format.h>

namespace quillon::bosses {

namespace {

using rom::RomBytes;

constexpr std::uint16_t LAST_VERIFIED_MAPPING = 958;
constexpr std::size_t MAX_ACTION_BYTES = 33;
constexpr std::size_t MAX_PATCHES = 16;

// Each address holds a pointer to one of the four action lists, read in index order.
constexpr std::array<std::uint64_t, 4> ACTION_LIST_POINTERS = { 0x2C17A, 0x2C17E, 0x2C182, 0x2C186 };
constexpr std::array<std::uint64_t, 3> FLAME_RECORDS = { 0x2CAFE, 0x2CB0E, 0x2CB1E };
constexpr std::array<std::uint64_t, 3> FIRE_PATCH_POINTERS = { 0x2D066, 0x2D06A, 0x2D06E };

// This reads the byte one past the word's address, which is the word's low byte when the word is
// stored high byte first.
Result<std::uint8_t> low_byte_of_word(RomBytes rom, std::uint64_t word_at) { return rom::read_byte(rom, word_at + 1); }
Result<std::int32_t> long_i32(RomBytes rom, std::uint64_t at)
{
    // The unsigned long is taken as a signed 32-bit value.
    return static_cast<std::int32_t>(TRY(rom::read_long(rom, at)));
}

// Up to and including the first byte with bit 7 set, or 33 bytes without one.
Result<std::vector<std::uint8_t>> read_action_list(RomBytes rom, std::uint64_t pointer)
{
    // The bytes 04 08 84 give a three-byte list. Without a byte that has bit 7 set, the list stops
    // at 33 bytes.
    auto const at = TRY(rom_regions::read_pointer(rom, pointer));
    std::vector<std::uint8_t> list;
    while (list.size() < MAX_ACTION_BYTES) {
        auto const byte = TRY(rom::read_byte(rom, at + list.size()));
        list.push_back(byte);
        if ((byte & 0x80) != 0)
            break;
    }
    return list;
}

// The 16-byte record is two longs for the speeds, then four signed words widened for the
// accelerations and the offset.
Result<FlameMotion> read_flame_motion(RomBytes rom, std::uint64_t at)
{
    FlameMotion f;
    f.vx = TRY(long_i32(rom, at));
    f.vy = TRY(long_i32(rom, at + 4));
    f.ax = TRY(rom::read_signed_word(rom, at + 8));
    f.ay = TRY(rom::read_signed_word(rom, at + 10));
    f.dx = TRY(rom::read_signed_word(rom, at + 12));
    f.dy = TRY(rom::read_signed_word(rom, at + 14));
    return f;
}

Result<combat::Palette> read_palette_at_pointer(RomBytes rom, std::uint64_t pointer)
{
    auto const at = TRY(rom_regions::read_pointer(rom, pointer));
    // A palette is 16 words read where the pointer leads.
    return rom::read_words<16>(rom, at);
}

Result<std::uint8_t> voice_row(RomBytes rom, std::uint64_t at)
{
    // The byte at the given address is looked up in the voice sound table, and its row is
    // returned.
    return sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Voice, at);
}

} // namespace

// Bytes 0-3 of the 14-byte record are not read. The attribute is at +4, the mapping at +6, the
// contact and health word at +8, and the offsets at +10 and +12.
Result<HydraObjectRecord> read_hydra_object_record(RomBytes rom, std::uint64_t at)
{
    HydraObjectRecord r;
    auto const damage_word = TRY(rom::read_word(rom, at + 8));
    // The high byte of the word is the contact value and the low byte is the health minus one.
    r.contact = static_cast<std::uint8_t>(damage_word >> 8);
    r.health_minus_one = static_cast<std::uint8_t>(damage_word);
    r.attribute = TRY(rom::read_word(rom, at + 4));
    r.mapping = TRY(rom::read_word(rom, at + 6));
    r.dx = TRY(rom::read_signed_word(rom, at + 10));
    r.dy = TRY(rom::read_signed_word(rom, at + 12));
    return r;
}

Result<MappingBox> read_verified_mapping_box(RomBytes rom, std::uint16_t mapping)
{
    // The id is checked before any mapping data is read.
    if (mapping > LAST_VERIFIED_MAPPING)
        return fail("combat mapping outside verified table");
    auto const header = TRY(rom::read_sprite_mapping(rom, mapping)).header;
    // Offsets are signed bytes, half sizes unsigned.
    return MappingBox { static_cast<std::int8_t>(header[0]), static_cast<std::int8_t>(header[1]), header[2],
                        header[3] };
}

Result<LevelTable> read_hydra_word4(RomBytes rom, std::uint64_t at)
{
    LevelTable table {};
    // There is one word per level, 2 bytes apart, each widened to 32 bits.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = TRY(rom::read_word(rom, at + 2 * i));
    return table;
}

Result<std::vector<std::uint32_t>> read_hydra_patch_list(RomBytes rom, std::uint64_t at)
{
    std::vector<std::uint32_t> list;
    for (;;) {
        auto const entry = TRY(rom::read_long(rom, at + 4 * list.size()));
        // A zero long ends the list and is not stored.
        if (entry == 0)
            return list;
        list.push_back(entry);
        // Sixteen entries followed by a zero are accepted; a seventeenth non-zero entry fails the
        // load.
        if (list.size() > MAX_PATCHES)
            return fail("unterminated Hydra patch list");
    }
}

Result<HydraParams> load_boss3_hydra(RomBytes rom)
{
    HydraParams p;
    for (std::size_t j = 0; j < p.action_lists.size(); ++j)
        p.action_lists[j] = TRY(read_action_list(rom, ACTION_LIST_POINTERS[j]));
    for (std::size_t k = 0; k < p.shake.size(); ++k) {
        // Each shake entry pairs the k-th word of two separate tables of eight signed words.
        p.shake[k][0] = TRY(rom::read_signed_word(rom, 0x2C43C + 2 * k));
        p.shake[k][1] = TRY(rom::read_signed_word(rom, 0x2C44C + 2 * k));
    }
    for (std::size_t k = 0; k < p.flames.size(); ++k)
        p.flames[k] = TRY(read_flame_motion(rom, FLAME_RECORDS[k]));
    // The body's mapping id is itself read from ROM, so the load fails if that id is above 958.
    p.body_box = TRY(read_verified_mapping_box(rom, TRY(rom::read_word(rom, 0x2C13E))));
    for (std::size_t i = 0; i < p.beam_widths.size(); ++i)
        p.beam_widths[i] = TRY(rom::read_byte(rom, 0x2D006 + i));
    p.health = TRY(combat::collect_health_palette(rom, combat::HEALTH_LINE, 0, 16));

    p.body = TRY(read_hydra_object_record(rom, 0x2C138));
    p.part_a = TRY(read_hydra_object_record(rom, 0x2C522));
    p.part_b = TRY(read_hydra_object_record(rom, 0x2C530));
    p.part_c = TRY(read_hydra_object_record(rom, 0x2C53E));
    p.breath_origin = TRY(read_hydra_object_record(rom, 0x2C878));
    p.head = TRY(read_hydra_object_record(rom, 0x2C63C));
    p.flame = TRY(read_hydra_object_record(rom, 0x2CA50));
    p.breath = TRY(read_hydra_object_record(rom, 0x2CF4E));
    p.big_debris = TRY(read_hydra_object_record(rom, 0x2CB64));

    p.start_cursor = TRY(rom::read_word(rom, 0x2C150));
    p.start_x = TRY(long_i32(rom, 0x2C156));
    p.start_y = TRY(long_i32(rom, 0x2C15E));
    p.walk_limit = TRY(long_i32(rom, 0x2C1FA));
    p.drift = TRY(rom::read_signed_word(rom, 0x2C248));
    p.gravity = TRY(long_i32(rom, 0x2C276));
    p.dive_floor = TRY(long_i32(rom, 0x2C27E));
    p.landing_x = TRY(rom::read_word(rom, 0x2C298));
    p.approach_gap = TRY(rom::read_word(rom, 0x2C2B6));
    p.approach_min = TRY(rom::read_byte(rom, 0x2C2BB));
    p.rise_limit = TRY(long_i32(rom, 0x2C302));
    p.sound_index = TRY(rom::read_byte(rom, 0x2C251));
    p.hurt_time = TRY(rom::read_word(rom, 0x2C33E));
    p.hurt_sound = TRY(voice_row(rom, 0x2C355));
    p.defeat_time = TRY(rom::read_word(rom, 0x2C396));
    p.defeat_sound = TRY(voice_row(rom, 0x2C3E9));
    p.wait_by_level = TRY(read_hydra_word4(rom, 0x2C480));
    p.charge_by_level = TRY(read_hydra_word4(rom, 0x2C8E0));
    p.timer_by_level = TRY(read_hydra_word4(rom, 0x2CC94));
    p.flame_sound_index = TRY(rom::read_byte(rom, 0x2CA5F));
    p.flame_dy = TRY(rom::read_word(rom, 0x2CAC6));
    p.wave_speed_hit = TRY(rom::read_word(rom, 0x2CDDC));
    p.wave_speed = TRY(rom::read_word(rom, 0x2D106));
    p.breath_sound_index = TRY(rom::read_byte(rom, 0x2C937));
    p.breath_sound_at = TRY(rom::read_word(rom, 0x2C930));
    // These counts are byte operands stored in the low half of a word.
    p.lift_steps = TRY(low_byte_of_word(rom, 0x2C8D0));
    p.recoil_ticks = TRY(low_byte_of_word(rom, 0x2C9AC));
    p.breath_start_sound_index = TRY(rom::read_byte(rom, 0x2CF5D));
    p.flicker_ticks = TRY(low_byte_of_word(rom, 0x2CF9E));
    p.breath_steps = TRY(low_byte_of_word(rom, 0x2CFAE));
    p.head_enter_x = TRY(rom::read_word(rom, 0x2C708));
    p.head_top = TRY(long_i32(rom, 0x2C854));
    p.lunge_ticks = TRY(low_byte_of_word(rom, 0x2C6D0));
    p.head_speed = TRY(rom::read_word(rom, 0x2C7A2));
    p.head_debris_dx = TRY(rom::read_signed_word(rom, 0x2C678));
    p.head_mapping = TRY(rom::read_word(rom, 0x2C71A));
    p.small_debris_mapping = TRY(rom::read_word(rom, 0x2CD0E));

    // Each patch list is reached through a pointer and read until its zero end.
    p.patch_lists[0] = TRY(read_hydra_patch_list(rom, TRY(rom_regions::read_pointer(rom, 0x2CE7E))));
    p.patch_lists[1] = TRY(read_hydra_patch_list(rom, TRY(rom_regions::read_pointer(rom, 0x2CE92))));
    for (std::size_t i = 0; i < p.fire_patches.size(); ++i)
        p.fire_patches[i] = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, FIRE_PATCH_POINTERS[i])));
    p.breath_palette = TRY(read_palette_at_pointer(rom, 0x2D27A));
    p.flicker_palette = TRY(read_palette_at_pointer(rom, 0x2D224));
    return p;
}

// This re-reads the same records the body uses for the two zones, the breath origin, the head and
// the flame. It adds checked boxes for both zones and the head mapping, so the parts' load can
// also fail on an id above 958.
Result<HydraPartParams> load_hydra_part_params(RomBytes rom)
{
    HydraPartParams p;
    p.part_a = TRY(read_hydra_object_record(rom, 0x2C522));
    p.part_b = TRY(read_hydra_object_record(rom, 0x2C530));
    p.head_mapping = TRY(rom::read_word(rom, 0x2C71A));
    p.breath_origin = TRY(read_hydra_object_record(rom, 0x2C878));
    p.head = TRY(read_hydra_object_record(rom, 0x2C63C));
    p.flame = TRY(read_hydra_object_record(rom, 0x2CA50));
    p.part_a_box = TRY(read_verified_mapping_box(rom, p.part_a.mapping));
    p.part_b_box = TRY(read_verified_mapping_box(rom, p.part_b.mapping));
    p.head_box = TRY(read_verified_mapping_box(rom, p.head_mapping));
    return p;
}

Result<std::shared_ptr<enemies::EnemyHandler const>> new_hydra_handler(RomBytes rom)
{
    // The parameters are moved into a new handler that is shared through its const base type.
    return std::shared_ptr<enemies::EnemyHandler const>(std::make_shared<HydraHandler>(TRY(load_boss3_hydra(rom))));
}

Result<std::shared_ptr<enemies::EnemyHandler const>> new_hydra_part_handler(RomBytes rom)
{
    return std::shared_ptr<enemies::EnemyHandler const>(
        std::make_shared<HydraPartHandler>(TRY(load_hydra_part_params(rom))));
}

template <>
std::string HydraHandler::name() const
{
    // The name holds HYDRA_ROUTINE as five upper-case hex digits after a $.
    return fmt::format("Boss3_Hydra ${:05X}", HYDRA_ROUTINE);
}

template <>
std::string HydraPartHandler::name() const
{
    // This name is the same as the body's, with " part" added at the end.
    return fmt::format("Boss3_Hydra ${:05X} part", HYDRA_ROUTINE);
}

} // namespace quillon::bosses
