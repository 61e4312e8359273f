/*
 * Drives the options screen through Driven, which owns a screen built from the shared test
 * builders and gathers every sound byte the screen queues after construction, each update and each
 * menu event. Most tests make a Driven, call shown() to get past the 14-update fade-in, move down
 * to a row and then press a button, send a pointer event or draw. They then check the game
 * options, rows, tabs, queued bytes, display settings or the text drawn. shows tests the drawing
 * by redrawing a line over a copy of the frame and comparing checksums, so it needs the exact
 * position, text and colour. Display settings reach the screen only through display_context, and
 * the edits come back through take_display_settings.
 */
#include "options/options_screen.h"

#include "fixture/combat_data.h"
#include "fixture/default_fixture.h"
#include "fixture/options_data.h"
#include "fixture/sound_tables.h"
#include "fixture/variant.h"
#include "input/input.h"
#include "modes/host.h"
#include "render/frame.h"
#include "text/front_text.h"
#include "text/menu_colours.h"
#include "title/front_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace options_cases {

using namespace quillon;
using namespace quillon::options;
using input::Button;
using input::button_bit;

namespace {

using namespace quillon::input::mask;

// DIM marks hints and rows that can't be changed. GOLD marks the title and, as ShowsItsTexts
// checks, the value on the selected row.
constexpr render::Color DIM = text::MENU_DIM;
constexpr render::Color GOLD = text::MENU_GOLD;

using front_menus_test::builders;
using front_menus_test::context;

struct Driven {
    // Shared with the screen, which uses it to build the mode it leaves for.
    std::shared_ptr<modes::SceneBuilders> scenes = builders();
    std::unique_ptr<OptionsScreen> screen;
    std::vector<std::uint8_t> sounds;

    explicit Driven(modes::SceneContext ctx = context())
        : screen(std::make_unique<OptionsScreen>(std::move(ctx), scenes))
    {
        // Collects the 0xFF stop queued on entry, which FadesInWhileOnlyStartActs checks.
        screen->take_sound_commands(sounds);
    }
    // Past the fade-in.
    Driven& shown()
    {
        // The fourteenth update completes the fade and is the first to act on input. Clearing the
        // sounds then drops the entry stop byte, so each test sees only its own bytes.
        for (int i = 0; i < 14; ++i)
            step();
        sounds.clear();
        return *this;
    }
    std::optional<modes::Transition> step(std::uint16_t pressed = 0, std::uint16_t held = 0)
    {
        // A press is also held, so the screen's hold counting starts with the press.
        auto t = screen->update(static_cast<std::uint16_t>(held | pressed), pressed);
        screen->take_sound_commands(sounds);
        return t;
    }
    void press(std::uint16_t pressed, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            step(pressed);
    }
    // Each Down is a separate update, so from row 0 after shown() this lands on row `row`; tab bar
    // stops count as steps too.
    void to_row(std::uint8_t row) { press(DOWN, row); }
    void event(input::MenuEvent const& e)
    {
        screen->menu_event(e);
        screen->take_sound_commands(sounds);
    }
    std::vector<std::uint8_t> take()
    {
        auto out = std::move(sounds);
        // The moved-from vector is valid but unspecified, so it is cleared before reuse.
        sounds.clear();
        return out;
    }
};

// Whether the line is drawn at (x, y) in that colour: drawing it again changes nothing.
bool shows(render::Frame const& frame, text::FontSet const& font, std::int32_t x, std::int32_t y, std::string_view line,
           render::Color colour)
{
    render::Frame before = frame;
    render::Frame again = frame;
    text::draw_options_line(font, again, x, y, line, colour);
    // If the line is already there in that colour, redrawing changes no pixel and the checksums
    // match; another text, place or colour changes pixels.
    return again.checksum() == before.checksum();
}

} // namespace

