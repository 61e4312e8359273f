/*
 * Checks what registering the round-2 handlers produces: which types end up in the registry, their
 * flags and hit classes, how a defeat scores, and the parameters read from the image. It also
 * checks the limits and error messages the loaders give for altered images. `Variant` images are
 * built by writing words or 32-bit values at chosen addresses, often to point a pointer-table
 * entry at a hand-made list at 0xFE000. `register_round2_handlers` is the only entry point for the
 * registry tests, while the per-type `load_*` and `read_*` functions are called directly for
 * operand and list checks.
 */
#include "enemies/types/round2/handlers.h"

#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "rom_regions/regions.h"
#include "scene.h"
#include "enemies/types/round2/states.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace {

using fixture::default_fixture;
using fixture::Variant;
using test::loaded;

// Builds an image with one 32-bit value at `at`; the tests use it to redirect one entry of a
// pointer table to an address of their own.
Variant with_long(std::uint64_t at, std::uint32_t value)
{
    Variant v;
    test_support::put_long(v.bytes, at, value);
    return v;
}

// Reads the pointer stored at `at` in the unaltered fixture, so a test can overwrite the list that
// pointer leads to.
std::uint64_t pointer_at(std::uint64_t at) { return rom_regions::read_pointer(default_fixture(), at).value(); }

// Walks all nine expected types and requires identical flags for each. The name strings are
// compared exactly, so a renamed handler fails here.
TEST(Round2Registration, RegistersTheNineTypesOnTheDefaultFixture)
{
    HandlerRegistry registry;
    auto const done = register_round2_handlers(default_fixture(), stage::StageId { 2, 1, 0 }, registry);
    ASSERT_TRUE(done.has_value()) << done.error();
    struct Entry {
        std::uint16_t type;
        char const* name;
    } const entries[] = {
        { 0x04, "Enemy04 $12FD8" },
        { 0x08, "Enemy08 $132BC (+ carrier $157D2)" },
        { 0x0C, "Enemy0C $13466" },
        { 0x1C, "Enemy1C $15308 (+ kite $157D2)" },
        { 0x94, "Enemy94 $15B60" },
        { 0x2C, "Enemy2C $16358" },
        { 0x40, "Enemy40 $3616A (list-7 pickup scheduler)" },
        { 0xB0, "EnemyB0 $19284" },
        { 0xE0, "EnemyE0 $1A54C" },
    };
    for (auto const& entry : entries) {
        auto const* handler = registry.find(entry.type);
        ASSERT_NE(handler, nullptr) << entry.name;
        EXPECT_EQ(handler->name(), entry.name);
        EXPECT_TRUE(handler->engine_motion()) << entry.name;
        EXPECT_FALSE(handler->draws_marker()) << entry.name;
        EXPECT_TRUE(handler->player_contact()) << entry.name;
        // The screen attack passes its damage through unchanged for every round-2 type: 7 in, 7
        // out.
        EXPECT_EQ(handler->screen_attack_damage(entry.type, 7), 7) << entry.name;
    }
    EXPECT_EQ(registry.find(0x0C)->box_id(0x0C), loaded(load_enemy0c_params(default_fixture())).sent_pose);
    // Registration must add only round-2 types; 0x10 is checked as one that stays unregistered.
    EXPECT_EQ(registry.find(0x10), nullptr) << "types of other rounds are left alone";
}

TEST(Round2Registration, HitClassesThroughTheRegistry)
{
    HandlerRegistry registry;
    // An empty stage id is enough here; hit classes do not depend on it.
    ASSERT_TRUE(register_round2_handlers(default_fixture(), {}, registry).has_value());
    // Only the phase is set, so any hit class seen comes from the type and phase alone.
    auto const at_phase = [](std::uint16_t phase) {
        EnemySlot slot;
        slot.phase = phase;
        return slot;
    };
    struct Case {
        std::uint16_t type;
        std::uint16_t phase;
        std::uint8_t expected;
    } const cases[] = {
        { 0x04, phase_number(walker::Phase::Start), 0 },
        { 0x04, phase_number(walker::Phase::Walking), 3 },
        { 0x08, phase_number(sender::Phase::Wait), 0 },
        { 0x0C, phase_number(runner::Phase::Run), 0 },
        { 0x0C, phase_number(runner::Phase::RunIn), 4 },
        { 0x0C, phase_number(runner::Phase::Jump), 4 },
        { 0x94, phase_number(guard::Phase::Falling), 6 },
        { 0x94, 12, 0 }, // breaking
        { 0x2C, phase_number(thrower::Phase::Start), 0 },
        { 0x2C, phase_number(thrower::Phase::Watch), 3 },
        { 0x40, phase_number(pickups::Phase::Running), 0 },
        { 0xB0, phase_number(gun_post::Phase::Hurt), 0 },
        { 0xB0, phase_number(gun_post::Phase::Aim), 3 },
        { 0xE0, phase_number(kusarigama::Phase::Start), 0 },
        { 0xE0, phase_number(kusarigama::Phase::Script), 3 },
        { 0x1C, phase_number(mid_boss::Phase::Run), 0 }, // not on the screen yet
    };
    // Each case goes through the registry rather than the handler, so the type-to-handler lookup
    // is exercised too.
    for (auto const& c : cases)
        EXPECT_EQ(registry.hit_class(c.type, at_phase(c.phase), 0), c.expected)
            << fmt::format("type ${:02X} phase {}", c.type, c.phase);
}

