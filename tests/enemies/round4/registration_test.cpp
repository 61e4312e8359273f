/*
 * Tests round-4 registration and the parameter loaders. It checks that register_round4_handlers
 * puts nine types into a HandlerRegistry, with their names, motion flags and hit classes. It
 * compares the records the loaders read from the default fixture with known values. It then feeds
 * Variant images with patched words, longs or a cut, to check how lists end or overrun and which
 * error messages come back. Each registration gets a fresh registry.
 */
#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/states.h"

#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "rom_regions/regions.h"
#include "../round2/scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round4 {
namespace {

using fixture::default_fixture;
using fixture::Variant;
using round2::test::loaded;

// Builds a Variant with one 32-bit value written at the given address, for patching pointer
// fields.
Variant with_long(std::uint64_t at, std::uint32_t value)
{
    Variant v;
    test_support::put_long(v.bytes, at, value);
    return v;
}

LandingParams fixture_landing() { return loaded(load_landing_params(default_fixture())); }

TEST(Round4Registration, RegistersTheNineTypesOnTheDefaultFixture)
{
    HandlerRegistry registry;
    // The stage id is passed as {4,1,0}.
    auto const done = register_round4_handlers(default_fixture(), stage::StageId { 4, 1, 0 }, registry);
    ASSERT_TRUE(done.has_value()) << done.error();
    struct Entry {
        std::uint16_t type;
        char const* name;
        bool motion;
    } const entries[] = {
        { 0x18, "Enemy18 $13F3A", true }, { 0x30, "Enemy30 $16558", true }, { 0x38, "Enemy38 $166D6", true },
        { 0x3C, "Enemy3C $168DA", true }, { 0x60, "Enemy60 $17BB0", true }, { 0x68, "Enemy68 $1703C", false },
        { 0x6C, "Enemy6C $173B2", true }, { 0x70, "Enemy70 $17470", true }, { 0xE4, "EnemyE4 $1AA48", true },
    };
    for (auto const& entry : entries) {
        auto const* handler = registry.find(entry.type);
        ASSERT_NE(handler, nullptr) << entry.name;
        EXPECT_EQ(handler->name(), entry.name);
        EXPECT_EQ(handler->engine_motion(), entry.motion) << entry.name;
    }
    EXPECT_EQ(registry.find(0x04), nullptr) << "types of other rounds are left alone";
}

TEST(Round4Registration, HitClassesThroughTheRegistry)
{
    HandlerRegistry registry;
    ASSERT_TRUE(register_round4_handlers(default_fixture(), {}, registry).has_value());
    // Builds a bare slot in a phase, with an optional off_screen flag.
    auto const at_phase = [](auto phase, std::uint8_t off_screen = 0) {
        EnemySlot slot;
        set_phase(slot, phase);
        slot.off_screen = off_screen;
        return slot;
    };
    using skimmer::DropperPhase;
    using skimmer::ShooterPhase;
    struct Case {
        std::uint16_t type;
        EnemySlot slot;
        std::uint8_t expected;
    } const cases[] = {
        { 0x30, at_phase(flamer::Phase::Start), 0 },      { 0x30, at_phase(flamer::Phase::Hover), 3 },
        { 0x38, at_phase(circler::Phase::Start), 0 },     { 0x38, at_phase(circler::Phase::Orbit), 3 },
        { 0x3C, at_phase(emitter::Phase::Releasing), 0 }, { 0x6C, at_phase(spawner::Phase::Wait), 0 },
        { 0x60, at_phase(DropperPhase::Hover), 4 },       { 0x60, at_phase(DropperPhase::Hurt), 0 },
        { 0x60, at_phase(DropperPhase::Wait), 0 },        { 0x70, at_phase(ShooterPhase::Back), 4 },
        { 0x70, at_phase(ShooterPhase::Wait), 0 },        { 0x68, at_phase(vent::Phase::Blow), 4 },
        { 0x68, at_phase(vent::Phase::Start), 0 },        { 0x68, at_phase(vent::Phase::Blow, 1), 0 },
        { 0xE4, at_phase(walker::Phase::Start), 0 },      { 0xE4, at_phase(walker::Phase::WalkOut), 3 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(registry.hit_class(c.type, c.slot, 0), c.expected)
            << fmt::format("type ${:02X} phase {}", c.type, c.slot.phase);
}

TEST(Round4Registration, RecordsOfTheFixture)
{
    auto const rom = default_fixture();
    auto const landing = fixture_landing();
    // The landing record is read once and handed to every loader that needs it.
    EXPECT_EQ(landing, (LandingParams { -4, -8, 200, 12, 0x300, 2 }));
    auto const guard = loaded(load_guard_params(rom, landing));
    EXPECT_EQ(guard.drop_y, 100);
    EXPECT_EQ(guard.enter_velocity, (Pair { -65536, 2 * 65536 }));
    EXPECT_EQ(guard.health_palettes[1][0], 0x0206);
    EXPECT_EQ(guard.wake, (SprayRecord { 8, 0, 204 }));
    auto const escort = loaded(load_escort_params(rom));
    EXPECT_EQ(escort.legs[1], (EscortLeg { 25, 0, { 2, 3 }, 8, 16 }));
    EXPECT_EQ(escort.launch_vx, 0xFFFE0000u);
    auto const flamer = loaded(load_flamer_params(rom));
    EXPECT_EQ(flamer.frames.size(), 4u);
    EXPECT_EQ(flamer.muzzles[0], (Muzzle { -20, 4, -3 * 65536 }));
    auto const circler = loaded(load_circler_params(rom));
    EXPECT_EQ(circler.shot_offsets.dx(true), 12);
    EXPECT_EQ(circler.shot_offsets.b[0], 2);
    auto const emitter = loaded(load_emitter_params(rom, landing));
    EXPECT_EQ(emitter.thresholds, (std::vector<std::int32_t> { 100, 200, 300 }));
    auto const spawner = loaded(load_spawner_params(rom, landing));
    EXPECT_EQ(spawner.spawn_types, (std::array<std::uint16_t, 2> { 0x70, 0x70 }));
    EXPECT_EQ(spawner.spawn_vx, -2 * 65536);
    // Every handler that lands shots gets the same landing record.
    EXPECT_EQ(loaded(load_skimmer_params(rom, 1, landing)).landing, landing);
    EXPECT_EQ(spawner.landing, landing);
    auto vent = loaded(load_vent_fields(rom));
    // The vent lists are loaded in a second pass into the fields record, and that pass can fail on
    // its own.
    ASSERT_TRUE(load_vent_lists(rom, vent).has_value());
    EXPECT_EQ(vent.harmful, (std::array<bool, 8> { true, false, false, false, true, false, false, false }));
    EXPECT_EQ(vent.nozzles[3], (Nozzle { -16, 512, 0 }));
    EXPECT_EQ(vent.puff_frames, (std::vector<PuffFrame> { { 0x364, 1 }, { 0x365, 2 }, { 0x366, 1 } }));
    EXPECT_EQ(vent.debris_lists_a[0], (std::vector<DebrisEntry> { { -16, 1, 0 }, { 16, 1, 0 } }));
    EXPECT_EQ(vent.debris_lists_b[1], (std::vector<DebrisEntry> { { 0, 6, -16 } }));
    auto const walker = loaded(load_walker_params(rom));
    EXPECT_EQ(walker.attack_frames.size(), 4u);
    EXPECT_EQ(walker.attack_frames.back(), (StepFrame { 0x373, -1 }));
    EXPECT_EQ(walker.walk_out[1], (StepFrame { 0x376, -2 }));
}

TEST(Round4Registration, ReaderEdges)
{
    // drop_y adds a signed and an unsigned word.
    EXPECT_EQ(loaded(load_guard_params(Variant {}.word(0x140B4, 0xFFFF).word(0x140B0, 1), fixture_landing())).drop_y,
              0);

    // Pair lists: an end at once, 31 pairs and an end, 32 pairs without one.
    EXPECT_TRUE(loaded(read_pair_list(Variant {}.word(PUFF_PAIR_LIST, 0x8000))).empty());
    // Writes count pairs, each with a first word of 0x100 + i and a second word of 1.
    auto pairs = [](std::uint64_t count) {
        Variant v;
        for (std::uint64_t i = 0; i < count; ++i)
            v.word(PUFF_PAIR_LIST + 4 * i, static_cast<std::uint16_t>(0x100 + i)).word(PUFF_PAIR_LIST + 4 * i + 2, 1);
        return v;
    };
    // 0xFFFF after 31 pairs ends the list just as 0x8000 does.
    EXPECT_EQ(loaded(read_pair_list(pairs(31).word(PUFF_PAIR_LIST + 4 * 31, 0xFFFF))).size(), 31u);
    // After 32 pairs the reader stops with an error, even though an end word follows them.
    auto const unterminated = read_pair_list(pairs(32).word(PUFF_PAIR_LIST + 4 * 32, 0x8000));
    ASSERT_FALSE(unterminated.has_value());
    EXPECT_EQ(unterminated.error(), "unterminated pair list");

    // An attack list whose first pair already ends it holds that pair.
    auto const one = loaded(load_walker_params(Variant {}.word(E4_ATTACK_FRAMES + 2, 0x8002)));
    // A first pair whose second word is 0x8002 ends the list but is kept, read as the signed value
    // -32766.
    EXPECT_EQ(one.attack_frames, (std::vector<StepFrame> { { 0x370, -32766 } }));

    // Only the routine at $16B0 makes a puff harmful.
    auto const harmful = [](std::uint32_t pointer) {
        return loaded(load_vent_fields(with_long(VENT_ROUTINE_POINTERS + 6, pointer))).harmful[1];
    };
    // The address must match exactly; one byte off is not harmful.
    EXPECT_TRUE(harmful(0x16B0));
    EXPECT_FALSE(harmful(0x16B1));

    // 64 threshold words without an end are all kept.
    auto const list = rom_regions::read_pointer(default_fixture(), THRESHOLD_POINTER).value();
    Variant long_list;
    // 65 words are written, but the reader stops at 64.
    for (std::uint64_t i = 0; i < 65; ++i)
        long_list.word(list + 2 * i, static_cast<std::uint16_t>(i));
    EXPECT_EQ(loaded(load_emitter_params(long_list, fixture_landing())).thresholds.size(), 64u);
}

TEST(Round4Registration, BrokenVariantsGiveTheirMessages)
{
    // Writes 64 nonzero words from at onward, with no end among them.
    auto unterminated_sequence = [](std::uint64_t at) {
        Variant v;
        for (std::uint64_t k = 0; k < 64; ++k)
            v.word(at + 2 * k, 0x0001);
        return v;
    };
    // 32 pairs whose first word is 1, with no end word.
    auto no_pair_end = [] {
        Variant v;
        for (std::uint64_t i = 0; i < 32; ++i)
            v.word(PUFF_PAIR_LIST + 4 * i, 1);
        return v;
    };
    struct Case {
        char const* name;
        Variant rom;
        char const* message;
    } const cases[] = {
        { "an image cut before the landing record", Variant {}.cut(0x13000), "truncated ROM word at $01773e" },
        { "flame frames without an end", unterminated_sequence(FLAMER_FRAMES), "unterminated ROM sequence at $01d9b0" },
        { "orbit frames without an end", unterminated_sequence(CIRCLER_FRAMES),
          "unterminated ROM sequence at $0166a0" },
        { "thresholds beyond the image", with_long(THRESHOLD_POINTER, 0x100000), "truncated ROM word at $100000" },
        { "a puff list without an end", no_pair_end(), "unterminated pair list" },
        { "debris lists beyond the image", with_long(VENT_DEBRIS_POINTER_B, 0x100000),
          "truncated ROM byte at $100000" },
    };
    // Each case registers into a fresh registry and must fail with exactly that message.
    for (auto const& c : cases) {
        HandlerRegistry registry;
        auto const result = register_round4_handlers(c.rom, {}, registry);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
    }
}

} // namespace
} // namespace quillon::enemies::types::round4
