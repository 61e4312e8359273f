// The stage-object list of the play report, line by line.

#include "rom_report/rom_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quillon::rom_report::stage_object_report;
using quillon::stage_objects::StageObjectRecord;

// Only address and kind are set; every other field keeps a default that the later tests see
// printed as zeros.
StageObjectRecord record(std::uint64_t address, std::uint16_t kind)
{
    StageObjectRecord r;
    r.address = address;
    r.kind = kind;
    return r;
}

// Type shows as two zero-padded digits, param as four lowercase hex digits, and the heading names
// $27178 with the record count.
TEST(StageObjectReport, FormatsEachRecord)
{
    StageObjectRecord first = record(0x27200, 3);
    first.x_min = -16;
    first.x_max = 320;
    first.y_min = 0;
    first.y_max = 224;
    first.x = 100;
    first.y = 180;
    first.param = 0x0102;
    EXPECT_EQ(stage_object_report(std::vector { first }),
              "Stage objects ($27178): 1 records\n"
              "  #00 $27200: type 03 window x -16..320 y 0..224 at (100,180) param $0102\n");
}

TEST(StageObjectReport, WidthsGrowPastTheirMinimum)
{
    // With eleven records the index reaches #10, and the last record needs six address digits and
    // three type digits; only that line widens, and the first keeps "type 00".
    std::vector<StageObjectRecord> records(11, record(0x27200, 0));
    records[10] = record(0x123456, 123);
    records[10].param = 0xBEEF;
    auto const text = stage_object_report(records);
    EXPECT_NE(text.find("\n  #10 $123456: type 123 window x 0..0 y 0..0 at (0,0) param $beef\n"), std::string::npos)
        << text;
    EXPECT_TRUE(text.starts_with("Stage objects ($27178): 11 records\n  #00 $27200: type 00 "));
}

TEST(StageObjectReport, NoRecordsIsTheHeadingAlone)
{
    // An empty list still prints the heading, with a count of 0 and nothing else.
    EXPECT_EQ(stage_object_report({}), "Stage objects ($27178): 0 records\n");
}

} // namespace