// Both types are put in the same defeated state with 500 points pending, so the only difference in
// the outcome is the type.
TEST(Round2Registration, DefeatsScoreExceptTheGuards)
{
    HandlerRegistry registry;
    ASSERT_TRUE(register_round2_handlers(default_fixture(), {}, registry).has_value());
    for (std::uint16_t type : { TYPE_04, TYPE_94 }) {
        test::Scene s;
        s.record.type = type;
        auto slot = test::live_slot(100, 100);
        slot.state = STATE_DEFEATED;
        slot.defeat_running = 1;
        slot.pending_hit = HIT_DEFEATED;
        slot.pending_score = 500;
        // Each type gets its own walking phase, since the two handlers number their phases
        // independently.
        slot.phase = type == TYPE_94 ? phase_number(guard::Phase::Walking) : phase_number(walker::Phase::Walking);
        registry.dispatch(s.ctx, slot, s.record, 0, s.ground);
        // A walker adds its 500 points; a guard's defeat adds nothing.
        EXPECT_EQ(s.score, type == TYPE_94 ? 0u : 500u) << fmt::format("type ${:02X}", type);
    }
}

TEST(Round2Registration, OperandsAndListsOfTheFixture)
{
    auto const rom = default_fixture();
    auto const carrier = loaded(load_carrier_params(rom));
    EXPECT_EQ(carrier.puff_dy_odd, 3);
    EXPECT_EQ(carrier.fly_vx, -0x20000);
    auto const boss = loaded(load_enemy1c_params(rom));
    EXPECT_EQ(boss.dismount_dx, 4);
    EXPECT_EQ(boss.turn_vx, 3) << "negated";
    // The run speed is 16.16 fixed point: -3 pixels per tick.
    EXPECT_EQ(boss.run_vx, -3 * 65536);
    EXPECT_EQ(boss.spin_poses, (std::array<std::uint16_t, 4> { 0x1A0, 0x1A1, 0x1A2, 0x1A3 }));
    auto const guard = loaded(load_enemy94_params(rom));
    EXPECT_EQ(guard.piece_a_v, (Pair { 32, -48 }));
    auto const thrower = loaded(load_enemy2c_params(rom));
    EXPECT_EQ(thrower.pose, 0x1D9);
    EXPECT_EQ(thrower.reload_pose, 0x1D8);
    ASSERT_EQ(thrower.pieces.pieces.size(), 3u);
    EXPECT_EQ(thrower.pieces.pieces[2], (BreakPiece { 0, -32, 0x1CA, 32 * 16 }));
    auto const pickups = loaded(load_pickup_scheduler(rom));
    // Schedule 0 holds two entries; the last field is the flag bit, set only on the second.
    EXPECT_EQ(pickups.schedules[0], (std::vector<ScheduleEntry> { { 600, 150, 1, false }, { 900, 140, 2, true } }));
    EXPECT_TRUE(pickups.schedules[1].empty());
    EXPECT_EQ(pickups.speed, 65536);
    auto const post = loaded(load_enemyb0_params(rom));
    EXPECT_EQ(post.slide_in_frames, (std::vector<FrameStep> { { 3, 0x1E0 }, { 7, 0x1E1 } }));
    auto const fighter = loaded(load_kusarigama_params(rom));
    EXPECT_EQ(fighter.scripts[0].size(), 5u);
    EXPECT_EQ(fighter.scripts[3][1], (ScriptStep { 0x1F8, 0x8004 }));
    EXPECT_EQ(fighter.chain_frames[0][1], (ChainFrame { 0x201, true }));
    EXPECT_EQ(fighter.chain_frames[0][2], (ChainFrame { 0x202, false }));
}

// Each pass patches one of the two instructions with a word whose quick operand is zero (as the
// test name states). The patched loader must read 8, while the untouched one keeps its default (3
// for the carrier, 4 for the dismount).
TEST(Round2Registration, QuickOperandsOfZeroReadAsEight)
{
    for (auto at : { CARRIER_PUFF_DY_INSTRUCTION, DISMOUNT_DX_INSTRUCTION }) {
        auto const rom = Variant {}.word(at, 0x5040);
        EXPECT_EQ(loaded(load_carrier_params(rom)).puff_dy_odd, at == CARRIER_PUFF_DY_INSTRUCTION ? 8 : 3);
        EXPECT_EQ(loaded(load_enemy1c_params(rom)).dismount_dx, at == DISMOUNT_DX_INSTRUCTION ? 8 : 4);
    }
}

