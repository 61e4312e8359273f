/*
 * Tests the fifth boss's loaders against the default fixture and edited ROM images, and the core's
 * update through the Machine harness. load_boss5_params reads seven phase-bank pointers as longs
 * from $3073E. Each bank runs until $FF or for at most sixteen bytes, and every loader error names
 * the first read that failed. boss_handler_for_round and register_boss_part_handlers hand on the
 * same message. The update tests start from the first tick, which spawns both parts and runs bank
 * 0, then check the signals, the hop and its rocks, the hurt flash, the move to banks 3 and 4, and
 * the defeat.
 */
#include "bosses/round5/boss5.h"

#include "boss5_machine.h"
#include "bosses/boss_parts.h"
#include "bosses/factory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::bosses::boss5_cases {
namespace {

using namespace boss5_test;
using combat::CombatObject;

TEST(Boss5Loader, ReadsTheFixture)
{
    auto const b = fixture_boss5();
    // Banks 0 to 6, one for each of the seven pointers.
    for (std::size_t n = 0; n < 7; ++n)
        EXPECT_EQ(b.phase_banks[n], data::BANKS[n]) << n;
    EXPECT_EQ(b.start_health, data::START_HEALTH);
    // The flash count is one more than the fixture's FLASH_COLOURS.
    EXPECT_EQ(b.flash_colours, data::FLASH_COLOURS + 1u);
    EXPECT_EQ(b.smoke_offsets[0], std::make_pair(-16, -8));
    EXPECT_EQ(b.final_palettes[0], b.final_palettes[2]);
    EXPECT_EQ((std::array { b.home_x, b.home_y }), (std::array { 200, 216 }));
    // Box 707 is used from the start and 708 from bank 4, as the bank tests below show.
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
    // Twenty bytes valued 1 to 20 are cut at sixteen, the last one kept being 16.
    EXPECT_EQ(b->phase_banks[2].size(), 16u);
    EXPECT_EQ(b->phase_banks[2].back(), 16);
    // The $FF itself is not kept, so bank 5 is empty.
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
    // Every bank pointer leads to a single $FF, so the banks load empty and the loader goes on to
    // its later reads.
    low.byte(0x30000, 0xFF);
    for (std::uint32_t n = 0; n < 7; ++n)
        put_long(low, 0x3073E + 4 * n, 0x30000);
    // A cut at $30DD3 still fails at $30F36, not at the cut: no read between the two comes
    // earlier, and $30F36 is read before $30F40.
    for (auto const& c :
         { Case { 0x3073E, "truncated ROM word at $03073e" }, Case { 0x30F40, "truncated ROM word at $030f40" },
           Case { 0x30DD3, "truncated ROM word at $030f36" } }) {
        // Each case cuts a fresh copy of low.
        auto const cut = fixture::Variant { low }.cut(c.size);
        auto const loaded = load_boss5_params(cut);
        ASSERT_FALSE(loaded) << c.message;
        EXPECT_EQ(loaded.error(), c.message);
        EXPECT_EQ(boss_handler_for_round(cut, { 5, 3, 1 }, 4).error(), c.message);
    }
    // A bank whose pointer leads past the image fails on the first byte past it.
    fixture::Variant v;
    // Bank 0's pointer aims past the image.
    put_long(v, 0x3073E, 0x100000);
    EXPECT_EQ(load_boss5_params(v).error(), "truncated ROM byte at $100000");
}

TEST(Boss5Loader, PartsListsMustEndWithinSixteenPairs)
{
    fixture::Variant full;
    // Fifteen word pairs from $30536, with $FFFF in the sixteenth slot at $30536 + 60, which is
    // $30572.
    for (std::uint32_t i = 0; i < 15; ++i)
        full.word(0x30536 + 4 * i, static_cast<std::uint16_t>(i));
    full.word(0x30536 + 60, 0xFFFF);
    auto const loaded = load_boss5_parts(full);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->command3_frames.size(), 15u);

    fixture::Variant unterminated = full;
    // With the end marker replaced, sixteen pairs pass without an end and the load fails.
    unterminated.word(0x30536 + 60, 0x0001);
    EXPECT_EQ(load_boss5_parts(unterminated).error(), "unterminated animation list");
    enemies::HandlerRegistry registry;
    EXPECT_EQ(register_boss_part_handlers(unterminated, { 5, 3, 1 }, registry).error(), "unterminated animation list");

