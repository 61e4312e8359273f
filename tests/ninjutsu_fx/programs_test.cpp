/*
 * Drives single ninjutsu effect programs tick by tick and checks positions, mappings, states,
 * spark counts and lifetimes against worked numbers. loaded_effect builds a ready effect by hand,
 * with the fixture's tables and a computed sine table. spawn places one object, and step advances
 * the tick counter, then the objects, then the sparks. Tests keep references into objects across
 * steps, so the capacity reserved in loaded_effect must cover any puffs or sparks added meanwhile.
 * The last test draws objects and sparks into a sprite table to check their order and which
 * entries are skipped.
 */
#include "ninjutsu_fx/effect.h"

#include "fixture/default_fixture.h"
#include "fixture/ninjutsu_effect_data.h"
#include "render/frame.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace quillon::ninjutsu_fx {
namespace {

using fixture::default_fixture;

// Shared spawn place; the expectations read its fields by name, and the literal 150 in the flicker
// test is its player_y.
constexpr EffectPosition PLACE { 200, 150, 40, 20, 0 };
// One pixel in 16.16 fixed point; positions are compared as whole pixels with >> 16.
constexpr std::int32_t ONE = 0x10000;

// An effect past its first tick, with the fixture's tables and a sine table where 16384 stands for 1.
NinjutsuFx loaded_effect()
{
    NinjutsuFx fx = NinjutsuFx::make(NinjutsuKind::Kind3);
    fx.loaded = true;
    fx.objects.reserve(2 * MAX_ACTIVE_OBJECTS); // as the first tick does: the tests hold references
    fx.sparks.reserve(MAX_SPARKS);
    // read_effect_tables comes from the default fixture, and value() throws if the read fails,
    // ending the test rather than leaving empty tables.
    fx.tables = read_effect_tables(default_fixture()).value();
    // One full turn is 1024 entries, so entry 256 is 16384 and entry 768 is -16384, the
    // quarter-turn values the orbit test uses.
    fx.sine.emplace(1024);
    for (std::size_t a = 0; a < 1024; ++a)
        (*fx.sine)[a]
            = static_cast<std::int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * double(a) / 1024)));
    return fx;
}

// Ticks the objects and sparks as the effect does, with no keyframes.
void step(NinjutsuFx& fx, EffectPosition const& at = PLACE)
{
    // The cast wraps the 16-bit counter at 65536. It is bumped before the updates, so checks on
    // fx.ticks after a step see the tick that just ran.
    fx.ticks = static_cast<std::uint16_t>(fx.ticks + 1);
    fx.update_objects(default_fixture(), at);
    fx.update_sparks();
}

// Ticks until the first object is gone; the number of ticks it lived.
int lifetime(NinjutsuFx& fx)
{
    // Counts ticks until the whole list is empty, so it measures one object's life only when
    // nothing else is spawned; the 1000 cap stops an object that never expires.
    int n = 0;
    while (!fx.objects.empty() && n < 1000) {
        step(fx);
        ++n;
    }
    return n;
}

TEST(NinjutsuPrograms, OrbitShrinksAroundThePointAbove)
{
    NinjutsuFx fx = loaded_effect();
    ASSERT_TRUE(fx.spawn(0, 0, 1));
    step(fx);
    EffectObject const& o = fx.objects[0];
    EXPECT_EQ(o.attr, 0) << "never mirrored";
    // Angle 0: radius 31 x 4 x 17/16 / 4 to the right, 72 above.
    EXPECT_EQ(o.x >> 16, PLACE.player_x + 32);
    EXPECT_EQ(o.y >> 16, PLACE.player_y - 72);
    EXPECT_EQ(o.mapping, 0x368);
    EXPECT_EQ(o.count, 30);
    EXPECT_EQ(o.phase, 16);
    // One step has already run, so the orbit lives 31 ticks in all, matching count 30 after the
    // first tick.
    EXPECT_EQ(lifetime(fx) + 1, 31);

    // Angle 256 of 1024 is a quarter turn: x returns to player_x, and y lands 31 below the centre,
    // which sits 72 above the player.
    NinjutsuFx quarter = loaded_effect();
    quarter.spawn(0, 256, 0);
    step(quarter);
    EXPECT_EQ(quarter.objects[0].x >> 16, PLACE.player_x);
    EXPECT_EQ(quarter.objects[0].y >> 16, PLACE.player_y - 72 + 31);
}

