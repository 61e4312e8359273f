/*
 * Tests the Hydra boss: its loaders, which read parameters from the fixture image and fail on bad
 * ones, the factory, and the body's fight behaviour driven through Fight from hydra_fight.h.
 * Loader tests build image variants with fixture::Variant, writing words or big-endian longs at
 * fixed addresses, and check the exact error strings. Fight tests call tick(), optionally with
 * edited params, and then read the boss slot, its HydraWork through work(), the part slots, and
 * the signals of the last tick through count<> and of<>. Hit classes are checked on a bare
 * EnemySlot given a HydraWork and a phase, with no Fight at all.
 */
#include "bosses/round3/hydra.h"

#include "bosses/factory.h"
#include "fixture/variant.h"
#include "hydra_fight.h"
#include "rom/reader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::bosses::hydra_cases {
namespace {

using namespace hydra_test;

// Tests write their own lists here and redirect one of the loader's pointers to this address.
constexpr std::uint64_t FREE = 0xFF800; // beyond every table the loaders read

// Splits each value into four bytes, most significant first, so a Variant write lays it out as a
// big-endian long; 0x2D770 becomes 00 02 D7 70.
std::vector<std::uint8_t> longs(std::vector<std::uint32_t> const& values)
{
    std::vector<std::uint8_t> out;
    for (auto v : values) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return out;
}
TEST(HydraLoader, ReadsTheFixture)
{
    auto const p = fixture_params();
    EXPECT_EQ(p.action_lists[0], std::vector<std::uint8_t>(data::LIST_0.begin(), data::LIST_0.end()));
    EXPECT_EQ(p.action_lists[1], std::vector<std::uint8_t>(data::LIST_1.begin(), data::LIST_1.end()));
    EXPECT_EQ(p.body_box, (MappingBox { -40, -128, 24, 90 }));
    EXPECT_EQ(p.body.mapping, data::BODY_MAPPING);
    EXPECT_EQ(p.head, (HydraObjectRecord { 0, 200, data::HEAD_ATTRIBUTE, data::HEAD_MAPPING, 3, 0 }));
    EXPECT_EQ(p.part_a, (HydraObjectRecord { -20, -300, 0x2000, data::ZONE_MAPPING, 2, 0 }));
    EXPECT_EQ(p.flames[1], (FlameMotion { -0x28000, -0x18000, 0, 0x1000, -32, -16 }));
    EXPECT_EQ(p.walk_limit, data::WALK_LIMIT * ONE);
    EXPECT_EQ(p.head_debris_dx, -8);
    EXPECT_EQ(p.timer_by_level[3], data::TIMER_BY_LEVEL[3]);
    EXPECT_EQ(p.health.palettes.size(), 16u);
    EXPECT_EQ(p.health.line, 1);
    EXPECT_EQ(p.patch_lists[0].size(), 2u);
    EXPECT_EQ(p.patch_lists[1].size(), 1u);
    EXPECT_EQ(p.beam_widths[data::BEAM_WIDTH_STEP], data::BEAM_WIDTH);
    EXPECT_EQ(p.lift_steps, 6);
    EXPECT_EQ(p.breath_steps, 10);
    EXPECT_EQ(p.debris_speeds, (std::array<std::int32_t, 8> { 4, 4, 4, 6, 6, 5, 5, 8 }));

    // The part loader decodes its own record, but its part_b must equal the one the body loader
    // reads.
    auto const parts = fixture_part_params();
    EXPECT_EQ(parts.head_box, (MappingBox { -4, -4, 4, 4 }));
    EXPECT_EQ(parts.head_mapping, data::HEAD_MAPPING);
    EXPECT_EQ(parts.part_b, p.part_b);
}

TEST(HydraLoader, EdgesOfTheLists)
{
    // Sixteen entries followed by a zero long are accepted, and all sixteen are returned.
    std::vector<std::uint32_t> sixteen(16, 0x2D770);
    sixteen.push_back(0);
    auto const full = read_hydra_patch_list(fixture::Variant {}.write(FREE, longs(sixteen)), FREE);
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->size(), 16u);
    // The terminator becomes a seventeenth entry, followed by a new zero; the reader rejects this
    // instead of returning seventeen entries.
    sixteen.back() = 0x2D770;
    sixteen.push_back(0);
    auto const seventeen = read_hydra_patch_list(fixture::Variant {}.write(FREE, longs(sixteen)), FREE);
    ASSERT_FALSE(seventeen);
    EXPECT_EQ(seventeen.error(), "unterminated Hydra patch list");
    // The same through the loader, from the first alternating list.
    auto const loaded
        = load_boss3_hydra(fixture::Variant {}.write(FREE, longs(sixteen)).write(0x2CE7E, longs({ FREE })));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "unterminated Hydra patch list");

    // An action list without a terminator keeps 33 bytes.
    std::vector<std::uint8_t> const plain(40, 4);
    // The pointer at 0x2C182 is sent to forty bytes of 4 with no 0x80 byte; loading still
    // succeeds, and action_lists[2] holds only the first 33.
    auto const capped = load_boss3_hydra(fixture::Variant {}.write(FREE, plain).write(0x2C182, longs({ FREE })));
    ASSERT_TRUE(capped) << capped.error();
    EXPECT_EQ(capped->action_lists[2], std::vector<std::uint8_t>(33, 4));
}

