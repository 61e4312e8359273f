#include "bosses/boss5.h"

#include "../enemies/harness.h"
#include "bosses/boss_parts.h"
#include "bosses/factory.h"
#include "fixture/boss5_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::bosses {
namespace {

using combat::CombatObject;
using enemies::EnemySlot;
using game_types::PaletteOpKind;
using game_types::SignalKind;
namespace data = fixture::boss5_data;
namespace sc = boss5_scratch;
namespace pc = boss5_part_scratch;

Boss5 fixture_boss5()
{
    auto loaded = load_boss5_params(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

Enemy7C fixture_parts()
{
    auto loaded = load_boss5_parts(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

void put_long(fixture::Variant& v, std::uint64_t at, std::uint32_t value)
{
    v.word(at, static_cast<std::uint16_t>(value >> 16)).word(at + 2, static_cast<std::uint16_t>(value));
}

// Solid from a floor line down.
class FloorMap final : public quillon::test::OpenTerrain {
public:
    explicit FloorMap(std::int32_t floor)
        : m_floor(floor) { }
    bool is_solid_for(std::int32_t, std::int32_t y, bool) const override { return y >= m_floor; }

private:
    std::int32_t m_floor;
};

TEST(Boss5Loader, ReadsTheFixture)
{
    auto const b = fixture_boss5();
    for (std::size_t n = 0; n < 7; ++n)
        EXPECT_EQ(b.phase_banks[n], data::BANKS[n]) << n;
    EXPECT_EQ(b.start_health, data::START_HEALTH);
    EXPECT_EQ(b.flash_colours, data::FLASH_COLOURS + 1u);
    EXPECT_EQ(b.smoke_offsets[0], std::make_pair(-16, -8));
    EXPECT_EQ(b.final_palettes[0], b.final_palettes[2]);
    EXPECT_EQ((std::array { b.home_x, b.home_y }), (std::array { 200, 216 }));
    EXPECT_EQ(b.box_ids, (std::array<std::uint16_t, 2> { 707, 708 }));

    auto const p = fixture_parts();
    EXPECT_EQ(p.attack_frames.size(), 4u);
    EXPECT_EQ(p.shot_frames, (FrameList { { 30, data::FIRST_SHOT_FRAME }, { 46, data::FIRST_SHOT_FRAME + 1 } }));
    EXPECT_EQ(p.balls[0], (Boss5Ball { -24, 20, -16 }));
    EXPECT_EQ(p.idle_box_id, data::IDLE_BOX);
    EXPECT_EQ(p.angle_table[0], 0);
    EXPECT_EQ(p.angle_table[16], 16); // 45 degrees
}

TEST(Boss5Loader, BanksEndAtFFOrAfterSixteenBytes)
{
    fixture::Variant v;
    // Bank 2 points at twenty bytes without an end, bank 5 at an end right away.
    auto const base = std::uint32_t { 0x0F0000 };
    put_long(v, 0x3073E + 8, base);
    for (std::uint32_t i = 0; i < 20; ++i)
        v.byte(base + i, static_cast<std::uint8_t>(i + 1));
    put_long(v, 0x3073E + 20, base + 32);
    v.byte(base + 32, 0xFF);
    auto const b = load_boss5_params(v);
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(b->phase_banks[2].size(), 16u);
    EXPECT_EQ(b->phase_banks[2].back(), 16);
    EXPECT_TRUE(b->phase_banks[5].empty());
}

TEST(Boss5Loader, StopsAtTheFirstFailedRead)
{
    struct Case {
        std::size_t size;
        char const* message;
    };
    // The banks come first: with every bank an end marker low in the image, the later reads fail in turn.
    fixture::Variant low;
    low.byte(0x30000, 0xFF);
    for (std::uint32_t n = 0; n < 7; ++n)
        put_long(low, 0x3073E + 4 * n, 0x30000);
    for (auto const& c : { Case { 0x3073E, "truncated ROM word at $03073e" },
                           Case { 0x30F40, "truncated ROM word at $030f40" },
                           Case { 0x30DD3, "truncated ROM word at $030f36" } }) {
        auto const cut = fixture::Variant { low }.cut(c.size);
        auto const loaded = load_boss5_params(cut);
        ASSERT_FALSE(loaded) << c.message;
        EXPECT_EQ(loaded.error(), c.message);
        EXPECT_EQ(boss_handler_for_round(cut, { 5, 3, 1 }, 4).error(), c.message);
    }
    // A bank whose pointer leads past the image fails on the first byte past it.
    fixture::Variant v;
    put_long(v, 0x3073E, 0x100000);
    EXPECT_EQ(load_boss5_params(v).error(), "truncated ROM byte at $100000");
}

TEST(Boss5Loader, PartsListsMustEndWithinSixteenPairs)
{
    fixture::Variant full;
    for (std::uint32_t i = 0; i < 15; ++i)
        full.word(0x30536 + 4 * i, static_cast<std::uint16_t>(i));
    full.word(0x30536 + 60, 0xFFFF);
    auto const loaded = load_boss5_parts(full);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->command3_frames.size(), 15u);

    fixture::Variant unterminated = full;
    unterminated.word(0x30536 + 60, 0x0001);
    EXPECT_EQ(load_boss5_parts(unterminated).error(), "unterminated animation list");
    enemies::HandlerRegistry registry;
    EXPECT_EQ(register_boss_part_handlers(unterminated, { 5, 3, 1 }, registry).error(), "unterminated animation list");

    fixture::Variant empty;
    empty.word(0x30572, 0xFFFF);
    auto const none = load_boss5_parts(empty);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->shot_frames.empty());
    EXPECT_EQ(frame_for(none->shot_frames, 0), std::nullopt);
}

TEST(Boss5Handler, NamesAndHitClassesByBank)
{
    Boss5Handler const boss(fixture_boss5());
    EXPECT_EQ(boss.name(), "Boss5 $30654 (+ core, part C)");
    EXPECT_EQ(Enemy7CHandler(fixture_parts()).name(), "Enemy7C $30FAC (Boss5 parts)");
    struct Case {
        std::uint32_t bank;
        std::int32_t flash;
        std::uint8_t expected;
    };
    for (auto const& c : { Case { 0, 0, 2 }, Case { 1, 0, 3 }, Case { 1, 5, 2 }, Case { 2, 0, 2 }, Case { 3, 0, 0 },
                           Case { 4, -1, 3 }, Case { 4, 64, 2 }, Case { 5, 0, 2 }, Case { 6, 0, 0 },
                           Case { 6, 9, 0 }, Case { 9, 0, 0 } }) {
        EnemySlot slot;
        slot.scratch.set<sc::BANK_STEP, std::uint32_t>(c.bank * 256 + 1);
        slot.scratch.set<sc::FLASH_TIMER, std::int32_t>(c.flash);
        EXPECT_EQ(boss.hit_class(slot, 256, 2), c.expected) << c.bank << " " << c.flash;
    }
}

// The core at slot 0 and, when the test adds them, its parts at 1 and 2.
struct Machine {
    enemies::test::Harness h;
    FloorMap terrain { 10000 };
    Boss5 params = fixture_boss5();
    std::unique_ptr<Boss5Handler> boss = std::make_unique<Boss5Handler>(params);
    Enemy7CHandler parts { fixture_parts() };
    std::vector<EnemySlot> slots { 1 };
    combat::SpawnRecord record;
    std::vector<game_types::GameSignal> signals;

    Machine()
    {
        h.tables.type_params.resize(64);
        h.tables.sound_list.assign(66, 0);
        for (std::size_t i = 0; i < h.tables.sound_list.size(); ++i)
            h.tables.sound_list[i] = static_cast<std::uint8_t>(100 + i);
        h.tables.sine_table.resize(1024);
        for (std::size_t i = 0; i < 1024; ++i)
            h.tables.sine_table[i] = static_cast<std::int16_t>(i < 512 ? 0x2000 : -0x2000);
        h.ctx.camera_x = 64;
        h.ctx.camera_y = 224;
        h.ctx.player_x = 200;
        h.ctx.player_y = 400;
        slots[0].state = enemies::STATE_ACTIVE;
    }
    void rebuild(Boss5 changed)
    {
        params = std::move(changed);
        boss = std::make_unique<Boss5Handler>(params);
    }
    EnemySlot& core() { return slots[0]; }

    void snapshot()
    {
        h.ctx.parents.clear();
        for (auto const& s : slots)
            h.ctx.parents.push_back({ s.scratch, s.x, s.y, static_cast<std::uint8_t>(s.live()), s.facing_left, 0 });
    }
    // One tick: the core, then each part; the parts see the core as it is after its update.
    void tick()
    {
        signals.clear();
        h.sounds.clear();
        h.ctx.signals.clear();
        snapshot();
        h.ctx.current_index = 0;
        h.ctx.extra_spawns.clear();
        if (core().state == enemies::STATE_DEFEATED) {
            if (core().defeat_running != 0) boss->update_defeated(h.ctx, core(), record, terrain);
        } else {
            boss->update(h.ctx, core(), record, terrain);
        }
        ++core().age;
        for (auto& spawned : h.ctx.extra_spawns)
            slots.push_back(spawned.slot);
        snapshot();
        for (std::size_t i = 1; i < slots.size(); ++i) {
            if (!slots[i].live()) continue;
            h.ctx.current_index = i;
            parts.update(h.ctx, slots[i], record, terrain);
            ++slots[i].age;
        }
        for (auto& o : h.objects)
            ++o.age;
        signals = h.ctx.signals;
    }
    std::size_t count(SignalKind kind) const
    {
        return static_cast<std::size_t>(
            std::count_if(signals.begin(), signals.end(), [&](auto const& s) { return s.kind() == kind; }));
    }
    std::vector<game_types::PaletteOp> palettes() const
    {
        std::vector<game_types::PaletteOp> out;
        for (auto const& s : signals)
            if (s.kind() == SignalKind::Palette) out.push_back(s.palette_op());
        return out;
    }
    std::uint32_t bank() const { return slots[0].scratch.get<sc::BANK_STEP, std::uint32_t>() / 256; }
    template <std::size_t OFFSET, class T = std::int32_t>
    T core_scratch() const { return slots[0].scratch.get<OFFSET, T>(); }
    bool heard(std::uint8_t sound) const { return std::find(h.sounds.begin(), h.sounds.end(), sound) != h.sounds.end(); }
    // Straight into a phase of bank 1 with the core on its ground line.
    void in_bank1(std::uint16_t phase)
    {
        tick();
        core().phase = phase;
        core().scratch.set<sc::BANK_STEP, std::uint32_t>(256);
        core().scratch.set<sc::PHASE_TICKS, std::int32_t>(0);
        core().scratch.set<sc::BASE_Y, std::int32_t>(208);
    }
};

TEST(Boss5Update, StartSpawnsBothPartsAndRunsBankZero)
{
    Machine m;
    m.tick();
    ASSERT_EQ(m.slots.size(), 3u);
    EXPECT_EQ(m.slots[1].phase, 0);
    EXPECT_EQ(m.slots[2].phase, 48);
    EXPECT_EQ(m.slots[1].parent, 0u);
    EXPECT_EQ(m.core().health, data::START_HEALTH + 1);
    EXPECT_EQ(m.core().phase, 8); // bank 0's first entry
    EXPECT_EQ(m.core().box_id, 707);
    EXPECT_EQ((std::array { m.core().x, m.core().y }), (std::array { 204, 216 + 176 }));
    m.tick(); // 8: lands with a shake, then 12 moves on to bank 1
    m.tick();
    EXPECT_EQ(m.bank(), 1u);
    EXPECT_EQ(m.core().phase, data::BANKS[1][0]);
}

TEST(Boss5Update, SignalsEveryTickAndTheShake)
{
    Machine m;
    m.in_bank1(76);
    m.core().scratch.set<sc::SHAKE, std::int32_t>(19);
    std::vector<std::int32_t> offsets;
    for (int i = 0; i < 5; ++i) {
        m.tick();
        EXPECT_EQ(m.count(SignalKind::PlayerLayer), 1u);
        EXPECT_EQ(m.count(SignalKind::HeadCopy), 1u);
        for (auto const& s : m.signals) {
            if (s.kind() == SignalKind::LimitPlayerX) { EXPECT_EQ(s.value(), 432); }
            if (s.kind() == SignalKind::LimitCameraX) { EXPECT_EQ(s.value(), 128); }
            if (s.kind() == SignalKind::VerticalOffset) offsets.push_back(s.value());
        }
    }
    // Countdown 18, 17, 16, 15, 14: odd values shake nothing.
    EXPECT_EQ(offsets, (std::vector<std::int32_t> { m.params.shake_table[18], 0, m.params.shake_table[16], 0,
                                                    m.params.shake_table[14] }));
}

TEST(Boss5Update, AllBanksEmptyWaitsAgainAndAgain)
{
    // 76 hands over to 80, which waits its level's ticks and looks again; the level's two low bits count.
    for (std::uint8_t difficulty : { 0, 1, 2, 3, 6 }) {
        Machine m;
        m.h.ctx.difficulty = difficulty;
        auto empty = fixture_boss5();
        for (auto& bank : empty.phase_banks)
            bank.clear();
        m.rebuild(empty);
        m.tick();
        std::vector<std::uint16_t> phases;
        for (int i = 0; i < 70; ++i) {
            phases.push_back(m.core().phase);
            m.tick();
        }
        EXPECT_EQ(phases[0], 76);
        EXPECT_EQ(phases[1], 80);
        auto const wait = data::WAITS[difficulty & 3];
        EXPECT_EQ(phases[wait], 80) << int(difficulty);
        EXPECT_EQ(phases[wait + 1], 76) << int(difficulty);
        EXPECT_EQ(phases[2 * wait + 2], 76) << int(difficulty);
        EXPECT_EQ(m.bank(), 1u);
    }
}

TEST(Boss5Update, HopHeightsAndLanding)
{
    Machine m;
    m.in_bank1(64);
    m.h.ctx.player_x = 1000; // far: hop in place
    std::vector<std::int32_t> heights;
    for (int i = 0; i < 25; ++i) {
        m.tick();
        heights.push_back(208 - m.core_scratch<sc::BASE_Y>());
        if (i < 24) { EXPECT_FALSE(m.heard(m.params.landing_sound)) << i; }
    }
    std::vector<std::int32_t> expected { 1, 2, 3, 4, 5, 6, 7, 8 };
    expected.insert(expected.end(), 8, 8);
    for (int k = 7; k >= 0; --k)
        expected.push_back(k);
    expected.push_back(0); // the 25th tick lands
    EXPECT_EQ(heights, expected);
    EXPECT_TRUE(m.heard(m.params.landing_sound));
    EXPECT_EQ(m.core_scratch<sc::SHAKE>(), 19);
    EXPECT_EQ(m.core_scratch<sc::HOP_REST>(), 60);
    // Bank 1 drops two rocks from the top of the view.
    ASSERT_EQ(m.h.objects.size(), 2u);
    for (auto const& rock : m.h.objects) {
        EXPECT_EQ(rock.y, m.h.ctx.camera_y);
        EXPECT_LT(rock.x - m.h.ctx.camera_x, 320);
        EXPECT_EQ(rock.reserved3, ROCK);
        EXPECT_EQ(rock.power, fixture::boss5_data::ROCK_DAMAGE);
        EXPECT_TRUE(rock.mapping == data::ROCK_KINDS[0] || rock.mapping == data::ROCK_KINDS[1]);
    }
}

TEST(Boss5Update, RocksRespectTheLimitAndLandOnTerrain)
{
    Machine m;
    m.in_bank1(64);
    m.h.ctx.player_x = 1000;
    // Fourteen enemy objects live: only two more fit under 16.
    CombatObject other;
    other.hostile = 1;
    other.active = 1;
    m.h.objects.assign(15, other);
    m.core().scratch.set<sc::HOP_STEP, std::int32_t>(24);
    m.tick();
    EXPECT_EQ(m.h.objects.size(), 16u);

    // A rock whose delay has run out falls; over solid ground it bounces once and is spent.
    Machine f;
    f.terrain = FloorMap { 300 };
    f.in_bank1(76);
    CombatObject rock;
    rock.parent = 0;
    rock.hostile = 1;
    rock.active = 1;
    rock.reserved3 = ROCK;
    rock.reserved[0] = 2;
    rock.y = 310;
    f.h.objects = { rock };
    f.tick();
    EXPECT_EQ(f.h.objects[0].ay, 0);
    f.tick();
    EXPECT_EQ(f.h.objects[0].ay, 4096);
    EXPECT_EQ(static_cast<std::uint32_t>(f.h.objects[0].vy) >> 16, 0xFFFFu);
    EXPECT_EQ(f.h.objects[0].harmless, 1);
    EXPECT_TRUE(f.heard(f.h.tables.sound_list[37]));
    f.tick(); // landed rocks land once
    EXPECT_FALSE(f.heard(f.h.tables.sound_list[37]));
}

TEST(Boss5Update, HurtFlashAndDamageLevel)
{
    Machine m;
    m.in_bank1(76);
    m.core().health = 12;
    m.core().damage_taken = 2;
    m.core().pending_hit = enemies::HIT_HURT;
    m.core().prev_phase = 76;
    m.tick();
    EXPECT_EQ(m.core().phase, 80); // the hurt keeps the phase list going
    EXPECT_EQ(m.core_scratch<sc::FLASH_TIMER>(), 64);
    auto ops = m.palettes();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0].kind(), PaletteOpKind::FillFirst);
    EXPECT_EQ(ops[0].count(), data::FLASH_COLOURS + 1u);
    // 13 before the hit, and 12 is not below the threshold 12: no damage level yet.
    EXPECT_EQ(m.core_scratch<sc::DAMAGE_LEVEL>(), 0);
    EXPECT_EQ((m.core_scratch<sc::LOWER_COMMAND, std::uint32_t>()), 17u); // nothing of the boss's was live
    EXPECT_EQ(m.boss->hit_class(m.core(), 256, 2), 2);

    // The flash reddens the core every fourth tick.
    int fades = 0;
    for (int i = 0; i < 64; ++i) {
        m.tick();
        for (auto const& op : m.palettes())
            fades += op.kind() == PaletteOpKind::FadeFirst;
    }
    EXPECT_EQ(fades, 16);
    EXPECT_EQ(m.boss->hit_class(m.core(), 256, 2), 3);

    m.core().health = 11;
    m.core().damage_taken = 1;
    m.core().pending_hit = enemies::HIT_HURT;
    m.core().prev_phase = m.core().phase;
    m.tick();
    EXPECT_EQ(m.core_scratch<sc::DAMAGE_LEVEL>(), 1);
}

TEST(Boss5Update, LowHealthHurtInBankOneMovesToBankThree)
{
    Machine m;
    m.in_bank1(76);
    m.core().health = 10;
    m.core().pending_hit = enemies::HIT_HURT;
    m.core().prev_phase = 76;
    m.tick();
    EXPECT_EQ(m.bank(), 3u);
    EXPECT_EQ(m.core_scratch<sc::FLASH_TIMER>(), 0);
    EXPECT_EQ((m.core_scratch<sc::UPPER_COMMAND, std::uint32_t>() & 15), 3u);
    // Bank 3 runs once, then bank 4 for good, with the other box.
    for (int i = 0; i < 200 && m.bank() != 4; ++i)
        m.tick();
    EXPECT_EQ(m.bank(), 4u);
    m.tick();
    EXPECT_EQ(m.core().box_id, 708);
}

TEST(Boss5Update, DefeatSinksAndClearsTheStageOnce)
{
    Machine m;
    m.tick();
    m.tick();
    m.core().pending_hit = enemies::HIT_DEFEATED;
    m.core().state = enemies::STATE_DEFEATED;
    m.core().defeat_running = 1;
    m.tick();
    EXPECT_EQ(m.core().phase, boss5_phase::DEFEAT);
    EXPECT_EQ(m.core().stun, 30);
    EXPECT_EQ(m.core().aux_word, 180);
    EXPECT_EQ(m.boss->hit_class(m.core(), 256, 2), 0);
    auto const top = m.core_scratch<sc::BASE_Y>();
    int clears = 0, pins_off = 0, ticks = 1;
    while (m.core().defeat_running != 0 && ticks < 1000) {
        m.tick();
        ++ticks;
        clears += static_cast<int>(m.count(SignalKind::StageClear));
        for (auto const& s : m.signals)
            pins_off += s.kind() == SignalKind::PinDevice && s.a() == 0;
    }
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(pins_off, 1);
    EXPECT_EQ(ticks, 30 + 180); // the stun's last tick already counts down
    EXPECT_EQ(m.core().state, enemies::STATE_DEFEATED);
    EXPECT_EQ(m.core().box_id, 0);
    EXPECT_GT(m.core_scratch<sc::BASE_Y>(), top + 20); // a pixel every eight ticks
    // The parts go with the core.
    m.tick();
    for (std::size_t i = 1; i < m.slots.size(); ++i)
        EXPECT_EQ(m.slots[i].state, enemies::STATE_DEFEATED) << i;
}

TEST(Boss5Parts, CommandsActOnChangeAndRestartWhenGivenAgain)
{
    Machine m;
    m.tick();
    auto& upper = m.slots[1];
    EXPECT_EQ(upper.box_id, data::IDLE_BOX);
    m.core().scratch.set<sc::UPPER_COMMAND, std::uint32_t>(16 + 1);
    m.core().scratch.set<sc::PHASE_TICKS, std::int32_t>(0);
    m.core().phase = 76;
    m.tick();
    EXPECT_EQ(upper.box_id, data::FIRST_ATTACK_FRAME);
    for (int i = 0; i < 15; ++i)
        m.tick();
    EXPECT_EQ(upper.box_id, data::FIRST_ATTACK_FRAME + 1);
    // The same command again: the count above the low bits changes, and the animation restarts.
    m.core().scratch.set<sc::UPPER_COMMAND, std::uint32_t>(32 + 1);
    m.tick();
    EXPECT_EQ(upper.box_id, data::FIRST_ATTACK_FRAME);
    m.core().scratch.set<sc::UPPER_COMMAND, std::uint32_t>(48 + 3);
    m.tick();
    EXPECT_TRUE(m.heard(m.parts.params().command3_sound));
    EXPECT_EQ(upper.box_id, m.parts.params().command3_frames.front().second);
}

TEST(Boss5Parts, SweepGoesOutAcrossAndBackFiringOnTheWayOut)
{
    struct Case {
        bool right;
        std::int32_t steps, point, stage;
        bool home;
    };
    for (auto const& c : { Case { true, 1, 260, 0, false }, Case { true, 47, 444, 0, false },
                           Case { true, 48, 440, 1, false }, Case { true, 141, 68, 1, false },
                           Case { true, 142, 72, 2, false }, Case { true, 188, 252, 2, true },
                           Case { true, 187, 252, 2, true }, Case { false, 47, 68, 0, false },
                           Case { false, 141, 444, 1, false }, Case { false, 189, 256, 2, true } }) {
        auto const walk = sweep_walk(c.right, c.steps);
        EXPECT_EQ(walk.point, c.point) << c.right << " " << c.steps;
        EXPECT_EQ(walk.stage, c.stage) << c.right << " " << c.steps;
        EXPECT_EQ(walk.home, c.home) << c.right << " " << c.steps;
    }

    Machine m;
    m.tick();
    m.core().facing_left = 1;
    m.core().phase = 76;
    m.core().scratch.set<sc::UPPER_COMMAND, std::uint32_t>(16 + 2);
    m.h.objects.clear();
    int shots_out = 0;
    for (int t = 0; t < 260; ++t) {
        auto const shots = [&] {
            return std::count_if(m.h.objects.begin(), m.h.objects.end(), [](auto const& o) { return o.reserved3 == SHOT; });
        };
        auto const before = shots();
        m.tick();
        if (t == 59) { EXPECT_TRUE(m.heard(m.parts.params().sweep_sound)); }
        if (shots() > before) {
            ++shots_out;
            auto const stage = m.slots[1].scratch.get<pc::SWEEP_STAGE, std::int32_t>();
            EXPECT_LT(stage, 2) << t;
        }
        std::erase_if(m.h.objects, [](CombatObject const& o) { return o.active == 0; });
    }
    // 47 + 94 steps go out and across, one shot every fourth.
    EXPECT_EQ(shots_out, (47 + 94 + 3) / 4);
    EXPECT_EQ((m.slots[1].scratch.get<pc::SWEEP_STAGE, std::int32_t>()), 3);
    EXPECT_EQ(m.slots[1].box_id, data::IDLE_BOX);
}

TEST(Boss5Parts, BallsWaitThenLaunchAtThePlayer)
{
    Machine m;
    m.tick();
    m.core().phase = 76;
    auto& lower = m.slots[2];
    m.core().scratch.set<sc::LOWER_COMMAND, std::uint32_t>(16 + 1);
    m.tick();
    ASSERT_EQ(m.h.objects.size(), 3u);
    for (auto const& ball : m.h.objects) {
        EXPECT_EQ(ball.harmless, 1);
        EXPECT_EQ(ball.power, 0);
    }
    auto const& first = m.h.objects[0];
    EXPECT_EQ(first.x, lower.x - 2 + data::BALL_DX[0]);
    EXPECT_EQ(first.y, lower.y + data::BALL_DY[0]);
    // The player straight above the first ball: it flies straight up (angle 32 of the quarter table).
    m.h.ctx.player_x = first.x;
    m.h.ctx.player_y = first.y - 100;
    int launches = 0;
    for (int t = 1; t < data::BALL_WAITS[0]; ++t) {
        m.tick();
        launches += static_cast<int>(std::count(m.h.sounds.begin(), m.h.sounds.end(), m.parts.params().launch_sound));
    }
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(m.h.objects[0].reserved3, BALL_FLYING);
    EXPECT_EQ(m.h.objects[0].harmless, 0);
    EXPECT_EQ(m.h.objects[0].power, 1);
    auto const [p, q] = m.parts.params().direction_vectors[32];
    EXPECT_EQ(m.h.objects[0].vx, p * 64);
    EXPECT_EQ(m.h.objects[0].vy, -q * 64);
    EXPECT_EQ(m.h.objects[1].reserved3, BALL_WAITING);

    // Level with the target the code is 0; straight below it is 32 turned downward.
    AngleTable const& table = m.parts.params().angle_table;
    EXPECT_EQ(slope_angle(table, 0, 10, 0), 0);
    EXPECT_EQ(slope_angle(table, 160, 0, 10), 32);
    EXPECT_EQ(quadrant_angle(32, false, false), 96);
    EXPECT_EQ(quadrant_angle(0, false, true), 64);
}

TEST(Boss5Parts, LaunchesTurnIntoTheTargetsQuadrant)
{
    struct Case {
        std::int32_t dx, dy; // the target from the ball
        int sx, sy;           // the signs of the launch velocity
    };
    for (auto const& c : { Case { 60, -40, 1, -1 }, Case { -60, -40, -1, -1 }, Case { -60, 40, -1, 1 },
                           Case { 60, 40, 1, 1 }, Case { 60, 0, 1, 0 } }) {
        Machine m;
        m.tick();
        m.core().phase = 76;
        CombatObject ball;
        ball.parent = 2;
        ball.hostile = 1;
        ball.active = 1;
        ball.reserved3 = BALL_WAITING;
        m.h.objects = { ball };
        m.tick(); // placed at its home beside the lower part
        m.h.objects[0].age = static_cast<std::uint16_t>(data::BALL_WAITS[0] - 1);
        m.h.ctx.player_x = m.h.objects[0].x + c.dx;
        m.h.ctx.player_y = m.h.objects[0].y + c.dy + 16; // it aims 16 pixels above the player's feet
        m.tick();
        auto const sign = [](std::int32_t v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(m.h.objects[0].reserved3, BALL_FLYING);
        EXPECT_EQ(sign(m.h.objects[0].vx), c.sx) << c.dx << " " << c.dy;
        EXPECT_EQ(sign(m.h.objects[0].vy), c.sy) << c.dx << " " << c.dy;
    }
}

TEST(Boss5Parts, FlyingBallsLeaveTrailsAndBurstAtTheEdge)
{
    Machine m;
    m.h.ctx.camera_x = 200;
    m.tick();
    m.core().phase = 76;
    CombatObject ball;
    ball.parent = 2;
    ball.hostile = 1;
    ball.active = 1;
    ball.reserved3 = BALL_FLYING;
    ball.x = 440;
    ball.y = 300;
    ball.age = 3;
    m.h.objects = { ball };
    auto const ambient_before = m.h.ambient.size();
    m.tick();
    ASSERT_EQ(m.h.ambient.size(), ambient_before + 1); // the trail of age 3
    EXPECT_EQ(m.h.ambient.back().mapping, 872);
    m.h.objects[0].x = 448;
    m.tick();
    EXPECT_EQ(m.h.objects[0].active, 0);
    EXPECT_TRUE(m.heard(m.h.tables.sound_list[18]));
    EXPECT_EQ(m.h.ambient.size(), ambient_before + 1 + 4); // four sparks
    // The lower part pins the two devices at its arms every tick.
    auto const pin = std::find_if(m.signals.begin(), m.signals.end(),
                                  [](auto const& s) { return s.kind() == SignalKind::PinDevice; });
    ASSERT_NE(pin, m.signals.end());
    EXPECT_EQ(pin->a(), 1);
}

} // namespace
} // namespace quillon::bosses
