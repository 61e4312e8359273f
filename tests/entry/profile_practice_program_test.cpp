// The title's PRACTICE, ACHIEVEMENTS and STATISTICS open their screens in the
// booted program, and each screen goes back to the title's menu.

#include "play_program.h"

#include <string>

namespace quillon::test {
namespace {

class FrontEndTwoProgram : public PlayProgram {
public:
    // Start skips the logo, any button opens the title's menu, Down `rows`
    // times, Start chooses; then `more` and idle ticks.
    std::string mode_after(int rows, std::string const& more = "") const
    {
        std::string tape = "0x40\n0 * 60\n0x10\n0 * 5\n";
        for (int i = 0; i < rows; ++i)
            tape += "0x08\n0\n";
        tape += "0x40\n0 * 60\n" + more + "0 * 300\n";
        write("tape.txt", tape);
        auto const run = this->run("--headless --boot --rom fx.bin --input-script tape.txt --frames 260");
        EXPECT_EQ(run.code, 0) << run.out;
        auto const at = run.out.find("mode=");
        return at == std::string::npos ? run.out : run.out.substr(at + 5, run.out.find_first_of(" \n", at) - at - 5);
    }
};

TEST_F(FrontEndTwoProgram, TheTitleOpensPracticeAchievementsAndStatistics)
{
    // Without a saved run: NEW GAME, PRACTICE, OPTIONS, ACHIEVEMENTS, STATISTICS, QUIT.
    EXPECT_EQ(mode_after(1), "Practice");
    EXPECT_EQ(mode_after(3), "Profile");
    EXPECT_EQ(mode_after(4), "Profile");
}

TEST_F(FrontEndTwoProgram, EachScreenGoesBackToTheTitle)
{
    EXPECT_EQ(mode_after(3, "0x40\n"), "Title");                   // Start leaves the achievements
    EXPECT_EQ(mode_after(4, "0x80\n"), "Title");                   // and A the statistics
    EXPECT_EQ(mode_after(1, "0x10\n0\n0x80\n0\n0x80\n"), "Title"); // stage list, kinds, title
    EXPECT_EQ(mode_after(1, "0x10\n0\n0x10\n"), "Practice");       // a locked stage stays
}

} // namespace
} // namespace quillon::test
