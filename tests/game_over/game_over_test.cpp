/*
 * Drives the game-over screen one update at a time through the Over helper, which builds a
 * GameOver from a play fixture's game with a chosen number of continues and collects the sound
 * commands each update hands back. The tests time every state the screen passes through, check
 * which input resets the wait, and check how CONTINUE and END spend or drop continues and which
 * screen takes over. They also cover pointer events, the rolling digit, and texts that cannot be
 * read or placed. The last two tests run the same screens under the host, where the running game
 * itself hands over to them and the saved run follows the choice.
 */
#include "pause/play_fixture.h"

#include "input/input.h"
#include "modes/host.h"
#include "support/bytes.h"

#include <algorithm>
#include <vector>

namespace quillon {
namespace {

using game_over::GameOver;
using game_over::GameOverState;
using input::Button;
using input::button_bit;
using play_screens_test::Play;

using namespace quillon::input::mask;
// Sound command codes the screen emits for the countdown beep and its two tunes; the tests only
// count them in Over::sounds.
constexpr std::uint8_t BEEP = 0xA8;         // effect row 11 of the fixture
constexpr std::uint8_t CHOICE_MUSIC = 0x8E; // music row 14
constexpr std::uint8_t OVER_MUSIC = 0x91;   // music row 17

// Owns the fixture and the screen under test; sounds gathers every command the screen hands over,
// in order and across all updates, so a test can slice it by the size it had before an update.
struct Over {
    Play play;
    std::unique_ptr<GameOver> screen;
    std::vector<std::uint8_t> sounds;

    explicit Over(std::uint8_t continues, rom::RomImage const& image = fixture::default_fixture())
    {
        // Stage {2, 2, 0} and score 4200 are what the continue test later checks: the stage
        // survives a continue and the score is reset to 0.
        auto game = play.game({ 2, 2, 0 }, image);
        play_screens_test::game_in(*game).set_up_for_test({ .score = 4200, .continues_left = continues });
        // The game moves into the screen, so later checks reach it through game_in on the screen
        // or on the screen that replaces it.
        screen = std::make_unique<GameOver>(std::move(game), play.builders);
    }
    std::optional<modes::Transition> press(std::uint16_t held, std::uint16_t pressed = 0)
    {
        // One update with the held and newly pressed masks, then the commands queued by that
        // update are appended to sounds.
        auto transition = screen->update(held, pressed);
        screen->take_sound_commands(sounds);
        return transition;
    }
    // Updates until the state changes or the screen leaves; how many it took.
    int until_change(std::optional<modes::Transition>& left, std::uint16_t held = 0, int limit = 2000)
    {
        GameOverState const from = screen->state();
        int n = 0;
        // Stops on the first update that returns a transition, even if the state is unchanged, or
        // after limit updates; if left is already set the loop never runs and 0 is returned.
        while (n < limit && !left && screen->state() == from) {
            left = press(held);
            ++n;
        }
        return n;
    }
};

TEST(GameOver, WithoutInputTheChoiceCountsDownTenBeepsAndShowsGameOverThenTheLogo)
{
    Over over(2);
    EXPECT_EQ(over.screen->name(), "GameOver");
    std::optional<modes::Transition> left;
    std::vector<std::pair<GameOverState, int>> spans;
    std::vector<int> beeps;
    int update = 0;
    // The state is read before each update, so a span counts the updates that began in that state,
    // and the update that returns the transition counts in the last span.
    while (!left && update < 3000) {
        GameOverState const state = over.screen->state();
        std::size_t const heard = over.sounds.size();
        left = over.press(0);
        ++update;
        // Only the commands this update added are scanned, so each beep is tagged with the 1-based
        // number of the update that produced it.
        for (std::size_t i = heard; i < over.sounds.size(); ++i)
            if (over.sounds[i] == BEEP)
                beeps.push_back(update);
        if (spans.empty() || spans.back().first != state)
            spans.push_back({ state, 0 });
        ++spans.back().second;
    }
    // The spans add up to 1629 updates; ten beeps 68 updates apart take 9 × 68 = 612 of the
    // countdown's 673.
    std::vector<std::pair<GameOverState, int>> const expected {
        { GameOverState::ChoiceFadingIn, 14 }, { GameOverState::Choice, 600 },       { GameOverState::Countdown, 673 },
        { GameOverState::FadingOut, 14 },      { GameOverState::TitleFadingIn, 14 }, { GameOverState::Title, 300 },
        { GameOverState::TitleFadingOut, 14 },
    };
    EXPECT_EQ(spans, expected);
    ASSERT_EQ(beeps.size(), 10u);
    for (std::size_t i = 1; i < beeps.size(); ++i)
        EXPECT_EQ(beeps[i] - beeps[i - 1], 68);
    // Each tune starts once in the whole run, not once per state.
    EXPECT_EQ(std::count(over.sounds.begin(), over.sounds.end(), CHOICE_MUSIC), 1);
    EXPECT_EQ(std::count(over.sounds.begin(), over.sounds.end(), OVER_MUSIC), 1);
    auto logo = play_screens_test::take_replacement(left);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->name(), "OrvoLogo");
    // Letting the countdown run out leaves continues_left at 0, though the screen began with 2.
    EXPECT_EQ(play_screens_test::game_in(*over.screen).session().continues_left, 0) << "over for good";
}

TEST(GameOver, AnyInputRestartsTheWait)
{
    Over over(1);
    std::optional<modes::Transition> left;
    // Runs out the 14 fade-in updates so the test starts in Choice.
    over.until_change(left);
    ASSERT_EQ(over.screen->state(), GameOverState::Choice);
    // A held button never lets the wait run out.
    for (int i = 0; i < 2000; ++i)
        over.press(button_bit(Button::A));
    EXPECT_EQ(over.screen->state(), GameOverState::Choice);
    // A timer still at 600 after 2000 held updates shows the wait is reset to its full length on
    // every update with input, not only on the first press.
    EXPECT_EQ(over.screen->timer(), 600);
    over.until_change(left);
    ASSERT_EQ(over.screen->state(), GameOverState::Countdown);
    // 300 idle updates take the countdown well into its run before C is pressed.
    for (int i = 0; i < 300; ++i)
        over.press(0);
    over.press(button_bit(Button::C));
    EXPECT_EQ(over.screen->state(), GameOverState::Choice) << "input in the countdown goes back to the wait";
    EXPECT_EQ(over.screen->timer(), 600);
}

TEST(GameOver, ContinueSpendsOneAndRestartsThroughTheRoundCard)
{
    Over over(1);
    std::optional<modes::Transition> left;
    over.until_change(left);
    // START given as both held and newly pressed picks the row under the cursor, which starts on
    // CONTINUE.
    over.press(START, START);
    EXPECT_EQ(over.screen->state(), GameOverState::FadingOut);
    EXPECT_EQ(play_screens_test::game_in(*over.screen).session().continues_left, 0)
        << "spent at the moment it is chosen";
    // FadingOut lasts 14 updates, and the last of them returns the replacement.
    EXPECT_EQ(over.until_change(left), 14);
    auto card = play_screens_test::take_replacement(left);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name(), "RoundCard");
    game::Game& game = play_screens_test::game_in(*card);
    // The continue restarts the same stage with the score reset to 0, while the session's top
    // score and the shared screens carry over.
    EXPECT_EQ(game.stage(), (stage::StageId { 2, 2, 0 }));
    EXPECT_EQ(game.combat().run().score, 0u);
    EXPECT_EQ(game.session().continues_left, 0);
    EXPECT_EQ(game.session().top_score, 10000u);
    EXPECT_EQ(game.screens(), over.play.screens);

