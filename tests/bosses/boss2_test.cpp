/*
 * Tests for the round-2 boss, which reads its parameters from the fixture ROM. The loader tests
 * check decoded values, edge bytes of patched variants, and the exact error text for malformed
 * ones, which the boss factory must pass through unchanged. `Fight` drives the handler tick by
 * tick and moves the slot and combat objects the way the dispatch and combat step would. It
 * gathers every tick's signals and sounds, and state edits go through `edit`, which rewrites the
 * slot's type state. `Children` runs the child pass and `push_drops` alone, and the presentation
 * test checks the health palette signals on their own.
 */
#include "bosses/round2/boss2.h"

#include "../enemies/harness.h"
#include "bosses/factory.h"
#include "enemies/ctx.h"
#include "fixture/boss2_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "sound_ids/sound_ids.h"
#include "support/signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <functional>
#include <numbers>

namespace quillon::bosses::boss2_cases {
namespace {

using combat::CombatObject;
using enemies::EnemySlot;
using game_types::GameSignal;
using game_types::PaletteOp;
namespace palette = game_types::palette;
namespace signal = game_types::signal;
namespace data = fixture::boss2_data;
using Phase = Boss2Phase;
using enemies::types::phase_number;

// ROM offset of the per-phase animation list table: entry n is a big-endian word at 2 * n, holding
// the list's offset from this table's own start.
constexpr std::uint64_t ANIMATION_TABLE = 0x2BE92;

// A failed load records a test failure carrying the loader's message before the loaded parameters
// are returned.
Boss2 fixture_boss2()
{
    auto loaded = load_boss2(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

// Reads the sound id stored at the given row of the effect table; the row must exist in the
// fixture because the result is dereferenced directly.
std::uint8_t effect_row(std::uint8_t row)
{
    return *sound_ids::sound_row_byte(fixture::default_fixture(), sound_ids::SoundTable::Effect, row);
}

// Reads the high byte then the low byte at the phase's table entry and adds the word to the table
// base. If phase 0's bytes were $00 and $20, its list would start at $2BE92 + $20 = $2BEB2.
std::uint64_t list_address(std::size_t phase)
{
    auto const& rom = fixture::default_fixture();
    auto const at = ANIMATION_TABLE + 2 * phase;
    return ANIMATION_TABLE + (std::uint64_t { rom[at] } << 8 | rom[at + 1]);
}

TEST(Boss2Loader, ReadsTheFixture)
{
    auto const b = fixture_boss2();
    // The first field is the animation's step and the second its frame list, as the empty-list
    // edge case below shows.
    EXPECT_EQ(b.animations[phase_number(Phase::Defeat)], (Boss2Animation { 4, { 2, 3 } }));
    EXPECT_EQ(b.animations[phase_number(Phase::Teleport)], (Boss2Animation { 0x20, { 0, 1, 2, 3, 0 } }));
    EXPECT_EQ(b.box_base, data::BOX_BASE);
    EXPECT_EQ(b.image_boxes, (std::array<std::uint16_t, 4> { 0x328, 0x329, 0x32A, 0x32B }));
    // The limit on live enemy-owned objects that the child pass and `push_drops` honour (see the
    // limit test).
    EXPECT_EQ(b.child_limit, 12u);
    EXPECT_EQ(b.spark_count, 6u);
    EXPECT_EQ(b.dust_count, 4u);
    EXPECT_EQ(b.spark_frames, 3);
    // The period is 256 divided by the divisor word, so 8 ticks a frame means a divisor of 32 in
    // the fixture.
    EXPECT_EQ(b.drop_frame_period, 8);
    EXPECT_EQ(b.drop_frame_count, 3);
    // Signed debris bytes $80 and $7F, a quarter pixel a tick each.
    EXPECT_EQ(b.burst_velocities[0], std::make_pair(-128 * 16384, 127 * 16384));
    EXPECT_EQ(b.cycle_sequence[7], 2);
    EXPECT_EQ(b.cycle_palettes[1][0], 0x0E07);
    EXPECT_EQ(b.spark_motions[1], (Boss2Motion { -0x10000, -0x30000, 0, 0x2000 }));
    EXPECT_EQ(b.drop_speeds[3], 0x40000);
    EXPECT_EQ(b.shot_speed_x, 0x10000);
    EXPECT_EQ(b.defeat_rise, -4);
    EXPECT_EQ(b.recover_stun, -1);
    EXPECT_EQ(b.health_palette.palettes.size(), 11u);
    EXPECT_EQ(b.health_palette.palettes[10][15], 0x0A0F);
    EXPECT_EQ(b.teleport_targets[2], (Boss2TeleportTarget { 4, Phase::Drop, 10 }));
    EXPECT_EQ(b.hurt_sounds[1], effect_row(data::HURT_ROWS[1]));
    EXPECT_EQ(
        b.defeat_sound,
        *sound_ids::sound_row_byte(fixture::default_fixture(), sound_ids::SoundTable::Music, data::DEFEAT_MUSIC_ROW));

    // The templates: a walk object of 5 ticks, shots for good, drops that the player's weapons break.
    EXPECT_EQ(b.walk_object_template.lifetime, 5);
    EXPECT_EQ(b.walk_object_template.vx, 1);
    EXPECT_EQ(b.shot_template.mapping, data::SHOT_MAPPING);
    // Shots never end by age; in `Fight::step_objects` only leaving the view ends them.
    EXPECT_EQ(b.shot_template.lifetime, combat::UNLIMITED_LIFETIME);
    EXPECT_EQ(b.drop_template.vy, -0x20000);
    EXPECT_EQ(b.drop_template.ay, 0x4000);
    EXPECT_EQ(b.drop_template.break_effect.effect_mapping, data::BURST_MAPPING);
    EXPECT_EQ(b.drop_template.break_effect.effect_timer, 6);
    EXPECT_EQ(b.drop_template.break_effect.effect_landed, 4);
    EXPECT_EQ(b.burst_sound, effect_row(data::BURST_ROW));
    // Unlike drops, shots carry no break effect, so the player's weapons leave them alone.
    EXPECT_EQ(b.shot_template.break_effect.present(), false);
}

// Each case patches one part of the default fixture into a `Variant`, loads it, and checks a
// single decoded field.
TEST(Boss2Loader, ValuesAtTheirEdges)
{
    // Taken from the unpatched fixture, so the bytes written below land exactly where the loader
    // reads phase 0's list.
    auto const first_list = list_address(0);
    // Step 7, then 15 frame bytes with no $FF end marker; the loader stops after 15 frames.
    std::array<std::uint8_t, 16> const long_list { 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    // Step 9, then the $FF end marker at once.
    std::array<std::uint8_t, 2> const empty_list { 9, 0xFF };
    struct Case {
        char const* name;
        fixture::Variant rom;
        std::function<void(Boss2 const&)> check;
    };
    // The child limit byte reads as its value plus one (0 gives 1, $FF gives 256), the drop period
    // is 256 divided by the divisor and truncated (3 gives 85, 256 gives 1), and $FFFF plus 2 in
    // the image box words wraps to 1.
    Case const cases[] = {
        { "a list without an end has 15 frames", fixture::Variant {}.write(first_list, long_list),
          [](Boss2 const& b) { EXPECT_EQ(b.animations[0].frames.size(), 15u); } },
        { "a list that ends at once has no frames but its step", fixture::Variant {}.write(first_list, empty_list),
          [](Boss2 const& b) {
              EXPECT_EQ(b.animations[0], (Boss2Animation { 9, {} }));
          } },
        { "image boxes wrap at 16 bits", fixture::Variant {}.word(0x2BE7E, 0xFFFF).word(0x2BE8A, 2),
          [](Boss2 const& b) { EXPECT_EQ(b.image_boxes[0], 1); } },
        { "a child limit byte of $FF is 256", fixture::Variant {}.byte(0x2B29D, 0xFF),
          [](Boss2 const& b) { EXPECT_EQ(b.child_limit, 256u); } },
        { "a child limit byte of 0 is 1", fixture::Variant {}.byte(0x2B29D, 0),
          [](Boss2 const& b) { EXPECT_EQ(b.child_limit, 1u); } },
        { "a drop divisor of 3 gives 85 ticks a frame", fixture::Variant {}.word(0x25F90, 3),
          [](Boss2 const& b) { EXPECT_EQ(b.drop_frame_period, 85); } },
        { "a divisor of 256 gives a frame a tick", fixture::Variant {}.word(0x25F90, 256),
          [](Boss2 const& b) { EXPECT_EQ(b.drop_frame_period, 1); } },
    };
    // ASSERT ends the test at the first case that fails to load and names it.
    for (auto const& c : cases) {
        auto const loaded = load_boss2(c.rom);
        ASSERT_TRUE(loaded) << c.name << ": " << loaded.error();
        c.check(*loaded);
    }
}

// Each variant must fail with this exact text, whether it is loaded directly or through the
// factory for round {2, 3, 1}.
TEST(Boss2Loader, StopsAtTheFirstFailureWithItsMessage)
{
    // Cutting one byte past the list's start keeps its step byte but drops the first frame byte,
    // so the loader reports a truncated byte rather than a truncated word.
    auto const first_list = list_address(0);
    struct Case {
        fixture::Variant rom;
        std::string message;
    };
    Case const cases[] = {
        { fixture::Variant {}.cut(ANIMATION_TABLE), "truncated ROM word at $02be92" },
        { fixture::Variant {}.cut(first_list + 1), fmt::format("truncated ROM byte at ${:06x}", first_list + 1) },
        // The cartridge's divisions and its colour-group index, which a tick must not meet out of range.
        { fixture::Variant {}.word(0x25F7C, 0), "Boss2 drop frame count at $25f7c is 0" },
        { fixture::Variant {}.word(0x25F90, 0), "Boss2 drop frame divisor at $25f90 is 0, not 1 to 256" },
        { fixture::Variant {}.word(0x25F90, 257), "Boss2 drop frame divisor at $25f90 is 257, not 1 to 256" },
        { fixture::Variant {}.byte(0x2BDF3, 70),
          "Boss2 colour cycle offset at $2bdf3 is $46, past the 5 colour groups" },
    };
    for (auto const& c : cases) {
        auto const loaded = load_boss2(c.rom);
        ASSERT_FALSE(loaded) << c.message;
        EXPECT_EQ(loaded.error(), c.message);
        EXPECT_EQ(boss_handler_for_round(c.rom, { 2, 3, 1 }, 1).error(), c.message);
    }
    // 69 is the last colour-cycle offset the loader accepts; 70 is the first it rejects.
    ASSERT_TRUE(load_boss2(fixture::Variant {}.byte(0x2BDF3, 69)));
}

TEST(Boss2Handler, NameAndHitClasses)
{
    auto const handler = boss_handler_for_round(fixture::default_fixture(), { 2, 3, 1 }, 1);
    ASSERT_TRUE(handler) << handler.error();
    EXPECT_EQ((*handler)->name(), "Boss2 $2B104");
    // The box id for this call is the first frame box, `BOX_BASE`.
    EXPECT_EQ((*handler)->box_id(256), data::BOX_BASE);
    EXPECT_TRUE((*handler)->player_contact());
    // For this call the screen attack's damage of 5 comes back unchanged.
    EXPECT_EQ((*handler)->screen_attack_damage(256, 5), 5);
    struct Case {
        Phase phase;
        bool multi_image;
        bool animation_ended;
        std::uint16_t stun;
        std::uint8_t expected;
    };
    // Setup, Defeat and Clear never take hits. A sweep takes them only when not stunned, a
    // multi-image hover gives class 7, and a shot phase whose animation has ended gives 3.
    for (auto const& c : { Case { Phase::Setup, false, false, 0, 0 }, Case { Phase::Defeat, false, false, 0, 0 },
                           Case { Phase::Clear, true, false, 0, 0 }, Case { Phase::Sweep, false, false, 0, 3 },
                           Case { Phase::Sweep, false, false, 1, 0 }, Case { Phase::Hover, true, false, 0, 7 },
                           Case { Phase::Shoot, false, true, 0, 3 } }) {
        // A fresh slot per case. The state is started into `type_state`, which is where
        // `hit_class` reads the multi-image and animation-ended flags.
        EnemySlot slot;
        set_phase(slot, c.phase);
        slot.stun = c.stun;
        Boss2State state {};
        state.multi_image = c.multi_image;
        state.animation_ended = c.animation_ended;
        slot.type_state.start(state);
        EXPECT_EQ((*handler)->hit_class(slot, 256, 2), c.expected)
            << phase_number(c.phase) << " " << c.multi_image << " " << c.stun;
    }
}

// A 1024-step sine table scaled to 16384, rounded to nearest: entry 256 is 16384 and entry 768 is
// -16384, so a quarter turn is 256 steps.
std::vector<std::int16_t> sine_table()
{
    std::vector<std::int16_t> table(1024);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * double(i) / 1024)));
    return table;
}

// The boss in its arena with boxes for its frames and the player's body; the test moves it as the dispatch would.
struct Fight {
    enemies::test::Harness h;
    enemies::test::UniformMap terrain { 0 };
    // Built from a freshly loaded copy of the fixture parameters. `p` is declared after `boss`, so
    // it is initialised from the handler's own parameters.
    Boss2Handler boss { fixture_boss2() };
    Boss2 const& p = boss.params();
    EnemySlot slot;
    combat::SpawnRecord record;
    std::vector<GameSignal> signals; // of every tick since the last clear
    // Sounds of every tick, gathered like `signals`, while `h.sounds` holds only the latest
    // tick's.
    std::vector<std::uint8_t> sounds;