TEST(NinjutsuPrograms, FlickerAbovePlayerForEightyTicks)
{
    NinjutsuFx fx = loaded_effect();
    fx.spawn(1, 0, 1);
    // ttl is forced to 80 so the lifetime check below is exact: four steps here plus lifetime's
    // count make 80.
    fx.objects[0].ttl = 80;
    std::vector<std::int32_t> ys;
    std::vector<bool> mirrored;
    for (int i = 0; i < 4; ++i) {
        step(fx);
        ys.push_back(fx.objects[0].y >> 16);
        mirrored.push_back(fx.objects[0].attr & 0x800);
    }
    EXPECT_EQ(fx.objects[0].x >> 16, PLACE.player_x);
    // The offset below the point 192 above the player cycles 8, 16, 24, 0.
    EXPECT_EQ(ys, (std::vector<std::int32_t> { 150 + 8 - 192, 150 + 16 - 192, 150 + 24 - 192, 150 - 192 }));
    EXPECT_EQ(mirrored, (std::vector<bool> { false, true, false, true })) << "spawned mirrored, toggled every tick";
    EXPECT_EQ(lifetime(fx) + 4, 80);
}

TEST(NinjutsuPrograms, FanningObjectsByTheirSubIndex)
{
    struct Case {
        std::int32_t sub;
        std::int32_t dx; // after the sideways phase
        int life;
    };
    for (auto [sub, dx, life] :
         { Case { 0, 64, 136 }, Case { 1, -64, 152 }, Case { 2, 128, 168 }, Case { 3, -128, 184 } }) {
        NinjutsuFx fx = loaded_effect();
        fx.spawn(2, sub, 0);
        // Bit 1 of the sub-index picks a 64-tick rather than 32-tick sideways phase, and bit 0
        // picks the side: sub 0 goes +64, sub 1 goes -64.
        int sideways = (sub & 2) ? 64 : 32;
        for (int i = 0; i < sideways; ++i)
            step(fx);
        EffectObject const& o = fx.objects[0];
        EXPECT_EQ(o.state, 8) << sub;
        // The first tick moves before the object takes its speed.
        EXPECT_EQ((o.x >> 16) - PLACE.player_x, dx - (dx > 0 ? 2 : -2)) << sub;
        for (int i = 0; i < 31; ++i)
            step(fx);
        EXPECT_EQ(o.state, 12);
        EXPECT_EQ(o.mapping, 8);
        EXPECT_EQ(o.attr & 0xFF, 0x1B);
        for (int i = 0; i < 27; ++i)
            step(fx);
        EXPECT_EQ(o.state, 16);
        EXPECT_EQ((o.y >> 16) - PLACE.player_y, -8 * 27) << "rose 8 px a tick from the tick after the turn";
        // Each life is sideways plus 58 plus the rest that lifetime counts: 32 + 58 + 46 = 136 for
        // sub 0 and 64 + 58 + 62 = 184 for sub 3.
        EXPECT_EQ(sideways + 58 + lifetime(fx), life) << sub;
    }
    // The fall: the last 27 ticks at the player's x with mapping 7.
    NinjutsuFx fx = loaded_effect();
    fx.spawn(2, 0, 0);
    // 110 steps leaves the object at the first of its last 27 ticks of a 136-tick life.
    for (int i = 0; i < 136 - 26; ++i)
        step(fx);
    EXPECT_EQ(fx.objects[0].mapping, 7);
    EXPECT_EQ(fx.objects[0].vy >> 16, 8);
    EXPECT_EQ(fx.objects[0].x >> 16, PLACE.player_x);
}

