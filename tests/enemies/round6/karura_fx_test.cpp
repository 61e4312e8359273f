/*
 * Checks combat::karura_particle_update, the per-update rule for Karura's burst, flutter and spark
 * particles, on hand-built objects rather than fixture data. particle_data fills a particle table
 * with easy-to-read values, at makes an object of a kind at (50, 50) with a given age and optional
 * tweaks, and Floor makes terrain solid from a chosen y downward. Each case runs one update on a
 * copy, then compares the returned ParticleStep (whether it lives and which mapping it shows) and
 * the whole object against the starting object with only the listed changes.
 */
#include "scene.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillon::enemies::types::round6 {
namespace {

using combat::AmbientKind;
using combat::AmbientObject;

combat::KaruraParticleData particle_data()
{
    combat::KaruraParticleData d;
    d.burst_frames[0] = 5;
    d.burst_frames[1] = 6; // a zero from index 2 on
    for (std::size_t i = 0; i < d.heading_by_slope.size(); ++i)
        d.heading_by_slope[i] = static_cast<std::uint8_t>(i / 2);
    for (std::size_t i = 0; i < d.flutter_frames.size(); ++i)
        d.flutter_frames[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < d.spark_frames.size(); ++i)
        d.spark_frames[i] = static_cast<std::uint16_t>(100 + i);
    d.flutter_attr_choices = 0x03020100; // quarter turn k shows attribute k
    return d;
}

// Solid from `floor` down.
class Floor final : public quillon::test::OpenTerrain {
public:
    explicit Floor(std::int32_t floor)
        : m_floor(floor)
    {
    }
    // Only y matters: every x and the third argument are ignored.
    bool is_solid_for(std::int32_t, std::int32_t y, bool) const override { return y >= m_floor; }

private:
    std::int32_t m_floor;
};

// A floor at the largest int32 makes nothing solid, so no particle lands.
constexpr std::int32_t NONE = std::numeric_limits<std::int32_t>::max();

// Every object starts at (50, 50), the point the floor distances in the cases are measured from.
AmbientObject at(AmbientKind kind, std::uint16_t age, std::function<void(AmbientObject&)> const& set = {})
{
    AmbientObject o;
    o.kind = kind;
    o.age = age;
    o.x = 50;
    o.y = 50;
    if (set)
        set(o);
    return o;
}

AmbientObject burst(std::uint16_t age, std::function<void(AmbientObject&)> const& set = {})
{
    return at(AmbientKind::KaruraBurst, age, set);
}

AmbientObject flutter(std::uint16_t age, std::function<void(AmbientObject&)> const& set = {})
{
    return at(AmbientKind::KaruraFlutter, age, set);
}

AmbientObject spark(std::uint16_t age, std::function<void(AmbientObject&)> const& set = {})
{
    return at(AmbientKind::KaruraSpark, age, set);
}

TEST(KaruraParticles, RuleByKind)
{
    struct Case {
        char const* name;
        AmbientObject object;
        std::int32_t floor;
        combat::ParticleStep expected;
        // A case with no changes expects the object to come back exactly as it went in.
        std::function<void(AmbientObject&)> changes; // what the rule changes in the object
    } const cases[] = {
        { "a burst particle shows 840 plus its frame byte",
          burst(1, [](auto& o) { o.vx = 7; }),
          NONE,
          { true, 845 },
          {} },
        { "a zero frame byte stops it",
          burst(3,
                [](auto& o) {
                    o.vx = 7;
                    o.ay = 9;
                }),
          NONE,
          { true, 0 },
          [](auto& o) {
              o.vx = 0;
              o.ay = 0;
          } },
        { "a burst particle ends on its 65th update", burst(65), NONE, { false, 0 }, {} },
        { "a spark takes its row by its step", spark(3, [](auto& o) { o.step = 1; }), NONE, { true, 114 }, {} },
        { "a spark ends on its 12th update", spark(12), NONE, { false, 0 }, {} },
        { "a landed particle blinks: an even timer shows 650",
          flutter(9,
                  [](auto& o) {
                      o.step = 2;
                      o.timer = 3;
                  }),
          NONE,
          { true, 650 },
          [](auto& o) { o.timer = 2; } },
        { "an odd timer shows nothing",
          flutter(9,
                  [](auto& o) {
                      o.step = 2;
                      o.timer = 2;
                  }),
          NONE,
          { true, 0 },
          [](auto& o) { o.timer = 1; } },
        { "it ends when its timer reaches 0",
          flutter(9,
                  [](auto& o) {
                      o.step = 2;
                      o.timer = 1;
                  }),
          NONE,
          { false, 0 },
          [](auto& o) { o.timer = 0; } },
        { "rising with hx 0 points straight up",
          flutter(1,
                  [](auto& o) {
                      o.vx = 255;
                      o.vy = -0x8000;
                  }),
          0,
          { true, 631 + 8 },
          [](auto& o) { o.attr = 0x3000; } },
        { "falling with hx 0 points straight down",
          flutter(1,
                  [](auto& o) {
                      o.vx = 255;
                      o.vy = 0x10000;
                  }),
          NONE,
          { true, 631 + 24 },
          [](auto& o) { o.attr = 0x3800; } },
        { "a vx of -1 takes the slope path (q above 255)",
          flutter(1,
                  [](auto& o) {
                      o.vx = -1;
                      o.vy = -0x10000;
                  }),
          NONE,
          { true, 631 + 8 },
          [](auto& o) { o.attr = 0x3000; } },
        { "q below 64 reads the slope table",
          flutter(1,
                  [](auto& o) {
                      o.vx = 16 << 8;
                      o.vy = -(10 << 8);
                  }),
          NONE,
          { true, 631 + 1 },
          [](auto& o) { o.attr = 0x2000; } },
        { "q = 80 still gives 27",
          flutter(1,
                  [](auto& o) {
                      o.vx = 16 << 8;
                      o.vy = -(80 << 8);
                  }),
          NONE,
          { true, 631 + 6 },
          [](auto& o) { o.attr = 0x2000; } },
        { "q = 81 gives 28",
          flutter(1,
                  [](auto& o) {
                      o.vx = 16 << 8;
                      o.vy = -(81 << 8);
                  }),
          NONE,
          { true, 631 + 7 },
          [](auto& o) { o.attr = 0x2000; } },
        { "falling at 4.0 starts the swing, keeping the fraction",
          flutter(1,
                  [](auto& o) {
                      // 0x41234 - 0x20000 = 0x21234: the speed drops by 2.0 while the 0x1234
                      // fraction is kept.
                      o.vy = 0x41234;
                      o.ay = 0x3000;
                  }),
          NONE,
          { true, 631 + 24 },
          [](auto& o) {
              o.vy = 0x21234;
              o.ay = 0;
              o.ax = -0x4000;
              o.timer = 5;
              o.step = 1;
              o.attr = 0x3800;
          } },
        { "the push reverses at timer pixels per tick, with a kick up and no landing",
          flutter(1,
                  [](auto& o) {
                      o.step = 1;
                      o.timer = 5;
                      // vx of 0x50000 is 5.0 pixels per tick, equal to the timer of 5, so the push
                      // turns around.
                      o.vx = 0x50000;
                      o.ax = 0x4000;
                      o.vy = 0x8000;
                  }),
          0,
          { true, 631 },
          [](auto& o) {
              o.ax = -0x4000;
              o.vy = -0x10000;
              o.attr = 0x2000;
          } },
        { "slower than 2.0 the light gravity returns, and the ground one step ahead lands it",
          flutter(1,
                  [](auto& o) {
                      o.step = 1;
                      o.timer = 5;
                      o.ax = 0x4000;
                      // vy of 0x8000 is 0.5, below 2.0; at y 50, the next step is on the floor at
                      // 50, so it lands with timer 50.
                      o.vy = 0x8000;
                  }),
          50,
          { true, 631 + 24 },
          [](auto& o) {
              o.step = 2;
              o.timer = 50;
              o.ax = 0;
              o.vy = 0;
              o.attr = 0x3800;
          } },
        { "the landing looks one step ahead",
          flutter(1, [](auto& o) { o.vy = 0x10000; }),
          51,
          { true, 631 + 24 },
          [](auto& o) {
              o.step = 2;
              o.timer = 50;
              o.vy = 0;
              o.attr = 0x3800;
          } },
        { "and no further",
          flutter(1, [](auto& o) { o.vy = 0x10000; }),
          52,
          { true, 631 + 24 },
          [](auto& o) { o.attr = 0x3800; } },
    };
    for (auto const& c : cases) {
        auto object = c.object;
        // A fresh Random and Floor for each case keep one case's draws from changing the next.
        combat::Random random;
        Floor floor(c.floor);
        auto const answer = combat::karura_particle_update(particle_data(), object, floor, random);
        EXPECT_EQ(answer, c.expected) << c.name;
        auto expected = c.object;
        if (c.changes)
            c.changes(expected);
        EXPECT_EQ(object, expected) << c.name;
    }
}

TEST(KaruraParticles, AttributeBytesAboveThreeAreMasked)
{
    auto data = particle_data();
    // The case is the same as the rising one in RuleByKind, where the default choices give 0x3000.
    data.flutter_attr_choices = 0x00000700; // the quarter turn of 32..63 reads 7
    auto object = flutter(1, [](auto& o) {
        o.vx = 255;
        o.vy = -0x8000;
    });
    combat::Random random;
    Floor floor(NONE);
    EXPECT_TRUE(combat::karura_particle_update(data, object, floor, random).lives);
    // Only the low two bits of the 7 are kept, and they set the attribute to 0x3800.
    EXPECT_EQ(object.attr, 0x3800);
}

TEST(KaruraParticles, ALandedParticleBlinksFor49Updates)
{
    auto object = flutter(1, [](auto& o) {
        o.step = 2;
        // A landed particle counts its timer down once per update.
        o.timer = 50;
    });
    combat::Random random;
    Floor floor(NONE);
    int lives = 0;
    while (combat::karura_particle_update(particle_data(), object, floor, random).lives && lives < 100)
        ++lives;
    // Timer 50 counts down to 0 in 50 updates; the one that reaches 0 returns lives false, leaving
    // 49.
    EXPECT_EQ(lives, 49);
}

} // namespace
} // namespace quillon::enemies::types::round6