TEST(HydraLoader, Failures)
{
    // Each case corrupts one spot of the default image and names the message that both loading
    // paths must give.
    struct Case {
        char const* what;
        fixture::Variant rom;
        char const* message;
    };
    Case const cases[] = {
        { "a body mapping beyond the verified table", fixture::Variant {}.word(0x2C13E, 959),
          "combat mapping outside verified table" },
        { "an image cut inside the first action list pointer", fixture::Variant {}.cut(0x2C17C),
          "truncated ROM word at $02c17c" },
        { "an action list beyond the image", fixture::Variant {}.write(0x2C17E, longs({ 0x100000 })),
          "truncated ROM byte at $100000" },
    };
    for (auto const& c : cases) {
        auto const loaded = load_boss3_hydra(c.rom);
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error(), c.message) << c.what;
        // The factory for round {3, 3, 1} must fail with the loader's own message, not a message
        // of its own.
        EXPECT_EQ(boss_handler_for_round(c.rom, { 3, 3, 1 }, 2).error(), c.message) << c.what;
    }
    // The part loader reads its mapping from 0x2C71A, and mapping 959 fails the same table check
    // as the body's.
    auto const part = load_hydra_part_params(fixture::Variant {}.word(0x2C71A, 959));
    ASSERT_FALSE(part);
    EXPECT_EQ(part.error(), "combat mapping outside verified table");
}

TEST(HydraLoader, NamesAndTheFactory)
{
    auto const boss = boss_handler_for_round(fixture::default_fixture(), { 3, 3, 1 }, 2);
    // The expected holds a handler pointer, and that pointer must also be non-null.
    ASSERT_TRUE(boss && *boss) << (boss ? "" : boss.error());
    EXPECT_EQ((*boss)->name(), "Boss3_Hydra $2BFF2");
    EXPECT_EQ((*new_hydra_part_handler(fixture::default_fixture()))->name(), "Boss3_Hydra $2BFF2 part");
}

TEST(HydraBody, TheFirstTickStartsTheFightWithFourParts)
{
    Fight f;
    f.tick();
    auto const w = f.work();
    EXPECT_EQ(f.boss().health, data::HEALTH_MINUS_ONE + 1);
    EXPECT_EQ(f.boss().explicit_box, (combat::BoxOffset { -40, -128, 24, 90 }));
    EXPECT_EQ(phase_of<Phase>(f.boss()), Phase::Walk);
    EXPECT_EQ(w.head_state, head_state::HIDDEN);
    EXPECT_EQ(w.breath_state, breath_state::IDLE);
    EXPECT_EQ(w.flicker, 255);
    EXPECT_EQ(w.cursor, 1); // the walk goes on: the body starts right of its limit
    ASSERT_EQ(f.slots.size(), 5u);
    for (std::uint32_t i = 1; i <= 4; ++i) {
        auto const& part = f.slots[i];
        EXPECT_EQ(f.types[i], HYDRA_PART_TYPE);
        // Each part's mode equals its slot number, from 1 to 4.
        EXPECT_EQ(part.type_state.read<HydraPartState>().mode, i);
        EXPECT_EQ(part.parent, 0u);
        EXPECT_EQ(part.attr_override, 0x2000);
        EXPECT_EQ(phase_of<Phase>(part), Phase::Walk);
        EXPECT_EQ(std::pair(part.x, part.y), std::pair(464, 304)); // where the boss stood before it moved
    }
    // Two post-steps: the wave went 16 on, and the slot stands 272 below the body.
    EXPECT_EQ(w.wave_phase, 16);
    EXPECT_EQ(std::pair(f.boss().x, f.boss().y), std::pair(data::START_X - 1, data::START_Y + 272));
    // Both post-steps of the first tick emit a neck column scroll.
    EXPECT_EQ(f.count<signal::ColumnScroll>(), 2u);
    EXPECT_EQ(f.count<signal::ShoveBox>(), 3u);
    // The first neck scroll: the body's x on every line, swayed by the wave, and the body's lines 272 up.
    auto const scroll = f.of<signal::ColumnScroll>().front();
    // The fixture's table is 256 sin(2 pi i / 1024), under a pixel once shifted by 12: only the lines
    // whose angle is past half a turn move, one pixel (entry 736 is -251).
    EXPECT_EQ(scroll.rows[0], data::START_X - 1);
    EXPECT_EQ(scroll.rows[27], data::START_X - 1);           // entry 216
    EXPECT_EQ(scroll.columns[0], -data::START_Y - 272);      // entry 128
    EXPECT_EQ(scroll.columns[19], -1 - data::START_Y - 272); // entry 128 + 32 x 19
}