    // That game's own game over has no continue left and goes straight to GAME OVER.
    GameOver next(std::move(card), over.play.builders);
    EXPECT_EQ(next.state(), GameOverState::TitleFadingIn);
}

TEST(GameOver, EndGoesToTheLogoAtOnce)
{
    Over over(3);
    std::optional<modes::Transition> left;
    over.until_change(left);
    // The cursor starts on CONTINUE; one DOWN reaches END.
    over.press(DOWN, DOWN);
    EXPECT_EQ(over.screen->cursor(), 1);
    over.press(START, START);
    // The game is over for good: no continue is left to take, so the host drops the saved run.
    EXPECT_EQ(play_screens_test::game_in(*over.screen).session().continues_left, 0);
    EXPECT_EQ(over.until_change(left), 14);
    auto logo = play_screens_test::take_replacement(left);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->name(), "OrvoLogo");
}

TEST(GameOver, PointerRowsMoveTheCursorAndAClickChooses)
{
    // The fixture's choice text sits at row 14, column 12: CONTINUE on y 120..127, END on 136..143.
    Over over(2);
    std::optional<modes::Transition> left;
    over.until_change(left);
    // MenuHover takes x then y: y 138 lies in END's band 136..143, so the cursor moves but nothing
    // is chosen.
    over.screen->menu_event(input::MenuHover { 120, 138 });
    EXPECT_EQ(over.screen->cursor(), 1);
    over.press(0);
    EXPECT_EQ(over.screen->state(), GameOverState::Choice) << "a hover does not choose";
    over.screen->menu_event(input::MenuHover { 50, 122 });
    EXPECT_EQ(over.screen->cursor(), 1) << "left of the text";
    // A click moves the cursor to the row under it and chooses it; the choice shows as FadingOut
    // only after the next update.
    over.screen->menu_event(input::MenuClick { 120, 122, false });
    EXPECT_EQ(over.screen->cursor(), 0);
    over.press(0);
    EXPECT_EQ(over.screen->state(), GameOverState::FadingOut);

    Over back(2);
    back.until_change(left);
    // MenuBack chooses END, just as moving to row 1 and pressing START would.
    back.screen->menu_event(input::MenuBack {});
    back.press(0);
    EXPECT_EQ(back.screen->cursor(), 1);
    EXPECT_EQ(back.screen->state(), GameOverState::FadingOut);
}