TEST(Options, FadesInWhileOnlyStartActs)
{
    Driven d;
    EXPECT_EQ(d.take(), std::vector<std::uint8_t> { 0xFF }) << "all sound stops on entry";
    EXPECT_EQ(d.screen->fade(), render::Fade::in(0));
    render::Frame black;
    d.screen->draw(black);
    auto const rgb = black.rgb();
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v == 0; }));
    // Updates 1..13 only raise the brightness one step each; Down is ignored until the fade ends.
    for (int i = 1; i <= 13; ++i) {
        d.step(DOWN);
        EXPECT_EQ(d.screen->fade(), render::Fade::in(static_cast<std::uint8_t>(i)));
    }
    EXPECT_EQ(d.screen->game_row(), 0) << "no move while fading in";
    d.step(DOWN);
    EXPECT_EQ(d.screen->fade(), render::Fade::in(14));
    EXPECT_EQ(d.screen->game_row(), 1) << "the update that completes the fade acts";

    Driven early;
    early.step();
    early.step(START);
    // Start during the fade still leaves: pending 5 is the same request every way of leaving shows
    // in LeavesForTheTitle.
    EXPECT_EQ(early.screen->pending(), 5);
    EXPECT_EQ(early.screen->fade(), render::Fade::out(12)) << "leaves from the brightness reached";
}

TEST(Options, EditsOfLevelShurikensAndControls)
{
    using fixture::options_data::LEVEL_NAMES;
    struct Case {
        char const* what;
        std::uint8_t row;
        game_types::GameOptions start;
        std::uint16_t button;
        game_types::GameOptions expected;
    };
    auto with = [](std::uint8_t level, std::uint8_t shurikens, std::uint8_t control) {
        return game_types::GameOptions { .level = level, .shurikens = shurikens, .control = control };
    };
    // On screen LEVEL runs EASY (1), NORMAL (0), HARD (2), HARDEST (3) and wraps at both ends; A
    // steps like Right and B like Left. CONTROLS runs 0..5 with wrap, and Left with Right together
    // leaves it.
    for (auto const& c : {
             Case { "LEVEL right: NORMAL to HARD", 0, with(0, 0, 0), RIGHT, with(2, 0, 0) },
             Case { "LEVEL left: NORMAL to EASY", 0, with(0, 0, 0), LEFT, with(1, 0, 0) },
             Case { "LEVEL left wraps: EASY to HARDEST", 0, with(1, 0, 0), LEFT, with(3, 0, 0) },
             Case { "LEVEL right wraps: HARDEST to EASY", 0, with(3, 0, 0), RIGHT, with(1, 0, 0) },
             Case { "LEVEL A steps right", 0, with(1, 0, 0), A, with(0, 0, 0) },
             Case { "LEVEL B steps left", 0, with(2, 0, 0), B, with(0, 0, 0) },
             Case { "SHURIKENS right from 8 gives 3", 1, with(0, 8, 0), RIGHT, with(0, 3, 0) },
             Case { "SHURIKENS right from 2 gives 8", 1, with(0, 2, 0), RIGHT, with(0, 8, 0) },
             Case { "SHURIKENS left from 8 gives 2", 1, with(0, 8, 0), LEFT, with(0, 2, 0) },
             Case { "SHURIKENS right from 7 gives 0", 1, with(0, 7, 0), RIGHT, with(0, 0, 0) },
             Case { "CONTROLS left from 0 gives 5", 2, with(0, 0, 0), LEFT, with(0, 0, 5) },
             Case { "CONTROLS right from 5 gives 0", 2, with(0, 0, 5), RIGHT, with(0, 0, 0) },
             Case { "CONTROLS A", 2, with(0, 0, 3), A, with(0, 0, 4) },
             Case { "CONTROLS both directions stay", 2, with(0, 0, 3), LEFT | RIGHT, with(0, 0, 3) },
         }) {
        Driven d;
        d.screen->set_options(c.start);
        d.shown().to_row(c.row);
        d.step(c.button);
        EXPECT_EQ(d.screen->options(), c.expected) << c.what;
        // Every edit is written to the context as well as the screen's own copy.
        EXPECT_EQ(d.screen->context().options, c.expected) << c.what << ": written into the context";
    }
    static_assert(LEVEL_NAMES.size() == 4);
}