TEST(HydraBody, TheActionScript)
{
    struct Case {
        char const* what;
        std::vector<std::uint8_t> list;
        Phase phase;
        std::uint16_t cursor; // after the call
    };
    Case const cases[] = {
        { "a walk left of the limit goes on to the next code", { 4, 32, 0x80 }, Phase::Wait, 2 },
        { "the head attack waits for the head", { 12, 0x80 }, Phase::HeadAttack, 1 },
        { "the dive", { 16, 0x80 }, Phase::Dive, 1 },
        { "the approach", { 20, 0x80 }, Phase::Approach, 1 },
        { "the breath", { 36, 0x80 }, Phase::Breath, 1 },
        { "an unknown code ends the call", { 44, 0x80 }, Phase::Walk, 1 },
        // The first tick's call and the walk step's call take 16 codes each.
        { "sixteen walks at most", std::vector<std::uint8_t>(33, 0), Phase::Walk, 32 },
        { "a terminator sends the cursor back to list 0", { 0x80 }, Phase::Walk, 0 },
    };
    for (auto const& c : cases) {
        Fight f;
        auto p = f.params;
        p.action_lists[0] = c.list;
        p.start_x = p.walk_limit; // left of the limit from the start
        f.tick(&p);
        EXPECT_EQ(phase_of<Phase>(f.boss()), c.phase) << c.what;
        EXPECT_EQ(f.work().cursor, c.cursor) << c.what;
    }

    // Code 16 starts a dive: speed_x takes the drift, and one sound is played from the sound list.
    Fight f;
    auto p = f.params;
    p.start_x = p.walk_limit;
    p.action_lists[0] = { 16, 0x80 };
    f.tick(&p);
    auto const w = f.work();
    EXPECT_EQ(w.speed_x, p.drift);
    EXPECT_EQ(w.timer, data::TIMER_BY_LEVEL[0] - 2); // the action's debris step and the dive's
    // The dive's sound is the only sound of the tick.
    EXPECT_EQ(f.sounds, std::vector<std::uint8_t> { f.h.tables.sound_list[data::SOUND_INDEX] });
}

TEST(HydraBody, HitClasses)
{
    struct Case {
        Phase phase;
        std::uint8_t fade;
        std::int32_t timer;
        std::uint8_t expected;
    };
    HydraHandler const hydra(fixture_params());
    for (auto const c :
         { Case { Phase::Walk, 0, 0, 3 }, Case { Phase::Walk, 9, 0, 0 }, Case { Phase::HeadAttack, 0, 0, 3 },
           Case { Phase::Dive, 0, 0, 3 }, Case { Phase::Wait, 0, 0, 3 }, Case { Phase::Wait, 1, 0, 0 },
           Case { Phase::Approach, 0, 5, 0 }, Case { Phase::Approach, 0, -1, 3 }, Case { Phase::Flames, 0, 0, 0 },
           Case { Phase::Hurt, 0, 0, 0 }, Case { Phase::Defeated, 0, 0, 0 }, Case { Phase::Breath, 0, 0, 0 },
           Case { static_cast<Phase>(40), 0, 0, 0 } }) {
        EnemySlot slot;
        HydraWork w;
        w.fade = c.fade;
        w.timer = c.timer;
        // The work goes into type_state before set_phase, and hit_class reads fade and timer from
        // it.
        slot.type_state.start(w);
        set_phase(slot, c.phase);
        EXPECT_EQ(hydra.hit_class(slot, 256, 2), c.expected) << int(c.phase) << " fade " << int(c.fade);
    }
}

