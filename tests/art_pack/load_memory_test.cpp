// What loading a sheet holds in memory: its rows are let go of once no cell still to come needs them.
#include "art_pack/pack.h"

#include "pack_files.h"
#include "support/allocation_counter.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace quillon::art_pack::load_memory_cases {

class LoadMemory : public test::TempFolder { };

TEST_F(LoadMemory, ATallSheetIsNeverHeldWhole)
{
    // 10 MB of clear texels at 10x, a cell at its top and one at its bottom: neither is an edit.
    constexpr uint32_t SCALE = 10, HIGH = 3200;
    constexpr std::size_t SHEET_BYTES = std::size_t(8 * SCALE) * HIGH * SCALE * 4;
    test::write_file(m_dir / "s.png",
                     test::rgba_png(8 * SCALE, HIGH * SCALE, std::vector<Rgba>(SHEET_BYTES / 4, Rgba { 0, 0, 0, 0 })));
    Sheet sheet { "s.png", 8, HIGH };
    sheet.palettes.fill(test::ramp_palette());
    sheet.cells = { { tile_hex(render::Tile {}), 0, 0, 0 }, { tile_hex(render::Tile {}), 0, 0, HIGH - 8 } };
    test::write_file(m_dir / "pack.json", write_manifest({ 1, "Tall", { sheet } }));

    test_support::reset_peak_bytes_held();
    auto pack = ArtPack::load(m_dir);
    std::size_t const peak = test_support::peak_bytes_held();
    ASSERT_TRUE(pack) << pack.error();
    EXPECT_EQ(pack->replacement_count(), 0u);
    EXPECT_LT(peak, SHEET_BYTES / 4);
}

} // namespace quillon::art_pack::load_memory_cases
