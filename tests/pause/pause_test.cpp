/*
 * Drives the pause screen over a fresh run at stage 1-1-0 on the fixture, one update at a time,
 * checking its states, the transitions it returns, the sound commands it queues and the text panel
 * it builds. Paused pairs the shared screen builders with one Pause, so each case starts from a
 * new screen, and most cases first open it to the menu. Pointer events, a panel block too small in
 * a changed image, and the host's hand-over during play are covered too.
 */
#include "pause/play_fixture.h"

#include "fixture/play_screens.h"
#include "fixture/rom_builder.h"
#include "input/input.h"
#include "modes/host.h"
#include "sound_ids/sound_ids.h"
#include "support/bytes.h"

namespace quillon {
namespace {

using input::Button;
using input::button_bit;
using pause::Pause;
using pause::PauseState;
using play_screens_test::Play;

using namespace quillon::input::mask;
constexpr std::uint8_t OPEN_SOUND = 0xAB;   // effect row 14 of the fixture
constexpr std::uint8_t RESUME_SOUND = 0xE6; // sample row 6

struct Paused {
    Play play;
    std::unique_ptr<Pause> pause;

    explicit Paused(rom::RomImage const& image = fixture::default_fixture())
    {
        pause = std::make_unique<Pause>(play.game({ 1, 1, 0 }, image), play.builders);
    }
    // Passes the same mask as both of update's arguments and returns whatever transition that
    // update yields.
    std::optional<modes::Transition> press(std::uint16_t buttons) { return pause->update(buttons, buttons); }
    // Up to the menu: 17 updates.
    void open()
    {
        for (int i = 0; i < 17; ++i)
            press(0);
        ASSERT_EQ(pause->state(), PauseState::Menu);
    }
};

TEST(Pause, OpensOverSeventeenUpdatesInWhichStartDoesNothing)
{
    Paused p;
    // The open sound is already queued once the screen is built, before any update.
    EXPECT_EQ(play_screens_test::sounds(*p.pause).back(), OPEN_SOUND);
    std::vector<PauseState> seen;
    for (int i = 0; i < 17; ++i) {
        EXPECT_FALSE(p.press(START));
        seen.push_back(p.pause->state());
    }
    // Start is ignored throughout: eight updates roll the panel down, eight settle it, and the
    // seventeenth leaves the menu showing.
    std::vector<PauseState> expected(8, PauseState::RollingDown);
    expected.insert(expected.end(), 8, PauseState::Settling);
    expected.push_back(PauseState::Menu);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(p.pause->name(), "Pause");
    EXPECT_EQ(p.pause->volume_scale(), 0.3);
}

TEST(Pause, StartInTheMenuResumesNineUpdatesLaterWithTheResumeSoundAndTheGameUntouched)
{
    Paused p;
    p.open();
    auto const position = play_screens_test::game_in(*p.pause).player().pixel_position();
    (void)play_screens_test::sounds(*p.pause);
    EXPECT_FALSE(p.press(START));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(p.press(0)) << i;
    // Start plus eight idle updates return nothing; the ninth hands back the same game with its
    // player unmoved.
    auto resumed = p.press(0);
    auto game = play_screens_test::take_replacement(resumed);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->name(), "Game");
    EXPECT_EQ(play_screens_test::game_in(*game).player().pixel_position(), position);
    auto const bytes = play_screens_test::sounds(*p.pause);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), RESUME_SOUND);
}

TEST(Pause, DirectionsStepTheNinjutsuChoiceRoundFourWithASound)
{
    struct Case {
        char const* name;
        std::uint8_t from;
        std::uint16_t pressed;
        std::uint8_t to;
    };
    auto const up = button_bit(Button::Up), down = button_bit(Button::Down);
    auto const left = button_bit(Button::Left), right = button_bit(Button::Right);
    // Choices run 0 to 3 and wrap; opposite directions cancel each other, and a vertical press
    // takes precedence over a horizontal one, so down with left steps forward.
    Case const cases[] = {
        { "up from the first gives the last", 0, up, 3 },
        { "down from the last gives the first", 3, down, 0 },
        { "up and down cancel, so right counts", 1, std::uint16_t(up | down | right), 2 },
        { "left steps back", 2, left, 1 },
        { "down wins over left", 1, std::uint16_t(down | left), 2 },
    };
    auto const sound = sound_ids::event_sound_id(fixture::default_fixture(), 7);
    ASSERT_TRUE(sound);
    for (auto const& c : cases) {
        Paused p;
        p.open();
        play_screens_test::game_in(*p.pause).choose_ninjutsu(c.from);
        (void)play_screens_test::sounds(*p.pause);
        p.press(c.pressed);
        EXPECT_EQ(play_screens_test::game_in(*p.pause).combat().weapons().ninjutsu_byte, c.to) << c.name;
        EXPECT_EQ(play_screens_test::sounds(*p.pause), std::vector<std::uint8_t> { *sound }) << c.name;
    }
}

