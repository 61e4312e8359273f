/*
 * Tests for the round screens: the stage-clear screen made from a finished game, and the round
 * card shown before a game. Each test drives a RoundScreen by calling update with a button mask
 * until it returns a transition. It then checks the phase timings, the tally's score steps, the
 * bonus table, the card's sprite table and scroll, and which mode takes over. Play supplies the
 * builders and screens shared by the game, the screen and its replacement. run_screen and
 * stage_clear give the tests a common way to step a screen and to build one.
 */
#include "pause/play_fixture.h"

#include "fixture/play_screens.h"
#include "input/input.h"
#include "support/bytes.h"

namespace quillon::round_screen_cases {
namespace {

using input::Button;
using input::button_bit;
using play_screens_test::Play;
using round_screens::Phase;
using round_screens::RoundScreen;

using namespace quillon::input::mask;
// Counted among the sound command bytes drained after each tally update.
constexpr std::uint8_t TALLY_TICK = 0xA8; // effect row 11 of the fixture

// Reaches the game inside any mode, whether a round screen or the mode that replaced it.
game::Game& held(modes::Mode& mode) { return play_screens_test::game_in(mode); }

// The updates at which the phase changed, and the transition that ended the screen.
struct ScreenRun {
    // Each pair is the update count at which a new phase was first seen, and that phase.
    std::vector<std::pair<int, Phase>> changes;
    std::optional<modes::Transition> end;
    // Counts every update call, including the one that returned the transition.
    int updates = 0;
};

// Steps the screen with the same mask as both arguments until a transition comes back or the limit
// is hit. A substage end, for example, returns on update 14 with no phase change recorded.
ScreenRun run_screen(RoundScreen& screen, int limit, std::uint16_t pressed = 0)
{
    ScreenRun run;
    Phase last = screen.phase();
    while (run.updates < limit && !run.end) {
        run.end = screen.update(pressed, pressed);
        ++run.updates;
        // The update that ends the screen is left out, so its phase never shows up as a change.
        if (!run.end && screen.phase() != last) {
            last = screen.phase();
            run.changes.push_back({ run.updates, last });
        }
    }
    return run;
}

// The factory returns a generic mode; the cast assumes it built a RoundScreen, and ownership moves
// into the returned pointer.
std::unique_ptr<RoundScreen> stage_clear(Play& play, modes::ModePtr game)
{
    auto mode = RoundScreen::stage_clear(std::move(game), play.builders);
    return std::unique_ptr<RoundScreen>(static_cast<RoundScreen*>(mode.release()));
}

TEST(RoundScreen, ASubstageEndFadesOutForFourteenTicksAndLoadsTheNextSubstage)
{
    Play play;
    // Substage 1 of stage 1 is followed by substage 2, so the screen only fades out and skips the
    // clear and card phases.
    auto screen = stage_clear(play, play.game({ 1, 1, 0 }));
    EXPECT_EQ(screen->name(), "Game");
    ScreenRun run = run_screen(*screen, 100);
    EXPECT_EQ(run.updates, 14);
    EXPECT_TRUE(run.changes.empty()) << "no clear, no card";
    auto next = play_screens_test::take_replacement(run.end);
    ASSERT_TRUE(next);
    game::Game& game = held(*next);
    EXPECT_EQ(game.stage(), (stage::StageId { 1, 2, 0 }));
    EXPECT_TRUE(game.presentation().fade_in.running());
    EXPECT_EQ(game.screens(), play.screens) << "the next stage hands over to the same screens";
}

TEST(RoundScreen, ARoundEndRunsItsPhasesForTheirFixedTimes)
{
    Play play;
    auto game_mode = play.game({ 1, 3, 0 });
    game::Game& game = held(*game_mode);
    game.set_up_for_test({ .score = 5000,
        .health = 3,
        .max_health = 8,
        .round = game::Session::Round { .threw = true, .used_ninjutsu = true } });
    auto screen = stage_clear(play, std::move(game_mode));
    // The last substage of round 1 leads to round 2's first stage.
    ASSERT_EQ(screen->target(), (stage::StageId { 2, 1, 0 }));
    std::vector<std::uint8_t> sounds;
    ScreenRun run;
    Phase last = screen->phase();
    std::vector<std::uint32_t> scores;
    while (run.updates < 2000 && !run.end) {
        run.end = screen->update(0, 0);
        ++run.updates;
        screen->take_sound_commands(sounds);
        // Scores are taken while the tally runs and on the update that leaves it. Entering gives
        // 5000, the first step 6000, and the step that ends the tally 6500, before last moves on.
        if (screen->phase() == Phase::Tally || last == Phase::Tally)
            scores.push_back(held(*screen).combat().run().score);
        if (!run.end && screen->phase() != last)
            run.changes.push_back({ run.updates, last = screen->phase() });
        if (screen->phase() == Phase::Portrait) {
            EXPECT_TRUE(screen->has_portrait());
        }
    }
    // Only the health bonus is earned: 3 x 500 goes in as 1000 and 500.
    int const tally = 2;
    // Each entry adds the previous phase's length to the last: fade 14, portrait 140, title 119,
    // tally 2, tally done 137, clear fade 14, card 641.
    std::vector<std::pair<int, Phase>> const expected {
        { 14, Phase::Portrait },
        { 14 + 140, Phase::Title },
        { 14 + 140 + 119, Phase::Tally },
        { 14 + 140 + 119 + tally, Phase::TallyDone },
        { 14 + 140 + 119 + tally + 137, Phase::ClearFadeOut },
        { 14 + 140 + 119 + tally + 137 + 14, Phase::Card },
        { 14 + 140 + 119 + tally + 137 + 14 + 641, Phase::CardFadeOut },
    };
    EXPECT_EQ(run.changes, expected);
    // The card fade-out that follows lasts 53 to 56 updates before the game is handed back.
    EXPECT_GE(run.updates - expected.back().first, 53);
    EXPECT_LE(run.updates - expected.back().first, 56);
    EXPECT_EQ(scores, (std::vector<std::uint32_t> { 5000, 6000, 6500 })) << "on entering the tally, then its two steps";
    auto next = play_screens_test::take_replacement(run.end);
    ASSERT_TRUE(next);
    EXPECT_EQ(held(*next).stage(), (stage::StageId { 2, 1, 0 }));
    EXPECT_FALSE(held(*next).session().round.threw) << "a new round starts with clear flags";
    // The sounds gathered over the whole run hold each music command exactly once.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 0x8A), 1) << "round clear music";
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 0x89), 1) << "round card music";
}

