/*
 * Tests loading the special riding mode for a stage part. Board and horse stages read their fall
 * parameters, sounds, cue list and bob from the fixture ROM and set the player's pose. Stages
 * without a mode, and images whose riding tables are broken, give an empty state and leave the
 * player untouched. Further tests cover the missing-animations error, the autoscroll word's run
 * speed, the cue list selector, and the rider frame chosen for each state.
 */
#include "riding/state.h"

#include "fixture/player_data.h"
#include "fixture/riding_data.h"
#include "fixture/sound_tables.h"
#include "fixture/variant.h"

#include <gtest/gtest.h>

namespace quillon::riding {
namespace {

using fixture::default_fixture;
using player::Player;

// The stage's parts read from the ROM, indexed by the id's part. value() and at() throw if reading
// fails or the part is absent.
stage::PartRecord part_of(rom::RomBytes rom, stage::StageId id)
{
    return stage::read_stage_parts(rom, id.round_index(), id.substage_index()).value().at(id.part);
}

TEST(RidingState, HorseAndBoardLoadWithTheirOperands)
{
    // Two substages of 4-1 and the stage 4-3, all expected to load the same board operands.
    for (stage::StageId id : { stage::StageId { 4, 1, 0 }, stage::StageId { 4, 1, 1 }, stage::StageId { 4, 3, 0 } }) {
        Player player = Player::make(200, 300);
        // The loader writes through the rider into player; the last expectations of the loop check
        // this.
        auto state = load_special_mode(default_fixture(), id, part_of(default_fixture(), id), player::Rider(player));
        ASSERT_TRUE(state) << state.error();
        SCOPED_TRACE(stage::to_string(id));
        EXPECT_EQ(state->kind, KIND_SURF);
        EXPECT_EQ(state->surf, 1);
        EXPECT_EQ(state->fall_params_set, 1u);
        EXPECT_EQ(state->surf_fall,
                  (SurfFall { fixture::SURF_FALL_START, fixture::SURF_FALL_A, fixture::SURF_FALL_B, 2, 8,
                              fixture::RIDE_GRAVITY, 0x030012, fixture::SURF_SPEED, fixture::SURF_WORD_A,
                              fixture::SURF_WORD_B }));
        EXPECT_EQ(state->board_pin, 1u);
        EXPECT_EQ(state->board_pin_anim, fixture::BOARD_PIN_ANIM);
        EXPECT_EQ(state->board_pin_value, fixture::BOARD_PIN_VALUE);
        EXPECT_EQ(state->horse_fall_set, 0u);
        EXPECT_EQ(state->ride_anim, 57u);
        EXPECT_EQ(state->jump_sound, fixture::sound_tables::effect_command(39));
        EXPECT_EQ(state->cue_sound, fixture::sound_tables::effect_command(11));
        // Round 4 reads the second list.
        EXPECT_EQ(state->cues.positions, (std::vector<std::uint32_t> { 0x0180, 0x0300, 0x0480 }));
        // The fixture's sine table is 8.8: the bob is 4 on the rising half, 3 on the falling one.
        for (std::size_t k = 0; k < 64; ++k)
            EXPECT_EQ(state->bob[k], k < 32 ? 4 : 3) << k;
        // The board's ground line is the player's start height, 300 px in 8.8, raised by 4 px.
        EXPECT_EQ(state->ground_y, 300 * 256 - 4 * 256);
        EXPECT_EQ(state->scroll_x, 40 * 256);
        // With the part as read, there is no scroll speed and no auto-run.
        EXPECT_EQ(state->scroll_speed, 0);
        EXPECT_EQ(state->auto_run, 0);
        EXPECT_EQ(player.on_ground, 1);
        EXPECT_EQ(player.animation.frame, 183u);
    }

    Player player = Player::make(100, 300);
    // Set so the check below shows that loading the horse turns him to face right.
    player.facing_left = 1;
    stage::StageId horse { 2, 1, 0 };
    auto state = load_special_mode(default_fixture(), horse, part_of(default_fixture(), horse), player::Rider(player));
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(state->kind, KIND_HORSE);
    EXPECT_EQ(state->surf, 0);
    EXPECT_EQ(state->horse_fall_set, 1u);
    EXPECT_EQ(state->horse_fall,
              (HorseFall { fixture::RIDE_GRAVITY + fixture::HORSE_GRAVITY_EXTRA, fixture::HORSE_COUNT,
                           fixture::HORSE_COUNT + 8, -3 * 16384, fixture::HORSE_SPEED, fixture::HORSE_WORD_A,
                           fixture::HORSE_WORD_B, fixture::HORSE_WORD_C }));
    EXPECT_EQ(state->fall_params_set, 0u);
    EXPECT_EQ(state->board_pin, 0u);
    EXPECT_EQ(state->ride_anim, 49u);
    EXPECT_EQ(state->jump_sound, fixture::sound_tables::effect_command(5));
    EXPECT_EQ(state->cues.positions, (std::vector<std::uint32_t> { 0x0100, 0x0200 }));
    // Unlike the board, the horse's ground line is the start height itself.
    EXPECT_EQ(state->ground_y, 300 * 256);
    EXPECT_EQ(state->mount_frame, 144u);
    EXPECT_EQ(state->settle, 52);
    // 255 in both idle_ticks and last_hold, the values the board poses use when no dash is under
    // way.
    EXPECT_EQ(state->idle_ticks, 255);
    EXPECT_EQ(state->last_hold, 255);
    EXPECT_EQ(state->first_tick, 1);
    EXPECT_EQ(player.facing_left, 0);
    EXPECT_EQ(player.animation.frame, 150u);
}

TEST(RidingState, StagesWithoutARidingModeAndBrokenTablesGiveKindNone)
{
    // The animations are built once a run, as the player's assets load them before any riding state.
    ASSERT_TRUE(player_animation::player_tables(default_fixture()));
    struct Case {
        char const* name;
        fixture::Variant rom;
        stage::StageId id;
    };
    // Writes 64 words of 0x0100 from CUE_POSITIONS_HIGH, so no end value appears among them.
    auto unterminated = [] {
        fixture::Variant v;
        for (std::uint64_t i = 0; i < 64; ++i)
            v.word(CUE_POSITIONS_HIGH + 2 * i, 0x0100);
        return v;
    };
    // 2-2, 4-2 and 1-1 have no riding mode; the other cases use images cut short or with an
    // unterminated cue list. Each must still load without error, as an empty state.
    Case const cases[] = {
        { "2-2", {}, { 2, 2, 0 } },
        { "4-2", {}, { 4, 2, 0 } },
        { "1-1", {}, { 1, 1, 0 } },
        { "board operands past the image", fixture::Variant {}.cut(0x26D00), { 4, 1, 0 } },
        { "horse operands past the image", fixture::Variant {}.cut(0x26D00), { 2, 1, 0 } },
        { "cue list without an end", unterminated(), { 4, 3, 0 } },
        { "board pin past the image", fixture::Variant {}.cut(0x26E99), { 4, 1, 0 } },
    };
    for (auto const& c : cases) {
        Player player = Player::make(100, 300);
        // A copy that proves the player's animation and ground flag are left unchanged.
        Player const before = player;
        auto part = part_of(default_fixture(), c.id);
        auto state = load_special_mode(c.rom, c.id, part, player::Rider(player));
        ASSERT_TRUE(state) << c.name;
        // Every case must equal a default-constructed state.
        EXPECT_EQ(*state, SpecialState {}) << c.name;
        EXPECT_EQ(player.animation, before.animation) << c.name;
        EXPECT_EQ(player.on_ground, before.on_ground) << c.name;
    }
}

// 0 when the animation parser's message comes back unchanged.
int load_horse_without_animations()
{
    // An image cut short so the player animations cannot be parsed. Unlike the cases above, this
    // gives an error, not an empty state.
    fixture::Variant broken = fixture::Variant {}.cut(0x23600);
    stage::StageId id { 2, 1, 0 };
    Player player = Player::make(100, 300);
    auto state = load_special_mode(broken, id, part_of(default_fixture(), id), player::Rider(player));
    // The state's error must be the parser's own message for the same image, passed on unchanged.
    return !state && state.error() == player_animation::parse_player_animations(broken).error() ? 0 : 1;
}

TEST(RidingState, MissingPlayerAnimationsAreReported)
{
    // The animations are built once a run: a fresh process sees the broken image first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with the helper's result, so exit code 0 means the error matched.
    EXPECT_EXIT(std::exit(load_horse_without_animations()), testing::ExitedWithCode(0), "");
}

TEST(RidingState, AutoRunSpeedComesFromTheAutoscrollWord)
{
    struct Case {
        std::uint16_t w13;
        std::int32_t speed;
    };
    // 0x0305 gives +48, and 0x0315, which differs only in bit 4, gives -48; 0x0304 and 0x0301 give
    // no speed. auto_run follows whether the speed is nonzero.
    for (auto [w13, speed] : { Case { 0x0305, 48 }, Case { 0x0315, -48 }, Case { 0x0304, 0 }, Case { 0x0301, 0 } }) {
        stage::StageId id { 2, 1, 0 };
        auto part = part_of(default_fixture(), id);
        // Only word 13, the autoscroll word, changes between cases.
        part.words[13] = w13;
        Player player = Player::make(100, 300);
        auto state = load_special_mode(default_fixture(), id, part, player::Rider(player)).value();
        EXPECT_EQ(state.scroll_speed, speed) << fmt::format("${:04x}", w13);
        EXPECT_EQ(state.auto_run, speed != 0) << fmt::format("${:04x}", w13);
    }
}

TEST(RidingState, CueListSelectorPicksTheList)
{
    // Selectors 0 and 1 both pick the first list, 6 picks the second.
    EXPECT_EQ(read_cue_positions(default_fixture(), 0).value(), (std::vector<std::uint32_t> { 0x100, 0x200 }));
    EXPECT_EQ(read_cue_positions(default_fixture(), 1).value(), (std::vector<std::uint32_t> { 0x100, 0x200 }));
    EXPECT_EQ(read_cue_positions(default_fixture(), 6).value(), (std::vector<std::uint32_t> { 0x180, 0x300, 0x480 }));
    // An image ending 2 bytes past CUE_POSITIONS_LOW fails, with the address of the word it cannot
    // read.
    auto cut = fixture::Variant {}.cut(CUE_POSITIONS_LOW + 2);
    EXPECT_EQ(read_cue_positions(cut, 0).error(), "truncated ROM word at $0377be");
}

TEST(RidingFrame, RiderPoseByState)
{
    // The attack cases take their expected frames from the fixture animations 57 and 49, the
    // ride_anim values set for board and horse below.
    auto const& tables = *player_animation::player_tables(default_fixture()).value();
    auto const& board_attack = fixture::fixture_player_animations().at(57);
    auto const& horse_attack = fixture::fixture_player_animations().at(49);
    struct Case {
        char const* name;
        bool surf;
        void (*set)(SpecialState&, Player&);
        std::int32_t d;
        std::uint64_t frame;
    };
    auto none = [](SpecialState&, Player&) {};
    // Each case starts from a default state and a fresh player, sets a few fields and expects one
    // frame. Hurt wins over kicking. The board kick shows 189, then 188 from kick_pos 0x200 and
    // 187 from 0x300. A board dash needs dir_ticks of 13; 12 stays at the still frame 183.
    Case const cases[] = {
        { "board hurt", true,
          [](SpecialState& s, Player&) {
              s.hurt_ticks = 1;
              s.kicking = 1;
          },
          0, 191 },
        { "board kick start", true,
          [](SpecialState& s, Player&) {
              s.kicking = 1;
              s.kick_pos = 0x1FF;
          },
          0, 189 },
        { "board kick middle", true,
          [](SpecialState& s, Player&) {
              s.kicking = 1;
              s.kick_pos = 0x200;
          },
          0, 188 },
        { "board kick end", true,
          [](SpecialState& s, Player&) {
              s.kicking = 1;
              s.kick_pos = 0x300;
          },
          0, 187 },
        { "board jump wait", true,
          [](SpecialState& s, Player&) {
              s.jump_delay = 4;
              s.airborne = 1;
          },
          0, 192 },
        { "board airborne", true,
          [](SpecialState& s, Player& p) {
              s.airborne = 1;
              p.down_held = 1;
          },
          0, 187 },
        { "board crouch", true, [](SpecialState&, Player& p) { p.down_held = 1; }, 1, 192 },
        { "board still", true, none, 0, 183 },
        { "board dash", true,
          [](SpecialState& s, Player&) {
              s.dir_ticks = 13;
              s.idle_ticks = 7;
              s.last_hold = 7;
          },
          1, 187 },
        { "board dash too short", true,
          [](SpecialState& s, Player&) {
              s.dir_ticks = 12;
              s.idle_ticks = 7;
              s.last_hold = 7;
          },
          1, 183 },
        { "horse hurt", false, [](SpecialState& s, Player&) { s.hurt_ticks = 1; }, 0, 156 },
        { "horse kick", false, [](SpecialState& s, Player&) { s.kicking = 1; }, 0, 165 },
        { "horse rising", false,
          [](SpecialState& s, Player&) {
              // For the horse in the air, vy -193 shows 163, 287 still shows 164, and 288 already
              // shows 165, so the step to falling lies between 287 and 288.
              s.airborne = 1;
              s.vy = -193;
          },
          0, 163 },
        { "horse top", false,
          [](SpecialState& s, Player&) {
              s.airborne = 1;
              s.vy = 287;
          },
          0, 164 },
        { "horse falling", false,
          [](SpecialState& s, Player&) {
              s.airborne = 1;
              s.vy = 288;
          },
          0, 165 },
        { "horse gallop back", false, [](SpecialState& s, Player&) { s.gallop = 20; }, 0, 155 },
        { "horse gallop forward", false, [](SpecialState& s, Player&) { s.gallop = 20; }, 1, 177 },
        { "horse gallop past 5", false, [](SpecialState& s, Player&) { s.gallop = 24; }, 1, 172 },
        // An attack shows its animation, from the first frame when it just started.
        { "board attack", true,
          [](SpecialState& s, Player&) {
              // attack_ticks of 255, an attack just started, shows the animation's first frame;
              // the horse case with 1 shows its last.
              s.attack_ticks = 255;
              s.airborne = 1;
          },
          0, board_attack.frames.front() },
        { "horse attack last frame", false, [](SpecialState& s, Player&) { s.attack_ticks = 1; }, 1,
          horse_attack.frames.back() },
    };
    // Gallop 20 shows 155 with d 0 and 177 with d 1. Gallop 24 gives 172, the first forward frame,
    // as a counter back at step 0 would.
    for (auto const& c : cases) {
        SpecialState s;
        s.surf = c.surf;
        // ride_anim as the loader sets it for the board (57) and the horse (49).
        s.ride_anim = c.surf ? 57 : 49;
        Player player = Player::make(100, 300);
        c.set(s, player);
        EXPECT_EQ(riding_frame(tables, s, player.down_held != 0, c.d), c.frame) << c.name;
    }
}

} // namespace
} // namespace quillon::riding
