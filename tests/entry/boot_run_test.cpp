#include "run_main.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace quillon::entry {
namespace {

using testing::run_main;
using testing::ScratchDirectory;

struct Summary {
    std::string frame;
    std::string mode;
};

Summary boot_summary(std::uint64_t ticks, std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments { "--headless", "--boot", "--frames", std::to_string(ticks) };
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    auto const outcome = run_main(arguments);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    std::smatch line;
    // A running game's line names its stage and player between the ticks and the frame.
    std::regex const form("^Game: (?:round=.* part=\\d+ )?ticks=(\\d+) frame=([0-9a-f]{16}) .*mode=(\\w+)\n$");
    if (!std::regex_match(outcome.out, line, form) || line[1] != std::to_string(ticks)) {
        ADD_FAILURE() << "summary: " << outcome.out;
        return {};
    }
    return { line[2], line[3] };
}

// The boot sequence's schedule from a fresh scene context, tick by tick of the run:
// - the start-up logo in variant 0 (random word 0) finishes on its 216th tick; its counter missed one commit: 215;
// - the intro's first part waits for cue 4, which the table supplies at its tick count 193, and leaves on its
//   211th update, every update counting: the story starts from counter 426;
// - the story's length follows from the counter it starts with.
constexpr std::uint64_t LOGO_TICKS = 216;
constexpr std::uint64_t INTRO_TICKS = 211;
constexpr std::uint16_t STORY_COUNTER = 215 + INTRO_TICKS;

// The story's updates from a carried counter c: the counter after update n is c + n. Rows are written on
// scroll steps (counter a multiple of 3, from update 10), the 25th after 24 × 16 more steps; nine run-out
// steps follow on counters ending in binary 11, then fifteen fade steps on counters that are multiples of
// four (white needs fourteen), then a two-tick timer.
std::uint64_t story_updates(std::uint16_t c)
{
    auto counter = [c](std::uint64_t n) { return std::uint16_t(c + n); };
    std::uint64_t n = 10;
    while (counter(n) % 3 != 0)
        ++n;
    n += 3 * 16 * (25 - 1);
    for (int steps = 0; steps < 9;)
        steps += (counter(++n) & 3) == 3;
    for (int steps = 0; steps < 15;)
        steps += (counter(++n) & 3) == 0;
    return n + 2;
}

TEST(BootRun, TheSummaryNamesTheScreenTheSchedulesGive)
{
    std::uint64_t const story_end = LOGO_TICKS + INTRO_TICKS + story_updates(STORY_COUNTER);
    ASSERT_EQ(story_end, 1683u);
    struct Case {
        std::uint64_t ticks;
        char const* mode;
    };
    Case const cases[] = {
        { 1, "OrvoLogo" },
        { 108, "OrvoLogo" }, // variant 0's letters in place; variant 1 would still scroll them in
        { LOGO_TICKS - 1, "OrvoLogo" },
        { LOGO_TICKS, "Intro" },
        { LOGO_TICKS + 194, "Intro" }, // the table's cue 4: the slide begins
        { LOGO_TICKS + INTRO_TICKS - 1, "Intro" },
        { LOGO_TICKS + INTRO_TICKS, "Story" },
        { story_end - 1, "Story" },
        { story_end, "Intro" },
        // The second part ends on the title. The scripted input opens its menu and chooses NEW GAME, which
        // starts the game.
        { story_end + 600, "Game" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(boot_summary(c.ticks).mode, c.mode) << c.ticks << " ticks";
}

TEST(BootRun, TheIdleTitleStartsTheAttractDemoWhichEndsOnTheLogo)
{
    ScratchDirectory scratch;
    std::string const tape = scratch / "idle.txt";
    std::ofstream(tape) << "0 * 6000\n";
    auto mode = [&](std::uint64_t ticks) { return boot_summary(ticks, { "--input-script", tape }).mode; };
    // The first tick of the title, after the intro's second part.
    std::uint64_t low = 1683, high = 1683 + 600;
    ASSERT_EQ(mode(low), "Intro");
    ASSERT_EQ(mode(high), "Title");
    while (high - low > 1) {
        std::uint64_t const middle = (low + high) / 2;
        (mode(middle) == "Title" ? high : low) = middle;
    }
    // 29 ignored updates and the art's fade-in, then 720 idle updates and the 14-step fade-out; the fade-in takes
    // at most fifteen steps on every fourth update with the intro's mask.
    std::uint64_t const title = high;
    EXPECT_EQ(mode(title + 29 + 720 + 14), "Title");
    std::uint64_t const demo = title + 29 + 4 * 16 + 720 + 14;
    ASSERT_EQ(mode(demo), "Demo");
    // At most its fade-in, 1800 ticks of its tape and 14 of fading; then the start-up logo again.
    low = demo;
    high = demo + 1900;
    ASSERT_NE(mode(high), "Demo");
    while (high - low > 1) {
        std::uint64_t const middle = (low + high) / 2;
        (mode(middle) == "Demo" ? low : high) = middle;
    }
    EXPECT_EQ(mode(high), "OrvoLogo");
}

TEST(BootRun, TheSameTicksGiveTheSameFrame)
{
    for (std::uint64_t ticks : { 20u, 150u, 300u, 900u }) {
        Summary const first = boot_summary(ticks);
        Summary const second = boot_summary(ticks);
        EXPECT_EQ(first.frame, second.frame) << ticks << " ticks";
        EXPECT_NE(first.frame, boot_summary(1).frame) << ticks << " ticks: not a blank frame";
    }
}

TEST(BootRun, StartOnTheFirstLogoTickGoesToTheTitle)
{
    ScratchDirectory scratch;
    std::string const tape = scratch / "start.txt";
    std::ofstream(tape) << "0x40\n0 * 99\n";
    // The logo's palette is still black: it is skipped at once for the title, which starts black.
    Summary const skipped = boot_summary(1, { "--input-script", tape });
    EXPECT_EQ(skipped.mode, "Title");
    EXPECT_EQ(skipped.frame, boot_summary(1).frame);
    Summary const later = boot_summary(300, { "--input-script", tape });
    EXPECT_EQ(later.mode, "Title");
    EXPECT_NE(later.frame, skipped.frame) << "the title's art has faded in";
}

} // namespace
} // namespace quillon::entry