TEST(Options, ListAndTabBarNavigation)
{
    Driven d;
    // Rows 0..6 are LEVEL, SHURIKENS, CONTROLS, MUSIC, S.E., VOICE and BACK.
    d.shown().to_row(5);
    d.step(DOWN);
    EXPECT_EQ(d.screen->game_row(), 6) << "VOICE to BACK";
    d.step(DOWN);
    // Down from BACK moves focus to the tab bar and leaves game_row at 6; another Down enters the
    // list at its top.
    EXPECT_TRUE(d.screen->tab_focus());
    EXPECT_EQ(d.screen->game_row(), 6);
    d.step(DOWN);
    EXPECT_FALSE(d.screen->tab_focus());
    EXPECT_EQ(d.screen->game_row(), 0) << "enters at LEVEL";
    d.step(UP);
    EXPECT_TRUE(d.screen->tab_focus());
    d.step(UP);
    EXPECT_EQ(d.screen->game_row(), 6) << "Up enters at BACK";

    // Y moves one tab right and X one tab left; X on Game and Y on Display change nothing.
    d.step(Y);
    EXPECT_EQ(d.screen->tab(), Tab::Display);
    // A tab change queues 0xFF; repeating the same tab queues nothing.
    EXPECT_EQ(d.take(), std::vector<std::uint8_t> { 0xFF }) << "a tab change stops the sound test";
    d.step(Y);
    EXPECT_TRUE(d.take().empty()) << "the same tab again changes nothing";
    d.step(UP);
    EXPECT_TRUE(d.screen->tab_focus());
    d.step(UP);
    // The display list ends at row 10, RESET DISPLAY, and Up from the tab bar enters there.
    EXPECT_EQ(d.screen->display_row(), 10) << "Up enters at RESET DISPLAY";
    d.step(DOWN);
    EXPECT_TRUE(d.screen->tab_focus()) << "past RESET DISPLAY";
    d.step(LEFT);
    EXPECT_EQ(d.screen->tab(), Tab::Game) << "Left on the tab bar";
    // C on the tab bar drops focus back into the list at row 0.
    d.step(C);
    EXPECT_FALSE(d.screen->tab_focus());
    EXPECT_EQ(d.screen->game_row(), 0);
    d.step(X);
    EXPECT_EQ(d.screen->tab(), Tab::Game);
}

TEST(Options, SoundTestQueuesBytesAndTexts)
{
    using namespace fixture::sound_tables;
    struct Case {
        char const* what;
        std::uint8_t row;
        std::uint16_t index;
        std::uint16_t button;
        std::vector<std::uint8_t> queued;
        std::string status;
        std::uint16_t next;
    };
    // Rows 3, 4 and 5 are the music, S.E. and voice lists, so row - 3 is the SoundList. Each index
    // starts at 1 after shown().
    for (auto const& c : std::vector<Case> {
             { "music B plays", 3, 3, B, { music_command(3) }, "LAST PLAYED: MUSIC 03", 3 },
             { "music C stops everything", 3, 3, C, { 0xFF }, "SOUND TEST STOPPED", 3 },
             { "music A fades", 3, 3, A, { 0xFC }, "MUSIC FADING OUT", 3 },
             { "music B and Right plays, then steps",
               3,
               12,
               B | RIGHT,
               { music_command(12) },
               "LAST PLAYED: MUSIC 12",
               13 },
             { "music Left passes the skipped row 0", 3, 1, LEFT, {}, "", 28 },
             { "S.E. B plays", 4, 1, B, { effect_command(1) }, "LAST PLAYED: S.E. 01", 1 },
             { "S.E. extra code", 4, 66, B, { 0xD7 }, "LAST PLAYED: S.E. 66", 66 },
             { "S.E. C stops effects", 4, 5, C, { 0xFD }, "EFFECTS AND VOICES STOPPED", 5 },
             { "S.E. A does nothing", 4, 5, A, {}, "", 5 },
             { "voice B plays", 5, 1, B, { voice_command(1) }, "LAST PLAYED: VOICE 01", 1 },
             { "voice C stops effects", 5, 1, C, { 0xFD }, "EFFECTS AND VOICES STOPPED", 1 },
             { "voice Left wraps", 5, 0, LEFT, {}, "", 21 },
         }) {
        Driven d;
        d.shown().to_row(c.row);
        auto const list = SoundList(c.row - 3);
        // Walk to the index from 1.
        for (int guard = 0; d.screen->sound_index(list) != c.index && guard < 100; ++guard)
            d.step(c.index > d.screen->sound_index(list) ? RIGHT : LEFT);
        ASSERT_EQ(d.screen->sound_index(list), c.index) << c.what;
        d.take();
        d.step(c.button);
        EXPECT_EQ(d.take(), c.queued) << c.what;
        EXPECT_EQ(d.screen->status(), c.status) << c.what;
        EXPECT_EQ(d.screen->sound_index(list), c.next) << c.what;
    }

    Driven d;
    d.shown().to_row(3);
    d.step(B);
    EXPECT_FALSE(d.screen->status().empty());
    d.step(DOWN);
    // Moving to another row empties the status line.
    EXPECT_EQ(d.screen->status(), "") << "a row change clears the status";
}