TEST(NinjutsuPrograms, PiecesTrailPuffsThenReverseAndBlink)
{
    // Puffs are program 4 objects, the ones the trailing pieces spawn.
    auto count_puffs = [](NinjutsuFx const& fx) {
        return std::count_if(fx.objects.begin(), fx.objects.end(),
                             [](EffectObject const& o) { return o.program == 4; });
    };
    NinjutsuFx plain = loaded_effect();
    plain.spawn(3, 1, 0); // record 1: no trail
    for (int i = 0; i < 64; ++i)
        step(plain);
    EXPECT_EQ(count_puffs(plain), 0);
    EXPECT_EQ(plain.objects[0].state, 8);

    NinjutsuFx fx = loaded_effect();
    fx.spawn(3, 6, 0); // record 0 (6 mod 6): trail, moving (-2, -3)
    step(fx);
    EffectObject const& piece = fx.objects[0];
    EXPECT_EQ(piece.x >> 16, PLACE.player_x - 8);
    EXPECT_EQ(piece.y >> 16, PLACE.player_y - 40);
    EXPECT_EQ(piece.mapping, 0xE2);
    int puffs = 0;
    // This counts the ticks from 2 to 64 that are multiples of 8 (8, 16, …, 64), which gives eight
    // chances to shed a puff; count_puffs checks what is still alive.
    for (int tick = 2; tick <= 64; ++tick) {
        step(fx);
        puffs += (fx.ticks & 7) == 0;
    }
    EXPECT_EQ(puffs, 8);
    // Puffs last 32 ticks, so the earliest ones are gone by tick 64.
    EXPECT_GE(count_puffs(fx), 3); // the older ones ran out
    EXPECT_EQ(piece.state, 8);
    // By state 8 the starting motion of (-2, -3) has reversed to (2, 3).
    EXPECT_EQ(piece.vx, 2 * ONE);
    EXPECT_EQ(piece.vy, 3 * ONE);
    bool hidden = piece.hidden;
    step(fx);
    // The piece blinks: hidden flips on odd tick counts and holds on even ones.
    EXPECT_EQ(piece.hidden, (fx.ticks & 1) ? !hidden : hidden);
}

TEST(NinjutsuPrograms, PuffStepsThroughItsFourMappings)
{
    NinjutsuFx fx = loaded_effect();
    fx.spawn(4, 0, 0);
    // phase and mapping are set by hand to start the puff's 32-tick run at its first mapping.
    fx.objects[0].phase = 32;
    fx.objects[0].mapping = 0x35F;
    std::vector<std::uint16_t> mappings;
    for (int i = 0; i < 31; ++i) {
        step(fx);
        mappings.push_back(fx.objects[0].mapping);
    }
    // Each mapping holds for 8 ticks: indices 0..7 show 0x35F, then 0x360 follows, and 0x362
    // covers indices 16..23, giving four mappings in 32 ticks.
    EXPECT_EQ(mappings[6], 0x35F);
    EXPECT_EQ(mappings[7], 0x360);
    EXPECT_EQ(mappings[23], 0x362);
    step(fx);
    EXPECT_TRUE(fx.objects.empty()) << "32 ticks";
}

TEST(NinjutsuPrograms, FlamesBurnThirtyTwoTicks)
{
    NinjutsuFx fx = loaded_effect();
    fx.spawn(5, 8 + 6, 0); // record 6: (3, -6) with gravity
    step(fx);
    EffectObject const& o = fx.objects[0];
    // Gravity of 0x3400 is about 0.2 px per tick squared in 16.16.
    EXPECT_EQ(o.ay, 0x3400);
    EXPECT_EQ(o.x >> 16, PLACE.player_x);
    EXPECT_EQ(o.mapping, 0xC9 + 0x1C); // frame 3 while the timer is 31..24
    EXPECT_EQ(o.attr, 0x40);
    for (int i = 0; i < 8; ++i)
        step(fx);
    EXPECT_EQ(o.mapping, 0xC9 + 0x24);
    // x does not move on the first tick, then moves 3 px a tick: 8 more steps give 24 px.
    EXPECT_EQ(o.x >> 16, PLACE.player_x + 3 * 8);
    // 9 steps plus lifetime's count make the 32-tick burn.
    EXPECT_EQ(lifetime(fx) + 9, 32);
}