TEST(GameOver, TheRollingDigitCountsNineToZeroAndSlidesInTheLastEightTicks)
{
    struct Case {
        std::uint16_t timer;
        std::uint8_t digit;
        std::int32_t slide;
    };
    // Each digit lasts 68 ticks, with digit = 9 − timer / 68 down to 0, and slide counts 1..8 over
    // ticks 60..67 of each period; for example, timer 611 = 8 × 68 + 67 gives digit 1 with slide
    // 8, and from 612 on the digit stays 0.
    Case const cases[] = {
        { 0, 9, 0 },   { 59, 9, 0 },  { 60, 9, 1 },  { 67, 9, 8 },  { 68, 8, 0 },
        { 611, 1, 8 }, { 612, 0, 0 }, { 672, 0, 1 }, { 700, 0, 0 },
    };
    for (auto const& c : cases) {
        auto const shown = game_over::rolling_digit(c.timer);
        EXPECT_EQ(shown.digit, c.digit) << c.timer;
        EXPECT_EQ(shown.slide, c.slide) << c.timer;
    }
}

TEST(GameOver, ContinueCountsAboveNineShowAsNine)
{
    // Draws the Choice state with the given continue count and reduces the frame to its checksum.
    auto picture = [](std::uint8_t continues) {
        Over over(continues);
        std::optional<modes::Transition> left;
        over.until_change(left);
        render::Frame frame(render::WIDTH);
        over.screen->draw(frame);
        return frame.checksum();
    };
    // 12 draws exactly like 9, while 8 still draws differently.
    EXPECT_EQ(picture(12), picture(9));
    EXPECT_NE(picture(8), picture(9));
}

// A text that cannot be read, or a choice text too small for its writes, leaves a grey screen that times out alike.
TEST(GameOver, MissingTextsGiveAGreyScreenWithTheSameTiming)
{
    struct Case {
        char const* name;
        std::uint64_t at;
        std::uint16_t width_minus_one, height_minus_one;
    };
    // Each case rewrites the words at at + 6 and at + 8 with a width and a height minus one:
    // 0xFFFF in both makes the countdown label reach past the image, and 11 or 2 shrinks the
    // choice text to 12 columns or 3 rows.
    Case const cases[] = {
        { "countdown label runs past the image", 0xFB46, 0xFFFF, 0xFFFF },
        { "choice text of twelve columns", 0xFAE0, 11, 4 },
        { "choice text of three rows", 0xFAE0, 15, 2 },
    };
    for (auto const& c : cases) {
        rom::RomImage image = fixture::default_fixture();
        test_support::put_word(image, c.at + 6, c.width_minus_one);
        test_support::put_word(image, c.at + 8, c.height_minus_one);
        Over over(1, image);
        // has_texts is false when a text could not be read or placed, and draw then only fills the
        // frame with grey.
        EXPECT_FALSE(over.screen->has_texts()) << c.name;
        render::Frame frame(render::WIDTH);
        over.screen->draw(frame);
        render::Frame grey(render::WIDTH);
        grey.clear({ 36, 36, 36 });
        EXPECT_EQ(frame.checksum(), grey.checksum()) << c.name;
        std::optional<modes::Transition> left;
        int updates = 0;
        while (!left && updates < 3000) {
            left = over.press(0);
            ++updates;
        }
        // The same total as the spans of the first test: the timing does not depend on the texts.
        EXPECT_EQ(updates, 14 + 600 + 673 + 14 + 14 + 300 + 14) << c.name;
    }
}