TEST(HydraBody, DebrisFollowsTheRandomWord)
{
    struct Case {
        std::uint16_t random;
        bool large;
        std::int64_t s, k; // the fixture's sine at (v & 255) + 384 and + 640, v the next random word
    };
    for (auto const c : { Case { 3, true, 162, -198 }, Case { 0x1234, false, 175, -186 } }) {
        Fight f;
        auto p = f.params;
        p.start_x = p.walk_limit;
        p.action_lists[0] = { 16, 0x80 };
        p.timer_by_level = { 5, 5, 5, 5 }; // the dive's first debris step throws a piece
        f.h.random.set_word(c.random);
        f.tick(&p);
        ASSERT_EQ(f.h.ambient.size(), 1u) << c.random;
        auto const& piece = f.h.ambient[0];
        // For seed 3, v is 16: the speed index (16 >> 2) & 7 is 4, so g is 6, and 16 >> 10 adds
        // nothing, which puts the piece at x 528.
        std::uint16_t const v = static_cast<std::uint16_t>(c.random * 5 + 1);
        std::int64_t const s = c.s, k = c.k;
        std::int64_t const g = p.debris_speeds[(v >> 2) & 7];
        // For seed 3, vx = 162 × 6 × 4 = 3888 and vy = (−50 − 792) × 6 = −5052, since −198 >> 2
        // rounds down to −50.
        auto vx = static_cast<std::int32_t>(s * g * 4);
        auto vy = static_cast<std::int32_t>(((k >> 2) + k * 4) * g);
        // The unary minus applies before the shift, and ax comes from the full vx: −(3888 × 1024)
        // >> 16 = −61.
        EXPECT_EQ(piece.ax, static_cast<std::int32_t>(-(std::int64_t { vx } * 1024) >> 16));
        // Only the small piece has its velocity quartered; ax is left as it was. For seed 0x1234,
        // v is 23301, so the index is 1 (g 4) and x is 464 + 64 + 22 = 550.
        if (!c.large) {
            vx >>= 2;
            vy >>= 2;
        }
        EXPECT_EQ(piece.kind, combat::AmbientKind::BouncingPiece);
        EXPECT_EQ(std::pair(piece.vx, piece.vy), std::pair(vx, vy)) << c.random;
        EXPECT_EQ(piece.ay, 0x4000);
        EXPECT_EQ(piece.x, 464 + 64 + (static_cast<std::int16_t>(v) >> 10));
        EXPECT_EQ(piece.y, 496);
        EXPECT_EQ(piece.mapping, c.large ? data::DEBRIS_MAPPING : data::SMALL_DEBRIS_MAPPING);
        EXPECT_EQ(piece.attr, 0x8000);
        EXPECT_EQ(piece.layer, 1);
        EXPECT_EQ(piece.timer, c.large ? 255 : 20);
    }
}

TEST(HydraBody, AHitFlashesPatchesAndFades)
{
    Fight f;
    f.tick();
    f.hit(enemies::HIT_HURT);
    f.tick();
    EXPECT_EQ(phase_of<Phase>(f.boss()), Phase::Hurt);
    ASSERT_FALSE(f.of<signal::Palette>().empty());
    EXPECT_EQ(f.of<signal::Palette>().front().op, (game_types::PaletteOp { palette::FillLine { 0x0FFF, 1 } }));
    EXPECT_EQ(f.patches().front(), 0x2D8D6u);
    auto w = f.work();
    EXPECT_EQ(w.fade, 2); // one post-step while hurt
    EXPECT_TRUE(w.flag(HydraWork::HEAD_BUSY));
    EXPECT_EQ(w.wave_step, f.params.wave_speed_hit - 2);
    EXPECT_EQ(w.hurt_count, data::HURT_TIME - 1); // the hurt step has counted once

    // Every eighth fade step fades toward the health colours; the fixture's are
    // black, fifteen steps from white, so the fade ends at step 128. The
    // Hydra cannot be hit until then, whatever its phase.
    HydraHandler const hydra(f.params);
    std::size_t fade_ops = 0, ticks = 0;
    // This loop is capped at 200 ticks, and while the fade lasts the body must answer class 0 on
    // every tick.
    while (f.work().fade != 0 && ticks++ < 200) {
        EXPECT_EQ(hydra.hit_class(f.boss(), 256, 2), 0) << ticks;
        f.tick();
        fade_ops += test::ops_of_kind<palette::FadeTo>(f.signals).size();
    }
    // 128 fade steps with one FadeTo every eighth step gives 16.
    EXPECT_EQ(fade_ops, 16u);
    EXPECT_EQ(phase_of<Phase>(f.boss()), Phase::Walk);
    EXPECT_EQ(hydra.hit_class(f.boss(), 256, 2), 3);
    // The rest patch, then the damage patch of health 3, the worst.
    auto const patches = f.patches();
    auto const rest = std::ranges::find(patches, 0x2D920u);
    ASSERT_NE(rest, patches.end());
    // The damage patch must come directly after the rest patch, so this iterator must not be the
    // end.
    ASSERT_NE(rest + 1, patches.end());
    EXPECT_EQ(*(rest + 1), 0x2D794u);
}

