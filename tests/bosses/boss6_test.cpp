/*
 * Tests the sixth boss: load_boss6 against the default fixture and edited or cut images, the
 * handler's hit classes, and its update through the Stage harness defined here. Stage holds a
 * harness context, open terrain, the loaded parameters and one slot. Each tick clears the last
 * tick's signals and sounds and runs update, or update_defeated once the slot is defeated while
 * its defeat still runs. It then ages the slot and every object and keeps a copy of the signals.
 * The tests tick once to set the boss up, force a phase with go, edit Boss6State with set, and
 * read back phases, doors, decoys, objects and sounds.
 */
#include "bosses/round6/boss6.h"

#include "../enemies/harness.h"
#include "bosses/factory.h"
#include "fixture/boss6_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::bosses::boss6_cases {
namespace {

using combat::CombatObject;
using enemies::EnemySlot;
namespace palette = game_types::palette;
namespace signal = game_types::signal;
namespace data = fixture::boss6_data;
using Phase = Boss6Phase;

Boss6 fixture_boss6()
{
    // Each test loads the parameters again from the default fixture, reporting the loader's error
    // if the load fails.
    auto loaded = load_boss6(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

TEST(Boss6Loader, ReadsTheFixture)
{
    auto const b = fixture_boss6();
    EXPECT_EQ(b.base_mapping, data::BASE_MAPPING);
    EXPECT_EQ(b.doors[4], std::make_pair(160, 104));
    // Form health is the fixture word times 4 plus 4; extra health is one more than its constant.
    EXPECT_EQ(b.form_health, data::FORM_HEALTH_WORD * 4 + 4);
    EXPECT_EQ(b.extra_health, data::EXTRA_HEALTH + 1);
    EXPECT_EQ(b.rise_step, -1);
    EXPECT_EQ(b.pillar_mapping, 887);
    EXPECT_EQ(b.piece_mappings[15], data::BASE_MAPPING + data::FIRST_PIECE_BYTE + 15);
    // The exit frames start eight bytes before the entrance frames end.
    EXPECT_TRUE(std::equal(b.entrance_frames.end() - 8, b.entrance_frames.end(), b.exit_frames.begin()));
    EXPECT_EQ(b.door_attacks, (std::array<std::uint16_t, 6> { 24, 32, 36, 36, 36, 36 }));
    EXPECT_EQ(Boss6Handler(b).name(), "Boss6 $31BB0");
}

TEST(Boss6Loader, WrapsAndStopsAtTheFirstFailedRead)
{
    fixture::Variant v;
    v.word(0x1E834, 0xFFFF).word(0x364DE, 0x4000);
    auto const wrapped = load_boss6(v);
    ASSERT_TRUE(wrapped) << wrapped.error();
    EXPECT_EQ(wrapped->entrance_frames[0], 0xFFFF);
    EXPECT_EQ(wrapped->entrance_frames[1], 0); // frame byte 1 past $FFFF
    EXPECT_EQ(wrapped->form_health, 4);        // $4000 × 4 + 4 kept to 16 bits

    struct Case {
        std::size_t size;
        char const* message;
    };
    // Reads begin at $1E834, and $32788 is read before $32790. A cut at $32680 therefore still
    // fails at $32788, because no earlier read lands between the cut and that address.
    for (auto const& c :
         { Case { 0x1E834, "truncated ROM word at $01e834" }, Case { 0x32790, "truncated ROM byte at $032790" },
           Case { 0x32680, "truncated ROM byte at $032788" } }) {
        auto const loaded = load_boss6(fixture::Variant {}.cut(c.size));
        ASSERT_FALSE(loaded) << c.message;
        EXPECT_EQ(loaded.error(), c.message);
        EXPECT_EQ(boss_handler_for_round(fixture::Variant {}.cut(c.size), { 6, 3, 1 }, 5).error(), c.message);
    }
}

TEST(Boss6Handler, HitClassesByFormAndPhase)
{
    Boss6Handler const boss(fixture_boss6());
    struct Case {
        std::uint8_t form;
        Phase phase;
        std::uint16_t box;
        std::int32_t invulnerable;
        std::uint8_t expected;
    };
    // In the first form only Stand and Burst can be hit, at class 3. In the second form Stand,
    // Throw, Leap and Recover give 3 and Burst gives 2. Enter in the first form, Exit in the
    // second, box 0 and any invulnerable time all give 0.
    for (auto const& c :
         { Case { 1, Phase::Stand, 1, 0, 3 }, Case { 1, Phase::Burst, 1, 0, 3 }, Case { 1, Phase::Throw, 1, 0, 0 },
           Case { 1, Phase::Enter, 1, 0, 0 }, Case { 2, Phase::Stand, 1, 0, 3 }, Case { 2, Phase::Throw, 1, 0, 3 },
           Case { 2, Phase::Leap, 1, 0, 3 }, Case { 2, Phase::Recover, 1, 0, 3 }, Case { 2, Phase::Burst, 1, 0, 2 },
           Case { 2, Phase::Exit, 1, 0, 0 }, Case { 2, Phase::Stand, 0, 0, 0 }, Case { 1, Phase::Stand, 1, 5, 0 } }) {
        EnemySlot slot;
        set_phase(slot, c.phase);
        slot.box_id = c.box;
        slot.type_state.start(Boss6State { .invulnerable = c.invulnerable, .form = c.form });
        EXPECT_EQ(boss.hit_class(slot, 256, 2), c.expected) << int(c.form) << " " << int(c.phase);
    }
}

// The boss at slot 0 on open ground; the player on the floor in the middle of the screen.
struct Stage {
    enemies::test::Harness h;
    quillon::test::OpenTerrain terrain;
    Boss6 params = fixture_boss6();
    Boss6Handler boss { params };
    // The boss itself, the slot that its orbs, rocks and pillars name as parent 0.
    EnemySlot slot;
    combat::SpawnRecord record;
    // The last tick's signals, copied because the next tick clears the context's list.
    std::vector<game_types::GameSignal> signals;

    Stage()
    {
        h.dispatching_on_layer(0);
        h.view().camera_x = 1000;
        h.view().camera_y = 100;
        h.view().player_x = 1160;
        h.view().player_y = 300;
        slot.state = enemies::STATE_ACTIVE;
        rom::SpriteMapping box;
        box.header = { 0, 0xF0, 12, 16 };
        // Every mapping id from BASE_MAPPING up to 63 past it gets the same box header.
        for (std::uint16_t id = data::BASE_MAPPING; id < data::BASE_MAPPING + 64; ++id)
            h.mappings[id] = box;
    }
    void tick()
    {
        h.ctx.signals().clear();
        h.sounds.clear();
        // A defeated slot runs update_defeated only while defeat_running is set, so a finished
        // defeat stops calling the handler.
        if (slot.state == enemies::STATE_DEFEATED) {
            if (slot.defeat_running != 0)
                boss.update_defeated(h.ctx, slot, record, terrain);
        } else {
            boss.update(h.ctx, slot, record, terrain);
        }
        // Ages move after the update, so the handler sees the age the tick started with; the orb
        // test reads age before ticking on that basis.
        ++slot.age;
        for (auto& o : h.objects)
            ++o.age;
        signals = h.ctx.signals();
    }
    void run_until(Phase phase, int limit = 2000)
    {
        for (int i = 0; i < limit && this->phase() != phase; ++i)
            tick();
    }
    Phase phase() const { return phase_of<Phase>(slot); }
    void go(Phase phase) { set_phase(slot, phase); }
    Boss6State state() const { return slot.type_state.read<Boss6State>(); }
    template <class T, class V>
    void set(T Boss6State::*field, V value)
    {
        // Boss6State is read as a copy, so changing one field means writing the whole copy back
        // with start.
        auto fight = state();
        fight.*field = static_cast<T>(value);
        slot.type_state.start(fight);
    }
    bool heard(std::uint8_t sound) const
    {
        return std::find(h.sounds.begin(), h.sounds.end(), sound) != h.sounds.end();
    }
    std::vector<std::pair<int, int>> doors() const
    {
        std::vector<std::pair<int, int>> out;
        // Only the last tick's KabukiDoor signals, as door and frame pairs.
        for (auto const& door : test::of_kind<signal::KabukiDoor>(signals))
            out.emplace_back(door.door, door.frame);
        return out;
    }
    std::size_t decoys() const
    {
        return static_cast<std::size_t>(
            std::count_if(h.objects.begin(), h.objects.end(), [](auto const& o) { return is_boss6_decoy(o); }));
    }
};

TEST(Boss6Update, FirstTickPlacesTheBossAndTheDecoy)
{
    Stage s;
    s.tick();
    // The first tick puts the boss 80 pixels into the view, RISE_TIME below camera_y + 104, facing
    // left, with door 5 as its second door and health of form_health plus extra_health; the decoy
    // stands 240 pixels into the view.
    EXPECT_EQ(s.phase(), Phase::Rise);
    EXPECT_EQ(s.slot.x, 1000 + 80);
    EXPECT_EQ(s.slot.y, 100 + 104 + data::RISE_TIME);
    EXPECT_EQ(s.slot.facing_left, 1);
    EXPECT_EQ(s.state().second_door, 5);
    EXPECT_EQ(s.slot.health, s.params.form_health + s.params.extra_health);
    auto const fills = test::ops_of_kind<palette::FillLine>(s.signals);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front().line, 1);
    ASSERT_EQ(s.decoys(), 1u);
    EXPECT_EQ(s.h.objects[0].x, 1000 + 240);
}

TEST(Boss6Update, DoorFramesTurnBothWays)
{
    struct Case {
        Phase phase;
        std::uint8_t facing;
        std::vector<int> frames;
    };
    // The exit toggles the facing first (first form); the enter takes it as the door chose it.
    for (auto const& c :
         { Case { Phase::Exit, 1, { 1, 2, 3, 4, 5, 0 } }, Case { Phase::Exit, 0, { 5, 4, 3, 2, 1, 0 } },
           Case { Phase::Enter, 1, { 1, 2, 3, 4, 5, 0 } }, Case { Phase::Enter, 0, { 5, 4, 3, 2, 1, 0 } } }) {
        Stage s;
        s.tick();
        s.go(c.phase);
        s.slot.facing_left = c.facing;
        s.set(&Boss6State::timer, 0);
        s.set(&Boss6State::door, 4);
        // second_door −1 keeps the door signals to the single door under test.
        s.set(&Boss6State::second_door, -1);
        std::vector<int> frames;
        for (int t = 0; t < 48; ++t) {
            s.tick();
            for (auto const& [door, frame] : s.doors()) {
                EXPECT_EQ(door, 4);
                frames.push_back(frame);
            }
        }
        // Over 48 ticks door 4 steps through frames 1 to 5 or 5 to 1 and then closes on 0, the
        // direction set by the facing.
        EXPECT_EQ(frames, c.frames) << int(c.phase) << " " << int(c.facing);
    }
}

TEST(Boss6Update, ChoiceByScreenPositionAvoidsTheLastDoor)
{
    Stage s;
    struct Case {
        std::int32_t screen_x, screen_y;
        std::size_t row;
    };
    // Screen x below 112, including off the left edge, picks rows 2 or 3 by height. 112 to 207
    // picks rows 0 or 1, and 208 and up picks rows 4 or 5. For example (111, 50) is row 2 and
    // (111, 112) is row 3.
    for (auto const& c : { Case { 111, 50, 2 }, Case { 111, 112, 3 }, Case { 112, 0, 0 }, Case { 207, 200, 1 },
                           Case { 208, 50, 4 }, Case { -5, 120, 3 }, Case { 300, 300, 5 } }) {
        s.h.view().player_x = s.h.view().camera_x + c.screen_x;
        s.h.view().player_y = s.h.view().camera_y + c.screen_y;
        for (std::uint16_t r = 0; r < 5; ++r) {
            s.h.random.set_word(r);
            // The random word r gives the column through Random::slow, modulo five.
            auto const column = combat::Random::slow(r) % 5u;
            auto const row = s.params.attack_rows[c.row];
            // If that column holds door 4, the last door passed to choose_boss6_attack, the next
            // column is taken instead, wrapping from 4 to 0.
            auto const expected = row[column] == 4 ? row[(column + 1) % 5] : row[column];
            EXPECT_EQ(choose_boss6_attack(s.params, s.h.ctx, 4), expected) << c.screen_x << " " << c.screen_y;
        }
    }
}

TEST(Boss6Update, DecoyCountdownBlinkAndDrop)
{
    Stage s;
    s.tick();
    s.go(Phase::Stand);
    s.set(&Boss6State::timer, 0);
    s.tick();
    ASSERT_EQ(s.decoys(), 1u);
    EXPECT_TRUE(s.h.objects[0].break_effect.present()); // open while the boss stands
    EXPECT_EQ(s.state().decoy_open, 1);
    // The player's weapon breaks it.
    s.h.objects[0].active = 0;
    s.tick();
    // Breaking the decoy starts a countdown of 20, already down to 19 after this tick.
    EXPECT_EQ(s.state().decoy_countdown, 19);
    ASSERT_EQ(s.decoys(), 1u);
    EXPECT_FALSE(s.h.objects[0].break_effect.present());
    EXPECT_EQ(s.h.objects[0].hidden, 0); // 20 before this tick: even
    s.tick();
    // With 19 before this tick, an odd value, it is hidden: the blink follows the countdown's
    // parity.
    EXPECT_EQ(s.h.objects[0].hidden, 1);
    for (int i = 0; i < 18; ++i)
        s.tick();
    // Twenty ticks after the break the decoy is gone and the second door is given up.
    EXPECT_EQ(s.state().second_door, -1);
    EXPECT_EQ(s.decoys(), 0u);
}

TEST(Boss6Update, BurstsStopAtTheObjectLimit)
{
    struct Case {
        std::size_t live;
        std::size_t added;
        bool sound;
    };
    // With 0 live objects all four pieces and the sound come; 28 live takes three pieces and no
    // sound; 31 live takes none, so pieces stop at 31 objects.
    for (auto const& c : { Case { 0, 4, true }, Case { 28, 3, false }, Case { 31, 0, false } }) {
        Stage s;
        CombatObject other;
        other.hostile = 1;
        other.active = 1;
        s.h.objects.assign(c.live, other);
        spawn_boss6_burst(s.params, s.h.ctx, 1100, 300, 3);
        EXPECT_EQ(s.h.objects.size(), c.live + c.added) << c.live;
        EXPECT_EQ(s.heard(s.params.burst_sound), c.sound) << c.live;
    }
    // Codes 8..15 fly opposite to 0..7.
    Stage s;
    spawn_boss6_burst(s.params, s.h.ctx, 1100, 300, 2);
    spawn_boss6_burst(s.params, s.h.ctx, 1100, 300, 10);
    // objects[4] is the first piece of the code 10 burst, compared with the first piece of code 2.
    EXPECT_EQ(s.h.objects[0].vx, -s.h.objects[4].vx);
    EXPECT_EQ(s.h.objects[0].vy, -s.h.objects[4].vy);
    EXPECT_EQ(s.h.objects[0].lifetime, BURST_PIECE_LIFETIME);
}

TEST(Boss6Update, AimCodesByQuadrant)
{
    auto const p = fixture_boss6();
    struct Case {
        std::int32_t tx, ty;
        std::uint8_t code;
    };
    // From (100, 100): level right 0, straight up 4, level left 8, straight down 12.
    for (auto const& c : { Case { 200, 100, 0 }, Case { 100, 0, 4 }, Case { 0, 100, 8 }, Case { 100, 200, 12 },
                           Case { 200, 0, 2 }, Case { 0, 200, 10 } })
        EXPECT_EQ(boss6_aim(p, 100, 100, c.tx, c.ty), c.code) << c.tx << " " << c.ty;
}

TEST(Boss6Update, OrbsRiseStopAndAimInTurn)
{
    Stage s;
    s.tick();
    s.go(Phase::Throw);
    // Timer 31 in Throw makes the next tick release the three orbs, with one orb sound each.
    s.set(&Boss6State::timer, 31);
    s.set(&Boss6State::second_door, -1);
    s.tick();
    ASSERT_EQ(s.h.objects.size(), 3u);
    EXPECT_EQ(s.h.objects[0].lifetime, 1000);
    EXPECT_EQ(std::count(s.h.sounds.begin(), s.h.sounds.end(), s.params.orb_sound), 3);

    // A stopped orb drifts by its index and aims after its own wait: j = 0 at q + 131, 1 at q + 72, 2 at q + 101.
    for (std::uint16_t j = 0; j < 3; ++j) {
        Stage o;
        o.tick();
        o.go(Phase::Stand);
        o.set(&Boss6State::second_door, -1);
        CombatObject orb;
        orb.parent = 0;
        orb.hostile = 1;
        orb.active = 1;
        orb.lifetime = static_cast<std::uint16_t>(4000 + j + 3 * 10);
        orb.kind_state.start(Boss6Object {
            .kind = Boss6ObjectKind::Orb, .orb_index = static_cast<std::uint8_t>(j), .stopped = true, .wait = 10 });
        orb.age = 10;
        o.h.objects = { orb };
        int aimed_at = -1;
        // Stops at the tick whose sounds include the aim sound, recording the age that tick
        // started with.
        for (int i = 0; i < 150 && aimed_at < 0; ++i) {
            auto const age = o.h.objects[0].age;
            o.tick();
            if (age == 11) {
                // At age 11 the drift is j − 1 in units of 0x10000: orb 0 moves left, orb 1 stays
                // still, orb 2 moves right.
                EXPECT_EQ(o.h.objects[0].vx, (j - 1) * 0x10000);
            }
            if (o.heard(o.params.aim_sound))
                aimed_at = age;
        }
        // The waits add 131, 72 and 101 to the starting age of 10.
        EXPECT_EQ(aimed_at, (std::array { 141, 82, 111 }[j])) << j;
    }
}

TEST(Boss6Update, PillarsRiseInTurnAndSink)
{
    Stage s;
    s.tick();
    s.go(Phase::Leap);
    s.set(&Boss6State::timer, 0);
    s.set(&Boss6State::door, 5);
    s.slot.facing_left = 1;
    // Leaping from door 5 while facing left sets out three pillars.
    s.tick();
    auto const pillars = std::count_if(s.h.objects.begin(), s.h.objects.end(),
                                       [&](auto const& o) { return o.mapping == s.params.pillar_mapping; });
    ASSERT_EQ(pillars, 3);
    // Keep only the last pillar and walk it through its delay of 120 ticks.
    std::erase_if(s.h.objects, [](auto const& o) { return o.lifetime != 2120; });
    ASSERT_EQ(s.h.objects.size(), 1u);
    std::vector<std::int32_t> ys;
    for (int i = 0; i < 170; ++i) {
        // Forcing Stand each tick holds the boss's own phase while the pillar is watched.
        s.go(Phase::Stand);
        s.tick();
        ys.push_back(s.h.objects[0].y - s.h.ctx.view().camera_y);
    }
    // The pillar sits 288 below the camera at index 100, climbs 10 a tick (278 at 120, 228 at
    // 125), and by 140 is at 216 moving down at 0x12000.
    EXPECT_EQ(ys[100], 288);
    EXPECT_EQ(ys[120], 288 - 10);
    EXPECT_EQ(ys[125], 288 - 60);
    EXPECT_EQ(ys[140], 216);
    EXPECT_EQ(s.h.objects[0].vy, 0x12000);
}

// Through the first form and the change: a hurt above the form's health recoils, one that reaches it blinks,
// then the change runs its palettes and the second form climbs in; a defeat clears the stage once.
TEST(Boss6Update, FormChangeAndDefeat)
{
    Stage s;
    s.tick();
    s.go(Phase::Stand);
    s.set(&Boss6State::timer, 0);
    // One above the form's health, so this hurt keeps the first form and recoils.
    s.slot.health = static_cast<std::uint16_t>(s.params.form_health + 1);
    s.slot.pending_hit = enemies::HIT_HURT;
    s.tick();
    EXPECT_EQ(s.phase(), Phase::Recoil);
    // The recoil brings 24 ticks of invulnerability and gives up the second door.
    EXPECT_EQ(s.state().invulnerable, 24);
    EXPECT_EQ(s.state().second_door, -1);

    s.slot.health = s.params.form_health; // exactly at the line: the change, not a recoil
    s.slot.pending_hit = enemies::HIT_HURT;
    s.tick();
    EXPECT_EQ(s.phase(), Phase::Blink);
    std::vector<Phase> order { Phase::Blink };
    int form_sound_tick = -1, palette_on_form_tick = 0;
    for (int i = 0; i < 600 && s.phase() != Phase::Climb; ++i) {
        // Timer and phase are read before the tick, so form_sound_tick is Change's timer value
        // when the sound plays.
        auto const t = s.state().timer;
        auto const phase = s.phase();
        s.tick();
        if (s.phase() != order.back())
            order.push_back(s.phase());
        if (phase == Phase::Change && s.heard(s.params.form_sound)) {
            form_sound_tick = t;
            palette_on_form_tick = static_cast<int>(test::ops_of_kind<palette::FadeTo>(s.signals).size());
        }
    }
    EXPECT_EQ(order, (std::vector<Phase> { Phase::Blink, Phase::Change, Phase::Climb }));
    // The form sound plays at Change's timer 102, on a tick with no FadeTo palette steps.
    EXPECT_EQ(form_sound_tick, 102);
    EXPECT_EQ(palette_on_form_tick, 0);
    EXPECT_EQ(s.state().form, 2);
    EXPECT_EQ(s.slot.health, s.params.form_health);
    // The second form starts on form_health and enters 160 pixels into the view.
    EXPECT_EQ(s.slot.x, 1000 + 160);

    // Second form: a hurt while standing recovers, one during the burst resumes it where it was.
    s.go(Phase::Stand);
    s.set(&Boss6State::timer, 5);
    s.slot.pending_hit = enemies::HIT_HURT;
    s.tick();
    EXPECT_EQ(s.phase(), Phase::Recover);
    // The Recover timer restarts at 1.
    EXPECT_EQ(s.state().timer, 1);
    s.go(Phase::Burst);
    s.set(&Boss6State::timer, 9);
    s.slot.pending_hit = enemies::HIT_HURT;
    s.tick();
    EXPECT_EQ(s.phase(), Phase::Burst);
    // The burst keeps counting from 9 to 10 despite the hurt.
    EXPECT_EQ(s.state().timer, 10);

    s.go(Phase::Stand);
    s.slot.pending_hit = enemies::HIT_DEFEATED;
    s.slot.state = enemies::STATE_DEFEATED;
    s.slot.defeat_running = 1;
    int clears = 0, ticks = 0, end_ticks = 0;
    bool dying = false;
    while (s.slot.defeat_running != 0 && ticks < 3000) {
        // Read before the tick, so end_ticks counts ticks that began in End.
        bool const ending = s.phase() == Phase::End;
        s.tick();
        ++ticks;
        end_ticks += ending ? 1 : 0;
        dying = dying || s.phase() == Phase::Dying;
        clears += static_cast<int>(test::of_kind<signal::StageClear>(s.signals).size());
    }
    EXPECT_TRUE(dying);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(end_ticks, 180); // the clear comes on the end phase's 180th tick
    EXPECT_EQ(s.slot.state, enemies::STATE_DEFEATED);
    EXPECT_EQ(s.slot.box_id, 0);
}

} // namespace
} // namespace quillon::bosses::boss6_cases
