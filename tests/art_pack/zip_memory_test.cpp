// What reading a ZIP entry holds in memory: a bomb is refused as soon as it passes the limit, its buffer never
// grown past it.
#include "art_pack/pack_file.h"
#include "art_pack/zip.h"

#include "pack_files.h"
#include "support/allocation_counter.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace quillon::art_pack::zip_memory_cases {

class ZipMemory : public test::TempFolder { };

TEST_F(ZipMemory, ABombIsRefusedHoldingAtMostTheLimit)
{
    // Not a power of two, as the sheet limit is not: a buffer doubled from 4 MiB would reach 8.
    constexpr uint64_t LIMIT = 5 << 20;
    std::string const bomb(LIMIT + 1, '\0');
    struct Case {
        char const* what;
        test::ZipItem item;
        std::string message;
    };
    Case const cases[] = {
        { "a bomb its directory owns to", { "bomb", bomb, true }, "pack file exceeds 5 MiB" },
        { "a bomb its directory hides",
          { "bomb", bomb, true, std::nullopt, false, 1 << 20 },
          "ZIP: entry larger than its recorded size" },
    };
    for (Case const& c : cases) {
        test::write_file(m_dir / "bomb.zip", test::zip_bytes({ c.item }));
        auto archive = ZipArchive::open(*PackFile::open(m_dir / "bomb.zip", PackFile::Links::Refused));
        ASSERT_TRUE(archive) << c.what << ": " << archive.error();
        test_support::reset_largest_allocation();
        auto bytes = (*archive)->read(0, LIMIT);
        std::size_t const largest = test_support::largest_allocation();
        ASSERT_FALSE(bytes) << c.what;
        EXPECT_EQ(bytes.error(), c.message) << c.what;
        EXPECT_LE(largest, LIMIT) << c.what;
    }
    test::write_file(m_dir / "bomb.zip", test::zip_bytes({ { "bomb", bomb, true } }));
    auto whole = (*ZipArchive::open(*PackFile::open(m_dir / "bomb.zip", PackFile::Links::Refused)))->read(0, LIMIT + 1);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->size(), LIMIT + 1);
}

} // namespace quillon::art_pack::zip_memory_cases