TEST(Round2Registration, ListEnds)
{
    // Only $FFFF ends a schedule: $8123 is a flagged entry.
    auto const schedule = pointer_at(SCHEDULE_POINTERS + 4);
    // A worked case: 0x8123 gives flag true and value 0x123. The following 0x0405 splits into 5
    // then 4, low byte first. 0xFFFF then ends the list after one entry.
    auto const flagged = Variant {}.word(schedule, 0x8123).word(schedule + 2, 0x0405).word(schedule + 4, 0xFFFF);
    EXPECT_EQ(loaded(load_pickup_scheduler(flagged)).schedules[1],
              (std::vector<ScheduleEntry> { { 0x123, 5, 4, true } }));

    // A script whose first word has bit 15 set is empty.
    auto const script = pointer_at(SCRIPT_POINTERS + 4);
    EXPECT_TRUE(loaded(read_kusarigama_script(Variant {}.word(script, 0x8001), 1)).empty());

    // Eight pieces without an end are kept.
    auto const pieces = 0xFE000;
    // Points piece list 1 at 0xFE000, where nine 8-byte records are written.
    auto eight = with_long(BREAK_PIECE_POINTERS + 4, pieces);
    for (std::uint64_t k = 0; k < 9; ++k)
        eight.word(pieces + 8 * k, static_cast<std::uint16_t>(0x10 + k)).word(pieces + 8 * k + 6, 1);
    // Only eight of the nine records are kept: the reader stops at eight even with no end marker.
    auto const read = loaded(read_break_pieces(eight, 1));
    ASSERT_EQ(read.pieces.size(), 8u);
    // The first word of each record is its mapping, so record 7 reads 0x10 + 7.
    EXPECT_EQ(read.pieces[7].mapping, 0x17);
    EXPECT_EQ(read.pieces[7].vx, 24 * 16);
}

TEST(Round2Registration, BrokenVariantsGiveTheirMessages)
{
    constexpr std::uint64_t FAR = 0xFE000;
    // Sixteen zero words: no end marker anywhere in the span the frame-list reader accepts.
    auto unterminated_frames = [](std::uint64_t at) {
        Variant v;
        for (std::uint64_t k = 0; k < 16; ++k)
            v.word(at + 2 * k, 0x0000);
        return v;
    };
    // Points script 2 at FAR and fills 16 four-byte steps, none with bit 15 set in its first word,
    // so the script never ends.
    auto long_script = [&] {
        auto v = with_long(SCRIPT_POINTERS + 8, FAR);
        for (std::uint64_t k = 0; k < 16; ++k)
            v.word(FAR + 4 * k, 0x0100).word(FAR + 4 * k + 2, 3);
        return v;
    };
    // Setting bit 15 on the 16th step's first word ends the script after 15 steps, which the
    // loader accepts.
    auto fifteen_steps = [&] {
        auto v = long_script();
        return v.word(FAR + 4 * 15, 0x8000);
    };
    // Writes `entries` four-byte entries and then 0xFFFF. Sixty-four entries load and sixty-five
    // are reported unterminated, so 64 is the longest schedule accepted.
    auto long_schedule = [&](std::uint64_t entries) {
        auto v = with_long(SCHEDULE_POINTERS + 4, FAR);
        for (std::uint64_t k = 0; k < entries; ++k)
            v.word(FAR + 4 * k, static_cast<std::uint16_t>(k)).word(FAR + 4 * k + 2, 0);
        return v.word(FAR + 4 * entries, 0xFFFF);
    };
    struct Case {
        char const* name;
        Variant rom;
        char const* message; // nullptr: the registration succeeds
    } const cases[] = {
        { "slide-out frames", unterminated_frames(GUN_POST_FRAME_LISTS[0]), "unterminated frame list" },
        { "slide-back frames", unterminated_frames(GUN_POST_FRAME_LISTS[1]), "unterminated frame list" },
        { "firing frames", unterminated_frames(GUN_POST_FRAME_LISTS[2]), "unterminated frame list" },
        { "a script of 16 steps", long_script(), "unterminated $E0 script" },
        { "a script of 15 steps", fifteen_steps(), nullptr },
        { "a schedule of 65 entries", long_schedule(65), "unterminated $3629C schedule" },
        { "a schedule of 64 entries", long_schedule(64), nullptr },
        { "a piece list beyond the image", with_long(BREAK_PIECE_POINTERS + 4, 0xFFFFFE),
          "truncated ROM word at $fffffe" },
        { "a schedule beyond the image", with_long(SCHEDULE_POINTERS, 0x100000), "truncated ROM word at $100000" },
        { "an image cut short", Variant {}.cut(0x13000), "truncated ROM byte at $013254" },
    };
    // Each case gets a fresh registry, so a failed registration cannot leave handlers behind for
    // the next case.
    for (auto const& c : cases) {
        HandlerRegistry registry;
        auto const result = register_round2_handlers(c.rom, {}, registry);
        if (c.message == nullptr) {
            // Prints the error only when registration failed, since `error()` is read only on that
            // branch.
            EXPECT_TRUE(result.has_value()) << c.name << ": " << (result.has_value() ? "" : result.error());
        } else {
            ASSERT_FALSE(result.has_value()) << c.name;
            // The message text is compared exactly, including the hex addresses.
            EXPECT_EQ(result.error(), c.message) << c.name;
        }
    }
}

} // namespace
} // namespace quillon::enemies::types::round2