TEST(Pause, ThePromptGoesBackOnBOrStartAndQuitsOnC)
{
    Paused p;
    p.open();
    // B opens the prompt and Start there goes back to the menu; the next B pair opens and closes
    // it again before the last B reopens it.
    p.press(B);
    EXPECT_EQ(p.pause->state(), PauseState::QuitPrompt);
    p.press(START);
    EXPECT_EQ(p.pause->state(), PauseState::Menu) << "Start in the prompt does not resume";
    p.press(B);
    p.press(B);
    EXPECT_EQ(p.pause->state(), PauseState::Menu);
    p.press(B);
    // Sets a score of 12000 so the title can be checked to carry it as the top score.
    play_screens_test::game_in(*p.pause).set_up_for_test({ .score = 12000 });

    // The checkpoint is wanted once, on the update that accepted the quit; the title comes 15 updates after it.
    int checkpoints = 0;
    std::optional<modes::Transition> left;
    for (int i = 0; i <= 15 && !left; ++i) {
        left = p.press(i == 0 ? C : 0);
        // Counts the updates without a transition on which a checkpoint is wanted; exactly one is
        // expected, and the transition lands on i = 15.
        checkpoints += !left && p.pause->wants_checkpoint();
        EXPECT_EQ(bool(left), i == 15) << i;
    }
    EXPECT_EQ(checkpoints, 1);
    auto title = play_screens_test::take_replacement(left);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->name(), "Title");
    auto const* shown = dynamic_cast<title::Title const*>(title.get());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->menu_shown());
    EXPECT_EQ(shown->context().top_score, 12000u);
    EXPECT_EQ(play_screens_test::sounds(*p.pause).back(), 0xFF);
}

TEST(Pause, ThePanelHoldsTheTopScoreAndTheChosenName)
{
    using namespace fixture::play_screens;
    Paused p;
    std::vector<std::uint8_t> const& text = p.pause->text();
    // The panel is nine rows of PAUSE_WIDTH bytes; columns 19 to 26 of row 3 hold the top score
    // right-aligned in eight places, blank when it is zero.
    ASSERT_EQ(text.size(), 9 * PAUSE_WIDTH);
    std::string const score(text.begin() + 3 * PAUSE_WIDTH + 19, text.begin() + 3 * PAUSE_WIDTH + 27);
    EXPECT_EQ(score, "   10000");
    EXPECT_EQ(p.pause->row(), PAUSE_ROW);
    ASSERT_EQ(p.pause->names().size(), 4u);
    EXPECT_EQ(p.pause->names()[3].substr(0, 5), "MIJIN");

    Play play;
    auto game = play.game();
    play_screens_test::game_in(*game).set_top_score(0);
    Pause zero(std::move(game), play.builders);
    EXPECT_EQ(std::string(zero.text().begin() + 3 * PAUSE_WIDTH + 19, zero.text().begin() + 3 * PAUSE_WIDTH + 27),
              std::string(8, ' '));
}

