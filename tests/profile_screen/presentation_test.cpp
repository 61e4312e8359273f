/*
 * Checks the three text helpers the profile screen uses, each against a table of inputs and the
 * exact strings they must produce, with the input streamed into any failure message.
 */
#include "profile_screen/presentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace presentation_cases {

using namespace quillon::profile;
using namespace quillon::profile_screen;

// Counts below a million show in full; from a million up they take one decimal and a suffix, cut
// rather than rounded, as 999,999,999 showing 999.9M. UINT64_MAX stays in Q, so no suffix follows
// it.
TEST(Presentation, AbbreviateCount)
{
    struct Case {
        std::uint64_t n;
        char const* shown;
    };
    for (auto const& c : std::vector<Case> {
             { 0, "0" },
             { 999'999, "999999" },
             { 1'000'000, "1.0M" },
             { 1'234'567, "1.2M" },
             { 999'999'999, "999.9M" },
             { 1'000'000'000, "1.0B" },
             { 12'345'678'901'234, "12.3T" },
             { 1'500'000'000'000'000, "1.5Q" },
             { UINT64_MAX, "18446.7Q" },
         })
        EXPECT_EQ(abbreviate_count(c.n), c.shown) << c.n;
}

// The cases imply 60 ticks a second with part seconds dropped: 3,725 ticks is 62 s, shown 0:01:02.
// From 100 hours the form turns to days and hours, from 1,000 days to whole days, and large day
// counts take the count suffixes.
TEST(Presentation, FormatPlayTime)
{
    struct Case {
        std::uint64_t ticks;
        char const* shown;
    };
    for (auto const& c : std::vector<Case> {
             { 0, "0:00:00" },
             { 59, "0:00:00" },
             { 3'725, "0:01:02" },
             { 360'000, "1:40:00" },
             { 21'599'999, "99:59:59" },
             { 21'600'000, "4D 04H" }, // exactly 100 hours
             { 5'183'999'999, "999D 23H" },
             { 5'184'000'000, "1000D" },
             { 5'184'000ULL * 2'000'000, "2.0MD" },
         })
        EXPECT_EQ(format_play_time(c.ticks), c.shown) << c.ticks;
}

// Words are upper-cased, any run of whitespace separates them, a non-ASCII byte sequence shows as
// one question mark, and empty text or a zero width gives no lines.
TEST(Presentation, WrapText)
{
    using Lines = std::vector<std::string>;
    struct Case {
        char const* text;
        std::size_t width;
        Lines lines;
    };
    for (auto const& c : std::vector<Case> {
             { "", 36, {} },
             { "Use Mijin.", 36, { "USE MIJIN." } },
             { "one two three", 7, { "ONE TWO", "THREE" } },
             { "  spaced \t out\n words ", 36, { "SPACED OUT WORDS" } },
             // A long word is cut into full pieces; the rest starts the next line.
             { "ab abcdefghij cd", 4, { "AB", "ABCD", "EFGH", "IJ", "CD" } },
             { "caf\xc3\xa9 ok", 36, { "CAF? OK" } },
             { "word", 0, {} },
         })
        EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
}

} // namespace presentation_cases
