/*
 * Checks the 16-bit random word: three step kinds from given seeds, the value stored after each
 * step, the zero start, and that debris and dust equal repeated slow steps over all 65,536 words.
 * The slow sequence fits word * 5 + 1 modulo 65536: 0 gives 1, 6, 31, and $FFFF gives 65532.
 * Debris from 0 yields 31 (three slow steps), and dust yields 6 (two slow steps).
 */
#include "combat/random.h"

#include <array>
#include <gtest/gtest.h>

namespace quillon::combat {
namespace {

enum class Step { Slow, Debris, Dust };

TEST(Random, StepsFromASeed)
{
    struct Case {
        char const* name;
        Step step;
        std::uint16_t seed;
        std::array<std::uint16_t, 6> sequence;
    } const cases[] = {
        { "slow step from a fresh build", Step::Slow, 0, { 1, 6, 31, 156, 781, 3906 } },
        { "slow step wraps", Step::Slow, 0xFFFF, { 65532, 65517, 65442, 65067, 63192, 53817 } },
        { "slow step from $1234", Step::Slow, 0x1234, { 23301, 50970, 58243, 29072, 14289, 5910 } },
        { "debris step from a fresh build", Step::Debris, 0, { 31, 3906, 29529, 21140, 21091, 14966 } },
        { "debris step wraps", Step::Debris, 0xFFFF, { 65442, 53817, 42484, 2115, 2262, 20637 } },
        { "dust step from a fresh build", Step::Dust, 0, { 6, 156, 3906, 32120, 16574, 21140 } },
        { "dust step from $1234", Step::Dust, 0x1234, { 50970, 29072, 5910, 16684, 23890, 7432 } },
    };
    for (auto const& c : cases) {
        Random random(c.seed);
        for (std::size_t i = 0; i < c.sequence.size(); ++i) {
            std::uint16_t returned = c.step == Step::Slow ? random.step_slow()
                : c.step == Step::Debris                  ? random.step_debris()
                                                          : random.step_dust();
            EXPECT_EQ(returned, c.sequence[i]) << c.name << ", step " << i;
            // Each step both returns the new word and stores it, so word() always matches the
            // value just returned.
            EXPECT_EQ(random.word(), c.sequence[i]) << c.name << ", stored after step " << i;
        }
    }
}

TEST(Random, StartsAtZero) { EXPECT_EQ(Random().word(), 0); }

// The debris and dust steps are three and two slow steps folded into one, so
// a sequence that mixes them stays on the slow step's single cycle.
TEST(Random, DebrisAndDustAreRepeatedSlowSteps)
{
    // The counter is 32-bit so the loop can pass $FFFF and stop; a 16-bit counter would wrap to 0
    // and loop forever.
    for (std::uint32_t r = 0; r <= 0xFFFF; ++r) {
        auto word = static_cast<std::uint16_t>(r);
        ASSERT_EQ(Random::debris(word), Random::slow(Random::slow(Random::slow(word)))) << r;
        ASSERT_EQ(Random::dust(word), Random::slow(Random::slow(word))) << r;
    }
}

} // namespace
} // namespace quillon::combat
