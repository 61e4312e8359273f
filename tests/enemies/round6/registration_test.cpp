/*
 * Checks round-6 registration against the default fixture and against Variant images that are
 * edited word by word or cut short. A complete run registers five types, each with its name,
 * engine-motion flag, contact answers and box id, and leaves the types of other rounds
 * unregistered. hit_class answers by phase and, for Karura, also by guard and defeat. The
 * parameter tests pin the values loaded from the fixture, the decoding of the dart speed, the
 * mirroring of the circle and the list limits. A failing load returns its message and leaves
 * registered only the types built before it, in the order ORDER gives.
 */
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round6 {
namespace {

using fixture::default_fixture;
using fixture::Variant;
using test::loaded;

// The build order: a failure at any type leaves exactly the entries before it in the registry.
constexpr std::uint16_t ORDER[] = { TYPE_8C, TYPE_90, TYPE_9C, TYPE_C8, TYPE_F8 };

TEST(Round6Registration, RegistersTheFiveTypesOnTheDefaultFixture)
{
    HandlerRegistry registry;
    auto const done = register_round6_handlers(default_fixture(), stage::StageId { 6, 1, 0 }, registry);
    ASSERT_TRUE(done.has_value()) << done.error();
    struct Entry {
        std::uint16_t type;
        char const* name;
        bool motion;
    } const entries[] = {
        { TYPE_8C, "Enemy8C $17E02", false },         { TYPE_90, "Enemy90 $17F28", false },
        { TYPE_9C, "Enemy9C $185B8", true },          { TYPE_C8, "EnemyC8 $19B0A (+ dart $19B80)", true },
        { TYPE_F8, "EnemyF8 $34BEE (Karura)", true },
    };
    // Only 9C, C8 and F8 use engine motion. Every one of the five answers no marker, player
    // contact, no follow-up and box id 0.
    for (auto const& entry : entries) {
        auto const* handler = registry.find(entry.type);
        ASSERT_NE(handler, nullptr) << entry.name;
        EXPECT_EQ(handler->name(), entry.name);
        EXPECT_EQ(handler->engine_motion(), entry.motion) << entry.name;
        EXPECT_FALSE(handler->draws_marker()) << entry.name;
        EXPECT_TRUE(handler->player_contact()) << entry.name;
        EXPECT_FALSE(handler->contact_follow_up(entry.type)) << entry.name;
        EXPECT_EQ(handler->box_id(entry.type), 0) << entry.name;
    }
    // 0x04 is a type outside round 6.
    EXPECT_EQ(registry.find(0x04), nullptr) << "types of other rounds are left alone";
}

TEST(Round6Registration, HitClassesByPhase)
{
    HandlerRegistry registry;
    ASSERT_TRUE(register_round6_handlers(default_fixture(), {}, registry).has_value());
    // Builds a slot with only the phase set, so its typed state stays default.
    auto const slot = [](auto phase) {
        EnemySlot s;
        set_phase(s, phase);
        return s;
    };
    // Adds Karura's typed state, so that a guard above 0 or the defeated flag can make a hittable
    // phase give class 0.
    auto const karura = [](karura::Phase phase, std::int32_t guard, bool defeated) {
        EnemySlot s;
        set_phase(s, phase);
        s.type_state.start(karura::State { .guard = guard, .defeated = defeated });
        return s;
    };
    using KaruraPhase = karura::Phase;
    struct Case {
        std::uint16_t type;
        EnemySlot slot;
        std::uint8_t expected;
        char const* what;
    } const cases[] = {
        { TYPE_8C, slot(shuttle::Phase::Start), 0, "a shuttle not started" },
        { TYPE_90, slot(shuttle::Phase::Waiting), 1, "a started shuttle" },
        { TYPE_9C, slot(runner::Phase::Start), 0, "the runner before its start" },
        { TYPE_9C, slot(runner::Phase::Running), 3, "the runner running" },
        { TYPE_C8, slot(dart_trap::Phase::Hanging), 0, "the dart trap" },
        { TYPE_F8, slot(KaruraPhase::Swoop), 3, "Karura swooping" },
        { TYPE_F8, slot(KaruraPhase::Hover), 3, "Karura hovering" },
        { TYPE_F8, slot(KaruraPhase::Dive), 3, "Karura diving" },
        { TYPE_F8, slot(KaruraPhase::Appearing), 0, "Karura appearing" },
        { TYPE_F8, slot(KaruraPhase::Forming), 0, "Karura forming" },
        { TYPE_F8, karura(KaruraPhase::Hover, 5, false), 0, "Karura guarded after a hit" },
        { TYPE_F8, karura(KaruraPhase::Hover, 0, true), 0, "Karura defeated" },
    };
    // For Karura, Swoop, Hover and Dive give 3 while Appearing and Forming give 0. Hover with
    // guard 5, or with defeated set, also gives 0.
    for (auto const& c : cases)
        EXPECT_EQ(registry.find(c.type)->hit_class(c.slot, c.type, 0), c.expected) << c.what;
}

TEST(Round6Registration, ValuesOfTheFixture)
{
    auto const rom = default_fixture();
    auto const s8c = loaded(load_shuttle_params(rom, SHUTTLE_8C));
    EXPECT_EQ(s8c.has_trigger, 0u);
    EXPECT_EQ(s8c.trigger_distance, 0u);
    EXPECT_EQ(s8c.out_step, -2);
    EXPECT_EQ(s8c.hold_time, 10u) << "the $8C shuttle's hold time from its own routine";
    EXPECT_EQ(s8c.sound_index, 5);
    auto const s90 = loaded(load_shuttle_params(rom, SHUTTLE_90));
    EXPECT_EQ(s90.has_trigger, 1u);
    EXPECT_EQ(s90.trigger_distance, 64u);
    EXPECT_EQ(s90.back_step, -1);
    EXPECT_EQ(s90.hold_time, 6u);
    EXPECT_EQ(s90.box_id, 0x0281);
    auto const dart = loaded(load_dart_trap_params(rom));
    EXPECT_EQ(dart.dart_speed, 4u);
    EXPECT_EQ(dart.dart_mapping, 0x0290);
    auto const runner = loaded(load_runner_params(rom));
    EXPECT_EQ(runner.attack_steps, (std::vector<RunnerAttackStep> { { 3, 0x2A8, 0 }, { 4, 0x2A9, 1 } }));
    EXPECT_EQ(runner.idle_steps, (std::vector<RunnerIdleStep> { { 0x2AB, 5 }, { 0x2AC, 6 } }));
    EXPECT_EQ(runner.entry_x, (std::array<std::int32_t, 3> { -16, 336, 160 }));
    // -(((-$1000) >> 3) + ((-$1000) >> 1) + -2.0)
    EXPECT_EQ(runner.run_speed, 0x20000 + 512 + 2048);
    // leap_vy is -5.0 in the 16.16 format the velocities use.
    EXPECT_EQ(runner.leap_vy, -5 * 65536);
    EXPECT_EQ(runner.slash_power, loaded(rom::read_object_param_byte(rom, 43)));
    auto const karura = loaded(load_karura_params(rom));
    EXPECT_EQ(karura.segments, 4);
    EXPECT_EQ(karura.mapping_base, 631);
    EXPECT_EQ(karura.health_palette.palettes.size(), 16u);
    EXPECT_EQ(karura.flash_length, 8);
    // 4096 is the unit length, and a quarter turn sits at index 32, so a half turn is 64 angle
    // steps and a full turn is 128.
    EXPECT_EQ(karura.circle[0], (CirclePair { 4096, 0 }));
    EXPECT_EQ(karura.circle[32], (CirclePair { 0, 4096 }));
}

// The speed is 1 << ((word >> 9) & 7). 0x0200 gives 1 and so 2; 0x0E00 gives 7 and 128; 0x1000
// gives 8 & 7 = 0 and 1; 0xFFFF gives 7 and 128.
TEST(Round6Registration, DartSpeedIsAPowerOfTwoFromThreeBits)
{
    struct Case {
        std::uint16_t word;
        std::uint32_t speed;
    } const cases[] = { { 0x0000, 1 }, { 0x0200, 2 }, { 0x0E00, 128 }, { 0x1000, 1 }, { 0xFFFF, 128 } };
    for (auto const& c : cases)
        EXPECT_EQ(loaded(load_dart_trap_params(Variant {}.word(0x19BF8, c.word))).dart_speed, c.speed)
            << fmt::format("${:04X}", c.word);
}

// Above a half turn, circle_at(a) returns circle[128 - a] with the second value negated, and
// angles wrap at 128. So 96 uses circle[32], 65 uses circle[63], and 133 reads circle[5].
TEST(Round6Registration, CircleMirrorsPastAHalfTurn)
{
    auto const karura = loaded(load_karura_params(default_fixture()));
    struct Case {
        std::uint32_t angle;
        CirclePair expected;
    } const cases[] = {
        { 0, karura.circle[0] },
        { 64, karura.circle[64] },
        { 96, { karura.circle[32].first, -karura.circle[32].second } },
        { 65, { karura.circle[63].first, -karura.circle[63].second } },
        { 128 + 5, karura.circle[5] },
    };
    for (auto const& c : cases)
        EXPECT_EQ(karura.circle_at(c.angle), c.expected) << c.angle;
}

TEST(Round6Registration, ListsEndAtTheirMarkOrAfterEight)
{
    Variant empty;
    // An attack list starting with 0x8000 and an idle list starting with 0xFFFF both load as
    // empty.
    empty.word(RUNNER_ATTACKS, 0x8000).word(RUNNER_IDLES, 0xFFFF);
    auto const none = loaded(load_runner_params(empty));
    EXPECT_TRUE(none.attack_steps.empty());
    EXPECT_TRUE(none.idle_steps.empty());
    Variant full;
    // Nine idle entries 4 bytes apart with no end mark; only RUNNER_LIST_MAX of them are kept.
    for (std::uint64_t j = 0; j < 9; ++j)
        full.word(RUNNER_IDLES + 4 * j, static_cast<std::uint16_t>(0x300 + j));
    EXPECT_EQ(loaded(load_runner_params(full)).idle_steps.size(), RUNNER_LIST_MAX);
}

// The cut at 0x17F27 is reported at 0x17F26, the word that straddles the cut. The slash power is
// read within the runner's load, so a cut there still leaves two types registered, and both Karura
// cuts leave four.
TEST(Round6Registration, BrokenVariantsGiveTheirMessages)
{
    struct Case {
        char const* name;
        Variant rom;
        char const* message;
        std::size_t built; // how many of the five were registered before the failure
    } const cases[] = {
        { "an image ending before the $8C shuttle", Variant {}.cut(0x17E00), "truncated ROM word at $017e00", 0 },
        { "an image ending before the $90 shuttle", Variant {}.cut(0x17F27), "truncated ROM word at $017f26", 1 },
        { "an image ending inside the $90 shuttle's operands", Variant {}.cut(0x18000), "truncated ROM word at $018006",
          1 },
        { "an image ending before the runner's frames", Variant {}.cut(0x18520), "truncated ROM word at $018520", 2 },
        { "an image ending before the slash's power", Variant {}.cut(0x1FC00), "truncated ROM byte at $01fc21", 2 },
        { "an image ending before Karura's circle", Variant {}.cut(0x34A00), "truncated ROM word at $034a00", 4 },
        { "an image ending inside Karura's dive frames", Variant {}.cut(0x35900), "truncated ROM byte at $035900", 4 },
    };
    for (auto const& c : cases) {
        HandlerRegistry registry;
        auto const result = register_round6_handlers(c.rom, {}, registry);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
        // Each type in ORDER must be registered exactly when its index is below built.
        for (std::size_t i = 0; i < std::size(ORDER); ++i)
            EXPECT_EQ(registry.find(ORDER[i]) != nullptr, i < c.built)
                << c.name << fmt::format(": type ${:02X}", ORDER[i]);
    }
}

} // namespace
} // namespace quillon::enemies::types::round6