TEST(RoundScreen, TheTallyGivesAtMostAThousandPointsATickWithATickSoundEveryEighth)
{
    Play play;
    auto game_mode = play.game({ 1, 3, 0 });
    game::Game& game = held(*game_mode);
    game.set_up_for_test({ .score = 0,
        .health = 5,
        .max_health = 5,
        .ninjutsu_stock = 2,
        .extra_life = game::ExtraLife { 50000, 1000000 } });
    // The top score starts below the final score, so the tally must lift it.
    game.set_top_score(10000);
    std::uint8_t const lives = game.combat().run().lives;
    auto screen = stage_clear(play, std::move(game_mode));
    while (screen->phase() != Phase::Tally)
        screen->update(0, 0);
    EXPECT_TRUE(screen->perfect());
    // The five bonuses add to 102500, all of which the tally pays out.
    EXPECT_EQ(screen->bonuses(), (std::array<std::uint32_t, 5> { 30000, 10000, 2500, 10000, 50000 }));
    (void)play_screens_test::sounds(*screen);
    std::uint32_t before = held(*screen).combat().run().score;
    int ticks = 0, tick_sounds = 0;
    while (screen->phase() == Phase::Tally) {
        screen->update(START, START); // the tally cannot be skipped
        std::uint32_t const now = held(*screen).combat().run().score;
        // Unsigned difference, so a score that fell would fail here as a huge step.
        EXPECT_LE(now - before, 1000u);
        before = now;
        auto const bytes = play_screens_test::sounds(*screen);
        tick_sounds += int(std::count(bytes.begin(), bytes.end(), TALLY_TICK));
        ++ticks;
    }
    // 30 + 10 + 3 (1000, 1000, 500) + 10 + 50 updates.
    EXPECT_EQ(ticks, 103);
    EXPECT_EQ(held(*screen).combat().run().score, 102500u);
    EXPECT_EQ(held(*screen).session().top_score, 102500u) << "the tally raises the top score";
    // The score passes 50000 during the tally, which grants exactly one life.
    EXPECT_EQ(held(*screen).combat().run().lives, lives + 1) << "and passes the extra-life score once";
    // One tick every eighth update gives 103 / 8 = 12, within one.
    EXPECT_NEAR(tick_sounds, 103 / 8, 1);
}

