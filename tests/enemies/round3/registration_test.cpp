/*
 * Tests register_round3_handlers. It checks which type numbers get handlers and with what
 * properties, the hit class each handler reports by phase and rock form, and how activation reads
 * the spawn flags. It also checks the parameter loaders on the default fixture and on edited
 * Variant images. Failing loads return an error message, and registration stops there: the types
 * built in the fixed order before the failure stay registered and the later ones are missing.
 */
#include "enemies/types/round3/handlers.h"

#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round3 {
namespace {

using fixture::default_fixture;
using fixture::Variant;
using test::loaded;

TEST(Round3Registration, RegistersTheSevenTypesOnTheDefaultFixture)
{
    HandlerRegistry registry;
    // The result holds either a value or an error() message; the message is printed when the
    // assertion fails.
    auto const done = register_round3_handlers(default_fixture(), stage::StageId { 3, 1, 0 }, registry);
    ASSERT_TRUE(done.has_value()) << done.error();
    struct Entry {
        std::uint16_t type;
        char const* name;
        bool motion;
        bool follow_up;
    } const entries[] = {
        { 0x64, "Enemy64 $16D5E", true, false },  { 0x98, "Enemy98 $18086", true, false },
        { 0xA4, "EnemyA4 $18B0C", true, false },  { 0xA8, "EnemyA8 $19064", true, true },
        { 0xC0, "EnemyC0 $19656", false, false }, { 0xCC, "EnemyCC $19CD6", true, false },
        { 0xFC, "EnemyFC $1B686", true, false },
    };
    for (auto const& entry : entries) {
        auto const* handler = registry.find(entry.type);
        ASSERT_NE(handler, nullptr) << entry.name;
        EXPECT_EQ(handler->name(), entry.name);
        EXPECT_EQ(handler->engine_motion(), entry.motion) << entry.name;
        EXPECT_EQ(handler->contact_follow_up(entry.type), entry.follow_up) << entry.name;
        EXPECT_FALSE(handler->draws_marker()) << entry.name;
        EXPECT_TRUE(handler->player_contact()) << entry.name;
        // Every type reports box id 0.
        EXPECT_EQ(handler->box_id(entry.type), 0) << entry.name;
    }
    // 0x04 must stay unregistered.
    EXPECT_EQ(registry.find(0x04), nullptr) << "types of other rounds are left alone";
}

TEST(Round3Registration, HitClassesByPhaseAndForm)
{
    HandlerRegistry registry;
    // A default stage id registers all the handlers too.
    ASSERT_TRUE(register_round3_handlers(default_fixture(), {}, registry).has_value());
    // A slot in a phase, by the type's name for it or by a number the records may set.
    auto const slot = [](auto phase, rock::Form form = rock::Form::Cluster) {
        EnemySlot s;
        if constexpr (std::is_enum_v<decltype(phase)>)
            set_phase(s, phase);
        else
            s.phase = static_cast<std::uint16_t>(phase);
        // Every slot carries a rock::State, whatever its type, so the failure message below can
        // always print a form.
        s.type_state.start(rock::State { .form = form });
        return s;
    };
    using F = flier::Phase;
    using S = spitter::Phase;
    using R = rock::Phase;
    using A8 = crawler::Phase;
    using G = grabber::Phase;
    using C = critter::Phase;
    auto const nest = rock::Form::Nest, falling = rock::Form::Falling;
    struct Case {
        std::uint16_t type;
        EnemySlot slot;
        std::uint8_t expected;
    } const cases[] = {
        { 0x64, slot(F::Start), 0 },
        { 0x64, slot(F::Chasing), 3 },
        { 0x64, slot(F::Falling), 3 },
        { 0x98, slot(S::Sequence), 0 },
        { 0x98, slot(S::Windup), 3 },
        { 0x98, slot(S::Aim), 3 },
        { 0x98, slot(S::AfterShot), 3 },
        { 0x98, slot(S::Exploding), 0 },
        { 0xA4, slot(R::Nest), 0 },
        { 0xA4, slot(R::Nest, nest), 3 },
        { 0xA4, slot(R::NestStart, nest), 0 },
        { 0xA4, slot(R::Falling, falling), 3 },
        { 0xA4, slot(R::Rolling, falling), 3 },
        { 0xA4, slot(R::Broken, falling), 0 },
        { 0xA8, slot(A8::Start), 0 },
        { 0xA8, slot(A8::Right), 3 },
        { 0xA8, slot(A8::Up), 3 },
        { 0xA8, slot(A8::Drop), 0 },
        { 0xC0, slot(collapse::Phase::Dropping), 0 },
        { 0xCC, slot(G::Opening), 0 },
        { 0xCC, slot(G::Hidden), 4 },
        { 0xCC, slot(G::Sinking), 4 },
        { 0xCC, slot(G::Reopening), 0 },
        { 0xCC, slot(44), 0 },
        { 0xCC, slot(G::Seized), 4 },
        { 0xCC, slot(G::LetGo), 4 },
        { 0xCC, slot(10), 0 },
        { 0xFC, slot(C::Start), 0 },
        { 0xFC, slot(C::Landed), 3 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(registry.find(c.type)->hit_class(c.slot, c.type, 0), c.expected)
            << fmt::format("type ${:02X} phase {} form {}", c.type, c.slot.phase,
                           std::to_underlying(c.slot.type_state.read<rock::State>().form));
}

TEST(Round3Registration, ActivationTakesTheFormFromTheSpawnFlags)
{
    HandlerRegistry registry;
    ASSERT_TRUE(register_round3_handlers(default_fixture(), {}, registry).has_value());
    test::Scene s;
    // Bit 0 of the flags picks the Nest form for A4 and start_left for A8; 0x4003 shows that the
    // other bits don't change the choice.
    for (std::uint16_t flags : { 0x0000, 0x0001, 0x4003 }) {
        s.record.flags = flags;
        for (std::uint16_t type : { TYPE_A4, TYPE_A8 }) {
            EnemySlot slot;
            registry.find(type)->activate(s.ctx, slot, s.record);
            EXPECT_EQ(slot.state, STATE_ACTIVE);
            bool const second = type == TYPE_A4 ? slot.type_state.read<rock::State>().form == rock::Form::Nest
                                                : slot.type_state.read<crawler::State>().start_left;
            EXPECT_EQ(second, (flags & 1) != 0) << fmt::format("type ${:02X} flags ${:04X}", type, flags);
        }
    }
}

TEST(Round3Registration, ValuesOfTheFixture)
{
    auto const rom = default_fixture();
    auto const flier = loaded(load_flier_params(rom));
    EXPECT_EQ(flier.call_count, 2);
    EXPECT_EQ(flier.call_delay, 5);
    auto const spitter = loaded(load_spitter_params(rom));
    EXPECT_EQ(spitter.frames, (std::vector<SpitterFrame> { { 0x250, 0 }, { 0x251, 0x100 }, { 0x252, 5 } }));
    EXPECT_EQ(spitter.spray.count, 4u);
    EXPECT_EQ(spitter.step_accel, -0x1000);
    EXPECT_EQ(spitter.shot.power, loaded(rom::read_object_param_byte(rom, 3)));
    auto const rock = loaded(load_enemy_a4_params(rom));
    EXPECT_EQ(rock.marks, (std::vector<StageMark> { { 0, 0x11, 0 }, { 16, 0x12, 0 } }));
    EXPECT_EQ(rock.fragments[7], (Fragment { 6, -4, 0x370, 1 }));
    EXPECT_EQ(rock.spots[1], (Pair { 0, -24 }));
    auto const crawler = loaded(load_enemy_a8_params(rom));
    EXPECT_EQ(crawler.probes[0], (Pair { 8, -1 }));
    EXPECT_EQ(crawler.probes[11], (Pair { -4, 4 }));
    auto const collapse = loaded(load_collapse_params(rom));
    EXPECT_EQ(collapse.sink_step, 3);
    EXPECT_EQ(collapse.break_command, 0x01501234u);
    EXPECT_EQ(collapse.rock_offsets[15], 40 + 16 * 15);
    EXPECT_EQ(collapse.dust.frame_count, 2u);
    EXPECT_EQ(collapse.dust.mapping, 4);
    EXPECT_EQ(collapse.rock.rock_box, rock.rock_box);
    auto const critter = loaded(load_enemy_fc_params(rom));
    // Read as signed, 0xFFFD8000 is -0x28000.
    EXPECT_EQ(critter.jump_vy, static_cast<std::int32_t>(0xFFFD8000u));
    EXPECT_EQ(critter.wall_probe_dy, 8u);
}

TEST(Round3Registration, SinkStepFromTheByte)
{
    struct Case {
        std::uint8_t h;
        std::int32_t step;
    } const cases[] = { { 0x00, 8 }, { 0x01, 8 }, { 0x10, 8 }, { 0x11, 8 }, { 0x06, 3 }, { 0x0E, 7 }, { 0x02, 1 } };
    for (auto const& c : cases)
        EXPECT_EQ(loaded(load_collapse_params(Variant {}.byte(COLLAPSE_SINK_STEP, c.h))).sink_step, c.step)
            << fmt::format("${:02X}", c.h);
}

TEST(Round3Registration, SixteenFramesNeedNoEnd)
{
    Variant v;
    // Seventeen 4-byte entries, each a box word and a zero word, with no 0x8000 end word; the
    // loader stops at MAX_SPITTER_FRAMES, so the last kept box is 0x30F, the sixteenth.
    for (std::uint64_t k = 0; k < 17; ++k)
        v.word(SPITTER_FRAMES + 4 * k, static_cast<std::uint16_t>(0x300 + k)).word(SPITTER_FRAMES + 4 * k + 2, 0);
    auto const frames = loaded(load_spitter_params(v)).frames;
    ASSERT_EQ(frames.size(), MAX_SPITTER_FRAMES);
    EXPECT_EQ(frames.back().box_id, 0x30F);
}

TEST(Round3Registration, BrokenVariantsGiveTheirMessages)
{
    // Builds an image whose rock marks pointer points at the given address.
    auto marks_at = [](std::uint32_t at) {
        Variant v;
        test_support::put_long(v.bytes, ROCK_MARKS_POINTER, at);
        return v;
    };
    struct Case {
        char const* name;
        Variant rom;
        char const* message;
        std::uint16_t last_built; // the last type registered before the failure
    } const cases[] = {
        { "an image ending before the spitter", Variant {}.cut(0x18000), "truncated ROM word at $018068", 0x64 },
        { "an image ending before the shot's power", Variant {}.cut(0x18B00), "truncated ROM byte at $01fbf9", 0x64 },
        { "no spitter frame", Variant {}.word(SPITTER_FRAMES, 0x8000), "empty Enemy98 frame list", 0x64 },
        { "marks beyond the image", marks_at(0xFFFFFE), "truncated ROM word at $fffffe", 0x98 },
        { "no dust frame", Variant {}.word(DUST_FRAMES, 0x8000), "empty Data_036878", 0xA8 },
    };
    for (auto const& c : cases) {
        HandlerRegistry registry;
        auto const result = register_round3_handlers(c.rom, {}, registry);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
        // The fixed order of building: every type up to and including last_built must be present
        // and every later one absent.
        constexpr std::uint16_t order[] = { 0x64, 0x98, 0xA4, 0xA8, 0xC0, 0xCC, 0xFC };
        bool built = true;
        for (auto type : order) {
            EXPECT_EQ(registry.find(type) != nullptr, built) << c.name << fmt::format(": type ${:02X}", type);
            if (type == c.last_built)
                built = false;
        }
    }
}

} // namespace
} // namespace quillon::enemies::types::round3
