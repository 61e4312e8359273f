/*
 * Checks reading a part's spawn list from its combat header and how each record takes its type's
 * routine, score, contact byte, health byte and mapping. It also covers limits on list length and
 * type codes, the scan that finds the mapping a routine sets, gathering one type's entries over a
 * round, and the text report. Tests that write whole lists first redirect 1-1 part 0's header to
 * free space at MOVED_HEADER, so the written lists have room for 32 entries.
 */
#include "combat/spawn_list.h"

#include "combat/fixture_rom.h"
#include "fixture/combat_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "rom/reader.h"

#include <gtest/gtest.h>

namespace quillon::combat {
namespace {

using fixture::Variant;

using test::fixture_rom;

// value() makes the test fail if the header address cannot be read.
std::uint64_t header_of(stage::StageId id) { return part_combat_header(fixture_rom(), id).value(); }

using test::long_at;

// Moves 1-1 part 0's combat header to free space, with room for a full spawn list.
constexpr std::uint64_t MOVED_HEADER = 0xFD000;
Variant with_moved_header()
{
    Variant rom;
    // Follows the pointer at $41EFA to the long holding part 0's header address. It writes
    // MOVED_HEADER there as a high word then a low word, and puts $FFFF at the new header's first
    // word.
    std::uint64_t row = long_at(rom, long_at(rom, 0x41EFA));
    rom.word(row, MOVED_HEADER >> 16).word(row + 2, MOVED_HEADER & 0xFFFF).word(MOVED_HEADER, 0xFFFF);
    return rom;
}

TEST(SpawnList, ReadsTheFixtureEntriesInOrderWithTheirTypeValues)
{
    auto records = read_spawn_list(fixture_rom(), { 1, 1, 0 });
    ASSERT_TRUE(records) << records.error();
    ASSERT_EQ(records->size(), fixture::SPAWNS_1_1_0.size());
    // Entries begin 32 bytes after the header and are 8 bytes each, so entry 2 of a header at H is
    // at H + 48.
    std::uint64_t base = header_of({ 1, 1, 0 }) + 32;
    for (std::size_t i = 0; i < records->size(); ++i) {
        auto const& record = (*records)[i];
        auto const& spawn = fixture::SPAWNS_1_1_0[i];
        EXPECT_EQ(record.entry_address, base + 8 * i);
        EXPECT_EQ(record.x, spawn.x);
        EXPECT_EQ(record.y, spawn.y);
        EXPECT_EQ(record.flags, spawn.flags);
        EXPECT_EQ(record.type, spawn.type);
        EXPECT_EQ(record.routine, fixture::fixture_type_routine(spawn.type));
        EXPECT_EQ(record.score_bcd, fixture::fixture_type_score(spawn.type));
        // The type's contact word is split: the high byte is contact damage and the low byte is
        // health minus 1.
        EXPECT_EQ(record.contact_damage, fixture::fixture_type_contact(spawn.type) >> 8);
        EXPECT_EQ(record.health_minus_1, fixture::fixture_type_contact(spawn.type) & 0xFF);
        EXPECT_EQ(record.mapping_id, 0) << "round 1's types have handlers";
    }
}

TEST(SpawnList, ATypeWithoutHandlerTakesTheMappingItsRoutineSetsAndYIsSigned)
{
    auto records = read_spawn_list(fixture_rom(), { 1, 1, 1 });
    ASSERT_TRUE(records) << records.error();
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[1].type, fixture::UNHANDLED_TYPE);
    EXPECT_EQ((*records)[1].mapping_id, fixture::UNHANDLED_TYPE_MAPPING);
    EXPECT_EQ((*records)[1].y, -16);
}

TEST(SpawnList, ListLengthsAndTypes)
{
    std::uint64_t base = MOVED_HEADER + 32;
    // Up to 31 entries can precede an end entry; 32 without one fail as unterminated. Type $FC is
    // accepted, while $100 and $101 are rejected with their hex code in the message.
    struct Case {
        char const* name;
        std::size_t entries; // entries written before the end entry
        std::uint16_t type;  // of every entry
        std::optional<std::size_t> records;
        char const* error;
    } const cases[] = {
        { "an end entry first gives an empty list", 0, 0x14, 0, "" },
        { "an end entry at index 31 gives 31 records", 31, 0x14, 31, "" },
        { "32 entries without an end fail", 32, 0x14, {}, "unterminated spawn list" },
        { "$FC is a type code", 1, 0xFC, 1, "" },
        { "$0101 is not a type code", 1, 0x0101, {}, "unsupported object type $101" },
        { "$0100 is not a type code", 1, 0x0100, {}, "unsupported object type $100" },
    };
    for (auto const& c : cases) {
        Variant rom = with_moved_header();
        // All 32 slots get first word $0100 and the type at offset 6, then a first word of $8000
        // at the chosen index ends the list. Leaving it out gives the unterminated case.
        for (std::size_t i = 0; i < 32; ++i)
            rom.word(base + 8 * i, 0x0100).word(base + 8 * i + 6, c.type);
        if (c.entries < 32)
            rom.word(base + 8 * c.entries, 0x8000);
        auto records = read_spawn_list(rom, { 1, 1, 0 });
        if (c.records) {
            ASSERT_TRUE(records) << c.name << ": " << records.error();
            EXPECT_EQ(records->size(), *c.records) << c.name;
        } else {
            ASSERT_FALSE(records) << c.name;
            EXPECT_EQ(records.error(), c.error) << c.name;
        }
    }
}

TEST(SpawnList, APartBeyondTheSubstageIsOutsideTheRecoveredSections)
{
    // The unary plus turns both capture-less lambdas into plain function pointers of one type, so
    // they fit a single braced list.
    for (auto read : { +[](rom::RomBytes rom) {
                          return section_part_flags(rom, { 1, 1, 3 }).error();
                      },
                       +[](rom::RomBytes rom) {
                           return read_spawn_list(rom, { 1, 1, 3 }).error();
                       } })
        EXPECT_EQ(read(fixture_rom()), "1-1 part 3: combat part outside recovered sections");
}

TEST(RoutineMapping, ScansForTheFirstMoveToDisplacement10)
{
    // Free space near the pool's end; the scan reads 1,024 bytes from the routine.
    constexpr std::uint64_t ROUTINE = 0xFE000;
    // A match is MOVE.W #imm,10(An) with any address register; $3F7C uses A7. Immediates 0 and 960
    // are skipped and the scan goes on, while a first match of 959 ends it with 0.
    struct Case {
        char const* name;
        std::vector<std::uint16_t> words;
        std::uint16_t mapping;
    } const cases[] = {
        { "MOVE.W #2,10(A0)", { 0x317C, 2, 10 }, 2 },
        { "any address register", { 0x4E71, 0x3F7C, 1, 10 }, 1 },
        { "another displacement is no match", { 0x317C, 2, 12 }, 0 },
        { "imm 0 is skipped and the scan goes on", { 0x317C, 0, 10, 0x317C, 2, 10 }, 2 },
        { "imm 960 is skipped", { 0x317C, 960, 10, 0x317C, 1, 10 }, 1 },
        { "a first match with 959 ends the scan with 0", { 0x317C, 959, 10, 0x317C, 1, 10 }, 0 },
        { "nothing in 512 positions", {}, 0 },
    };
    for (auto const& c : cases) {
        Variant rom;
        for (std::size_t i = 0; i < c.words.size(); ++i)
            rom.word(ROUTINE + 2 * i, c.words[i]);
        EXPECT_EQ(find_routine_mapping(rom, ROUTINE), c.mapping) << c.name;
    }
    // The scan tries 512 word positions, so an opcode at offset 1022 is found and one at 1024 is
    // not.
    Variant last;
    last.word(ROUTINE + 1022, 0x317C).word(ROUTINE + 1024, 2).word(ROUTINE + 1026, 10);
    EXPECT_EQ(find_routine_mapping(last, ROUTINE), 2) << "a match at the last position";
    Variant past;
    past.word(ROUTINE + 1024, 0x317C).word(ROUTINE + 1026, 2).word(ROUTINE + 1028, 10);
    EXPECT_EQ(find_routine_mapping(past, ROUTINE), 0) << "one position further is not scanned";
    // Starting 4 bytes before the end leaves no room for a whole instruction, and the scan yields
    // 0 instead of an error.
    EXPECT_EQ(find_routine_mapping(fixture_rom(), fixture_rom().size() - 4), 0) << "the image ends";
}

TEST(SpawnEntries, GathersATypeOverTheRoundOnceEach)
{
    // Type $14 occurs once in round 1, as the first entry of 1-1 part 0; round 2 has none, which
    // gives an empty set rather than an error.
    auto entries = spawn_entries_of_type(fixture_rom(), 1, 0x14);
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_EQ(*entries, (std::set<std::uint64_t> { header_of({ 1, 1, 0 }) + 32 }));
    auto none = spawn_entries_of_type(fixture_rom(), 2, 0x14);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
}

TEST(SpawnEntries, SkipsPartsWhoseListFails)
{
    Variant rom;
    // Type $0102 in 1-1 part 1's first entry makes that part's list fail. The gather skips that
    // part and still returns part 0's entry.
    rom.word(header_of({ 1, 1, 1 }) + 32 + 6, 0x0102);
    auto entries = spawn_entries_of_type(rom, 1, 0x14);
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_EQ(entries->size(), 1u);
}

TEST(SpawnRecordReport, MatchesTheGoldenText)
{
    auto records = read_spawn_list(fixture_rom(), { 1, 1, 0 }).value();
    auto more = read_spawn_list(fixture_rom(), { 1, 1, 1 }).value();
    records.insert(records.end(), more.begin(), more.end());
    // Only type $14 gets a label; the report prints "unported" for every other type.
    HandlerLabel label = [](std::uint16_t type) -> std::optional<std::string> {
        if (type == 0x14)
            return "Enemy14_Ninja $1490C";
        return std::nullopt;
    };
    // x prints in decimal though read unsigned; the routine with five digits.
    std::string const golden = "Combat: 5 original spawn records; recovered enemy sequences\n"
                               "  $f22b4: (320,352) flags=$0000 type=$14 handler=$1490c Enemy14_Ninja $1490C\n"
                               "  $f22bc: (560,352) flags=$4000 type=$24 handler=$15cee unported\n"
                               "  $f22c4: (800,240) flags=$1000 type=$44 handler=$1699c unported\n"
                               "  $ff120: (400,368) flags=$0000 type=$b4 handler=$1bb1c unported\n"
                               "  $ff128: (720,-16) flags=$0000 type=$20 handler=$c0f92 unported\n";
    EXPECT_EQ(spawn_record_report(records, label), golden);
}

} // namespace
} // namespace quillon::combat