TEST(RoundScreen, BonusesFollowTheRoundsFlags)
{
    struct Case {
        char const* name;
        bool threw, ninjutsu, damaged;
        std::uint8_t health, max_health, stock;
        std::array<std::uint32_t, 5> bonuses;
        bool perfect;
    };
    // In these rows the third amount is 500 per health point (6 gives 3000), and the second is
    // 5000 per ninjutsu stock unless a ninjutsu was used. The last amount is paid only when the
    // round is perfect.
    Case const cases[] = {
        { "everything kept", false, false, false, 6, 6, 3, { 30000, 15000, 3000, 10000, 50000 }, true },
        { "a shuriken thrown", true, false, false, 6, 6, 3, { 0, 15000, 3000, 10000, 0 }, false },
        { "a ninjutsu used", false, true, false, 6, 6, 3, { 30000, 0, 3000, 10000, 0 }, false },
        { "damaged but healed", false, false, true, 6, 6, 3, { 30000, 15000, 3000, 10000, 0 }, false },
        { "not at full health", false, false, false, 4, 6, 0, { 30000, 0, 2000, 0, 0 }, false },
    };
    Play play;
    auto mode = play.game();
    game::Game& game = held(*mode);
    // One game is reused, and each case overwrites the fields it names.
    for (auto const& c : cases) {
        game.set_up_for_test({ .health = c.health,
            .max_health = c.max_health,
            .ninjutsu_stock = c.stock,
            .round = game::Session::Round { .threw = c.threw, .used_ninjutsu = c.ninjutsu, .damaged = c.damaged } });
        auto const bonuses = round_screens::round_bonuses(game);
        EXPECT_EQ(bonuses.amounts, c.bonuses) << c.name;
        EXPECT_EQ(bonuses.perfect, c.perfect) << c.name;
    }
}

TEST(RoundScreen, TheCardBeforeAGameLastsItsTimeAndSkipJumpsToTheFadeOut)
{
    Play play;
    auto card = RoundScreen::around_game(play.game({ 3, 1, 0 }), play.builders);
    auto* screen = static_cast<RoundScreen*>(card.get());
    EXPECT_EQ(screen->name(), "RoundCard");
    EXPECT_TRUE(screen->has_card_art());
    for (int i = 0; i < 20; ++i)
        screen->update(0, 0);
    // After 20 updates a fade at full speed would have reached step 14.
    EXPECT_LT(screen->fade().step, 14) << "the card fades in at quarter speed";
    // START skips the rest of the card at once and restarts the fade from out(0).
    screen->update(START, START);
    EXPECT_EQ(screen->phase(), Phase::CardFadeOut);
    EXPECT_EQ(screen->fade(), render::Fade::out(0));
    ScreenRun run = run_screen(*screen, 100);
    EXPECT_GE(run.updates, 53);
    EXPECT_LE(run.updates, 56);
    auto game = play_screens_test::take_replacement(run.end);
    ASSERT_TRUE(game);
    EXPECT_EQ(held(*game).stage(), (stage::StageId { 3, 1, 0 }));
    EXPECT_TRUE(held(*game).presentation().fade_in.running());
    // Leaving the card queues the stage's current music again.
    EXPECT_EQ(held(*game).sound().pending_music, held(*game).sound().current_music) << "the stage music starts again";
}