TEST(NinjutsuPrograms, RisersComeUpSweepAndLeave)
{
    NinjutsuFx fx = loaded_effect();
    fx.spawn(6, 1, 0); // record 1: x 120, delay 3, hold 12, step 4
    EffectObject const& o = fx.objects[0];
    step(fx);
    EXPECT_EQ(o.x >> 16, PLACE.camera_x + 120);
    // It starts 352 below the camera's y and rises from there.
    EXPECT_EQ(o.y >> 16, PLACE.camera_y + 352);
    EXPECT_EQ(o.state, 4);
    EXPECT_EQ(o.base, 16);
    step(fx);
    step(fx);
    // Steps 2 and 3 leave count at 0; the fourth step is the first rise, 8 px up.
    EXPECT_EQ(o.count, 0) << "three ticks of delay";
    step(fx);
    EXPECT_EQ(o.count, 1);
    EXPECT_EQ(o.y >> 16, PLACE.camera_y + 352 - 8);
    for (int i = 0; i < 27; ++i)
        step(fx);
    EXPECT_EQ(o.count, 28);
    EXPECT_EQ(o.state, 8);
    // A spark every fourth tick of its age while it rose.
    EXPECT_EQ(fx.sparks.size(), 7u);
    for (int i = 0; i < 12; ++i)
        step(fx);
    EXPECT_EQ(o.steps, 0) << "held 12 ticks";
    // While held, y bobs by 8 px with the low two bits of the tick count.
    EXPECT_EQ(o.y >> 16, PLACE.camera_y + 96 - 8 * (fx.ticks & 3));
    // Twelve steps of 4 px; the twelfth tick also drifts once, from byte 16 + 15.
    for (int i = 0; i < 12; ++i)
        step(fx);
    EXPECT_EQ(o.state, 12);
    std::int32_t const swept = PLACE.camera_x + 120 + 48;
    // The 48 px are twelve steps of 4 px.
    EXPECT_EQ(o.x >> 16, swept + fixture::ninjutsu_drift(31));
    // 64 ticks of drift from the fixture's bytes 16..31, then 64 more steps of 4 px.
    std::int32_t drift = 0;
    // The 64 drift terms include the one already added on the twelfth sweep tick (phase 63, byte
    // 31), which is why x is compared with swept + drift, not with the earlier position.
    for (int phase = 63; phase >= 0; --phase)
        drift += fixture::ninjutsu_drift(16 + (phase & 15));
    for (int i = 0; i < 63; ++i)
        step(fx);
    EXPECT_EQ(o.x >> 16, swept + drift);
    for (int i = 0; i < 64; ++i)
        step(fx);
    EXPECT_EQ(o.x >> 16, swept + drift + 4 * 64);
    ASSERT_EQ(fx.objects.size(), 1u);
    // One tick after its last 4 px step the riser is removed.
    step(fx);
    EXPECT_TRUE(fx.objects.empty());
}

TEST(NinjutsuPrograms, ProgramSevenOnlyMoves)
{
    NinjutsuFx fx = loaded_effect();
    fx.spawn(7, 5, 0);
    fx.objects[0].vx = 3 * ONE;
    fx.objects[0].ay = ONE;
    // Acceleration is added before moving: vy becomes 1 then 2, so y is 1 then 3, and x gains 3
    // twice to reach 6.
    step(fx);
    step(fx);
    EffectObject const& o = fx.objects[0];
    EXPECT_EQ(o.x, 6 * ONE);
    EXPECT_EQ(o.y, 3 * ONE);
    // Program 7 leaves phase and state as spawned.
    EXPECT_EQ(o.phase, 5);
    EXPECT_EQ(o.state, 0);
}