TEST(HydraBody, ThreeShoveBoxesEveryTick)
{
    Fight f;
    f.tick();
    f.tick();
    auto const boxes = f.of<signal::ShoveBox>();
    ASSERT_EQ(boxes.size(), 3u);
    auto const& p = f.params;
    auto const x = f.boss().x, y = f.boss().y;
    std::array const zones = { p.part_a, p.part_b, p.part_c };
    for (std::size_t i = 0; i < 3; ++i) {
        // Each box sits at the body position plus its zone's offset, moved 4 up and 4 left.
        EXPECT_EQ(boxes[i], (signal::ShoveBox { x + zones[i].dx - 4, y + zones[i].dy - 4, 4, 4 })) << i;
    }
    // A zone whose mapping has no box shoves from nowhere.
    f.h.mappings.erase(data::ZONE_MAPPING);
    f.tick();
    for (auto const& box : f.of<signal::ShoveBox>())
        EXPECT_EQ(box, signal::ShoveBox {});
    // The zones hurt on touch, the head does not: it is not out.
    EXPECT_EQ(std::ranges::count_if(f.h.objects, [](combat::CombatObject const& o) { return o.body_contact == 1; }), 3);
}

TEST(HydraBody, DefeatRisesSinksAndClearsTheStageOnce)
{
    Fight f;
    f.tick();
    f.hit(enemies::HIT_DEFEATED);
    std::size_t clears = 0, ticks = 0, shoves_after = 0;
    std::vector<std::int32_t> ys;
    bool objects_in_defeat = false;
    while (f.boss().live() && ticks < 500) {
        f.tick();
        ++ticks;
        clears += f.count<signal::StageClear>();
        ys.push_back(f.work().body_y >> 16);
        objects_in_defeat = objects_in_defeat
            || std::ranges::any_of(f.h.objects, [](combat::CombatObject const& o) { return o.body_contact == 1; });
        // The clearing tick emits no shove boxes and exactly one plane fill; every other tick must
        // emit exactly three.
        if (f.count<signal::StageClear>() == 1) {
            EXPECT_EQ(f.count<signal::ShoveBox>(), 0u);
            auto const fill = f.of<signal::PlaneFill>();
            ASSERT_EQ(fill.size(), 1u);
            EXPECT_EQ(fill[0], (signal::PlaneFill { 64, 64, 0xE000, 0 }));
        } else {
            shoves_after += f.count<signal::ShoveBox>() == 3 ? 0 : 1;
        }
        // The player effect request stays 6 on every tick of the defeat.
        EXPECT_EQ(f.h.ctx.requests().player_effect(), 6);
    }
    // Five more ticks after the boss is gone must not clear the stage a second time.
    for (int i = 0; i < 5; ++i)
        f.tick();
    clears += f.count<signal::StageClear>();
    EXPECT_EQ(clears, 1u);
    EXPECT_EQ(shoves_after, 0u);
    EXPECT_FALSE(objects_in_defeat);
    EXPECT_EQ(f.boss().state, enemies::STATE_DEFEATED);
    EXPECT_EQ(f.boss().defeat_running, 0);
    EXPECT_EQ(f.boss().box_id, 0);
    // Up one pixel a tick until the debris timer runs out (the last rise and
    // the first sink share a tick), then down past the dive floor.
    ASSERT_GT(ys.size(), static_cast<std::size_t>(data::DEFEAT_TIME));
    // ys[i] is recorded after i + 1 ticks, so after DEFEAT_TIME ticks of rising one pixel each the
    // body stands at START_Y − DEFEAT_TIME, its highest point.
    EXPECT_EQ(ys[data::DEFEAT_TIME - 1], data::START_Y - static_cast<std::int32_t>(data::DEFEAT_TIME));
    EXPECT_EQ(*std::ranges::min_element(ys), ys[data::DEFEAT_TIME - 1]);
    EXPECT_GT(f.work().body_y >> 16, data::DIVE_FLOOR);
    // And the parts go with it.
    for (std::size_t i = 1; i < f.slots.size(); ++i)
        EXPECT_FALSE(f.slots[i].live()) << i;
}

} // namespace
} // namespace quillon::bosses::hydra_cases