    fixture::Variant empty;
    // The shot list starts at $30572; an end marker right there leaves it empty, and frame_for on
    // an empty list finds no frame.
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
    // The bank is the high byte of bank_step (bank × 256 + 1). Banks 1 and 4 give 3 unless
    // flash_timer is positive, which lowers the class to 2; a negative timer does not. Banks 0, 2
    // and 5 give 2, and banks 3, 6 and 9 give 0.
    for (auto const& c :
         { Case { 0, 0, 2 }, Case { 1, 0, 3 }, Case { 1, 5, 2 }, Case { 2, 0, 2 }, Case { 3, 0, 0 }, Case { 4, -1, 3 },
           Case { 4, 64, 2 }, Case { 5, 0, 2 }, Case { 6, 0, 0 }, Case { 6, 9, 0 }, Case { 9, 0, 0 } }) {
        EnemySlot slot;
        slot.type_state.start(Boss5State { .bank_step = c.bank * 256 + 1, .flash_timer = c.flash });
        EXPECT_EQ(boss.hit_class(slot, 256, 2), c.expected) << c.bank << " " << c.flash;
    }
}

TEST(Boss5Update, StartSpawnsBothPartsAndRunsBankZero)
{
    Machine m;
    m.tick();
    // The core plus the two parts it spawns.
    ASSERT_EQ(m.slots.size(), 3u);
    EXPECT_EQ(phase_of<Boss5PartPhase>(m.slots[1]), Boss5PartPhase::Upper);
    EXPECT_EQ(phase_of<Boss5PartPhase>(m.slots[2]), Boss5PartPhase::Lower);
    EXPECT_EQ(m.slots[1].parent, 0u);
    // Slot health is one more than the loaded start health.
    EXPECT_EQ(m.core().health, data::START_HEALTH + 1);
    EXPECT_EQ(m.phase(), Phase::Land); // bank 0's first entry
    EXPECT_EQ(m.core().box_id, 707);
    // Starts at home (200, 216) moved 4 right and 176 down.
    EXPECT_EQ((std::array { m.core().x, m.core().y }), (std::array { 204, 216 + 176 }));
    m.tick(); // 8: lands with a shake, then 12 moves on to bank 1
    m.tick();
    EXPECT_EQ(m.bank(), 1u);
    EXPECT_EQ(m.core().phase, data::BANKS[1][0]);
}

TEST(Boss5Update, SignalsEveryTickAndTheShake)
{
    Machine m;
    m.in_bank1(Phase::WaitStart);
    // A shake of 19 counts down before it is read, so the first tick uses 18.
    m.set_core(&Boss5State::shake, 19);
    std::vector<std::int32_t> offsets;
    for (int i = 0; i < 5; ++i) {
        m.tick();
        // Each tick sends exactly one player-layer signal and one head-copy signal, and every
        // limit signal holds the player at 432 and the camera at 128.
        EXPECT_EQ(m.count<signal::PlayerLayer>(), 1u);
        EXPECT_EQ(m.count<signal::HeadCopy>(), 1u);
        for (auto const& limit : test::of_kind<signal::LimitPlayerX>(m.signals))
            EXPECT_EQ(limit.x, 432);
        for (auto const& limit : test::of_kind<signal::LimitCameraX>(m.signals))
            EXPECT_EQ(limit.x, 128);
        for (auto const& offset : test::of_kind<signal::VerticalOffset>(m.signals))
            offsets.push_back(offset.offset);
    }
    // Countdown 18, 17, 16, 15, 14: odd values shake nothing.
    EXPECT_EQ(offsets,
              (std::vector<std::int32_t> { m.params.shake_table[18], 0, m.params.shake_table[16], 0,
                                           m.params.shake_table[14] }));
}

TEST(Boss5Update, AllBanksEmptyWaitsAgainAndAgain)
{
    // The wait hands over to its second half, which waits its level's ticks and looks again; the level's two low bits
    // count.
    for (std::uint8_t difficulty : { 0, 1, 2, 3, 6 }) {
        Machine m;
        m.h.view().difficulty = difficulty;
        auto empty = fixture_boss5();
        // Emptying every bank leaves the core nothing to run but the wait.
        for (auto& bank : empty.phase_banks)
            bank.clear();
        m.rebuild(empty);
        m.tick();
        std::vector<Phase> phases;
        for (int i = 0; i < 70; ++i) {
            phases.push_back(m.phase());
            m.tick();
        }
        EXPECT_EQ(phases[0], Phase::WaitStart);
        EXPECT_EQ(phases[1], Phase::Wait);
        auto const wait = data::WAITS[difficulty & 3];
        // WaitStart lasts one tick and Wait lasts `wait` ticks, so the cycle repeats every wait +
        // 1 ticks; phases[wait + 1] and phases[2 × wait + 2] both start it again.
        EXPECT_EQ(phases[wait], Phase::Wait) << int(difficulty);
        EXPECT_EQ(phases[wait + 1], Phase::WaitStart) << int(difficulty);
        EXPECT_EQ(phases[2 * wait + 2], Phase::WaitStart) << int(difficulty);
        EXPECT_EQ(m.bank(), 1u);
    }
}