TEST(Options, HeldDirectionsRepeatAfterThirtyTwoUpdatesThenEveryFour)
{
    Driven d;
    d.shown().to_row(2);
    std::vector<int> changes;
    d.step(RIGHT, RIGHT);
    changes.push_back(0);
    std::uint8_t last = d.screen->context().options.control;
    // With the first change at the press, a held Right repeats at update 32 and then every 4
    // updates after: 36, 40, 44, 48.
    for (int i = 1; i <= 48; ++i) {
        d.step(0, RIGHT);
        if (d.screen->context().options.control != last) {
            changes.push_back(i);
            last = d.screen->context().options.control;
        }
    }
    EXPECT_EQ(changes, (std::vector<int> { 0, 32, 36, 40, 44, 48 }));

    // Adding Down to the held mask makes a new hold, which waits again before repeating, so no row
    // move happens.
    d.step(0, RIGHT | DOWN);
    EXPECT_EQ(d.screen->game_row(), 2) << "a changed hold starts again";

    Driven display;
    display.shown().step(Y);
    display.screen->display_context(settings::DisplaySettings {}, std::nullopt);
    display.step(RIGHT, RIGHT);
    // take_display_settings returns the edited settings once; the second take below is empty
    // because the held toggle did not fire again.
    EXPECT_EQ(display.screen->take_display_settings()->fullscreen, true);
    for (int i = 0; i < 60; ++i)
        display.step(0, RIGHT);
    EXPECT_EQ(display.screen->take_display_settings(), std::nullopt) << "FULLSCREEN toggles once";

    Driven window;
    window.shown().step(Y);
    window.screen->display_context(settings::DisplaySettings { .scale = 1 }, std::nullopt);
    window.step(DOWN);
    // Starting from scale 1, the press gives 2, the repeat at 32 gives 3 and the repeat at 36
    // gives 4.
    window.step(RIGHT, RIGHT);
    for (int i = 1; i <= 36; ++i)
        window.step(0, RIGHT);
    EXPECT_EQ(window.screen->display().scale, 4u) << "the press, then repeats at 32 and 36";
}

TEST(Options, InfiniteShurikensUnlock)
{
    // Option 1 starts with no shurikens in the fixture; option 0 with some.
    ASSERT_EQ(fixture::default_fixture()[0x6175], 0);
    // ShowsItsTexts relies on the same bytes: option 1 is drawn as "0" shurikens.
    ASSERT_NE(fixture::default_fixture()[0x6174], 0);
    // The unlock needs the S.E. index to rest on a chosen effect, then SHURIKENS (three Ups from
    // S.E.) to stay selected with no input for AMMO_UNLOCK_UPDATES updates.
    auto sit = [](std::uint8_t shurikens, std::uint16_t effect_index) {
        Driven d;
        d.screen->set_options({ .shurikens = shurikens });
        d.shown().to_row(4);
        for (int guard = 0; d.screen->sound_index(SoundList::Effect) != effect_index && guard < 100; ++guard)
            d.step(RIGHT);
        d.press(UP, 3);
        d.take();
        for (int i = 1; i < OptionsScreen::AMMO_UNLOCK_UPDATES; ++i)
            d.step();
        // One update short, the counter sits at AMMO_UNLOCK_UPDATES - 1 and infinite is still off.
        EXPECT_EQ(d.screen->ammo_unlock_counter(), OptionsScreen::AMMO_UNLOCK_UPDATES - 1);
        EXPECT_FALSE(d.screen->context().options.infinite);
        d.step();
        return d;
    };
    auto unlocked = sit(1, OptionsScreen::AMMO_UNLOCK_EFFECT);
    EXPECT_TRUE(unlocked.screen->context().options.infinite);
    // The unlock queues voice 12, and SHURIKENS then shows INFINITE in gold where the count stood.
    EXPECT_EQ(unlocked.take(), std::vector<std::uint8_t> { fixture::sound_tables::voice_command(12) });
    render::Frame frame;
    unlocked.screen->draw(frame);
    EXPECT_TRUE(shows(frame, unlocked.screen->context().text_art, 144, 52, "INFINITE", GOLD));
    unlocked.step(RIGHT);
    // Any edit of the shuriken value clears infinite again.
    EXPECT_FALSE(unlocked.screen->context().options.infinite) << "a change takes it away";

    auto wrong = sit(1, OptionsScreen::AMMO_UNLOCK_EFFECT + 1);
    EXPECT_FALSE(wrong.screen->context().options.infinite);
    // With any other S.E. index the counter never starts.
    EXPECT_EQ(wrong.screen->ammo_unlock_counter(), 0);

    Driven stocked;
    stocked.screen->set_options({ .shurikens = 0 });
    stocked.shown().to_row(1);
    for (int i = 0; i < 300; ++i)
        stocked.step();
    // Option 0 starts with shurikens, so idling on its row never counts.
    EXPECT_EQ(stocked.screen->ammo_unlock_counter(), 0) << "a stock row that starts with shurikens never counts";
}

