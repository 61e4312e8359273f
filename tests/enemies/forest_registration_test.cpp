// The forest handler's registration on the default fixture and on broken
// variants of it, its labels, first poses and hit classes.

#include "enemies/types/forest/forest.h"
#include "enemies/types/forest/states.h"
#include "fixture/forest_data.h"
#include "fixture/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::enemies::types::forest {
namespace {

using fixture::Variant;

// Every part registers the same handlers; the forest's registration does not look at it.
constexpr stage::StageId PART_1_1 {};

// Registration succeeds on the unchanged fixture, and every later lookup reads the registry it
// filled.
TEST(ForestRegistration, RegistersOneParameterSetForTheFiveTypesOfTheDefaultFixture)
{
    HandlerRegistry registry;
    // The result is checked with has_value(). ASSERT rather than EXPECT stops the test here,
    // because the lookups below mean nothing without a successful registration.
    ASSERT_TRUE(register_round1_handlers(fixture::default_fixture(), PART_1_1, registry).has_value());

    struct Case {
        std::uint16_t type;
        char const* label;
        std::uint16_t box_id;
    };
    // The samurai and the leader both start in the fixture's standing pose, while the other three
    // types have fixed box ids.
    for (auto const& c :
         std::vector<Case> { { NINJA, "Enemy14_Ninja $1490C", 0x29 },
                             { KOMUSO, "Enemy24_Komuso $15CEE", 0x31 },
                             { HOPPER, "Enemy44 $1699C", 0x41 },
                             { SAMURAI, "EnemyB4_Samurai $1BB1C", fixture::SAMURAI_STAND_POSE },
                             { LEADER, "EnemyB8_SamuraiLeader $1C5F0", fixture::SAMURAI_STAND_POSE } }) {
        SCOPED_TRACE(c.label);
        // ASSERT_NE ends this case before a null handler could be dereferenced.
        auto const* handler = registry.find(c.type);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->name(), c.label);
        EXPECT_EQ(handler->box_id(c.type), c.box_id);
        EXPECT_FALSE(handler->engine_motion());
        // This compares addresses, not values. Every type's handler must point at the very same
        // parameter set as the ninja's, so the five types share one load rather than each holding
        // a copy.
        EXPECT_EQ(&static_cast<ForestHandler const*>(handler)->data(),
                  &static_cast<ForestHandler const*>(registry.find(NINJA))->data());
    }
    // Type $20 is not registered, so find returns null for it.
    EXPECT_EQ(registry.find(0x20), nullptr);
    // The fixture's round 6 holds no ninja.
    EXPECT_TRUE(static_cast<ForestHandler const*>(registry.find(NINJA))->data().round6_ninja_entries.empty());
}

TEST(ForestRegistration, ReadsOperandsInTheirOwnWidthsAndOrders)
{
    auto const params = load_forest_params(fixture::default_fixture());
    ASSERT_TRUE(params.has_value());
    // Knockback: the two longs in address order, then the word.
    EXPECT_EQ(params->ninja.knockback, (Knockback { 0x20000, -0x40000, 0x3000 }));
    // Four signed offsets, then plain bytes.
    EXPECT_EQ(params->ninja.star_offsets, (ThrowOffsets { { -12, 12 }, { -24, -24 } }));
    // star_extra holds unsigned bytes, hence the unsigned literal.
    EXPECT_EQ(params->ninja.star_extra[0], 2u);
    EXPECT_EQ(params->ninja.star_step, 0x40000);
    EXPECT_EQ(params->komuso.speed, 0x10000);
    // The expected value is written as -6 shifted into the high sixteen bits.
    EXPECT_EQ(params->hopper.appear_vy, -6 * 65536);
    // Poses and frames through the samurai's pose table; the strike frame without bit 7.
    EXPECT_EQ(params->samurai.hurt_pose, fixture::SAMURAI_HURT_POSE);
    EXPECT_EQ(params->samurai.sword_mapping, fixture::SAMURAI_SWORD_MAPPING);
    // Each FrameStep pairs a count with a pose. strike_frame 1 picks the second step, pose $57,
    // which the samurai scene test sees as the box id when its wave leaves.
    EXPECT_EQ(params->samurai.attack_frames, (std::vector<FrameStep> { { 4, 0x56 }, { 8, 0x57 }, { 20, 0x58 } }));
    EXPECT_EQ(params->samurai.strike_frame, 1);
    EXPECT_EQ(params->samurai.flash_time, fixture::SAMURAI_FLASH_TIME);
    EXPECT_EQ(params->samurai.defeat_flash_time, fixture::SAMURAI_DEFEAT_FLASH_TIME);
}

