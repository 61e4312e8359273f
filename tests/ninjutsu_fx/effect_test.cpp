/*
 * Tests NinjutsuFx, which is driven by tick calls carrying a time t. The first tick loads the
 * tables, the art, the sine table and the starting palette lines. Later ticks run keyframes chosen
 * by t: they recolour the working palette, set the screen shake and spawn effect objects, which
 * keep moving on every tick. The Effect helper ticks one kind at a fixed position from the same
 * starting palette, so each expected colour can be traced from start_lines. Cases cover each
 * kind's keyframes, a cut cartridge, a cleared run flag and the cap of twenty active objects.
 */
#include "ninjutsu_fx/effect.h"

#include "fixture/default_fixture.h"
#include "fixture/ninjutsu_effect_data.h"
#include "fixture/variant.h"
#include "front_vdp/front_screen.h"

#include <gtest/gtest.h>

namespace quillon::ninjutsu_fx {
namespace {

using fixture::default_fixture;

// Tests read its player_x and player_y fields.
constexpr EffectPosition AT { 200, 150, 40, 20, 0 };

// Word i has every nibble (i mod 15): line 0's word 0 is black, which takes the longest fade from white.
CramLines start_lines()
{
    CramLines lines {};
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = static_cast<std::uint16_t>((i % 15) * 0x111);
    return lines;
}

struct Effect {
    NinjutsuFx fx;
    explicit Effect(NinjutsuKind kind)
        : fx(NinjutsuFx::make(kind))
    {
    }
    void at(std::uint16_t t, RunKeyframes run = RunKeyframes::Yes)
    {
        // Each call passes a fresh start_lines, while the effect's working lines carry over from
        // tick to tick.
        fx.tick(default_fixture(), static_cast<NinjutsuKind>(fx.kind), run, t, AT, start_lines());
    }
};

std::uint16_t front_step(std::uint16_t word, std::uint16_t target)
{
    return front_vdp::step_colour_toward(word, target);
}

std::uint16_t red_steps(std::uint16_t word, int n)
{
    // Adds 2 to the low nibble while it is below 14; for example $0333 after four steps is $033B.
    for (int i = 0; i < n; ++i)
        if ((word & 0xF) < 14)
            word = static_cast<std::uint16_t>(word + 2);
    return word;
}

TEST(NinjutsuEffect, FirstTickLoadsTablesArtAndPalettes)
{
    Effect run(NinjutsuKind::Kind3);
    run.at(0);
    EXPECT_TRUE(run.fx.loaded);
    EXPECT_EQ(run.fx.ticks, 1);
    // The starting palette is recorded on the first tick, but palettes_taken stays false until a
    // keyframe takes the palettes.
    EXPECT_EQ(run.fx.start_palettes, start_lines());
    EXPECT_FALSE(run.fx.palettes_taken);
    ASSERT_TRUE(run.fx.art);
    EXPECT_EQ(run.fx.art->mappings.size(), 11u);
    ASSERT_TRUE(run.fx.sine);
    EXPECT_EQ(run.fx.tables.shake, fixture::ninjutsu_shake_values());
    EXPECT_EQ(run.fx.tables.pieces[4], (PieceRecord { -1, -4, 0, -48, 0x22, 1 }));
    EXPECT_EQ(run.fx.tables.risers[1], (RiserRecord { 120, 3, 12, 4 }));
    EXPECT_EQ(run.fx.tables.flames[6], (FlameRecord { 3, -6, 1 }));
    EXPECT_EQ(run.fx.tables.flame_frames[3], (FlameFrame { 0x1C, 0x40 }));
    EXPECT_EQ(run.fx.tables.fade_targets, fixture::NINJUTSU_FADE);
    EXPECT_EQ(run.fx.tables.colours_b, fixture::NINJUTSU_COLOURS_B);
    EXPECT_EQ(run.fx.tables.spark_mappings, fixture::NINJUTSU_SPARKS);
}

TEST(NinjutsuEffect, UnreadableDataLeavesZerosAndNothingToDraw)
{
    // Past the shake values everything is gone: no tables, no art, but the sine table stays.
    fixture::Variant cut = fixture::Variant {}.cut(fixture::NINJUTSU_SHAKE_VALUES_AT + 10);
    NinjutsuFx fx = NinjutsuFx::make(NinjutsuKind::Kind3);
    // Ticking straight to $1400 spawns the pieces on the very first tick.
    fx.tick(cut, NinjutsuKind::Kind3, RunKeyframes::Yes, 0x1400, AT, start_lines());
    EXPECT_EQ(fx.tables, EffectTables {});
    EXPECT_FALSE(fx.art);
    EXPECT_TRUE(fx.sine);
    // The pieces still fly, from zero records: at the player, not moving.
    ASSERT_EQ(fx.objects.size(), 14u);
    EXPECT_EQ(fx.objects[0].x >> 16, AT.player_x);
    EXPECT_EQ(fx.objects[0].mapping, 0xC9);

    fixture::Variant no_sine = fixture::Variant {}.cut(0x9748 + 100);
    NinjutsuFx orbit = NinjutsuFx::make(NinjutsuKind::Kind0);
    // Without the sine table the single orbiting object stays at the player's x and 72 above the
    // player's y.
    orbit.tick(no_sine, NinjutsuKind::Kind0, RunKeyframes::Yes, 0x500, AT, start_lines());
    EXPECT_FALSE(orbit.sine);
    ASSERT_EQ(orbit.objects.size(), 1u);
    EXPECT_EQ(orbit.objects[0].x >> 16, AT.player_x);
    EXPECT_EQ(orbit.objects[0].y >> 16, AT.player_y - 72);
}

TEST(NinjutsuKeyframes, Kind0OrbitsFlashesWhiteFadesBackAndFlickers)
{
    Effect run(NinjutsuKind::Kind0);
    // Eight ticks, 32 apart, from $500 to $5E0. In the check below, object 3 ends at phase 384 +
    // 16 * 5 = 464.
    for (std::uint16_t t = 0x500; t < 0x600; t += 32)
        run.at(t);
    ASSERT_EQ(run.fx.objects.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(run.fx.objects[k].program, 0);
        // Spawned with sub-index 128 k, then 16 per tick of its age.
        EXPECT_EQ(run.fx.objects[k].phase, std::int32_t(128 * k + 16 * (8 - k))) << k;
    }

    // At $900 every working word becomes white, $0EEE.
    run.at(0x900);
    EXPECT_TRUE(run.fx.palettes_taken);
    for (std::uint16_t word : run.fx.working)
        EXPECT_EQ(word, 0x0EEE);
    int steps = 0;
    // The loop stops once the lines are back to start, so the count gives the length of the fade
    // back.
    for (std::uint16_t t = 0x920; t < 0xB00 && run.fx.working != start_lines(); t += 32, ++steps)
        run.at(t);
    EXPECT_EQ(steps, 14) << "black is 14 steps from $0EEE";
    EXPECT_EQ(run.fx.working, start_lines());

    run.at(0xD00);
    auto flicker = std::find_if(run.fx.objects.begin(), run.fx.objects.end(),
                                [](EffectObject const& o) { return o.program == 1; });
    ASSERT_NE(flicker, run.fx.objects.end());
    EXPECT_EQ(flicker->ttl, 79);
    EXPECT_EQ(flicker->mapping, 0xE1);
}

TEST(NinjutsuKeyframes, Kind1FadesLineZeroGlowsRedAndSpawnsRisers)
{
    Effect run(NinjutsuKind::Kind1);
    run.at(0x900);
    CramLines const start = start_lines();
    CramLines const& w = run.fx.working;
    // Word 0 is untouched, and words 1..8 take one step toward the fade targets. Words 9..17 stay,
    // words 18..31 take four red steps (word 18: $0333 to $033B), and words 32..63 take one.
    EXPECT_EQ(w[0], start[0]);
    for (std::size_t i = 1; i <= 8; ++i)
        EXPECT_EQ(w[i], front_step(start[i], fixture::NINJUTSU_FADE[i - 1])) << i;
    for (std::size_t i = 9; i < 18; ++i)
        EXPECT_EQ(w[i], start[i]) << i;
    for (std::size_t i = 18; i < 32; ++i)
        EXPECT_EQ(w[i], red_steps(start[i], 4)) << i;
    for (std::size_t i = 32; i < 64; ++i)
        EXPECT_EQ(w[i], red_steps(start[i], 1)) << i;

    run.at(0xD00);
    ASSERT_EQ(run.fx.objects.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(run.fx.objects[k].base, std::int32_t(16 * (3 - k))) << "sub-indices 3, 2, 1, 0";

    // $D20 brings lines 1..3 one step back; line 0 waits for $E00.
    CramLines before = w;
    // At $D20, word 5 still holds its value while words 16..63 step once back toward the start.
    run.at(0xD20);
    EXPECT_EQ(w[5], before[5]);
    for (std::size_t i = 16; i < 64; ++i)
        EXPECT_EQ(w[i], front_step(before[i], start[i])) << i;
    run.at(0xE00);
    // Words 1..8 held their values at $D20 and only now take one step back.
    for (std::size_t i = 1; i <= 8; ++i)
        EXPECT_EQ(w[i], front_step(before[i], start[i])) << i;
}

TEST(NinjutsuKeyframes, Kind2SpawnsFourFanningObjects)
{
    Effect run(NinjutsuKind::Kind2);
    // Nothing is spawned before $900. At $900 four objects appear, all with program 2, and the
    // palettes are not taken.
    run.at(0x8E0);
    EXPECT_TRUE(run.fx.objects.empty());
    run.at(0x900);
    ASSERT_EQ(run.fx.objects.size(), 4u);
    EXPECT_FALSE(run.fx.palettes_taken);
    for (auto const& o : run.fx.objects)
        EXPECT_EQ(o.program, 2);
}

TEST(NinjutsuKeyframes, Kind3ColoursAndShakeWindow)
{
    Effect run(NinjutsuKind::Kind3);
    CramLines const start = start_lines();
    // Words 1..7, the ones the colour tables replace.
    auto line0 = [&] { return std::vector<std::uint16_t>(run.fx.working.begin() + 1, run.fx.working.begin() + 8); };
    run.at(0xE00);
    EXPECT_EQ(line0(),
              std::vector<std::uint16_t>(fixture::NINJUTSU_COLOURS_A.begin(), fixture::NINJUTSU_COLOURS_A.end()));
    EXPECT_EQ(run.fx.working[8], start[8]);
    run.at(0x1000);
    EXPECT_EQ(line0(),
              std::vector<std::uint16_t>(fixture::NINJUTSU_COLOURS_B.begin(), fixture::NINJUTSU_COLOURS_B.end()));
    run.at(0x2500);
    EXPECT_EQ(line0(),
              std::vector<std::uint16_t>(fixture::NINJUTSU_COLOURS_A.begin(), fixture::NINJUTSU_COLOURS_A.end()));
    run.at(0x2700);
    // By $2700 all the working lines are back at the start.
    EXPECT_EQ(run.fx.working, start);

    struct Case {
        std::uint16_t t;
        std::int32_t shake; // after the tick, from 99
    };
    Case const cases[] = {
        { 0x141F, 99 },                  // before the window
        { 0x1420, -1 },                  // offset 0: value 0
        { 0x143F, -1 },  { 0x1440, 99 }, // bit 5 set: kept
        { 0x1460, -2 },                  // offset $40: value 1
        { 0x1BDF, 99 },                  // offset $7BF: bit 5 set
        { 0x1BE0, -32 },                 // offset $7C0: the last value
        { 0x1BFF, -32 }, { 0x1C00, 99 }, // past the window
    };
    for (auto [t, shake] : cases) {
        // Each case uses a fresh effect, loaded at 0 with shake set to 99, so one tick at t shows
        // whether the window wrote a value or left 99.
        Effect one(NinjutsuKind::Kind3);
        one.at(0);
        one.fx.shake = 99;
        one.at(t);
        EXPECT_EQ(one.fx.shake, shake) << fmt::format("${:04x}", t);
    }
}

TEST(NinjutsuKeyframes, ClearRunFlagStopsKeyframesNotObjects)
{
    Effect run(NinjutsuKind::Kind2);
    run.at(0x900);
    std::int32_t x = run.fx.objects[0].x;
    // Without keyframes the repeated $900 spawns nothing new, yet the existing objects still move.
    run.at(0x900, RunKeyframes::No);
    EXPECT_EQ(run.fx.objects.size(), 4u);
    EXPECT_NE(run.fx.objects[0].x, x);
    Effect flash(NinjutsuKind::Kind0);
    // Kind 0's white flash at $900 is a keyframe too, so it does not take the palettes.
    flash.at(0x900, RunKeyframes::No);
    EXPECT_FALSE(flash.fx.palettes_taken);
}

TEST(NinjutsuSpawn, RefusedAtTwentyActiveObjects)
{
    struct Case {
        std::size_t active;
        std::size_t pieces, flames;
    };
    // At 0 active, all 6 pieces and 8 flames spawn. At 15 active, only 5 pieces fit before the
    // count reaches 20, and no flames. At 20 active, nothing spawns.
    for (auto [active, pieces, flames] : { Case { 0, 6, 8 }, Case { 15, 5, 0 }, Case { 20, 0, 0 } }) {
        Effect run(NinjutsuKind::Kind3);
        run.at(0);
        EffectObject idle;
        idle.program = 7;
        idle.active = true;
        run.fx.objects.assign(active, idle);
        run.fx.objects.push_back(EffectObject {}); // inactive entries do not count
        EXPECT_EQ(run.fx.spawn(7, 0, 0), active < 20) << active;
        // Drops any object spawn just added, leaving the active entries plus the one inactive
        // entry before the tick at $1400.
        run.fx.objects.resize(active + 1);
        run.at(0x1400);
        auto count = [&](std::uint8_t program) {
            return std::size_t(std::count_if(run.fx.objects.begin(), run.fx.objects.end(),
                                             [&](EffectObject const& o) { return o.program == program; }));
        };
        EXPECT_EQ(count(3), pieces) << active;
        EXPECT_EQ(count(5), flames) << active;
    }
}

} // namespace
} // namespace quillon::ninjutsu_fx