TEST(RoundScreen, TheCardMarksEveryRoundSoFarWithTheComingOneALineUp)
{
    using namespace fixture::play_screens;
    // Round index 2 draws markers for rounds 0 to 2, so three sprite entries are used.
    auto card = round_screens::build_card_art(fixture::default_fixture(), 2);
    ASSERT_TRUE(card) << card.error();
    auto const& sat = card->vdp.sat;
    EXPECT_EQ(sat[0][2], 0xA001);
    EXPECT_EQ(sat[1][2], 0xA001);
    EXPECT_EQ(sat[2][2], 0xC001) << "the coming round";
    EXPECT_EQ(sat[1][1] & 0xFF, 2) << "linked on";
    // The low byte of word 1 links to the next entry; 0 ends the list.
    EXPECT_EQ(sat[2][1] & 0xFF, 0) << "the last entry ends the list";
    EXPECT_EQ(sat[3], (std::array<std::uint16_t, 4> {})) << "later rounds are not drawn";
    // Mapping 880's one piece sits 4 pixels left of and above the record's point.
    EXPECT_EQ(sat[2][0], MARKER_Y - 16 - 4 + 128);
    EXPECT_EQ(sat[2][3], MARKER_X + 64 - 4 + 128);

    std::uint16_t const scroll = card_scroll(2);
    struct Case {
        std::uint32_t t;
        std::int32_t moved;
    };
    // Nothing moves until t 120. After that the plane B line scroll moves one pixel per tick (125
    // gives 5) until it reaches card_scroll(2), and the marker's x moves with it.
    for (auto const c : { Case { 0, 0 }, Case { 120, 0 }, Case { 125, 5 }, Case { 600, scroll } }) {
        card->animate(fixture::default_fixture(), c.t);
        EXPECT_EQ(card->vdp.line_scroll[100].plane_b, -c.moved) << c.t;
        EXPECT_EQ(card->vdp.sat[2][3], MARKER_X + 64 - 4 - c.moved + 128) << c.t;
    }

    // Round index 7 is past the seven marker records and the six portraits, so both builders
    // report an error.
    auto eighth = round_screens::build_card_art(fixture::default_fixture(), 7);
    ASSERT_FALSE(eighth);
    EXPECT_EQ(eighth.error(), "round card has seven marker records");
    auto portrait = round_screens::build_portrait(fixture::default_fixture(), 7);
    ASSERT_FALSE(portrait);
    EXPECT_EQ(portrait.error(), "round clear has portraits only for rounds 1..6");
}

TEST(RoundScreen, MarkersThatWouldOverflowTheSpriteTableAreLeftOutWhole)
{
    rom::SpriteMapping wide;
    wide.pieces.assign(12, rom::SpritePiece { 1, 1, 0, 0, 0x0001 });
    std::vector<round_screens::MarkerRecord> const seven(7, { 10, 20, 0x8000 });
    struct Case {
        char const* name;
        rom::SpriteMapping mapping;
        std::size_t records;
        std::size_t placed;
    };
    // Markers are placed whole or not at all. Twelve pieces for each of seven rounds need 84
    // entries, over the 80 available, so none are placed.
    Case const cases[] = {
        { "six rounds of twelve pieces fit in 72 entries", wide, 6, 72 },
        { "seven rounds need 84 of the 80", wide, 7, 0 },
        { "a mapping without pieces places nothing", rom::SpriteMapping {}, 7, 0 },
    };
    for (auto const& c : cases) {
        vdp::Vdp vdp;
        auto const markers = round_screens::place_markers(vdp, c.mapping, std::span(seven).first(c.records));
        EXPECT_EQ(markers.size(), c.placed) << c.name;
        // When nothing fits the table stays as built. Otherwise the last placed entry closes the
        // link list.
        if (c.placed == 0)
            EXPECT_EQ(vdp.sat, vdp::Vdp {}.sat) << c.name;
        else
            EXPECT_EQ(vdp.sat[c.placed - 1][1] & 0xFF, 0) << c.name;
    }
}

