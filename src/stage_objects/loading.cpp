/*
 * Reads the object data of one stage part and the part-independent cartridge constants out of the
 * ROM image, and assembles them into a StageObjects. load_section_objects runs read_stage_objects,
 * read_blast_cells, read_object_tables and read_object_operands in turn. Every read goes through
 * TRY, so the first failing read ends the load with its error. enter_section either swaps in only
 * the records, for parts that share a list, or rebuilds the whole state. A part whose section
 * flags carry BOSS_PART gets no records.
 */
#include "stage_objects/objects.h"

#include "combat/spawn_list.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound_ids/sound_ids.h"

#include <fmt/format.h>

namespace quillon::stage_objects {

namespace {

// Table of 4-byte pointers, one per round and substage, indexed by round + 8 * substage.
constexpr std::uint64_t OBJECT_LIST_TABLE = 0x27154;
// One byte per round and substage at 2 * round + substage; a nonzero byte picks an 8-byte row in
// BLAST_ROWS.
constexpr std::uint64_t BLAST_INDEX = 0x374BB;
constexpr std::uint64_t BLAST_ROWS = 0x374A6;
// Table of word offsets measured from STEP_LISTS itself, one per step list.
constexpr std::uint64_t STEP_LISTS = 0x291FC;
// Upper bound on the pairs kept from one step list, the terminator included.
constexpr std::size_t STEP_LIST_PAIRS = 64;
constexpr std::uint16_t BOSS_PART = 0x1000;

// Four consecutive signed bytes, each widened to 32 bits, in ROM order.
Result<std::array<std::int32_t, 4>> read_signed_bytes_4(rom::RomBytes rom, std::uint64_t at)
{
    std::array<std::int32_t, 4> out {};
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = TRY(rom::read_signed_byte(rom, at + i));
    return out;
}

// Copies the four values in order into Box's aggregate initializer.
Box box_of(std::array<std::int32_t, 4> const& b) { return { b[0], b[1], b[2], b[3] }; }

// Finds list n through its offset word at STEP_LISTS + 2n, so n = 2 reads the word at STEP_LISTS +
// 4. It then reads byte pairs until a {0, 0} pair or 64 pairs, whichever comes first.
Result<std::vector<StepPair>> read_step_list(rom::RomBytes rom, std::uint64_t n)
{
    std::uint64_t at = STEP_LISTS + TRY(rom::read_word(rom, STEP_LISTS + 2 * n));
    std::vector<StepPair> pairs;
    while (pairs.size() < STEP_LIST_PAIRS) {
        StepPair pair { TRY(rom::read_byte(rom, at)), TRY(rom::read_byte(rom, at + 1)) };
        // The pair is stored before the test, so a terminated list ends with its {0, 0} pair.
        pairs.push_back(pair);
        at += 2;
        if (pair.first == 0 && pair.second == 0)
            break;
    }
    return pairs;
}

Result<std::int32_t> signed_word(rom::RomBytes rom, std::uint64_t at) { return rom::read_signed_word(rom, at); }

} // namespace

// Records are 16 bytes: a kind word, then the signed words x_min, x_max, y_min, y_max, x and y,
// then an unsigned param word.
Result<std::vector<StageObjectRecord>> read_stage_objects(rom::RomBytes rom, stage::StageId id)
{
    std::vector<StageObjectRecord> records;
    // A boss part returns an empty list before any table is read.
    if (TRY(combat::section_part_flags(rom, id)) & BOSS_PART)
        return records;
    // For example, round 3 substage 1 gives i = 11, read at OBJECT_LIST_TABLE + 44. Round 2
    // substage 2 gives i = 18, which is the index the part check below tests for.
    std::uint64_t i = id.round + 8u * id.substage;
    std::uint64_t parts = TRY(rom_regions::read_pointer(rom, OBJECT_LIST_TABLE + 4 * i));
    // A zero long where the per-part pointers would start means the part has no objects.
    if (TRY(rom::read_long(rom, parts)) == 0)
        return records;
    // Every part of 2-2 reads the first list.
    std::uint64_t part_offset = i == 18 ? 0 : 4u * id.part;
    // Each part's list pointer is 4 bytes after the previous part's.
    std::uint64_t list = TRY(rom_regions::read_pointer(rom, parts + part_offset));
    for (std::uint64_t at = list;; at += 16) {
        std::uint16_t kind = TRY(rom::read_word(rom, at));
        // A kind word with bit 15 set ends the list and is not stored.
        if (kind & 0x8000)
            break;
        // The check comes before the push, so 32 records load and a 33rd fails. The message gives
        // the list address in five hex digits.
        if (records.size() == MAX_RECORDS)
            return fail(
                fmt::format("{}: more than {} stage objects at ${:05X}", stage::to_string(id), MAX_RECORDS, list));
        StageObjectRecord record;
        record.address = at;
        record.kind = kind;
        record.x_min = TRY(signed_word(rom, at + 2));
        record.x_max = TRY(signed_word(rom, at + 4));
        record.y_min = TRY(signed_word(rom, at + 6));
        record.y_max = TRY(signed_word(rom, at + 8));
        record.x = TRY(signed_word(rom, at + 10));
        record.y = TRY(signed_word(rom, at + 12));
        record.param = TRY(rom::read_word(rom, at + 14));
        records.push_back(record);
    }
    return records;
}

// Returns at most 8 nonzero cell codes. A zero index byte means no cells.
Result<std::vector<std::uint8_t>> read_blast_cells(rom::RomBytes rom, stage::StageId id)
{
    std::vector<std::uint8_t> cells;
    // For example, round 3 substage 1 reads BLAST_INDEX + 7.
    std::uint8_t b = TRY(rom::read_byte(rom, BLAST_INDEX + 2u * id.round + id.substage));
    if (b == 0)
        return cells;
    // A zero code ends the row early; a row with no zero yields all 8 codes.
    for (std::uint64_t k = 0; k < 8; ++k) {
        std::uint8_t code = TRY(rom::read_byte(rom, BLAST_ROWS + 8u * b + k));
        if (code == 0)
            break;
        cells.push_back(code);
    }
    return cells;
}

// Every address here is fixed, so the result does not depend on the stage part.
Result<ObjectTables> read_object_tables(rom::RomBytes rom)
{
    ObjectTables t;
    t.sound_bytes = TRY(sound_ids::collect_sound_row_bytes(rom, 0, sound_ids::EFFECT_ROWS));
    // Six rows of five words, 10 bytes apart. Each word is reinterpreted as signed 16-bit before
    // widening, so $FFFF becomes -1.
    for (std::size_t j = 0; j < t.burst_table.size(); ++j) {
        auto w = TRY(rom::read_words<5>(rom, 0x299EC + 10 * j));
        t.burst_table[j]
            = { std::int16_t(w[0]), std::int16_t(w[1]), std::int16_t(w[2]), std::int16_t(w[3]), std::int16_t(w[4]) };
    }
    for (std::size_t k = 0; k < 8; ++k)
        t.item_sounds[k] = TRY(rom::read_byte(rom, 0x35D8C + k));
    for (std::uint64_t n = 0; n < 4; ++n)
        t.step_lists[n] = TRY(read_step_list(rom, n));
    std::uint16_t frame_low = TRY(rom::read_word(rom, 0x2970A));
    // The sum is truncated to 16 bits and wraps past $FFFF.
    t.item_box_frame = std::uint16_t(frame_low + TRY(rom::read_word(rom, 0x27110)));
    t.item_box_cell = TRY(rom::read_byte(rom, 0x29707));
    t.item_box_box = box_of(TRY(read_signed_bytes_4(rom, 0x29798)));
    t.item_box_hit_box = box_of(TRY(read_signed_bytes_4(rom, 0x2978A)));
    t.item_box_high = TRY(signed_word(rom, 0x2975A));
    t.item_box_low = TRY(signed_word(rom, 0x29760));
    t.item_box_state_group = TRY(rom::read_word(rom, 0x2976E));
    t.item_box_top = TRY(signed_word(rom, 0x29778));
    t.item_box_hit_sound = TRY(sound_ids::event_sound_id(rom, 44));
    t.item_frames = TRY(rom::read_words<8>(rom, 0x35D6C));
    t.item_scores = TRY(rom::read_words<8>(rom, 0x35D7C));
    t.pickup_hold_time = TRY(signed_word(rom, 0x35EA4));
    t.pickup_blink_time = TRY(signed_word(rom, 0x35EC8));
    t.pickup_blink_stages = TRY(signed_word(rom, 0x36156));
    t.pickup_rise_time = TRY(signed_word(rom, 0x35F04));
    t.pickup_rise_speed = std::int32_t(TRY(rom::read_long(rom, 0x35F0A)));
    t.pickup_vanish_frames = TRY(rom::read_word_sequence(rom, 0x35D26));
    t.extra_life_sound = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Effect, 0x12571));
    t.shuriken_amounts[0] = TRY(rom::read_byte(rom, 0x35F73));
    t.shuriken_amounts[1] = TRY(rom::read_byte(rom, 0x35F81));
    t.shuriken_cap = TRY(rom::read_word(rom, 0x35FAC));
    t.health_amount = TRY(rom::read_byte(rom, 0x35FC3));
    t.ninjutsu_cap = TRY(rom::read_byte(rom, 0x360A7));
    t.bonus_shift_cap = TRY(rom::read_byte(rom, 0x3603F));
    t.box_debris_piece_frames = TRY(rom::read_words<4>(rom, 0x36C1C));
    t.box_debris_angles = TRY(rom::read_words<4>(rom, 0x36C66));
    t.box_debris_flight_time = TRY(signed_word(rom, 0x36CC2));
    t.box_debris_gravity = TRY(signed_word(rom, 0x36CBC));
    t.box_debris_frames = TRY(rom::read_word_sequence(rom, 0x36C24));
    t.sparkle_frames = TRY(rom::read_word_sequence(rom, 0x36878));
    t.bomb_frame = TRY(rom::read_word(rom, 0x1D582));
    t.bomb_delay = TRY(signed_word(rom, 0x1D588));
    t.fuse_period = TRY(signed_word(rom, 0x1D598));
    t.fuse_frames = TRY(rom::read_words<6>(rom, 0x1D4C6));
    t.fuse_period_touched = TRY(signed_word(rom, 0x1D5C8));
    t.bomb_blink_time = TRY(signed_word(rom, 0x1D610));
    t.bomb_blink_frame = TRY(rom::read_word(rom, 0x1D61E));
    t.block_debris_sound = TRY(sound_ids::event_sound_id(rom, 45));
    t.block_debris_angles = TRY(rom::read_words<3>(rom, 0x1D0E2));
    t.block_debris_gravity = TRY(signed_word(rom, 0x1D170));
    t.block_debris_frames = TRY(rom::read_word_sequence(rom, 0x1D0D4));
    t.debris_damage = TRY(rom::read_byte(rom, 0x1FBF9));
    t.block_debris_dy = TRY(signed_word(rom, 0x1D10E));
    // The count field of a quick-immediate instruction: bits 9..11, where 0 means 8.
    std::int32_t count = (TRY(rom::read_word(rom, 0x1D65A)) >> 9) & 7;
    // For example, bits 9..11 equal to 3 give 3, and 0 gives 8.
    t.blast_dy = count == 0 ? 8 : count;
    t.first_walker_delay = TRY(signed_word(rom, 0x1D6C4));
    t.walker_delay = TRY(signed_word(rom, 0x375BE));
    t.walker_step = TRY(signed_word(rom, 0x1D682));
    t.walker_frames = TRY(rom::read_word_sequence(rom, 0x37516));
    auto sine = TRY(rom::read_sine_table(rom));
    // The sine table is copied into the vector.
    t.sine.assign(sine.begin(), sine.end());
    return t;
}