// The marker stands on the chosen row and moves with the cursor; nothing else in the picture changes.
TEST(GameOver, TheMarkerStandsOnTheChosenRow)
{
    Over over(2);
    std::optional<modes::Transition> left;
    over.until_change(left);
    // Copies the RGB bytes, three per pixel, of a fresh drawing of the current state.
    auto picture = [&] {
        render::Frame frame(render::WIDTH);
        over.screen->draw(frame);
        auto const rgb = frame.rgb();
        return std::vector<std::uint8_t>(rgb.begin(), rgb.end());
    };
    auto const on_continue = picture();
    over.press(DOWN, DOWN);
    ASSERT_EQ(over.screen->cursor(), 1);
    auto const on_end = picture();
    ASSERT_EQ(on_continue.size(), on_end.size());
    // Bounding box of the pixels that differ between the two cursor positions; it starts inverted
    // so that any difference widens it.
    std::int64_t left_x = render::WIDTH, right_x = -1, top = 1000, bottom = -1;
    for (std::size_t i = 0; i < on_end.size(); i += 3) {
        if (std::equal(&on_end[i], &on_end[i] + 3, &on_continue[i]))
            continue;
        auto const x = std::int64_t(i / 3 % render::WIDTH), y = std::int64_t(i / 3 / render::WIDTH);
        left_x = std::min(left_x, x), right_x = std::max(right_x, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    ASSERT_GE(right_x, 0) << "the marker moved";
    // Under 12 columns wide yet at least 16 lines tall: only the marker moved, from one row to the
    // other.
    EXPECT_LT(right_x - left_x, 12) << "one glyph and its shadow wide";
    EXPECT_GE(bottom - top, 16) << "from CONTINUE's row to END's";
}

TEST(GameOver, Picture)
{
    Over over(2);
    std::optional<modes::Transition> left;
    // The first call ends the fade-in and the second the 600-update wait, so the picture is taken
    // 30 updates into the countdown.
    over.until_change(left);
    over.until_change(left);
    for (int i = 0; i < 30; ++i)
        over.press(0);
    play_screens_test::write_picture(*over.screen, "game_over.ppm");
}

} // namespace
} // namespace quillon

namespace quillon {
namespace {

// The running game asks the host for these screens itself: a stage end, a game over and the continue.
TEST(GameOverUnderTheHost, TheGameHandsOverToTheRoundScreenAndTheGameOverScreen)
{
    Play play;
    // The host owns the game, and each tick(held, pressed) advances whichever screen is current.
    modes::Modes host(play.game({ 1, 1, 0 }), *play.builders);
    host.tick(0, 0);
    // Reaches the game through the host every time, since the game moves between screens as they
    // take over.
    auto running = [&]() -> game::Game& { return static_cast<game::GameSession*>(host.game_mut())->game(); };
    // After the skip, one tick and 14 more bring the host back to the game on the next stage.
    running().skip_stage();
    host.tick(0, 0);
    for (int i = 0; i < 14; ++i)
        host.tick(0, 0);
    EXPECT_EQ(host.name(), "Game");
    EXPECT_EQ(running().stage(), (stage::StageId { 1, 2, 0 }));

    // Setting game_over makes the next tick hand the host a GameOver screen.
    running().set_up_for_test({ .continues_left = 1, .game_over = true });
    host.tick(0, 0);
    EXPECT_EQ(host.name(), "GameOver");
    for (int i = 0; i < 14; ++i)
        host.tick(0, 0);
    // START after the 14-update fade-in takes the continue, and the 14-update fade-out then gives
    // way to RoundCard.
    host.tick(START, START);
    for (int i = 0; i < 14; ++i)
        host.tick(0, 0);
    EXPECT_EQ(host.name(), "RoundCard");
    host.tick(START, START);
    // The round card's START leads back to the game within 60 ticks, on the same stage and with
    // the continue spent.
    for (int i = 0; i < 60 && host.name() != "Game"; ++i)
        host.tick(0, 0);
    EXPECT_EQ(host.name(), "Game");
    EXPECT_EQ(running().stage(), (stage::StageId { 1, 2, 0 }));
    EXPECT_EQ(running().session().continues_left, 0);
}

// A game ended for good at its game over leaves nothing to continue: the title no longer offers CONTINUE.
TEST(GameOverUnderTheHost, EndAndTheCountdownRunningOutDropTheSavedRun)
{
    // Runs once choosing END and once letting the countdown run out; both must end on the logo
    // with no saved run.
    for (bool const end : { true, false }) {
        SCOPED_TRACE(end ? "END" : "the countdown ran out");
        Play play;
        modes::Modes host(play.game({ 1, 1, 0 }), *play.builders);
        host.tick(0, 0);
        static_cast<game::GameSession*>(host.game_mut())
            ->game()
            .set_up_for_test({ .continues_left = 2, .game_over = true });
        host.tick(0, 0);
        ASSERT_EQ(host.name(), "GameOver");
        ASSERT_TRUE(host.saved_run().save) << "the game over is a checkpoint";
        for (int i = 0; i < 14; ++i)
            host.tick(0, 0);
        if (end) {
            // DOWN then START picks END; without them the loop below waits out the whole
            // countdown, well inside its 2000 ticks.
            host.tick(DOWN, DOWN);
            host.tick(START, START);
        }
        for (int i = 0; i < 2000 && host.name() == "GameOver"; ++i)
            host.tick(0, 0);
        EXPECT_EQ(host.name(), "OrvoLogo");
        EXPECT_FALSE(host.saved_run().save);
    }
}

} // namespace
} // namespace quillon
