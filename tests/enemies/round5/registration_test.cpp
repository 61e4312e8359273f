/*
 * Checks the round-5 registration and parameter loaders against the default fixture and altered
 * copies of it. register_round5_handlers fills a HandlerRegistry with types 0x10 and 0x28 and
 * returns a result whose error is a message, while load_commando_params and load_enemy28_params
 * are also called directly to check single values. Variant builds an image with chosen bytes or
 * words overwritten, or cut to a size. Each failure case therefore pins the exact message of the
 * first read that fails, and also whether the commando was already in the registry when loading
 * stopped.
 */
#include "enemies/types/round5/handlers.h"

#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round5 {
namespace {

using fixture::default_fixture;
using fixture::Variant;
using test::loaded;

TEST(Round5Registration, RegistersBothTypesForEveryPart)
{
    // Three stage ids, including rounds 1 and 7, give the same two handlers, so registration does
    // not depend on the id.
    for (auto id : { stage::StageId { 5, 1, 0 }, stage::StageId { 1, 1, 0 }, stage::StageId { 7, 2, 1 } }) {
        HandlerRegistry registry;
        auto const done = register_round5_handlers(default_fixture(), id, registry);
        ASSERT_TRUE(done.has_value()) << done.error();
        struct Entry {
            std::uint16_t type;
            char const* name;
        } const entries[] = { { 0x10, "Enemy10 $1383C" }, { 0x28, "Enemy28 $160C2" } };
        for (auto const& entry : entries) {
            auto const* handler = registry.find(entry.type);
            ASSERT_NE(handler, nullptr) << entry.name;
            EXPECT_EQ(handler->name(), entry.name);
            EXPECT_TRUE(handler->engine_motion()) << entry.name;
            EXPECT_FALSE(handler->draws_marker()) << entry.name;
            EXPECT_FALSE(handler->contact_follow_up(entry.type)) << entry.name;
            EXPECT_TRUE(handler->player_contact()) << entry.name;
            EXPECT_EQ(handler->box_id(entry.type), 0) << entry.name;
            // The screen attack damage passed in, 5, comes back unchanged.
            EXPECT_EQ(handler->screen_attack_damage(entry.type, 5), 5) << entry.name;
        }
        // Type 0x04 is not registered, so the registry holds only the round's own types.
        EXPECT_EQ(registry.find(0x04), nullptr) << "types of other rounds are left alone";
    }
}

TEST(Round5Registration, ValuesOfTheFixture)
{
    auto const rom = default_fixture();
    auto const commando = loaded(load_commando_params(rom));
    EXPECT_EQ(commando.colour_index[0], 0);
    EXPECT_EQ(commando.colour_index[31], 6);
    // Record 6 holds six consecutive colours starting at 0x600, which the health-colour test
    // expects for health 32 and above.
    EXPECT_EQ(commando.colours[6], (ColourRecord { 0x600, 0x601, 0x602, 0x603, 0x604, 0x605 }));
    EXPECT_EQ(commando.shot_frames, (std::vector<std::uint16_t> { 0x310, 0x311, 0x312 }));
    EXPECT_EQ(commando.muzzle[1], (Offset { -16, -24 }));
    EXPECT_EQ(commando.lunge_accel, -0x4000);
    // These are the two x positions a dash reappears at, -24 and 344.
    EXPECT_EQ(commando.reentry_x, (std::array<std::int32_t, 2> { -24, 344 }));
    EXPECT_EQ(commando.shot_power, loaded(rom::read_object_param_byte(rom, 0x25)));
    EXPECT_EQ(commando.explosion.vy_shift, 2u);
    EXPECT_EQ(commando.explosion.vx_shift, 3u);
    EXPECT_EQ(commando.exit_time, loaded(rom::read_word_u32(rom, 0x13B2E)));
    auto const thrower = loaded(load_enemy28_params(rom));
    EXPECT_EQ(thrower.bomb.throw_offsets[1], (ThrowOffset { -12, -20, 0x10000 }));
    EXPECT_FALSE(thrower.bomb.fire_frames.empty());
    EXPECT_EQ(thrower.bomb.fire_y, loaded(rom::read_word_u32(rom, 0x1D10E))) << "a word taken unsigned";
    // 0xFFFD0000 as a 16.16 value in two's complement is -3.0, a fall speed that points upward.
    EXPECT_EQ(thrower.fall_vy, 0xFFFD0000u);
    EXPECT_EQ(thrower.pieces.pieces.size(), 2u);
    // The thrower's pieces are read the same way round 2 reads its break pieces, with index 0.
    EXPECT_EQ(thrower.pieces, loaded(round2::read_break_pieces(rom, 0)));
}

TEST(Round5Registration, LoadsWhatItDoesNotCheck)
{
    auto const commando = loaded(
        load_commando_params(Variant {}.byte(COMMANDO_COLOUR_INDEX + 3, 9).word(COMMANDO_SHOT_FRAMES, 0x8000)));
    EXPECT_EQ(commando.colour_index[3], 9) << "a record number past the seven is kept";
    // 0x8000 as the first word ends the frame sequence at once, giving an empty list.
    EXPECT_TRUE(commando.shot_frames.empty()) << "no shot frames is valid";
}

TEST(Round5Registration, TheBomberReadsItsFourWordsFirst)
{
    struct Case {
        std::size_t size;
        char const* message;
    } const cases[] = {
        { 0x160A6, "truncated ROM word at $0160a6" }, { 0x160A9, "truncated ROM word at $0160a8" },
        { 0x160C1, "truncated ROM word at $0160c0" }, { 0x16159, "truncated ROM word at $016158" },
        { 0x16169, "truncated ROM word at $016168" },
    };
    for (auto const& c : cases) {
        // Each cut image fails on the first of these words that it lacks, so the messages also fix
        // the order of the reads.
        auto const result = load_enemy28_params(Variant {}.cut(c.size));
        ASSERT_FALSE(result.has_value()) << c.message;
        EXPECT_EQ(result.error(), c.message);
    }
}

TEST(Round5Registration, BrokenVariantsGiveTheirMessages)
{
    auto unterminated = [](std::uint64_t at) {
        Variant v;
        // 64 words of 0x0100 leave no terminating word within reach of the loader, which reports
        // an unterminated sequence.
        for (std::uint64_t k = 0; k < 64; ++k)
            v.word(at + 2 * k, 0x0100);
        return v;
    };
    auto pieces_at = [](std::uint32_t at) {
        Variant v;
        // The piece pointer is placed where round2::BREAK_PIECE_POINTERS says, so the table is
        // read from the given address.
        test_support::put_long(v.bytes, round2::BREAK_PIECE_POINTERS, at);
        return v;
    };
    struct Case {
        char const* name;
        Variant rom;
        char const* message;
        // commando_stored is true when the commando loaded fully before the thrower's data failed,
        // which leaves type 0x10 in the registry.
        bool commando_stored;
    } const cases[] = {
        { "an image ending inside the health colours", Variant {}.cut(0x13770), "truncated ROM byte at $013770",
          false },
        { "an image ending inside the colour records", Variant {}.cut(0x137D0), "truncated ROM word at $0137d0",
          false },
        { "an image ending before the flash colour", Variant {}.cut(0x13800), "truncated ROM word at $013850", false },
        { "an image ending before the shot's power", Variant {}.cut(0x1FC00), "truncated ROM byte at $01fc1b", false },
        { "an image ending before the explosion's sound row", Variant {}.cut(0x36D90), "truncated ROM byte at $036d97",
          false },
        { "unterminated shot frames", unterminated(COMMANDO_SHOT_FRAMES), "unterminated ROM sequence at $01dc40",
          false },
        { "unterminated fire frames", unterminated(FIRE_FRAMES), "unterminated ROM sequence at $01d0d4", true },
        { "piece table beyond the image", pieces_at(0xFFFFFE), "truncated ROM word at $fffffe", true },
    };
    for (auto const& c : cases) {
        HandlerRegistry registry;
        // An empty stage id is enough, since registration does not depend on it.
        auto const result = register_round5_handlers(c.rom, {}, registry);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
        EXPECT_EQ(registry.find(TYPE_10) != nullptr, c.commando_stored) << c.name;
        // The thrower is never left registered when registration fails.
        EXPECT_EQ(registry.find(TYPE_28), nullptr) << c.name;
    }
}

} // namespace
} // namespace quillon::enemies::types::round5
