#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/art_load.h"

namespace art_load_cases {

using namespace quillon;
using desktop::ArtLoad;

namespace {

// A load that throws (a large pack running out of memory) ends as that load's failure, naming the pack: thrown
// on into the window's thread, nothing would catch it and the program would end without its exit save.
TEST(ArtLoad, ALoadThatThrowsFailsWithAMessageNamingThePack)
{
    struct Case {
        char const* name;
        std::function<void()> thrown;
        char const* message;
    };
    Case const cases[] = {
        { "out of memory", [] { throw std::bad_alloc(); }, "packs/huge.zip: not enough memory" },
        { "a standard exception", [] { throw std::runtime_error("sheet 3 vanished"); },
          "packs/huge.zip: sheet 3 vanished" },
        { "anything else", [] { throw 7; }, "packs/huge.zip: an unexpected exception" },
    };
    for (auto const& c : cases) {
        for (auto origin : { ArtLoad::Origin::Settings, ArtLoad::Origin::Panel }) {
            ArtLoad load;
            load.start(
                [&](std::stop_token) -> Result<loop::LoadedArt> {
                    c.thrown();
                    return fail("not reached");
                },
                origin, "packs/huge.zip", "packs/huge.zip");
            std::optional<ArtLoad::Outcome> outcome;
            while (!outcome) {
                ASSERT_NO_THROW(outcome = load.take()) << c.name;
                std::this_thread::yield();
            }
            EXPECT_EQ(outcome->origin, origin) << c.name;
            ASSERT_FALSE(outcome->art) << c.name;
            EXPECT_EQ(outcome->art.error(), c.message) << c.name;
            EXPECT_FALSE(load.loading()) << c.name;
        }
    }
}

} // namespace
} // namespace art_load_cases