TEST(Options, InvincibilityUnlock)
{
    using fixture::options_data::INVINCIBLE_SEQUENCE;
    auto play = [](Driven& d, std::uint8_t id) {
        // Music ids start at 0x80, so id 0x83 is list index 3.
        std::uint16_t const index = id - 0x80;
        while (d.screen->sound_index(SoundList::Music) != index)
            d.step(d.screen->sound_index(SoundList::Music) < index ? RIGHT : LEFT);
        // play takes the queue before pressing B, so only the last play's bytes remain at the end.
        d.take();
        d.step(B);
    };
    Driven d;
    d.shown().to_row(3);
    for (std::size_t i = 0; i < INVINCIBLE_SEQUENCE.size(); ++i) {
        EXPECT_FALSE(d.screen->context().options.invincible) << i;
        play(d, INVINCIBLE_SEQUENCE[i]);
    }
    EXPECT_TRUE(d.screen->context().options.invincible);
    EXPECT_EQ(d.take(),
              (std::vector<std::uint8_t> { INVINCIBLE_SEQUENCE[4], fixture::sound_tables::effect_command(14) }));

    Driven wrong;
    wrong.shown().to_row(3);
    play(wrong, INVINCIBLE_SEQUENCE[0]);
    // 0x9C is not the next in the sequence, and after it even the full sequence fails.
    play(wrong, 0x9C);
    for (auto id : INVINCIBLE_SEQUENCE)
        play(wrong, id);
    EXPECT_FALSE(wrong.screen->context().options.invincible) << "one wrong play ends the chance for this visit";
}

TEST(Options, LeavesForTheTitle)
{
    struct Case {
        char const* what;
        std::function<void(Driven&)> act;
    };
    for (auto const& c : std::vector<Case> {
             { "Start", [](Driven& d) { d.step(START); } },
             { "Back", [](Driven& d) { d.event(input::MenuBack {}); } },
             { "C on BACK",
               [](Driven& d) {
                   d.to_row(6);
                   d.step(C);
               } },
             { "a click on BACK",
               [](Driven& d) {
                   // (40, 184) is on the BACK row.
                   d.event(input::MenuClick { 40, 184, false });
               } },
             { "BACK on the display tab",
               [](Driven& d) {
                   d.step(Y);
                   // On the display tab BACK is row 9, just above RESET DISPLAY at 10, and A on it
                   // leaves.
                   d.press(DOWN, 9);
                   d.take();
                   d.step(A);
               } },
         }) {
        Driven d;
        d.shown();
        c.act(d);
        EXPECT_EQ(d.screen->pending(), 5) << c.what;
        EXPECT_EQ(d.take(), std::vector<std::uint8_t> { 0xFF }) << c.what;
        std::optional<modes::Transition> t;
        for (int i = 0; i < 14 && !t; ++i)
            t = d.step(DOWN);
        ASSERT_TRUE(t) << c.what;
        auto* replace = std::get_if<modes::transition::Replace>(&t->kind);
        ASSERT_NE(replace, nullptr);
        EXPECT_EQ(replace->mode->name(), "Title") << c.what;
    }
}