TEST(NinjutsuSparks, AtMostThirtyEachThirtyOneTicks)
{
    NinjutsuFx fx = loaded_effect();
    // Risers shed a spark a tick between them once their ages differ: fill the list from many.
    for (int i = 0; i < 20; ++i)
        fx.spawn(6, 0, 0);
    // ttl values 0..3 stagger the risers' ages so their spark ticks differ.
    for (std::size_t i = 0; i < fx.objects.size(); ++i)
        fx.objects[i].ttl = static_cast<std::int32_t>(i & 3);
    for (int i = 0; i < 12; ++i) {
        step(fx);
        EXPECT_LE(fx.sparks.size(), MAX_SPARKS);
    }
    EXPECT_EQ(fx.sparks.size(), MAX_SPARKS);

    NinjutsuFx one = loaded_effect();
    one.spawn(6, 0, 0);
    one.objects[0].ttl = 3; // sheds on its first tick
    step(one);
    ASSERT_EQ(one.sparks.size(), 1u);
    EXPECT_EQ(one.seed, 1);
    EXPECT_EQ(one.sparks[0].vx, 0) << "seed 1 x 4 is below a pixel";
    EXPECT_EQ(one.sparks[0].vy, -4 * ONE);
    EXPECT_EQ(one.sparks[0].attr, 0x8000);
    std::vector<std::uint16_t> mappings { one.sparks[0].mapping };
    // Clearing the objects stops new sparks, so the one spark ages alone.
    one.objects.clear();
    for (int i = 1; i < 30; ++i) {
        step(one);
        ASSERT_EQ(one.sparks.size(), 1u) << i;
        mappings.push_back(one.sparks[0].mapping);
    }
    step(one);
    EXPECT_TRUE(one.sparks.empty()) << "gone after its 31st tick";
    auto const& m = fixture::NINJUTSU_SPARKS;
    // The mapping is the table entry at ttl >> 3: ttl 24..31 gives entry 3, 16..23 entry 2, 8..15
    // entry 1 and 0..7 entry 0.
    EXPECT_EQ(mappings[0], m[3]);  // ttl 31
    EXPECT_EQ(mappings[7], m[3]);  // ttl 24
    EXPECT_EQ(mappings[8], m[2]);  // ttl 23
    EXPECT_EQ(mappings[23], m[1]); // ttl 8
    EXPECT_EQ(mappings[24], m[0]); // ttl 7
    EXPECT_EQ(mappings[29], m[0]); // ttl 2
}

TEST(NinjutsuDrawing, SparksFirstEachListBackwardsSkippingHiddenAndUnknown)
{
    NinjutsuFx fx = loaded_effect();
    NinjutsuArt art;
    rom::SpriteMapping mapping;
    mapping.pieces.push_back({ 1, 1, 0, 0, 0x0001 });
    art.mappings[0x10] = mapping;
    art.tiles[1].fill(0x11);
    auto object = [](std::int32_t x, std::uint16_t mapping_id, bool hidden = false) {
        EffectObject o;
        o.x = x * ONE;
        o.y = 50 * ONE;
        o.mapping = mapping_id;
        o.active = true;
        o.hidden = hidden;
        return o;
    };
    // Only object 0 and the mirrored object 3 should draw: object 1 is hidden and mapping 0x11 has
    // no art.
    fx.objects = { object(10, 0x10), object(20, 0x10, true), object(30, 0x11), object(40, 0x10) };
    fx.sparks = { object(50, 0x10), object(60, 0x10) };
    fx.objects[3].attr = 0x0800;

    render::Frame frame;
    frame.clear(render::BLACK);
    frame.begin_sprite_table();
    render::Lines lines;
    draw_special_effects(fx, frame, lines, 5, 10);
    // draw_special_effects also runs once with no art, and that adds no entries.
    EXPECT_TRUE(frame.sat().entries.empty()) << "no art, nothing drawn";

    fx.art = art;
    draw_special_effects(fx, frame, lines, 5, 10);
    std::vector<std::int32_t> xs;
    for (auto const& entry : frame.sat().entries)
        xs.push_back(entry.sprite.x);
    // Camera x 5 is subtracted; sparks come first, last to first (60 → 55, 50 → 45), then objects
    // last to first (40 → 35, shifted 8 left because attr 0x0800 mirrors it, then 10 → 5).
    EXPECT_EQ(xs, (std::vector<std::int32_t> { 55, 45, 35 - 8, 5 }));
    // y is 50 less camera y 10.
    EXPECT_EQ(frame.sat().entries[0].sprite.y, 40);
}

} // namespace
} // namespace quillon::ninjutsu_fx