// Every address here is fixed, like those in read_object_tables. Signed fields go through
// signed_word, so their words are sign-extended.
Result<ObjectOperands> read_object_operands(rom::RomBytes rom)
{
    ObjectOperands o;
    // Four beam entries 8 bytes apart, of which only the first 6 bytes (attr, x, y) are read.
    for (std::size_t k = 0; k < 4; ++k) {
        std::uint64_t at = 0x265B6 + 8 * k;
        o.laser_beams[k].attr = TRY(rom::read_word(rom, at));
        o.laser_beams[k].x = TRY(signed_word(rom, at + 2));
        o.laser_beams[k].y = TRY(signed_word(rom, at + 4));
    }
    o.laser_leave_sound = TRY(rom::read_byte(rom, 0x2A057));
    o.laser_start_sound = TRY(rom::read_byte(rom, 0x2A19B));
    o.laser_fire_sound = TRY(rom::read_byte(rom, 0x269C1));
    o.laser_hit_level = TRY(rom::read_byte(rom, 0x2A18D));
    // The stored byte plus one, truncated to 8 bits, so $FF becomes 0.
    o.flash_black_count = std::uint8_t(TRY(rom::read_byte(rom, 0x2A167)) + 1);
    o.flash_colour = TRY(rom::read_word(rom, 0x2A178));
    o.flash_time = TRY(rom::read_byte(rom, 0x2A1B9));
    o.flash_mask = TRY(rom::read_byte(rom, 0x2A1E5));
    o.laser_segment_frame = TRY(rom::read_word(rom, 0x265D8));
    o.laser_beam_time = TRY(signed_word(rom, 0x26614));
    o.laser_head_start_x = TRY(signed_word(rom, 0x2677E));
    o.laser_head_start_y = TRY(signed_word(rom, 0x2678A));
    o.laser_marker_frame = TRY(rom::read_word(rom, 0x266C6));
    o.laser_marker_attr = TRY(rom::read_word(rom, 0x266D4));
    o.laser_marker_margin = TRY(signed_word(rom, 0x266FA));
    o.laser_head_attr = TRY(rom::read_word(rom, 0x26774));
    o.laser_intro_frames = TRY(rom::read_words<4>(rom, 0x267B4));
    o.laser_aim_flip = TRY(rom::read_word(rom, 0x2687E));
    o.laser_head_x_min = TRY(signed_word(rom, 0x267EE));
    o.laser_head_x_span = TRY(signed_word(rom, 0x267F6));
    o.laser_head_y_min = TRY(signed_word(rom, 0x2680A));
    o.laser_head_y_span = TRY(signed_word(rom, 0x26812));
    o.laser_aim_dy = TRY(signed_word(rom, 0x2683A));
    o.laser_capture_range = TRY(signed_word(rom, 0x26852));
    o.laser_core_frame = TRY(rom::read_word(rom, 0x268BA));
    o.laser_core_attr = TRY(rom::read_word(rom, 0x268C0));
    o.laser_core_base_frame = TRY(rom::read_word(rom, 0x268EE));
    o.laser_fire_frames = TRY(rom::read_words<4>(rom, 0x26A28));
    o.laser_core_x = TRY(signed_word(rom, 0x26976));
    o.laser_core_y = TRY(signed_word(rom, 0x26986));
    o.laser_charge_time = TRY(signed_word(rom, 0x26996));
    o.spark_frame = TRY(rom::read_word(rom, 0x26B32));
    o.spark_attr = TRY(rom::read_word(rom, 0x26B38));
    o.spark_start_dy = TRY(signed_word(rom, 0x26B52));
    // The 32-bit long is reinterpreted as signed.
    o.spark_gravity = std::int32_t(TRY(rom::read_long(rom, 0x26B76)));
    o.spark_floor = TRY(signed_word(rom, 0x26BA2));
    o.swirl_radius = TRY(signed_word(rom, 0x262C2));
    o.swirl_life = TRY(signed_word(rom, 0x262C8));
    o.swirl_frame = TRY(rom::read_word(rom, 0x262CE));
    o.swirl_dy = TRY(signed_word(rom, 0x26A8E));
    o.laser_post_frame = TRY(rom::read_word(rom, 0x26BB0));
    o.laser_post_attr = TRY(rom::read_word(rom, 0x26BB6));
    o.laser_post_y = TRY(signed_word(rom, 0x26BDE));
    o.laser_post_left_x = TRY(signed_word(rom, 0x2A070));
    o.laser_post_right_x = TRY(signed_word(rom, 0x2A08C));
    return o;
}

