/*
 * Checks register_round7_handlers and the round 7 parameter loaders, both on the default fixture
 * and on images edited with Variant. The tests cover which types get registered and under which
 * names, the hit class each handler reports for a phase, values the loaders read, how
 * run_length_frames folds frame words, the cap on an emitter frame list, and the error message and
 * partly filled registry left when a read runs past the end of a cut image. Registration is
 * expected to build its types in the order 0x50, 0xC4, 0xDC, 0xE8, 0xEC, 0xF0 and to stop at the
 * first failed read.
 */
#include "enemies/types/round7/handlers.h"
#include "enemies/types/round7/states.h"

#include "fixture/default_fixture.h"
#include "fixture/variant.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quillon::enemies::types::round7 {
namespace {

using fixture::default_fixture;
using fixture::Variant;

TEST(Round7Registration, RegistersItsTypesOnTheDefaultFixture)
{
    HandlerRegistry registry;
    // An explicit stage id is given here; the other tests pass an empty one, and registration
    // succeeds on the default fixture either way.
    auto const done = register_round7_handlers(default_fixture(), stage::StageId { 7, 1, 0 }, registry);
    ASSERT_TRUE(done.has_value()) << done.error();
    struct Entry {
        std::uint16_t type;
        char const* name;
    } const entries[] = { { 0x50, "Enemy50 $1C6EE" }, { 0xC4, "EnemyC4 $19918" }, { 0xDC, "EnemyDC $1A146" },
                          { 0xE8, "EnemyE8 $1ACA6" }, { 0xEC, "EnemyEC $1B28A" }, { 0xF0, "EnemyF0 $1B4E6" } };
    for (auto const& entry : entries) {
        auto const* handler = registry.find(entry.type);
        ASSERT_NE(handler, nullptr) << entry.name;
        EXPECT_EQ(handler->name(), entry.name);
    }
    // Only the six types in the table are expected; any other type code stays unregistered.
    EXPECT_EQ(registry.find(0x64), nullptr) << "types of other rounds are left alone";
}

// Set-up, hurt and defeat phases report class 0, while every phase a slot can be hurt in, named or
// between the named ones, reports 3.
TEST(Round7Registration, HitClassesByPhase)
{
    HandlerRegistry registry;
    ASSERT_TRUE(register_round7_handlers(default_fixture(), {}, registry).has_value());
    // Numbers between a type's phases stand for the ones a hurt may come back to.
    auto const n = [](auto phase) { return std::to_underlying(phase); };
    using SW = swooper::Phase;
    using CR = crawler::Phase;
    using TU = turret::Phase;
    using EM = emitter::Phase;
    using RG = recoil_gun::Phase;
    using CA = cannon::Phase;
    struct Case {
        std::uint16_t type;
        std::uint16_t phase;
        std::uint8_t expected;
    } const cases[] = {
        { 0x50, n(SW::Setup), 0 },
        { 0x50, n(SW::Waiting), 3 },
        { 0x50, n(SW::Pause), 3 },
        { 0x50, 0x1F, 3 },
        { 0x50, n(SW::Defeat), 0 },
        { 0x50, n(SW::Falling), 0 },
        { 0xC4, n(CR::Setup), 0 },
        { 0xC4, n(CR::Crawling), 3 },
        { 0xC4, 5, 3 },
        { 0xDC, n(TU::Setup), 0 },
        { 0xDC, 1, 3 },
        { 0xDC, 19, 3 },
        { 0xDC, n(TU::Destroyed), 0 },
        { 0xDC, n(TU::Falling), 0 },
        { 0xE8, n(EM::Setup), 0 },
        { 0xE8, n(EM::Waiting), 3 },
        { 0xE8, 0x13, 3 },
        { 0xE8, n(EM::Hurt), 0 },
        { 0xEC, n(RG::Setup), 0 },
        { 0xEC, n(RG::Waiting), 3 },
        { 0xEC, 0x17, 3 },
        { 0xEC, n(RG::Hurt), 0 },
        { 0xF0, n(CA::Setup), 0 },
        { 0xF0, n(CA::Volley), 3 },
        { 0xF0, 0x17, 3 },
        { 0xF0, n(CA::Hurt), 0 },
    };
    for (auto const& c : cases) {
        EnemySlot slot;
        slot.phase = c.phase;
        // Only the phase is set on the slot; the type and a 0 are passed as the other arguments.
        EXPECT_EQ(registry.find(c.type)->hit_class(slot, c.type, 0), c.expected)
            << fmt::format("type ${:02X} phase ${:02X}", c.type, c.phase);
    }
}

TEST(Round7Parameters, RecordsReadFromTheFixture)
{
    auto const rom = default_fixture();
    auto const swooper = load_swooper_params(rom);
    ASSERT_TRUE(swooper.has_value());
    EXPECT_EQ(swooper->band_top, 48u + 16u) << "the aiming point's word is added to each band edge";
    EXPECT_EQ(swooper->band_bottom, 64u + 16u);
    EXPECT_EQ(swooper->wobble[0], 4096) << "the first word of the circle table's first pair, cos 0";
    EXPECT_EQ(swooper->smoke_frames, (Timeline { { 0x0700, 2 }, { 0x0701, 3 }, { 0x0702, 4 }, { 0x0703, 3 } }));
    EXPECT_EQ(swooper->smoke_dx, -4);
    auto const cannon = load_cannon_params(rom);
    ASSERT_TRUE(cannon.has_value());
    // run_length_frames folding: one entry per run of equal words, its count the run length times
    // the step.
    EXPECT_EQ(cannon->shot_trail, (Timeline { { 0x0780, 4 }, { 0x0781, 2 } })) << "two ticks a word";
    EXPECT_EQ(cannon->muzzles[3], (Muzzle { -12, 16 }));
    auto const emitter = load_emitter_params(rom);
    ASSERT_TRUE(emitter.has_value());
    EXPECT_EQ(emitter->grow_frames, (std::vector<std::uint16_t> { 0x0750, 0x0751, 0x0752 }));
    EXPECT_EQ(emitter->hurt_time, 14u);
}

TEST(Round7Parameters, RunLengthFrames)
{
    struct Case {
        std::vector<std::uint16_t> words;
        std::uint16_t step;
        Timeline expected;
    } const cases[] = {
        { { 5, 5, 7, 5 }, 2, { { 5, 4 }, { 7, 2 }, { 5, 2 } } },
        { {}, 3, {} },
        { { 9 }, 0, { { 9, 0 } } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(run_length_frames(c.words, c.step), c.expected);
}

TEST(Round7Parameters, EmitterListsStopAfterSixteenWords)
{
    Variant v;
    // Writes 20 equal words, 2 bytes apart, starting at the grow list.
    for (int k = 0; k < 20; ++k)
        v.word(EMITTER_GROW + 2 * k, 0x0100);
    // The hold and shrink words sit inside the run; only the grow list is looked at here.
    auto const params = load_emitter_params(v);
    ASSERT_TRUE(params.has_value()) << params.error();
    // Four words past the cap are ignored and the load still succeeds.
    EXPECT_EQ(params->grow_frames.size(), 16u);
}

TEST(Round7Registration, BrokenImagesFailWithTheFirstReadsMessage)
{
    struct Case {
        char const* name;
        Variant rom;
        char const* message;
        std::uint16_t last_built; // the last type registered before the failure; 0: none
    } const cases[] = {
        { "an image ending in the wobble table", Variant {}.cut(0x34A00 + 4 * 10 + 1), "truncated ROM word at $034a28",
          0 },
        { "an image ending in the smoke frames", Variant {}.cut(0x37B8C + 2 * 5 + 1), "truncated ROM word at $037b96",
          0 },
    };
    for (auto const& c : cases) {
        HandlerRegistry registry;
        auto const result = register_round7_handlers(c.rom, {}, registry);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
        // built stays true for each type up to and including last_built and false after it; with
        // last_built 0 no type may be registered, since both cuts fail in the first type's reads.
        constexpr std::uint16_t order[] = { 0x50, 0xC4, 0xDC, 0xE8, 0xEC, 0xF0 };
        bool built = c.last_built != 0;
        for (auto type : order) {
            EXPECT_EQ(registry.find(type) != nullptr, built) << c.name << fmt::format(": type ${:02X}", type);
            if (type == c.last_built)
                built = false;
        }
    }
}

} // namespace
} // namespace quillon::enemies::types::round7