TEST(Boss5Update, HopHeightsAndLanding)
{
    Machine m;
    m.in_bank1(Phase::Approach);
    m.h.view().player_x = 1000; // far: hop in place
    std::vector<std::int32_t> heights;
    for (int i = 0; i < 25; ++i) {
        m.tick();
        // 208 is the resting base_y, so this is the hop's height.
        heights.push_back(208 - m.core_state().base_y);
        if (i < 24) {
            EXPECT_FALSE(m.heard(m.params.landing_sound)) << i;
        }
    }
    // Eight ticks rising a pixel each, eight at the top, eight coming down, then the landing: 25
    // in all.
    std::vector<std::int32_t> expected { 1, 2, 3, 4, 5, 6, 7, 8 };
    expected.insert(expected.end(), 8, 8);
    for (int k = 7; k >= 0; --k)
        expected.push_back(k);
    expected.push_back(0); // the 25th tick lands
    EXPECT_EQ(heights, expected);
    EXPECT_TRUE(m.heard(m.params.landing_sound));
    // The landing sets the shake of 19 that the signal test counts down from, and a rest of 60.
    EXPECT_EQ(m.core_state().shake, 19);
    EXPECT_EQ(m.core_state().hop_rest, 60);
    // Bank 1 drops two rocks from the top of the view.
    ASSERT_EQ(m.h.objects.size(), 2u);
    for (auto const& rock : m.h.objects) {
        EXPECT_EQ(rock.y, m.h.ctx.view().camera_y);
        EXPECT_LT(rock.x - m.h.ctx.view().camera_x, 320);
        EXPECT_TRUE(rock.kind_state.holds<Boss5RockState>());
        EXPECT_EQ(rock.power, fixture::boss5_data::ROCK_DAMAGE);
        EXPECT_TRUE(rock.mapping == data::ROCK_KINDS[0] || rock.mapping == data::ROCK_KINDS[1]);
    }
}

TEST(Boss5Update, RocksRespectTheLimitAndLandOnTerrain)
{
    Machine m;
    m.in_bank1(Phase::Approach);
    m.h.view().player_x = 1000;
    // Fourteen enemy objects live: only two more fit under 16.
    CombatObject other;
    other.hostile = 1;
    other.active = 1;
    m.h.objects.assign(15, other);
    m.set_core(&Boss5State::hop_step, 24);
    m.tick();
    // The rocks from the next tick stop at 16 objects in all, so only one is added.
    EXPECT_EQ(m.h.objects.size(), 16u);

    // A rock whose delay has run out falls; over solid ground it bounces once and is spent.
    Machine f;
    f.terrain = FloorMap { 300 };
    f.in_bank1(Phase::WaitStart);
    CombatObject rock;
    rock.parent = 0;
    rock.hostile = 1;
    rock.active = 1;
    // With delay 2 the rock hangs for one tick and starts falling on the second, where it bounces
    // off the floor.
    rock.kind_state.start(Boss5RockState { .delay = 2 });
    rock.y = 310;
    f.h.objects = { rock };
    f.tick();
    EXPECT_EQ(f.h.objects[0].ay, 0);
    f.tick();
    EXPECT_EQ(f.h.objects[0].ay, 4096);
    // All top 16 bits set means vy is negative but above −0x10000, a small upward bounce.
    EXPECT_EQ(static_cast<std::uint32_t>(f.h.objects[0].vy) >> 16, 0xFFFFu);
    EXPECT_EQ(f.h.objects[0].harmless, 1);
    EXPECT_TRUE(f.heard(f.h.tables.sound_list[37]));
    f.tick(); // landed rocks land once
    EXPECT_FALSE(f.heard(f.h.tables.sound_list[37]));
}

