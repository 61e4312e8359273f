/*
 * Tests for the crawler, a slot that follows solid terrain in four phases, Right, Left, Down and
 * Up, chosen on each update from solid probes around it. It also settles onto the terrain, cycles
 * a tile animation and drops blinking when defeated. CrawlerScene builds the handler from p once
 * and places the slot at (100, 100). solid_at swaps land.solid for a lookup in a set of points, so
 * in a case only the listed pixels are solid. Speeds are 16.16 fixed point, and whole() reads the
 * pixel part.
 */
#include "scene.h"

#include <gtest/gtest.h>

#include <set>

namespace quillon::enemies::types::round3 {
namespace {

using fixture::default_fixture;
using test::loaded;

using Point = std::pair<std::int32_t, std::int32_t>;

struct CrawlerScene : test::Scene {
    EnemyA8Params p = loaded(load_enemy_a8_params(default_fixture()));
    // The handler is built from p when the scene is built. DefeatDropsItBlinking edits a copy of p
    // and builds its own handler.
    std::shared_ptr<EnemyHandler const> h = make_crawler(p);
    EnemySlot slot = test::live_slot(100, 100);

    void update() { h->update(ctx, slot, record, land); }
    void solid_at(std::set<Point> points)
    {
        // The set is moved into the lambda, so it stays alive after solid_at returns.
        land.solid = [points = std::move(points)](std::int32_t x, std::int32_t y) { return points.contains({ x, y }); };
    }
};

// The shift keeps the sign, so 0xFFFF4000 gives -1.
std::int32_t whole(std::int32_t v) { return v >> 16; }

TEST(Crawler, SettlesOnTheTerrainAndStartsBySpawnFlag)
{
    struct Case {
        std::int32_t y;
        bool solid_above;
        std::uint16_t flags;
        std::int32_t settled;
        crawler::Phase phase;
    } const cases[] = {
        { 195, false, 0, 200, crawler::Phase::Right },
        { 192, true, 0, 199, crawler::Phase::Right },
        { 199, false, 1, 200, crawler::Phase::Left },
        { 207, false, 0x4001, 208, crawler::Phase::Left },
    };
    for (auto const& c : cases) {
        CrawlerScene s;
        s.record.flags = c.flags;
        s.h->activate(s.ctx, s.slot, s.record);
        s.slot.y = c.y;
        s.slot.vx = 0x12345;
        auto const top = c.y & ~7;
        // The lambda captures c by reference. It makes only row top - 8 solid, and only when the
        // case asks for solid above.
        s.land.solid = [&](std::int32_t, std::int32_t y) { return c.solid_above && y == top - 8; };
        s.update();
        EXPECT_EQ(s.slot.y, c.settled) << c.y;
        EXPECT_EQ(phase_of<crawler::Phase>(s.slot), c.phase) << c.y;
        EXPECT_EQ(s.slot.vx, 0);
        EXPECT_EQ(s.slot.box_id, s.p.crawl_box);
        EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase);
    }
}

// The fixture's probes (a, b): 0 (8,-1) 1 (1,1) 2 (-1,8) 3 (8,8) 4 (0,-8) 5 (4,4) 6 (-1,8) 7 (1,1) 8 (8,-1)
// 9 (8,8) 10 (4,-4) 11 (-4,4); the crawler at (100, 100).
TEST(Crawler, TurnsAtCornersByItsProbes)
{
    auto const R = crawler::Phase::Right, L = crawler::Phase::Left, D = crawler::Phase::Down, U = crawler::Phase::Up;
    struct Case {
        char const* name;
        crawler::Phase phase;
        std::set<Point> solid;
        crawler::Phase next;
        std::int32_t vx;
        std::int32_t vy;
    } const cases[] = {
        { "right, nothing", R, {}, R, 1, 0 },
        { "right, wall ahead and probe 4", R, { { 108, 99 }, { 100, 92 } }, D, 0, 1 },
        { "right, wall ahead only", R, { { 108, 99 } }, R, 1, 0 },
        { "right, probes 1 and 5", R, { { 101, 101 }, { 104, 104 } }, U, 0, -1 },
        { "right, probe 1 only", R, { { 101, 101 } }, R, 1, 0 },
        { "right, probe 2", R, { { 99, 108 } }, U, 0, -1 },
        { "right, probe 3", R, { { 108, 108 } }, D, 0, 1 },
        { "left, wall ahead and probe 4", L, { { 92, 99 }, { 100, 92 } }, D, 0, 1 },
        { "left, probe 2 mirrored", L, { { 101, 108 } }, U, 0, -1 },
        { "left, probe 2 of the right side", L, { { 99, 108 } }, L, -1, 0 },
        { "down, nothing", D, {}, D, 0, 1 },
        { "down, side and probe 10", D, { { 99, 108 }, { 104, 96 } }, R, 1, 0 },
        { "down, probes 7 and 11", D, { { 101, 101 }, { 96, 104 } }, L, -1, 0 },
        { "down, probe 8", D, { { 108, 99 } }, L, -1, 0 },
        { "down, probe 9", D, { { 108, 108 } }, R, 1, 0 },
        { "up, side and probe 10", U, { { 99, 92 }, { 104, 104 } }, R, 1, 0 },
        { "up, probe 9 mirrored", U, { { 108, 92 } }, R, 1, 0 },
    };
    // Each case checks one update from a set phase. For Right the probes sit at (100 + a, 100 +
    // b), and the Left cases use the mirrored x, so (8, -1) becomes (92, 99). For example, a wall
    // ahead turns it Down only when probe 4 at (100, 92) is solid too.
    for (auto const& c : cases) {
        CrawlerScene s;
        set_phase(s.slot, c.phase);
        s.slot.defeat_phase = std::to_underlying(crawler::Phase::Drop);
        s.solid_at(c.solid);
        s.update();
        EXPECT_EQ(phase_of<crawler::Phase>(s.slot), c.next) << c.name;
        EXPECT_EQ(whole(s.slot.vx), c.vx) << c.name;
        EXPECT_EQ(whole(s.slot.vy), c.vy) << c.name;
    }
}

TEST(Crawler, SpeedsKeepTheirFractions)
{
    CrawlerScene s;
    set_phase(s.slot, crawler::Phase::Right);
    // vx is half a pixel, and vy is -1 with a 0x4000 fraction. After the turn Down, vx keeps
    // 0x8000 and vy becomes +1 with its fraction kept, so the turn replaces only the whole part.
    s.slot.vx = 0x00008000;
    s.slot.vy = static_cast<std::int32_t>(0xFFFF4000u);
    s.solid_at({ { 108, 99 }, { 100, 92 } });
    s.update();
    EXPECT_EQ(s.slot.vx, 0x00008000) << "0 with the fraction";
    EXPECT_EQ(s.slot.vy, 0x00014000);
}

TEST(Crawler, TheTileAnimationCycles)
{
    CrawlerScene s;
    s.update();
    EXPECT_FALSE(s.slot.attr_override.has_value()) << "no art for the type";
    // Once the type has an art base, the attribute moves on by 4 on each update and wraps after
    // base + 0xC.
    s.art_bases[TYPE_A8] = 0x2600;
    std::vector<std::uint16_t> attrs;
    for (int n = 0; n < 6; ++n) {
        s.update();
        attrs.push_back(*s.slot.attr_override);
    }
    EXPECT_EQ(attrs, (std::vector<std::uint16_t> { 0x2604, 0x2608, 0x260C, 0x2600, 0x2604, 0x2608 }));
}

TEST(Crawler, DefeatDropsItBlinking)
{
    struct Case {
        std::uint32_t blink_ticks;
        int further; // ticks after the defeat's
    } const cases[] = { { 12, 11 }, { 1, 0 }, { 0, 0 }, { 2, 1 } };
    for (auto const& c : cases) {
        CrawlerScene s;
        auto p = s.p;
        p.blink_ticks = c.blink_ticks;
        auto const h = make_crawler(p);
        h->update(s.ctx, s.slot, s.record, s.land);
        s.slot.state = STATE_DEFEATED;
        s.slot.defeat_running = 1;
        s.slot.pending_hit = HIT_DEFEATED;
        s.slot.vx = 0x10000;
        h->update(s.ctx, s.slot, s.record, s.land);
        EXPECT_EQ(s.slot.vx, 0);
        EXPECT_EQ(s.slot.ay, c.further > 0 ? static_cast<std::int32_t>(p.fall_gravity) : 0) << c.blink_ticks;
        EXPECT_EQ(s.slot.box_id, 0);
        std::vector<std::uint16_t> boxes;
        int n = 0;
        while (s.slot.live() && n++ < 50) {
            h->update(s.ctx, s.slot, s.record, s.land);
            boxes.push_back(s.slot.box_id);
        }
        EXPECT_EQ(n, c.further) << c.blink_ticks;
        if (c.further >= 2) {
            EXPECT_EQ(boxes[0], p.crawl_box);
            EXPECT_EQ(boxes[1], 0);
        }
    }
}

TEST(Crawler, AHurtSettlesItAgain)
{
    CrawlerScene s;
    set_phase(s.slot, crawler::Phase::Down);
    s.slot.pending_hit = HIT_HURT;
    // A hurt restarts it from the settle. y 103 gives (103 & ~7) + 8 = 104, and flags 0 start it
    // Right.
    s.slot.y = 103;
    s.update();
    EXPECT_EQ(phase_of<crawler::Phase>(s.slot), crawler::Phase::Right) << "started over on the floor";
    EXPECT_EQ(s.slot.y, 104);
}

} // namespace
} // namespace quillon::enemies::types::round3