TEST(Options, TitleAndOptionsHandOptionsOnThroughTheHost)
{
    auto scenes = builders();
    auto ctx = context();
    ctx.menu_open = true;
    // Title's menu row 2 is OPTIONS when there is no saved run. START is held until the host
    // reports the Options mode, with a 400-tick cap.
    ctx.menu_row = 2; // OPTIONS without a saved run
    modes::Modes host(scenes->title(ctx), *scenes);
    host.set_options({ .level = 2, .control = 1 });
    for (int i = 0; i < 400 && host.name() == "Title"; ++i)
        host.tick(START, START);
    ASSERT_EQ(host.name(), "Options");
    // Options set on the host before the switch reach the options screen through the context.
    EXPECT_EQ(host.options(), (game_types::GameOptions { .level = 2, .control = 1 })) << "the context carries them";
    for (int i = 0; i < 14; ++i)
        host.tick(0, 0);
    // After the 14-tick fade, two Downs reach CONTROLS and Right raises control from 1 to 2.
    host.tick(DOWN, DOWN);
    host.tick(DOWN, DOWN);
    host.tick(RIGHT, RIGHT);
    EXPECT_EQ(host.options()->control, 2) << "read by the desktop every update";
    // 0x800 is the Mode button, which the screen treats as Back.
    host.tick(0x800, 0x800);
    for (int i = 0; i < 15 && host.name() == "Options"; ++i)
        host.tick(0, 0);
    EXPECT_EQ(host.name(), "Title") << "the Mode button is Back";
    EXPECT_EQ(host.options()->control, 2);
}

// display_context is never called here, so no display row can change and RESET DISPLAY sends no
// request.
TEST(Options, DisplayTabWithoutDesktop)
{
    Driven d;
    d.shown().step(Y);
    d.step(RIGHT);
    d.step(C);
    d.press(DOWN, 10);
    d.step(A);
    EXPECT_EQ(d.screen->take_display_settings(), std::nullopt);
    EXPECT_EQ(d.screen->pending(), NO_REQUEST) << "RESET DISPLAY without settings does nothing";
    render::Frame frame;
    d.screen->draw(frame);
    auto const& font = d.screen->context().text_art;
    // The footer swaps its usual line for the desktop notice, and the rows are drawn dim.
    EXPECT_TRUE(shows(frame, font, 24, 212, "DISPLAY SETTINGS REQUIRE DESKTOP", DIM));
    EXPECT_TRUE(shows(frame, font, 32, 46, "FULLSCREEN", DIM)) << "rows are dim";
    EXPECT_FALSE(shows(frame, font, 24, 212, "DISPLAY CHANGES APPLY IMMEDIATELY", DIM));
}

TEST(Options, DisplayRowsChangeTheDesktopSettings)
{
    settings::DisplaySettings const defaults;
    struct Case {
        char const* what;
        settings::DisplaySettings start;
        std::optional<std::string> crt_error;
        std::uint8_t row;
        std::uint16_t button;
        std::optional<settings::DisplaySettings> taken;
    };
    auto changed = [&](auto edit) {
        settings::DisplaySettings s = defaults;
        edit(s);
        return std::optional(s);
    };
    auto from = [&](auto edit) {
        settings::DisplaySettings s = defaults;
        edit(s);
        return s;
    };
    // Display rows 0..8 are FULLSCREEN, WINDOW, VIEW, ASPECT, PIXEL SCALE, WAVES, CRT, CURVATURE
    // and SCANLINES, and row 10 is RESET DISPLAY. A row that can't change yields nothing to take.
    for (auto const& c : std::vector<Case> {
             { "fullscreen toggles", defaults, {}, 0, C, changed([](auto& s) { s.fullscreen = true; }) },
             { "window grows", defaults, {}, 1, RIGHT, changed([](auto& s) { s.scale = 4; }) },
             { "window stops at 8", from([](auto& s) { s.scale = 8; }), {}, 1, RIGHT, std::nullopt },
             { "window fixed while fullscreen",
               from([](auto& s) { s.fullscreen = true; }),
               {},
               1,
               RIGHT,
               std::nullopt },
             { "view toggles", defaults, {}, 2, LEFT, changed([](auto& s) { s.widescreen = false; }) },
             { "aspect fixed while widescreen", defaults, {}, 3, RIGHT, std::nullopt },
             { "aspect wraps left", from([](auto& s) { s.widescreen = false; }), {}, 3, LEFT, changed([](auto& s) {
                   s.widescreen = false;
                   s.aspect = 2;
               }) },
             { "pixel scale toggles", defaults, {}, 4, B, changed([](auto& s) { s.integer_scale = false; }) },
             { "waves toggle", defaults, {}, 5, A, changed([](auto& s) { s.smooth_wave_effects = false; }) },
             { "crt toggles", defaults, {}, 6, RIGHT, changed([](auto& s) { s.crt = true; }) },
             { "crt fixed with an error", defaults, "no GL", 6, RIGHT, std::nullopt },
             { "curvature fixed while crt is off", defaults, {}, 7, RIGHT, std::nullopt },
             { "curvature steps with crt", from([](auto& s) { s.crt = true; }), {}, 7, LEFT, changed([](auto& s) {
                   s.crt = true;
                   s.crt_curvature = 24;
               }) },
             { "scanlines stop at 0", defaults, {}, 8, LEFT, std::nullopt },
             { "reset at the defaults changes nothing", defaults, {}, 10, C, std::nullopt },
             { "reset",
               from([](auto& s) {
                   s.scanlines = 50;
                   s.crt = true;
               }),
               {},
               10,
               C,
               defaults },
         }) {
        Driven d;
        d.shown().step(Y);
        d.screen->display_context(c.start, c.crt_error);
        d.press(DOWN, c.row);
        d.step(c.button);
        EXPECT_EQ(d.screen->take_display_settings(), c.taken) << c.what;
        EXPECT_EQ(d.screen->take_display_settings(), std::nullopt) << c.what << ": taken once";
    }

    Driven waiting;
    waiting.shown().step(Y);
    waiting.screen->display_context(defaults, std::nullopt);
    waiting.step(C);
    // Fresh settings from the desktop don't replace an edit that hasn't been taken yet.
    waiting.screen->display_context(defaults, std::nullopt);
    EXPECT_TRUE(waiting.screen->display().fullscreen) << "a change waiting to be taken is not overwritten";
}