    // Every boss frame box gets the same 16 by 24 header, and mapping 1 gets the player body's 8
    // by 16 header. The camera is placed on the arena, the player stands at x 60 on the floor, and
    // the active slot starts with 32 health at y 312.
    Fight()
    {
        h.tables.sine_table = sine_table();
        h.tables.debris_frames = { 77 };
        h.tables.sparkle_frames = { 88 };
        rom::SpriteMapping box;
        box.header = { 0, 0xE8, 16, 24 };
        for (std::uint16_t i = 0; i < data::FRAME_COUNT; ++i)
            h.mappings[static_cast<std::uint16_t>(data::BOX_BASE + i)] = box;
        box.header = { 0xF8, 0xF0, 8, 16 };
        h.mappings[1] = box;
        h.dispatching_on_layer(0);
        h.view().camera_x = data::ARENA_CAMERA_X;
        h.view().camera_y = data::ARENA_CAMERA_Y;
        h.view().player_x = 60;
        h.view().player_y = data::ARENA_FLOOR_Y;
        slot.state = enemies::STATE_ACTIVE;
        slot.health = 32;
        slot.y = 312;
    }
    // Joins the whole position and its 16-bit fraction into one 64-bit fixed-point value, adds a
    // 16.16 velocity and splits the result. Position 10 with fraction $8000 plus $18000 gives
    // $C0000: position 12, fraction 0.
    static void advance(std::int32_t& pos, std::uint16_t& frac, std::int32_t v)
    {
        auto const moved = (std::int64_t { pos } << 16 | frac) + v;
        pos = static_cast<std::int32_t>(moved >> 16);
        frac = static_cast<std::uint16_t>(moved & 0xFFFF);
    }
    // Objects move and end as the combat step would move and end them.
    void step_objects()
    {
        // Inactive objects are skipped. Acceleration is added before the move, so each step
        // already uses the new velocity.
        for (auto& o : h.objects) {
            if (o.active == 0)
                continue;
            ++o.age;
            o.vx += o.ax;
            o.vy += o.ay;
            advance(o.x, o.x_frac, o.vx);
            advance(o.y, o.y_frac, o.vy);
            // Out of view means more than 400 pixels across or 300 pixels up or down from the
            // screen's centre, which is the camera plus (160, 112).
            bool const out = std::abs(o.x - h.ctx.view().camera_x - 160) > 400
                || std::abs(o.y - h.ctx.view().camera_y - 112) > 300;
            // An object ends when its age reaches its lifetime: a lifetime of 5 ends it in its
            // fifth step.
            if (out || (o.lifetime != combat::UNLIMITED_LIFETIME && o.age >= o.lifetime))
                o.active = 0;
        }
    }
    // The order matters: objects step first, then the per-tick signals, sounds and player effect
    // are cleared, so what the update emits can be read alone. The slot moves only after the
    // update has set its velocity.
    void tick()
    {
        step_objects();
        h.ctx.signals().clear();
        h.sounds.clear();
        // Cleared each tick so the defeat test sees only the effect requested in that tick.
        h.ctx.requests().set_player_effect(0);
        if (slot.state == enemies::STATE_DEFEATED)
            boss.update_defeated(h.ctx, slot, record, terrain);
        else
            boss.update(h.ctx, slot, record, terrain);
        signals.insert(signals.end(), h.ctx.signals().begin(), h.ctx.signals().end());
        sounds.insert(sounds.end(), h.sounds.begin(), h.sounds.end());
        ++slot.age;
        // The damage of a hit counts for one update only.
        slot.damage_taken = 0;
        // A defeated slot whose defeat is not running stays where it is.
        if (slot.state == enemies::STATE_DEFEATED && slot.defeat_running != 1)
            return;
        slot.vx += slot.ax;
        slot.vy += slot.ay;
        advance(slot.x, slot.x_frac, slot.vx);
        advance(slot.y, slot.y_frac, slot.vy);
    }
    Phase phase() const { return phase_of<Phase>(slot); }
    Boss2State state() const { return slot.type_state.read<Boss2State>(); }
    // Reads a copy of the state, edits it, and starts the type state again with the edited copy.
    template <class Edit>
    void edit(Edit edit)
    {
        auto s = state();
        edit(s);
        slot.type_state.start(s);
    }
    // Ticks until the phase is reached or the limit runs out, then asserts the phase was reached.
    void run_until(Phase phase, int limit = 2000)
    {
        for (int i = 0; i < limit && this->phase() != phase; ++i)
            tick();
        ASSERT_EQ(this->phase(), phase);
    }
    // Records each change of phase, starting with the current one. The `seen.size() == 1` term
    // keeps ticking when the run starts in the target phase, so the result then runs from it, away
    // and back to it.
    std::vector<Phase> phases_until(Phase phase, int limit = 3000)
    {
        std::vector<Phase> seen { this->phase() };
        for (int i = 0; i < limit && (seen.size() == 1 || this->phase() != phase); ++i) {
            tick();
            if (this->phase() != seen.back())
                seen.push_back(this->phase());
        }
        return seen;
    }
    template <class Kind>
    std::size_t count() const
    {
        // Counts matching signals gathered since `signals` was last cleared, not just the latest
        // tick's.
        return test::of_kind<Kind>(signals).size();
    }
};

TEST(Boss2Fight, SpiralsInThenSweeps)
{
    Fight f;
    // The setup tick gives the boss one more than its starting health, a state of 1 that nothing
    // hits, its home x and the entrance sound.
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Entrance);
    EXPECT_EQ(f.slot.health, data::START_HEALTH + 1);
    EXPECT_EQ(f.slot.state, 1) << "nothing hits it while it sets up";
    EXPECT_EQ(f.state().home_x, 232);
    EXPECT_EQ(f.sounds, std::vector<std::uint8_t> { effect_row(data::ENTRANCE_ROW) });
    // Four images a quarter turn apart, one a tick: the radius shrinks by 2 and the turn ends at 256 (32 ticks).
    std::vector<std::int32_t> xs;
    // Each tick places one image, so x changes from tick to tick.
    for (int i = 0; i < 4; ++i) {
        f.tick();
        xs.push_back(f.slot.x);
    }
    EXPECT_NE(xs[0], xs[1]);
    EXPECT_EQ(f.slot.stun, 1);
    EXPECT_EQ(f.slot.state, enemies::STATE_ACTIVE);
    f.run_until(Phase::Sweep);
    // The age counts the setup tick as well as the 32 turn ticks.
    EXPECT_EQ(f.slot.age, 33u);
    EXPECT_EQ(f.state().sweep_ticks, f.p.sweep_time);
    // The player is on the left: the sweep's home point leaves to the right first.
    EXPECT_EQ(f.state().sweep_step(), 4);
}

TEST(Boss2Fight, TheSweepEndsInATeleportChosenByTheRandomWord)
{
    struct Case {
        std::uint16_t random;
        Phase phase;
        std::int32_t x;
    };
    // 0 steps to 1 (choice 0); 2 to 11 (choice 2); 4 to 21 (choice 4); 1 to 6, 31 and 156: two retries, choice 4.
    // Choice 0 places the boss by one more step: 6 is below $8000 and takes the whole word 416.
    for (auto const& c : { Case { 0, Phase::Hover, 416 }, Case { 2, Phase::Charge, 60 }, Case { 4, Phase::Drop, 96 },
                           Case { 1, Phase::Drop, 96 } }) {
        Fight f;
        f.run_until(Phase::Sweep);
        // A sweep with no ticks left ends in the next tick, which draws the teleport choice.
        f.edit([](Boss2State& s) { s.sweep_ticks = 0; });
        // The random word is set just before the tick that reads it for the choice.
        f.h.random.set_word(c.random);
        f.tick();
        ASSERT_EQ(f.phase(), Phase::Teleport);
        // The teleport runs on to the chosen pattern, which starts at its target x and the shared
        // teleport y.
        f.run_until(c.phase);
        EXPECT_EQ(f.slot.x, c.x) << c.random;
        EXPECT_EQ(f.slot.y, f.p.teleport_y);
    }
    // A random word of $8000 or more takes only the low byte of the target.
    Fight f;
    f.run_until(Phase::Sweep);
    f.edit([](Boss2State& s) { s.sweep_ticks = 0; });
    f.h.random.set_word(0);
    f.tick();
    // Set after the choice tick, so this word is read for the placement, not for the choice.
    f.h.random.set_word(0x2000); // steps to $A001
    f.run_until(Phase::Hover);
    EXPECT_EQ(f.slot.x, 0xA0);
    // The hover's own sound is the last one heard on arrival.
    EXPECT_EQ(f.sounds.back(), effect_row(data::HOVER_ROW));
}

TEST(Boss2Fight, EveryPatternReturnsToTheSweep)
{
    struct Case {
        std::uint16_t random;
        std::vector<Phase> phases;
        std::uint16_t (*mapping)(Boss2 const&); // of what the pattern leaves behind
        std::uint8_t (*sound)(Boss2 const&);
    };
    // Random words 0, 2 and 4 choose the hover, charge and drop patterns.
    for (auto const& c : { Case { 0,
                                  { Phase::Teleport, Phase::Hover, Phase::March, Phase::Sweep },
                                  [](Boss2 const& p) { return p.walk_object_template.mapping; },
                                  [](Boss2 const& p) { return p.walk_object_sounds[0]; } },
                           Case { 2,
                                  { Phase::Teleport, Phase::Charge, Phase::Shoot, Phase::WindDown, Phase::Sweep },
                                  [](Boss2 const& p) { return p.shot_template.mapping; },
                                  [](Boss2 const& p) { return p.shot_sound; } },
                           Case { 4,
                                  { Phase::Teleport, Phase::Drop, Phase::Sweep },
                                  [](Boss2 const& p) { return p.drop_template.mapping; },
                                  [](Boss2 const& p) { return p.drop_sound; } } }) {
        Fight f;
        f.run_until(Phase::Sweep);
        f.edit([](Boss2State& s) { s.sweep_ticks = 0; });
        f.h.random.set_word(c.random);
        f.tick();
        // Cleared after the choice tick, so only the pattern's own sounds are searched.
        f.sounds.clear();
        EXPECT_EQ(f.phases_until(Phase::Sweep), c.phases) << c.random;
        // Each pattern leaves its own objects and sounds: the marchers, the shots or the drops.
        EXPECT_TRUE(std::any_of(f.h.objects.begin(), f.h.objects.end(), [&](auto const& o) {
            return o.mapping == c.mapping(f.p);
        })) << c.random;
        EXPECT_NE(std::find(f.sounds.begin(), f.sounds.end(), c.sound(f.p)), f.sounds.end()) << c.random;
    }
}

TEST(Boss2Fight, AHurtTeleportsOnlyFromTheSweep)
{
    for (auto const from : { Phase::Sweep, Phase::Hover }) {
        Fight f;
        f.run_until(Phase::Sweep);
        // The phase is forced after the run, so the hurt starts from either a sweep or a hover.
        set_phase(f.slot, from);
        f.slot.health = 1;
        f.slot.damage_taken = 1; // the health before the hit was 2: palette 1
        f.slot.pending_hit = enemies::HIT_HURT;
        // Cleared so the first signal seen is the hurt tick's palette.
        f.signals.clear();
        f.tick();
        // Cleared after the hurt tick, so the count below covers only the tick that leaves the
        // hurt.
        f.h.ambient.clear();
        ASSERT_EQ(f.phase(), Phase::Hurt);
        EXPECT_EQ(f.signals.front(),
                  (GameSignal { signal::Palette { palette::SetLine { f.p.health_palette.palettes[1], 1 } } }));
        EXPECT_EQ(f.slot.stun, 5) << "the hit stun, one tick spent";
        f.tick();
        // Only a hurt from the sweep goes on to a teleport; from the hover it returns to the
        // sweep.
        EXPECT_EQ(f.phase(), from == Phase::Sweep ? Phase::Teleport : Phase::Sweep);
        // The loader's recover stun of -1, stored as 16 bits.
        EXPECT_EQ(f.slot.stun, 0xFFFF) << "the recover stun";
        EXPECT_EQ(f.count<signal::WobbleOff>(), 1u);
        // health 1 is 1 mod 3: the first hurt sound, then dust and sparks around the boss and a glint
        EXPECT_EQ(f.h.sounds.front(), effect_row(data::HURT_ROWS[0]));
        // 4 dust, 6 sparks and one glint with the fixture's counts: 11 ambient objects.
        EXPECT_EQ(f.h.ambient.size(), f.p.dust_count + f.p.spark_count + 1);
    }
}

TEST(Boss2Fight, TheDefeatBouncesThenClearsTheStageOnce)
{
    Fight f;
    f.run_until(Phase::Sweep);
    // The player is moved to the left edge before the defeat starts.
    f.h.view().player_x = 20;
    // Marks the slot as the combat code does when a hit defeats it, with the defeat running.
    f.slot.pending_hit = enemies::HIT_DEFEATED;
    f.slot.state = enemies::STATE_DEFEATED;
    f.slot.defeat_running = 1;
    f.edit([](Boss2State& s) { s.animation_ended = false; }); // the sweep's animation had not just ended
    f.signals.clear();
    f.tick();
    ASSERT_EQ(f.phase(), Phase::Defeat);
    EXPECT_EQ(f.signals[0],
              (GameSignal { signal::Palette { palette::SetLine { f.p.health_palette.palettes[0], 1 } } }));
    EXPECT_EQ(f.h.sounds.front(), f.p.defeat_sound);
    int ticks = 0;
    // Ticks until the slot is no longer live, at most 1000 times; every falling tick asks for
    // player effect 6.
    while (f.slot.live() && ticks++ < 1000) {
        f.tick();
        EXPECT_EQ(f.h.ctx.requests().player_effect(), 6);
    }
    EXPECT_EQ(ticks, 129) << "the animation's 128 ticks of falling, then the clear";
    EXPECT_EQ(f.count<signal::StageClear>(), 1u);
    // Over 128 ticks, one launch every 64 ticks gives two fall sounds.
    EXPECT_EQ(std::count(f.sounds.begin(), f.sounds.end(), effect_row(data::FALL_ROW)), 2) << "launched every 64 ticks";
    EXPECT_GE(std::count(f.sounds.begin(), f.sounds.end(), effect_row(data::BOUNCE_ROW)), 1);
    EXPECT_EQ(f.slot.state, enemies::STATE_DEFEATED);
    // Its box is cleared, so nothing can hit the fallen boss.
    EXPECT_EQ(f.slot.box_id, 0);
    EXPECT_FALSE(f.slot.live()) << "the dispatch runs it no more";
}

TEST(Boss2Fight, ColourCyclingRunsEveryTickButInTheDropRecovery)
{
    Fight f;
    f.edit([](Boss2State& s) { s.tick = 3; }); // the update's first tick is 4
    // Set directly into the sweep, without running the entrance.
    set_phase(f.slot, Phase::Sweep);
    f.tick();
    // Reads only the current tick's palette ops, because `tick` clears the context's signals
    // first.
    auto const cycling = [&] { return test::palette_ops(f.h.ctx.signals()); };
    // The expected half line: seven colours counting up from the cycle palette's first entry, then
    // $0102.
    palette::HalfLine entries {};
    for (std::uint16_t i = 0; i < 7; ++i)
        entries[i] = static_cast<std::uint16_t>(0x0E07 + i);
    entries[7] = 0x0102;
    // Tick 4: the falling component at its top step, then the second cycle step's group and colours.
    EXPECT_EQ(cycling(),
              (std::vector<PaletteOp> { palette::SetEntry { 0xE0, 2, 9 }, palette::SetEntries { entries, 3, 5 },
                                        palette::SetEntry { 0x0103, 3, 13 } }));
    // In the next tick only the falling component steps, from $E0 down to $C0.
    f.tick();
    EXPECT_EQ(cycling(), (std::vector<PaletteOp> { palette::SetEntry { 0xC0, 2, 9 } }));
    // The drop's recovery fades the lines back itself.
    set_phase(f.slot, Phase::Drop);
    // Sets the drop phase's cursor and tick count to a point in its recovery.
    f.edit([](Boss2State& s) {
        s.cursor = 0x400;
        s.drop_ticks = 5;
    });
    f.tick();
    // The recovery writes no single entries, so the colour cycling has not run.
    for (auto const& op : cycling())
        EXPECT_FALSE(std::holds_alternative<palette::SetEntry>(op));
}

// The child pass on its own: objects of the boss at slot 0.
struct Children {
    enemies::test::Harness h;
    Boss2 p = fixture_boss2();