// A card whose art cannot be read still shows its texts over black.
TEST(RoundScreen, BrokenCardDataLeavesTheArtOutAndTheScreenRuns)
{
    // The copy keeps the shared fixture image unchanged for other tests.
    rom::RomImage image = fixture::default_fixture();
    // The raw map claims far more cells than the image holds.
    test_support::put_word(image, 0xE90E + 6, 0xFFFF);
    test_support::put_word(image, 0xE90E + 8, 0xFFFF);
    Play play;
    auto card = RoundScreen::around_game(play.game({ 1, 1, 0 }, image), play.builders);
    auto* screen = static_cast<RoundScreen*>(card.get());
    EXPECT_FALSE(screen->has_card_art());
    render::Frame frame(render::WIDTH);
    // Drawing must succeed without the card art.
    screen->draw(frame);
    ScreenRun run = run_screen(*screen, 1000);
    // Even with broken art the card still reaches its replacement within 1000 updates.
    EXPECT_TRUE(play_screens_test::replaces(run.end));
}

// Stands in for an ending mode. It keeps the game it was handed, never returns a transition and
// draws nothing.
struct EndingStub final : modes::Mode {
    modes::ModePtr game;
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override { return std::nullopt; }
    void draw(render::Frame&) override { }
    std::string_view name() const override { return "Ending"; }
    std::optional<game_types::GameOptions> options() const override { return std::nullopt; }
    void set_options(game_types::GameOptions const&) override { }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }
};

TEST(RoundScreen, TheLastStageGoesFromTheFadeOutToTheEnding)
{
    Play play;
    // The hook receives the finished game and returns the mode that replaces the clear screen.
    play.builders->ending = [](modes::ModePtr game) -> modes::ModePtr {
        auto ending = std::make_unique<EndingStub>();
        ending->game = std::move(game);
        return ending;
    };
    auto screen = stage_clear(play, play.game({ 7, 3, 0 }));
    // The final stage has no next stage, so only the 14-update fade-out runs before the hand-off.
    EXPECT_FALSE(screen->target());
    ScreenRun run = run_screen(*screen, 100);
    EXPECT_EQ(run.updates, 14);
    auto ending = play_screens_test::take_replacement(run.end);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->name(), "Ending");

    // Without an ending in the build the finished game comes back complete.
    Play bare;
    // Play without an ending builder: the finished game itself is handed back.
    auto alone = stage_clear(bare, bare.game({ 7, 3, 0 }));
    run = run_screen(*alone, 100);
    auto game = play_screens_test::take_replacement(run.end);
    ASSERT_TRUE(game);
    EXPECT_TRUE(held(*game).session().game_complete);
}

// Writes pictures at fixed points for viewing by eye: the card after 300 updates, the portrait 20
// updates in, and the clear screen 40 updates into the tally. It asserts nothing.
TEST(RoundScreen, Pictures)
{
    Play play;
    auto card = RoundScreen::around_game(play.game({ 3, 1, 0 }), play.builders);
    for (int i = 0; i < 300; ++i)
        card->update(0, 0);
    play_screens_test::write_picture(*card, "round_card.ppm");

    auto game_mode = play.game({ 1, 3, 0 });
    held(*game_mode).set_up_for_test({ .score = 23400 });
    auto clear = stage_clear(play, std::move(game_mode));
    while (clear->phase() != Phase::Portrait)
        clear->update(0, 0);
    for (int i = 0; i < 20; ++i)
        clear->update(0, 0);
    play_screens_test::write_picture(*clear, "round_clear_portrait.ppm");
    while (clear->phase() != Phase::Tally)
        clear->update(0, 0);
    for (int i = 0; i < 40; ++i)
        clear->update(0, 0);
    play_screens_test::write_picture(*clear, "round_clear.ppm");
}

} // namespace
} // namespace quillon::round_screen_cases