TEST(Options, DisplaySlidersAndRowsByPointer)
{
    struct Case {
        std::int32_t x;
        bool alternate;
        std::uint8_t scanlines;
    };
    // y 175 is the SCANLINES row. Plain clicks from x 216 to 279 set the value directly and fit a
    // linear map onto 0..100: 240 gives 24 × 100 / 63 = 38. An alternate click, or one left or
    // right of the slider, steps down or up by one from 20.
    for (auto const& c : { Case { 216, false, 0 }, Case { 240, false, 38 }, Case { 279, false, 100 },
                           Case { 279, true, 19 }, Case { 200, false, 19 }, Case { 290, false, 21 } }) {
        Driven d;
        d.shown().step(Y);
        d.screen->display_context(settings::DisplaySettings { .scanlines = 20 }, std::nullopt);
        d.event(input::MenuClick { c.x, 175, c.alternate });
        EXPECT_EQ(d.screen->display_row(), 8);
        EXPECT_EQ(d.screen->display().scanlines, c.scanlines) << c.x << (c.alternate ? " alternate" : "");
    }
    Driven d;
    d.shown().step(Y);
    d.screen->display_context(settings::DisplaySettings {}, std::nullopt);
    d.event(input::MenuClick { 240, 163, false });
    // The curvature slider ignores clicks while CRT is off.
    EXPECT_EQ(d.screen->display().crt_curvature, 25) << "curvature stays while crt is off";
    d.event(input::MenuHover { 115, 190 });
    // x 112..119 between BACK and RESET at y 190 hits neither, so the row stays 7.
    EXPECT_EQ(d.screen->display_row(), 7) << "x 112..119 between BACK and RESET hits nothing";
    d.event(input::MenuHover { 130, 190 });
    EXPECT_EQ(d.screen->display_row(), 10);
    // Scrolling up by 20 stops at row 0.
    d.event(input::MenuScroll { -20 });
    EXPECT_EQ(d.screen->display_row(), 0);
}