TEST(Boss5Update, HurtFlashAndDamageLevel)
{
    Machine m;
    m.in_bank1(Phase::WaitStart);
    m.core().health = 12;
    m.core().damage_taken = 2;
    m.core().pending_hit = enemies::HIT_HURT;
    m.tick();
    EXPECT_EQ(m.phase(), Phase::Wait); // the hurt keeps the phase list going
    EXPECT_EQ(m.core_state().flash_timer, 64);
    auto ops = m.palettes();
    ASSERT_FALSE(ops.empty());
    ASSERT_TRUE(std::holds_alternative<palette::FillFirst>(ops[0]));
    EXPECT_EQ(std::get<palette::FillFirst>(ops[0]).count, data::FLASH_COLOURS + 1u);
    // 13 before the hit, and 12 is not below the threshold 12: no damage level yet.
    EXPECT_EQ(m.core_state().damage_level, 0);
    EXPECT_EQ((m.core_state().lower_command), 17u); // nothing of the boss's was live
    // Class 2 while the flash runs and 3 once its 64 ticks are out, matching the bank 1 rows of
    // the handler table.
    EXPECT_EQ(m.boss->hit_class(m.core(), 256, 2), 2);

    // The flash reddens the core every fourth tick.
    int fades = 0;
    for (int i = 0; i < 64; ++i) {
        m.tick();
        for (auto const& op : m.palettes())
            fades += std::holds_alternative<palette::FadeFirst>(op);
    }
    // 64 ticks with a fade every fourth tick gives 16.
    EXPECT_EQ(fades, 16);
    EXPECT_EQ(m.boss->hit_class(m.core(), 256, 2), 3);

    m.core().health = 11;
    m.core().damage_taken = 1;
    m.core().pending_hit = enemies::HIT_HURT;
    m.tick();
    // 11 is below the threshold 12, so the damage level rises to 1.
    EXPECT_EQ(m.core_state().damage_level, 1);
}

TEST(Boss5Update, LowHealthHurtInBankOneMovesToBankThree)
{
    Machine m;
    m.in_bank1(Phase::WaitStart);
    m.core().health = 10;
    m.core().pending_hit = enemies::HIT_HURT;
    // Health 10 in bank 1 skips the flash and jumps to bank 3, giving the upper part command 3.
    m.tick();
    EXPECT_EQ(m.bank(), 3u);
    EXPECT_EQ(m.core_state().flash_timer, 0);
    EXPECT_EQ((m.core_state().upper_command & 15), 3u);
    // Bank 3 runs once, then bank 4 for good, with the other box.
    for (int i = 0; i < 200 && m.bank() != 4; ++i)
        m.tick();
    EXPECT_EQ(m.bank(), 4u);
    m.tick();
    // From bank 4 on, the core uses the second box, 708.
    EXPECT_EQ(m.core().box_id, 708);
}

TEST(Boss5Update, DefeatSinksAndClearsTheStageOnce)
{
    Machine m;
    m.tick();
    m.tick();
    // Raised two ticks into the fight, with the core already in bank 1.
    m.core().pending_hit = enemies::HIT_DEFEATED;
    m.core().state = enemies::STATE_DEFEATED;
    m.core().defeat_running = 1;
    m.tick();
    // The defeat stuns for 30 ticks and then fades for 180, and the core cannot be hit meanwhile.
    EXPECT_EQ(m.phase(), Phase::Defeat);
    EXPECT_EQ(m.core().stun, 30);
    EXPECT_EQ(m.core_state().fade_ticks, 180);
    EXPECT_EQ(m.boss->hit_class(m.core(), 256, 2), 0);
    auto const top = m.core_state().base_y;
    int clears = 0, pins_off = 0, ticks = 1;
    // Runs until the handler clears defeat_running, capped at 1000 ticks.
    while (m.core().defeat_running != 0 && ticks < 1000) {
        m.tick();
        ++ticks;
        clears += static_cast<int>(m.count<signal::StageClear>());
        for (auto const& pin : test::of_kind<signal::PinDevice>(m.signals))
            pins_off += pin.active == 0;
    }
    EXPECT_EQ(clears, 1);
    // Exactly one pin signal during the whole defeat turns the arms' devices off.
    EXPECT_EQ(pins_off, 1);
    EXPECT_EQ(ticks, 30 + 180); // the stun's last tick already counts down
    EXPECT_EQ(m.core().state, enemies::STATE_DEFEATED);
    EXPECT_EQ(m.core().box_id, 0);
    EXPECT_GT(m.core_state().base_y, top + 20); // a pixel every eight ticks
    // The parts go with the core.
    m.tick();
    for (std::size_t i = 1; i < m.slots.size(); ++i)
        EXPECT_EQ(m.slots[i].state, enemies::STATE_DEFEATED) << i;
}

} // namespace
} // namespace quillon::bosses::boss5_cases
