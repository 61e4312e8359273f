/*
 * Checks how SoundTest builds its three lists from the fixture and walks them: effect rows
 * followed by the extra codes that have no row names, music with row 0 left out, and voices whose
 * rows can be marked skipped. It also checks how ids and names come out for rows in range, past
 * the end of a list, or past the image.
 */
#include "options/sound_test.h"

#include "fixture/default_fixture.h"
#include "fixture/sound_tables.h"
#include "fixture/variant.h"

#include <gtest/gtest.h>

namespace sound_test_cases {

using namespace quillon;
using namespace quillon::options;

TEST(SoundTest, ExtraEffectsAreTheCodesNoRowNames)
{
    SoundTest const test(fixture::default_fixture());
    // The two extras sit after the 66 named effect rows, so the effect list counts 68.
    EXPECT_EQ(test.extra_effects(), (std::vector<std::uint8_t> { 0xD7, 0xD8 }));
    EXPECT_EQ(test.size(SoundList::Effect), 68);
    EXPECT_EQ(test.size(SoundList::Music), 29);
    EXPECT_EQ(test.size(SoundList::Voice), 22);
}

TEST(SoundTest, StepsWrapAndPassSkippedRows)
{
    auto const& rom = fixture::default_fixture();
    SoundTest const test(rom);
    struct Case {
        char const* what;
        SoundList list;
        std::uint16_t from;
        std::int32_t delta;
        std::uint16_t to;
    };
    // Steps wrap at both ends and pass over skipped rows: from music row 1 going left, row 0 is
    // passed over and the step wraps to 28, the last of 29 rows.
    for (auto const& c : {
             Case { "no step", SoundList::Music, 5, 0, 5 },
             Case { "music row 0 is skipped going left", SoundList::Music, 1, -1, 28 },
             Case { "and going right", SoundList::Music, 28, 1, 1 },
             Case { "effects run into the extra codes", SoundList::Effect, 65, 1, 66 },
             Case { "the last extra wraps to row 0", SoundList::Effect, 67, 1, 0 },
             Case { "left from row 0 reaches the last extra", SoundList::Effect, 0, -1, 67 },
             Case { "voices wrap", SoundList::Voice, 21, 1, 0 },
         })
        EXPECT_EQ(test.next(rom, c.list, c.from, c.delta), c.to) << c.what;

    // A row marked skipped in the middle of the voices.
    auto const marked = fixture::Variant().byte(0x5F76 + 16 * 5 + 1, 1);
    // Row 5 is flagged, so stepping either way between rows 4 and 6 jumps over it.
    EXPECT_EQ(test.next(marked, SoundList::Voice, 4, 1), 6);
    EXPECT_EQ(test.next(marked, SoundList::Voice, 6, -1), 4);
    // Every row skipped: the walk ends after one lap, where it began.
    fixture::Variant all;
    for (unsigned n = 0; n < 22; ++n)
        all.byte(0x5F76 + 16 * n + 1, 1);
    EXPECT_EQ(test.next(all, SoundList::Voice, 3, 1), 3);
}

TEST(SoundTest, IdsAndNames)
{
    auto const& rom = fixture::default_fixture();
    SoundTest const test(rom);
    EXPECT_EQ(test.id(rom, SoundList::Music, 3), fixture::sound_tables::music_command(3));
    // Index 66 is the first extra; 68 and voice 22 equal their list sizes and give no id.
    EXPECT_EQ(test.id(rom, SoundList::Effect, 66), 0xD7);
    EXPECT_EQ(test.id(rom, SoundList::Effect, 68), std::nullopt);
    EXPECT_EQ(test.id(rom, SoundList::Voice, 22), std::nullopt);
    EXPECT_EQ(test.name(rom, SoundList::Music, 3), "TITLE");
    EXPECT_EQ(test.name(rom, SoundList::Effect, 67), "SFX $D8");
    EXPECT_EQ(test.name(rom, SoundList::Voice, 0), "VOICE 01");

    auto const cut = fixture::Variant().cut(0x5F76 + 16);
    EXPECT_EQ(test.name(cut, SoundList::Voice, 1), "") << "past the image";
    EXPECT_EQ(test.id(cut, SoundList::Voice, 1), std::nullopt);
    // Row 1 lies past the cut, so it is neither named nor passed over: the walk stops on it.
    EXPECT_EQ(test.next(cut, SoundList::Voice, 0, 1), 1) << "an unreadable row stops the walk";
}

} // namespace sound_test_cases