TEST(Options, GameRowsAndTabsByPointer)
{
    struct Case {
        char const* what;
        input::MenuEvent event;
        std::uint8_t row;
        std::uint8_t control;
        std::uint16_t effect_index;
        std::vector<std::uint8_t> queued;
    };
    using input::MenuClick;
    using input::MenuHover;
    for (auto const& c : std::vector<Case> {
             { "hover selects", MenuHover { 100, 100 }, 2, 0, 1, {} },
             { "click left of 216 on CONTROLS", MenuClick { 200, 70, false }, 2, 5, 1, {} },
             { "click right on CONTROLS", MenuClick { 220, 70, false }, 2, 1, 1, {} },
             { "alternate click on CONTROLS", MenuClick { 220, 70, true }, 2, 5, 1, {} },
             { "click below the first 16 lines", MenuClick { 220, 90, false }, 2, 0, 1, {} },
             { "click S.E. name plays", MenuClick { 100, 150, false }, 4, 0, 1, { 0x9E } },
             { "alternate click S.E. stops", MenuClick { 100, 150, true }, 4, 0, 1, { 0xFD } },
             { "click S.E. middle steps left", MenuClick { 200, 150, false }, 4, 0, 0, {} },
             { "click S.E. right steps right", MenuClick { 250, 150, false }, 4, 0, 2, {} },
             { "outside the list", MenuClick { 20, 150, false }, 0, 0, 1, {} },
         }) {
        Driven d;
        d.shown();
        d.event(c.event);
        EXPECT_EQ(d.screen->game_row(), c.row) << c.what;
        EXPECT_EQ(d.screen->context().options.control, c.control) << c.what;
        EXPECT_EQ(d.screen->sound_index(SoundList::Effect), c.effect_index) << c.what;
        EXPECT_EQ(d.take(), c.queued) << c.what;
    }
    Driven d;
    d.shown();
    // y 20 is the tab bar: a hover gives it focus, and only a plain click switches tabs, queuing
    // 0xFF.
    d.event(input::MenuHover { 200, 20 });
    EXPECT_TRUE(d.screen->tab_focus());
    EXPECT_EQ(d.screen->tab(), Tab::Game) << "a hover does not switch";
    d.event(input::MenuClick { 200, 20, true });
    EXPECT_EQ(d.screen->tab(), Tab::Game) << "nor an alternate click";
    d.event(input::MenuClick { 200, 20, false });
    EXPECT_EQ(d.screen->tab(), Tab::Display);
    EXPECT_EQ(d.take(), std::vector<std::uint8_t> { 0xFF });
}

TEST(Options, ShowsItsTexts)
{
    Driven d;
    // Row 1 is selected below, so its value "0" is gold (option 1 has no shurikens) while HARD and
    // 6 BUTTON use the plain text colour.
    d.screen->set_options({ .level = 2, .shurikens = 1, .control = 4 });
    d.shown().to_row(1);
    render::Frame frame;
    d.screen->draw(frame);
    auto const& font = d.screen->context().text_art;
    struct Case {
        std::int32_t x, y;
        std::string_view text;
        render::Color colour;
    };
    constexpr render::Color TEXT = text::MENU_TEXT;
    for (auto const& c : {
             Case { 24, 16, "OPTIONS", GOLD },
             Case { 144, 36, "HARD", TEXT },
             Case { 144, 52, "0", GOLD },
             Case { 144, 68, "6 BUTTON", TEXT },
             Case { 40, 84, "A:GUARD", DIM },
             Case { 168, 108, "Z:NINJUTSU", DIM },
             Case { 40, 120, "MODE:CYCLE  START:PAUSE", DIM },
             Case { 144, 136, "01 OPENING", TEXT },
             Case { 144, 152, "01 EFFECT 02", TEXT },
             Case { 24, 200, "L/R:CHANGE X/Y:TABS START:BACK", TEXT },
             Case { 24, 212, "START EMPTY / AMMO PICKUPS ON", DIM },
         })
        EXPECT_TRUE(shows(frame, font, c.x, c.y, c.text, c.colour)) << c.text;

    // Control 3 lays out the button hints in another arrangement, and NORMAL is gold because LEVEL
    // is the selected row after shown().
    Driven classic;
    classic.screen->set_options({ .control = 3 });
    classic.shown();
    render::Frame second;
    classic.screen->draw(second);
    EXPECT_TRUE(shows(second, font, 40, 84, "A:GUARD", DIM));
    EXPECT_TRUE(shows(second, font, 40, 96, "B:MELEE", DIM));
    EXPECT_TRUE(shows(second, font, 40, 108, "C:JUMP", DIM));
    EXPECT_TRUE(shows(second, font, 168, 84, "START:PAUSE", DIM));
    EXPECT_TRUE(shows(second, font, 144, 36, "NORMAL", GOLD));
}

TEST(Options, Pictures)
{
    Driven game;
    game.shown().to_row(3);
    game.step(B);
    render::Frame frame;
    game.screen->draw(frame);
    // The pictures are written to the working folder; only the success of the write is checked.
    EXPECT_TRUE(frame.write_ppm_file("options_game.ppm"));

    Driven display;
    display.shown().step(Y);
    display.screen->display_context(settings::DisplaySettings { .crt = true, .scanlines = 40 }, std::nullopt);
    // Seven Downs select CURVATURE, which can be changed here because CRT is on.
    display.press(DOWN, 7);
    render::Frame second;
    display.screen->draw(second);
    EXPECT_TRUE(second.write_ppm_file("options_display.ppm"));
}

} // namespace options_cases