TEST(ForestRegistration, FlashTimesAreSixteenBitDifferences)
{
    // The word written at $1BE9C is FLASH_TIME + 10. The expected 0xFFFA is -6 read as an unsigned
    // 16-bit value, so the difference wraps instead of failing the load.
    auto const params = load_forest_params(Variant().word(0x1BE9C, fixture::SAMURAI_FLASH_TIME + 10));
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(params->samurai.flash_time, 0xFFFA);
}

TEST(ForestRegistration, FailsWithTheFirstBrokenReadsMessageAndRegistersNothing)
{
    // Written over a frame list, these bytes never supply its terminator, so the reader must
    // report the list as unterminated.
    std::vector<std::uint8_t> const endless(32, 0x01); // sixteen steps without an end
    struct Case {
        char const* name;
        Variant rom;
        std::string message;
    };
    // Each variant breaks one read, and the result carries that read's message. Cutting the image
    // at $148B7 leaves the word at $0148B6 one byte short, which is the address the message names.
    std::vector<Case> const cases = {
        { "image ends inside the first throw pose", Variant().cut(0x148B7), "truncated ROM word at $0148b6" },
        { "image ends before the star offsets", Variant().cut(0x1D1CE), "truncated ROM byte at $01d1ce" },
        { "leader walk frames never end", Variant().write(0x1BD14, endless), "unterminated frame list" },
        { "attack frames never end", Variant().write(0x1BDA2, endless), "unterminated frame list" },
        { "defeat frames never end", Variant().write(0x1BEB8, endless), "unterminated frame list" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRegistry registry;
        auto const result = register_round1_handlers(c.rom, PART_1_1, registry);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.message);
        // A failed registration leaves the registry empty; the ninja stands in for all five types.
        EXPECT_EQ(registry.find(NINJA), nullptr);
    }
}

TEST(ForestRegistration, LabelsByTheRotatedTypeDistance)
{
    struct Case {
        std::uint16_t type;
        char const* label;
    };
    // Type $34 is not one of the five registered types, yet it gets the leader's label, so
    // forest_label does not require an exact type match.
    for (auto const& c : std::vector<Case> { { 0x14, "Enemy14_Ninja $1490C" },
                                             { 0x24, "Enemy24_Komuso $15CEE" },
                                             { 0x44, "Enemy44 $1699C" },
                                             { 0xB4, "EnemyB4_Samurai $1BB1C" },
                                             { 0xB8, "EnemyB8_SamuraiLeader $1C5F0" },
                                             { 0x34, "EnemyB8_SamuraiLeader $1C5F0" } }) {
        // Streaming c.type names the failing type in the message.
        EXPECT_EQ(forest_label(c.type), c.label) << c.type;
    }
}

TEST(ForestRegistration, HitClassesByTypeStateAndSwing)
{
    HandlerRegistry registry;
    ASSERT_TRUE(register_round1_handlers(fixture::default_fixture(), PART_1_1, registry).has_value());
    // All five types share one handler, so the ninja's handler answers for every type passed in
    // below.
    auto const& handler = *registry.find(NINJA);
    struct Case {
        char const* name;
        std::uint16_t type;
        EnemySlot slot;
        std::uint8_t expected;
    };
    // A sword fighter that has swung, and a leader in one of its phases.
    auto const swung = [](EnemySlot slot) {
        // Marking the samurai state as swung is what moves a samurai from class 2 to class 3 in
        // the cases below.
        slot.type_state.start(samurai::State { .swung = true });
        return slot;
    };
    auto const leader = [](samurai::LeaderPhase phase, EnemySlot slot) {
        // set_phase stores the leader phase in the slot. The waiting leader stays at class 5 even
        // though it has swung, so the phase wins over the swing.
        set_phase(slot, phase);
        return slot;
    };
    using samurai::LeaderPhase;
    // The fighting leader has no phase set and, having swung, gets 3 like a samurai.
    std::vector<Case> const cases = {
        { "hurt ninja", NINJA, { .state = STATE_HURT }, 0 },
        { "standing komuso", KOMUSO, { .state = STATE_ACTIVE }, 3 },
        { "airborne type $44", HOPPER, { .state = 5 }, 3 },
        { "samurai before its swing", SAMURAI, { .state = STATE_ACTIVE }, 2 },
        { "samurai after its swing", SAMURAI, swung({ .state = 4 }), 3 },
        { "samurai flashing after a hurt", SAMURAI, swung({ .timer = 5, .state = STATE_HURT }), 2 },
        { "leader waiting", LEADER, leader(LeaderPhase::Waiting, swung({})), 5 },
        { "leader entering", LEADER, leader(LeaderPhase::Entering, {}), 5 },
        { "leader fighting after its swing", LEADER, swung({ .state = 3 }), 3 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(handler.hit_class(c.slot, c.type, 1), c.expected) << c.name;
}

} // namespace
} // namespace quillon::enemies::types::forest