// A block too small for the panel is never written into: the screen resumes at once.
TEST(Pause, AShortPauseTextResumesAtOnce)
{
    struct Case {
        char const* name;
        std::uint16_t width_minus_one, height_minus_one;
    };
    // Each case shrinks one side of the block read at 0xB286, whose words at offsets 6 and 8 are
    // stored as size minus one: 8 rows where the panel has nine, or 4 columns.
    Case const cases[] = { { "eight rows", 39, 7 }, { "four columns", 3, 8 } };
    for (auto const& c : cases) {
        rom::RomImage image = fixture::default_fixture();
        test_support::put_word(image, 0xB286 + 6, c.width_minus_one);
        test_support::put_word(image, 0xB286 + 8, c.height_minus_one);
        Paused p(image);
        (void)play_screens_test::sounds(*p.pause);
        // With no room for the panel, the screen starts already rolling up and builds no text, and
        // the first update returns a replacement with only the resume sound.
        EXPECT_EQ(p.pause->state(), PauseState::RollingUp) << c.name;
        EXPECT_TRUE(p.pause->text().empty()) << c.name;
        auto resumed = p.press(0);
        EXPECT_TRUE(play_screens_test::replaces(resumed)) << c.name;
        EXPECT_EQ(play_screens_test::sounds(*p.pause), std::vector<std::uint8_t> { RESUME_SOUND }) << c.name;
    }
}

TEST(Pause, PointerEventsBecomeButtonsForTheNextUpdate)
{
    using namespace fixture::play_screens;
    // The panel's top in pixels, taking PAUSE_ROW as a text row of eight pixels; the cases'
    // heights are offsets below it.
    std::int32_t const top = 8 * PAUSE_ROW;
    struct Case {
        char const* name;
        input::MenuEvent event;
        std::uint8_t choice;
        PauseState state;
    };
    // From choice 1: x 200 is the right half and steps forward, x 100 the left half and steps
    // back, and x 10 lies outside; an alternate click reverses the step.
    Case const cases[] = {
        { "right half of the ninjutsu row: next", input::MenuClick { 200, top + 60, false }, 2, PauseState::Menu },
        { "alternate click on that row: previous", input::MenuClick { 200, top + 60, true }, 0, PauseState::Menu },
        { "left half: previous", input::MenuClick { 100, top + 60, false }, 0, PauseState::Menu },
        { "the quit line asks", input::MenuClick { 100, top + 84, false }, 1, PauseState::QuitPrompt },
        { "the panel resumes", input::MenuClick { 100, top + 10, false }, 1, PauseState::RollingUp },
        { "Back resumes", input::MenuBack {}, 1, PauseState::RollingUp },
        { "outside the columns: nothing", input::MenuClick { 10, top + 60, false }, 1, PauseState::Menu },
    };
    for (auto const& c : cases) {
        Paused p;
        p.open();
        play_screens_test::game_in(*p.pause).choose_ninjutsu(1);
        // The event only queues buttons; the following update applies them.
        p.pause->menu_event(c.event);
        p.press(0);
        EXPECT_EQ(play_screens_test::game_in(*p.pause).combat().weapons().ninjutsu_byte, c.choice) << c.name;
        EXPECT_EQ(p.pause->state(), c.state) << c.name;
    }
    Paused prompt;
    prompt.open();
    prompt.press(B);
    // In the prompt, a click on the panel's top line picks YES and starts quitting.
    prompt.pause->menu_event(input::MenuClick { 100, 0, false });
    prompt.press(0);
    EXPECT_EQ(prompt.pause->state(), PauseState::Quitting) << "YES";
}

// Start during play hands the game to the pause screen, and the host plays everything at 0.3 meanwhile.
TEST(Pause, StartDuringPlayPausesUnderTheHost)
{
    Play play;
    modes::Modes host(play.game(), *play.builders);
    // Thirty idle ticks of play come first; after Start, 17 ticks reach the menu, Start resumes,
    // and 9 ticks later the game is back at full volume.
    for (int i = 0; i < 30; ++i)
        host.tick(0, 0);
    host.tick(START, START);
    EXPECT_EQ(host.name(), "Pause");
    EXPECT_EQ(host.volume_scale(), 0.3);
    for (int i = 0; i < 17; ++i)
        host.tick(0, 0);
    host.tick(START, START);
    for (int i = 0; i < 9; ++i)
        host.tick(0, 0);
    EXPECT_EQ(host.name(), "Game");
    EXPECT_EQ(host.volume_scale(), 1.0);
}

TEST(Pause, Picture)
{
    Paused p;
    p.open();
    play_screens_test::game_in(*p.pause).choose_ninjutsu(1);
    // Writes the open menu with choice 1 as an image; the only check is that the writing succeeds.
    play_screens_test::write_picture(*p.pause, "pause.ppm");
}

} // namespace
} // namespace quillon