// Devices, pickups, bombs and the other effect lists start empty, with tick, active_mask and
// melee_only at their defaults. The section flags are read a second time to set boss_part.
Result<StageObjects> load_section_objects(rom::RomBytes rom, stage::StageId id)
{
    StageObjects objects;
    objects.records = TRY(read_stage_objects(rom, id));
    objects.blast_cells = TRY(read_blast_cells(rom, id));
    // boss_part is 1 exactly when read_stage_objects returned early for BOSS_PART.
    objects.boss_part = (TRY(combat::section_part_flags(rom, id)) & BOSS_PART) ? 1 : 0;
    objects.tables = TRY(read_object_tables(rom));
    objects.operands = TRY(read_object_operands(rom));
    objects.stage = id;
    return objects;
}

Result<bool> StageObjects::enter_section(rom::RomBytes rom, stage::StageId id)
{
    // 7-1 part 1, and 2-2 parts 1 and up, continue the list of the part before them.
    bool shares_list
        = (id.round == 7 && id.substage == 1 && id.part == 1) || (id.round == 2 && id.substage == 2 && id.part >= 1);
    if (shares_list) {
        // Only stage and records change: devices, effects, tables and operands carry over as they
        // are.
        stage = id;
        records = TRY(read_stage_objects(rom, id));
        return true;
    }
    *this = TRY(load_section_objects(rom, id));
    return false;
}

void push_box_debris(std::vector<BoxDebris>& debris, std::int32_t x, std::int32_t y)
{
    // The unsigned counter is tested before its decrement, so the body runs for 3, 2, 1 and 0, and
    // each piece takes BoxDebris' other defaults.
    for (std::uint64_t piece = 4; piece-- > 0;)
        debris.push_back(BoxDebris { .piece = piece, .x = x, .y = y });
}

} // namespace quillon::stage_objects