    // Only the sine table and sparkle frames are set, since the child pass here needs no debris
    // frames.
    Children()
    {
        h.tables.sine_table = sine_table();
        h.tables.sparkle_frames = { 88 };
        h.dispatching_on_layer(0);
    }
    // Copies the template object, makes the boss at slot 0 its parent unless `own` is false, and
    // sets its y. The returned reference lives in a vector, so it holds only until the next `add`.
    CombatObject& add(CombatObject const& object, std::int32_t y, bool own = true)
    {
        h.objects.push_back(object);
        auto& added = h.objects.back();
        if (own)
            added.parent = 0;
        added.y = y;
        return added;
    }
    // Burst fragments are spawned with the shot's mapping, so live objects with that mapping count
    // as fragments.
    std::size_t fragments() const
    {
        return static_cast<std::size_t>(std::count_if(h.objects.begin(), h.objects.end(), [&](auto const& o) {
            return o.active == 1 && o.mapping == p.shot_template.mapping;
        }));
    }
};

TEST(Boss2Children, DropsSettleThenBurstOnceTheBossSweeps)
{
    Children c;
    // A drop at its settling height, aged 17.
    c.add(c.p.drop_template, c.p.drop_settle_y).age = 17;
    boss2::child_pass(c.p, c.h.ctx, Phase::Sweep);
    auto const& drop = c.h.objects[0];
    // The pass in which it settles does not burst it, even in a sweep.
    EXPECT_EQ(drop.settled, 1) << "the tick of settling only settles";
    EXPECT_EQ(drop.active, 1);
    EXPECT_EQ(drop.vx, 1);
    EXPECT_EQ(drop.vy, 0);
    // Age 17 at 8 ticks a frame is frame 17 / 8 = 2, written to `attr` as frame times 4.
    EXPECT_EQ(drop.attr, 2 * 4) << "age 17 is frame 2 of 3";
    // The next pass in the sweep bursts the settled drop: the drop ends, one spinning burst piece
    // appears, 8 fragments start from the first burst velocity, and the burst sound plays.
    boss2::child_pass(c.p, c.h.ctx, Phase::Sweep);
    EXPECT_EQ(c.h.objects[0].active, 0);
    ASSERT_EQ(c.h.ambient.size(), 1u);
    EXPECT_EQ(c.h.ambient[0].kind, combat::AmbientKind::SpinningPiece);
    EXPECT_EQ(c.h.ambient[0].mapping, data::BURST_MAPPING);
    EXPECT_EQ(c.fragments(), 8u);
    EXPECT_EQ(c.h.objects[1].vx, -128 * 16384);
    EXPECT_EQ(c.h.objects[1].vy, 127 * 16384);
    EXPECT_EQ(c.h.sounds, std::vector<std::uint8_t> { c.p.burst_sound });
    // Settled drops bob in other phases and stay.
    Children d;
    // Outside the sweep a settled drop stays live: its y is its settle height after one pass, and
    // its bob angle has moved by one bob step.
    d.add(d.p.drop_template, d.p.drop_settle_y).settled = 1;
    d.h.objects[0].settle_y = 300;
    boss2::child_pass(d.p, d.h.ctx, Phase::Drop);
    EXPECT_EQ(d.h.objects[0].active, 1);
    EXPECT_EQ(d.h.objects[0].y, 300);
    EXPECT_EQ(d.h.objects[0].bob_angle, d.p.drop_bob_speed);
}

TEST(Boss2Children, TheLimitSkipsDropsAndFragmentsButNotSplashesOrSounds)
{
    struct Case {
        std::size_t others;
        std::size_t fragments;
        std::size_t drops;
    };
    // The limit is 12 live enemy-owned objects, whoever owns them; a burst frees its drop's place first.
    for (auto const& c : { Case { 0, 8, 4 }, Case { 2, 8, 2 }, Case { 11, 1, 0 }, Case { 12, 0, 0 } }) {
        Children k;
        // These objects have no boss parent, yet they count toward the limit.
        for (std::size_t i = 0; i < c.others; ++i)
            k.add(k.p.walk_object_template, 0, false);
        k.add(k.p.drop_template, k.p.drop_settle_y).settled = 1;
        // A shot at the floor height splashes in this pass.
        k.add(k.p.shot_template, k.p.shot_floor_y);
        boss2::child_pass(k.p, k.h.ctx, Phase::Sweep);
        EXPECT_EQ(k.fragments(), c.fragments) << c.others;
        // The splash and the burst piece are ambient, which the limit does not touch, so both
        // appear even when no fragment fits.
        EXPECT_EQ(k.h.ambient.size(), 2u) << "a splash and the burst particle";
        EXPECT_EQ(k.h.sounds.size(), 1u);
        auto const before = k.h.objects.size();
        // Adds drops up to the room left by the fragments.
        boss2::push_drops(k.p, k.h.ctx, 100, 200);
        EXPECT_EQ(k.h.objects.size() - before, c.drops) << c.others;
    }
}

TEST(Boss2Children, AShotBelowTheFloorSplashesInTheTickItIsFired)
{
    Fight f;
    set_phase(f.slot, Phase::Shoot);
    f.edit([](Boss2State& s) {
        s.cursor = 0x100; // an odd frame, on a shot tick
        s.shot_offset = -72;
    });
    // The boss stands at the shot floor, so the shot starts at or below it.
    f.slot.y = f.p.shot_floor_y;
    f.tick();
    // The shot is spawned and ended in the same tick.
    ASSERT_EQ(f.h.objects.size(), 1u);
    EXPECT_EQ(f.h.objects[0].active, 0);
    EXPECT_EQ(f.h.objects[0].x, f.slot.x - f.p.shot_offset_x) << "fired to the side of a";
    EXPECT_EQ(f.h.sounds, std::vector<std::uint8_t> { effect_row(data::SHOT_ROW) });
    auto const splash = std::find_if(f.h.ambient.begin(), f.h.ambient.end(),
                                     [](auto const& a) { return a.kind == combat::AmbientKind::Sparkle; });
    ASSERT_NE(splash, f.h.ambient.end());
    // 88 is the sparkle frame that the harness tables were given.
    EXPECT_EQ(splash->mapping, 88);
    EXPECT_EQ(splash->vy, -1);
}

TEST(Boss2Presentation, HealthPaletteOverAllLines)
{
    auto p = fixture_boss2();
    // A start health of 10; a health of start plus 1 restores the base palette on all four lines.
    p.start_health = 10;
    std::vector<GameSignal> out;
    boss2::show_health_palette(p, out, p.start_health + 1);
    ASSERT_EQ(out.size(), 4u);
    for (std::uint8_t line = 0; line < 4; ++line)
        EXPECT_EQ(out[line], GameSignal { signal::Palette { palette::RestoreBase { line } } });
    out.clear();
    boss2::fade_lines_to_health_palette(p, out, 1);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], GameSignal { signal::Palette { palette::FadeToBase { 0 } } });
    EXPECT_EQ(out[1], (GameSignal { signal::Palette { palette::FadeTo { p.health_palette.palettes[1], 1 } } }));
    EXPECT_EQ(out[3], GameSignal { signal::Palette { palette::FadeToBase { 3 } } });
}

} // namespace
} // namespace quillon::bosses::boss2_cases
