/*
 * Drives the title screen one update at a time and checks its menu, requests, fade, notice paging,
 * music queue and drawn frames. Driven holds a Title whose scene builders make named placeholder
 * screens for the options screen and the demo, and it pushes the host status before every update.
 * Its settle, open and leave helpers give the usual order of a test: wait out the ignored first
 * updates and the intro, open the menu, press, then run out the fade-out that ends in a
 * transition. what turns that transition into a short string, so each test compares plain text.
 */
#include "title/title.h"

#include "title/front_menus.h"

#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "input/input.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace title_cases {

using namespace quillon;
using namespace quillon::title;
using input::Button;
using input::button_bit;

namespace {

using namespace quillon::input::mask;

// A screen the factory built, known by its name.
class Built final : public modes::Mode {
public:
    explicit Built(std::string name)
        : m_name(std::move(name))
    {
    }
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override { return std::nullopt; }
    void draw(render::Frame&) override { }
    // what prints this name for a Replace transition, which is how the tests tell the Options
    // screen from the demo; the view stays valid while the Built object owns m_name.
    std::string_view name() const override { return m_name; }
    std::optional<game_types::GameOptions> options() const override { return std::nullopt; }
    void set_options(game_types::GameOptions const&) override { }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }

private:
    std::string m_name;
};

// Starts from the shared test builders and overrides two entries, so each of these screens becomes
// a Built with a fixed name. attract_demo returns a Result, so its ModePtr is constructed
// explicitly before being returned.
std::shared_ptr<modes::SceneBuilders> builders()
{
    return front_menus_test::builders([](modes::SceneBuilders& b) {
        b.options_screen = [](modes::SceneContext) -> modes::ModePtr { return std::make_unique<Built>("Options"); };
        b.attract_demo = [](modes::SceneContext) -> Result<modes::ModePtr> {
            return modes::ModePtr(std::make_unique<Built>("Demo"));
        };
    });
}

using front_menus_test::context;

// The title with the host's part of each update: the status first, then the update.
struct Driven {
    // Must stay declared before title: members initialise in declaration order, so the
    // constructor's use of scenes relies on it already holding the builders.
    std::shared_ptr<modes::SceneBuilders> scenes = builders();
    std::unique_ptr<Title> title;
    // Both are pushed into the title by step through set_status, so a change made between steps
    // takes effect on the next step, not at once.
    bool continue_available = false;
    std::string notice;

    // with_menu picks the Title::with_menu factory, which the reopen test shows starts with the
    // menu already shown.
    explicit Driven(modes::SceneContext ctx, bool with_menu = false)
        : title(with_menu ? Title::with_menu(std::move(ctx), scenes) : std::make_unique<Title>(std::move(ctx), scenes))
    {
    }

    std::optional<modes::Transition> step(std::uint16_t pressed = 0)
    {
        // The status goes in before the update, so that same update already sees a Continue row
        // added or removed; the same mask is passed as both update arguments.
        title->set_status(continue_available, notice);
        return title->update(pressed, pressed);
    }
    // Updates until the intro phase has ended.
    void settle()
    {
        // Loops until the intro has ended and screen_ticks has reached 30, because input is
        // ignored before then. The 2000 updates only bound the loop, and if the intro never ends
        // the assertion returns from settle with a failure.
        for (int i = 0; i < 2000 && (title->intro_phase() || title->context().screen_ticks < 30); ++i)
            step();
        ASSERT_FALSE(title->intro_phase());
    }
    void open()
    {
        settle();
        // Once the art is in, any button opens the menu, and Start here chooses nothing.
        step(START);
        ASSERT_TRUE(title->menu_shown());
    }
    // Presses, then runs out the fade; the transition the fade-out ends with.
    std::optional<modes::Transition> leave(std::uint16_t pressed)
    {
        // A press that already yields a transition is returned as it is. Otherwise the press plus
        // fourteen updates cover the fade, since a Start's transition comes on the fourteenth
        // update after the press; nullopt means nothing came in those fifteen updates.
        if (auto t = step(pressed))
            return t;
        for (int i = 0; i < 14; ++i) {
            if (auto t = step())
                return t;
        }
        return std::nullopt;
    }
};

// Gives "none" for no transition, the new mode's name for Replace, the tab number for OpenProfile,
// and "other" for any alternative not listed.
std::string what(std::optional<modes::Transition> const& t)
{
    if (!t)
        return "none";
    // The templated lambda is instantiated once per variant alternative, and if constexpr keeps
    // only the matching branch, so kind.mode and kind.tab are only touched where those members
    // exist.
    return std::visit(
        []<typename T>(T const& kind) -> std::string {
            if constexpr (std::is_same_v<T, modes::transition::Replace>)
                return std::string(kind.mode->name());
            else if constexpr (std::is_same_v<T, modes::transition::Quit>)
                return "Quit";
            else if constexpr (std::is_same_v<T, modes::transition::StartGame>)
                return "StartGame";
            else if constexpr (std::is_same_v<T, modes::transition::Continue>)
                return "Continue";
            else if constexpr (std::is_same_v<T, modes::transition::OpenProfile>)
                return fmt::format("OpenProfile {}", kind.tab);
            else if constexpr (std::is_same_v<T, modes::transition::FinishPractice>)
                return "FinishPractice";
            else
                return "other";
        },
        t->kind);
}

} // namespace

TEST(Title, IgnoresButtonsAndPointerUntilUpdateThirty)
{
    Driven d(context());
    std::uint16_t const before = d.title->context().screen_ticks;
    // Each of the first 29 updates carries both a click and Start, and none of them may open the
    // menu; over those 29 updates screen_ticks rises by 28, not 29.
    for (int i = 1; i <= 29; ++i) {
        d.title->menu_event(input::MenuClick { 100, 150, false });
        d.step(START);
        EXPECT_FALSE(d.title->menu_shown()) << "update " << i;
    }
    EXPECT_EQ(d.title->context().screen_ticks, before + 28) << "the counter holds still on update 28";
}

TEST(Title, TheArtFadesInOnEveryUpdateOrEveryFourthByTheCarriedMask)
{
    // Updates from the first active one until the intro phase ends.
    auto intro_length = [](std::uint16_t mask) {
        auto ctx = context();
        ctx.blink_mask = mask;
        Driven d(std::move(ctx));
        int updates = 0;
        for (int i = 1; i < 3000 && d.title->intro_phase(); ++i) {
            d.step();
            // Updates 1 to 29 are the ones that ignore input, so only the 30th and later count
            // toward the intro's length.
            if (i >= 30)
                ++updates;
        }
        EXPECT_EQ(d.title->context().blink_mask, 0) << "the mask is spent once the art is in";
        return updates;
    };
    // With mask 0 the art steps on every update, and with mask 3 only on every fourth, so the
    // intro takes about four times as long. The bounds allow one step of slack each way: with
    // every = 10, fourth must lie between 36 and 43.
    int const every = intro_length(0);
    int const fourth = intro_length(3);
    EXPECT_GT(every, 2);
    EXPECT_GE(fourth, 4 * (every - 1));
    EXPECT_LE(fourth, 4 * every + 3);
}

TEST(Title, AnyButtonOrAClickOpensTheMenuOnceTheArtIsIn)
{
    for (Button b : { Button::Left, Button::Up, Button::C, Button::B, Button::Start, Button::A, Button::Z }) {
        Driven d(context());
        d.settle();
        // The update that ended settle must not have opened the menu by itself, so a plain step
        // first shows that it is still closed.
        d.step();
        EXPECT_FALSE(d.title->menu_shown());
        d.step(button_bit(b));
        EXPECT_TRUE(d.title->menu_shown()) << int(b);
        EXPECT_EQ(d.title->pending(), NO_REQUEST) << "opening chooses nothing";
    }
    Driven d(context());
    d.settle();
    // menu_event acts at once, without an update: a hover never opens the menu, but a click does.
    d.title->menu_event(input::MenuHover { 100, 150 });
    EXPECT_FALSE(d.title->menu_shown()) << "a hover does not open it";
    d.title->menu_event(input::MenuClick { 100, 150, false });
    EXPECT_TRUE(d.title->menu_shown());
}

TEST(Title, EveryRowGivesItsRequestAfterTheFadeOut)
{
    struct Case {
        bool saved_run;
        std::uint32_t row;
        std::uint8_t request;
        char const* result;
        bool remembers;
    };
    // Without a saved run there are six rows, 0 to 5. A saved run adds Continue at row 1 and
    // pushes the rest down, giving seven. Row 0 with a saved run is absent because Start there
    // opens the replace confirmation instead. remembers marks the choices after which context
    // keeps menu_open and menu_row, so the title can reopen on that row.
    for (auto const& c : {
             Case { false, 0, 10, "StartGame", false },
             Case { false, 1, 9, "FinishPractice", true },
             Case { false, 2, 6, "Options", true },
             Case { false, 3, 7, "OpenProfile 0", true },
             Case { false, 4, 8, "OpenProfile 1", true },
             Case { false, 5, 13, "Quit", false },
             Case { true, 1, 11, "Continue", false },
             Case { true, 2, 9, "FinishPractice", true },
             Case { true, 3, 6, "Options", true },
             Case { true, 4, 7, "OpenProfile 0", true },
             Case { true, 5, 8, "OpenProfile 1", true },
             Case { true, 6, 13, "Quit", false },
         }) {
        SCOPED_TRACE(fmt::format("saved run {} row {}", c.saved_run, c.row));
        Driven d(context());
        d.continue_available = c.saved_run;
        d.open();
        for (std::uint32_t i = 0; i < c.row; ++i)
            d.step(DOWN);
        EXPECT_EQ(d.title->main_list().cursor, c.row);
        // Start gives no transition at once: it records the request in pending and starts the
        // fade-out at step 0. Updates 1 to 13 are still fading even with Start held, and the 14th
        // brings the transition.
        EXPECT_FALSE(d.step(START));
        EXPECT_EQ(d.title->pending(), c.request);
        EXPECT_EQ(d.title->fade(), render::Fade::out(0));
        for (int i = 1; i < 14; ++i)
            EXPECT_FALSE(d.step(START)) << "still fading at " << i;
        auto t = d.step();
        EXPECT_EQ(what(t), c.result);
        EXPECT_EQ(d.title->context().menu_open, c.remembers);
        if (c.remembers) {
            EXPECT_EQ(d.title->context().menu_row, c.row);
        }
    }
}

TEST(Title, UpFromTheFirstRowWrapsToQuitAndTheWindowFollows)
{
    Driven d(context());
    d.open();
    // Six rows with three shown: Up from row 0 wraps to row 5, and the window moves to 5 - 3 + 1 =
    // 3 to keep it in view. Down from 5 wraps back to 0 with the window at 0, and Up and Down in
    // one mask move nothing.
    d.step(UP);
    EXPECT_EQ(d.title->main_list().cursor, 5u);
    EXPECT_EQ(d.title->main_list().scroll, 3u);
    d.step(DOWN);
    EXPECT_EQ(d.title->main_list().cursor, 0u);
    EXPECT_EQ(d.title->main_list().scroll, 0u);
    d.step(UP | DOWN);
    EXPECT_EQ(d.title->main_list().cursor, 0u) << "both directions cancel";
}

TEST(Title, ReplaceSaveConfirmation)
{
    Driven d(context());
    d.continue_available = true;
    d.open();
    // With a saved run, Start on New Game first asks, with the cursor on CANCEL at row 0.
    d.step(START);
    ASSERT_TRUE(d.title->confirm_open());
    EXPECT_EQ(d.title->confirm_list().cursor, 0u) << "on CANCEL";
    d.step(START);
    EXPECT_FALSE(d.title->confirm_open());
    EXPECT_EQ(d.title->pending(), NO_REQUEST) << "CANCEL leaves nothing";

    // Back from the confirmation closes only the confirmation, and the main menu stays up.
    d.step(START);
    d.title->menu_event(input::MenuBack {});
    EXPECT_FALSE(d.title->confirm_open()) << "Back closes the confirmation";
    EXPECT_TRUE(d.title->menu_shown()) << "and only that";

    d.step(START);
    d.step(DOWN);
    EXPECT_EQ(d.title->confirm_list().cursor, 1u);
    // Right also moves the cursor; from row 1 it wraps back to 0 in this two-row list. Left then
    // moves it to row 1 again and C in the same mask confirms, giving StartGame; had the cursor
    // stayed on CANCEL, nothing would be chosen.
    d.step(button_bit(Button::Right));
    EXPECT_EQ(d.title->confirm_list().cursor, 0u) << "two rows wrap";
    EXPECT_EQ(what(d.leave(button_bit(Button::Left) | button_bit(Button::C))), "StartGame");
}

TEST(Title, TheDemoComesWhenNobodyTouchesTheMenu)
{
    {
        Driven d(context());
        d.settle();
        // The update that ended the intro counted once already.
        int updates = 1;
        while (d.title->pending() == NO_REQUEST && updates < 2000) {
            d.step();
            ++updates;
        }
        // Counting the update that ended the intro, a title that never opened its menu picks
        // request 12 on its 720th update, and leaving then replaces it with the demo.
        EXPECT_EQ(updates, 720) << "a title that never opened its menu";
        EXPECT_EQ(d.title->pending(), 12);
        EXPECT_EQ(what(d.leave(0)), "Demo");
    }
    {
        Driven d(context());
        d.open();
        // While the menu is open no demo request comes, even after 3000 updates. Closing it with
        // Back starts a new wait that is shorter than the 720 of a menu never opened.
        for (int i = 0; i < 3000; ++i)
            d.step();
        EXPECT_EQ(d.title->pending(), NO_REQUEST) << "an open menu waits for ever";
        d.title->menu_event(input::MenuBack {});
        EXPECT_FALSE(d.title->menu_shown());
        int updates = 0;
        while (d.title->pending() == NO_REQUEST && updates < 2000) {
            d.step();
            ++updates;
        }
        // The last update with the menu shown counted once already.
        EXPECT_EQ(updates, 479) << "after Back";
    }
}

TEST(Title, PointerRowsClicksAndScroll)
{
    struct Case {
        std::int32_t x, y;
        std::uint32_t cursor; // expected after a hover
    };
    // Rows start at line 144, 16 lines each; x 12..179 counts.
    for (auto const& c : { Case { 11, 162, 0 }, Case { 180, 162, 0 }, Case { 12, 162, 1 }, Case { 179, 190, 2 },
                           Case { 100, 143, 0 }, Case { 100, 192, 0 } }) {
        Driven d(context());
        d.open();
        // The hovered row is (y - 144) / 16 for x from 12 to 179. y 162 gives row 1 and y 190
        // gives row 2. y 143 lies above the rows, y 192 gives row 3 (beyond the three shown), and
        // x 11 or 180 is outside, so those leave the cursor on 0.
        d.title->menu_event(input::MenuHover { c.x, c.y });
        EXPECT_EQ(d.title->main_list().cursor, c.cursor) << c.x << "," << c.y;
    }
    Driven d(context());
    d.open();
    // y 178 gives (178 - 144) / 16 = 2, so the click selects row 2 at once. It is queued and acts
    // as Start on the next update, which for row 2 without a saved run is request 6, the Options
    // row in the table above.
    d.title->menu_event(input::MenuClick { 100, 178, true });
    EXPECT_EQ(d.title->main_list().cursor, 2u) << "a click moves the cursor at once";
    EXPECT_EQ(d.title->pending(), NO_REQUEST);
    d.step();
    EXPECT_EQ(d.title->pending(), 6) << "and acts as Start on the next update";

    Driven s(context());
    s.open();
    // Scrolling by 5 stops at the last window start, 6 - 3 = 3, and the cursor is pulled into the
    // window at row 3.
    s.title->menu_event(input::MenuScroll { 5 });
    EXPECT_EQ(s.title->main_list().scroll, 3u);
    EXPECT_EQ(s.title->main_list().cursor, 3u);

    Driven b(context());
    b.open();
    b.title->menu_event(input::MenuClick { 100, 178, false });
    // Back, given after a click but before the next update, closes the menu and discards the
    // queued click.
    b.title->menu_event(input::MenuBack {});
    b.step();
    EXPECT_EQ(b.title->pending(), NO_REQUEST) << "Back drops the queued click";
    EXPECT_FALSE(b.title->menu_shown());
}

TEST(Title, StatusKeepsTheCursorOnAnExistingRow)
{
    Driven d(context());
    d.continue_available = true;
    d.open();
    // With a saved run, six Downs reach row 6, Quit. Once the status drops Continue there are only
    // six rows, so the next update clamps the cursor to 5 and the window to 3.
    for (int i = 0; i < 6; ++i)
        d.step(DOWN);
    EXPECT_EQ(d.title->main_list().cursor, 6u);
    d.continue_available = false;
    d.step();
    EXPECT_EQ(d.title->main_list().cursor, 5u);
    EXPECT_EQ(d.title->main_list().scroll, 3u);
}

TEST(Title, ReopensWhereItWasLeftAndOpensWithTheMenuWhenAsked)
{
    // A context that says the menu was open reopens it at once. Before any status arrives the
    // title counts seven rows, so row 9 clamps to 6 and the window starts at 6 - 3 + 1 = 4; the
    // idle wait starts at IDLE_AFTER_MENU.
    auto ctx = context();
    ctx.menu_open = true;
    ctx.menu_row = 9;
    ctx.menu_top = 0;
    Driven d(std::move(ctx));
    EXPECT_TRUE(d.title->menu_shown());
    EXPECT_EQ(d.title->main_list().cursor, 6u) << "at most the last of seven rows";
    EXPECT_EQ(d.title->main_list().scroll, 4u);
    EXPECT_EQ(d.title->idle(), Title::IDLE_AFTER_MENU);

    Driven w(context(), true);
    EXPECT_TRUE(w.title->menu_shown());
}

TEST(Title, QueuesTheTitleMusicUnlessItPlaysAlready)
{
    // The music byte is read from the fixture image at Title::TITLE_MUSIC.
    auto const music = fixture::default_fixture()[Title::TITLE_MUSIC];
    std::vector<std::uint8_t> queued;
    Driven fresh(context());
    // A new title queues that byte once and records it in context().music, so a second take finds
    // nothing.
    fresh.title->take_sound_commands(queued);
    EXPECT_EQ(queued, std::vector<std::uint8_t> { music });
    EXPECT_EQ(fresh.title->context().music, music);
    queued.clear();
    fresh.title->take_sound_commands(queued);
    EXPECT_TRUE(queued.empty()) << "taken once";

    auto ctx = context();
    // When context().music already holds the same byte, nothing is queued.
    ctx.music = music;
    Driven playing(std::move(ctx));
    playing.title->take_sound_commands(queued);
    EXPECT_TRUE(queued.empty());
}

TEST(Title, NoticeLineUnderTheMenu)
{
    Driven d(context());
    // The notice is shown upper-cased, and a later empty notice leaves the last one in place.
    d.notice = "Continue unavailable: save checksum failed";
    d.open();
    EXPECT_EQ(d.title->notice(), "CONTINUE UNAVAILABLE: SAVE CHECKSUM FAILED");
    d.notice.clear();
    d.step();
    EXPECT_EQ(d.title->notice(), "CONTINUE UNAVAILABLE: SAVE CHECKSUM FAILED") << "empty keeps it";

    // Counts pure white pixels in eight rows from first_line of a 320-wide frame stored as three
    // bytes per pixel; rows 216 to 223 are the screen's last eight lines.
    auto white_pixels = [](render::Frame& frame, int first_line) {
        auto const& rgb = frame.rgb();
        int count = 0;
        for (int y = first_line; y < first_line + 8; ++y)
            for (int x = 0; x < 320; ++x) {
                auto const* p = &rgb[(std::size_t(y) * 320 + std::size_t(x)) * 3];
                count += p[0] == 255 && p[1] == 255 && p[2] == 255;
            }
        return count;
    };
    // Gives the rightmost column holding a white pixel in rows 216 to 223, or -1 if there is none.
    auto light_columns = [](render::Frame& frame) {
        auto const& rgb = frame.rgb();
        int last = -1;
        for (int y = 216; y < 224; ++y)
            for (int x = 0; x < 320; ++x) {
                auto const* p = &rgb[(std::size_t(y) * 320 + std::size_t(x)) * 3];
                if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                    last = std::max(last, x);
            }
        return last;
    };
    // Wrapped into lines of at most 36 characters, shown in turn on the last eight lines of the screen, below the
    // picture's own text: the lines above are the picture's alone.
    auto const page = d.title->notice_page();
    // The first page holds one line of at most 36 characters broken at a space: "CONTINUE
    // UNAVAILABLE: SAVE CHECKSUM" is 35 characters, and adding " FAILED" would pass 36.
    EXPECT_EQ(std::vector<std::string>(page.begin(), page.end()),
              (std::vector<std::string> { "CONTINUE UNAVAILABLE: SAVE CHECKSUM" }));
    render::Frame with;
    d.title->draw(with);
    EXPECT_GT(white_pixels(with, 216), 0);
    // The text starts at x 16 with eight pixels per character, so 36 characters end at 16 + 288 -
    // 1 = 303.
    EXPECT_LE(light_columns(with), 16 + 36 * 8 - 1) << "36 characters at most";
    Driven plain(context());
    plain.open();
    plain.step();
    render::Frame without;
    plain.title->draw(without);
    // 216 rows of 320 pixels at three bytes each: everything above the notice band must match a
    // title drawn with no notice.
    std::size_t const notice_start = 216 * 320 * 3;
    EXPECT_TRUE(std::equal(with.rgb().begin(), with.rgb().begin() + notice_start, without.rgb().begin()))
        << "nothing drawn over the picture's own lines";
    EXPECT_TRUE(with.write_ppm_file("title_notice.ppm")) << "written for docs/images";

    // One update into the fade-out, the notice band has no white pixels left.
    d.step(START);
    render::Frame fading;
    d.step();
    d.title->draw(fading);
    EXPECT_EQ(white_pixels(fading, 216), 0) << "the line dims with the fade";

    Driven confirm(context());
    confirm.continue_available = true;
    confirm.notice = "X";
    // With the confirmation open, the notice is not drawn.
    confirm.open();
    confirm.step(START);
    render::Frame hidden;
    confirm.title->draw(hidden);
    EXPECT_EQ(white_pixels(hidden, 216), 0) << "not under the confirmation";
}

TEST(Title, ANoticeLongerThanALineShowsItsLinesInTurn)
{
    Driven d(context());
    d.notice = "Resume kept in memory; cannot save: session history too long to save (more than 2000000 actions, "
               "about nine hours of play); a new game saves again";
    d.open();
    auto page = [&] {
        auto const shown = d.title->notice_page();
        return std::vector<std::string>(shown.begin(), shown.end());
    };
    std::vector<std::vector<std::string>> pages { page() };
    // Five pages of 180 updates each. A page is recorded whenever it changes, so the sixth
    // recorded page is the first one shown again.
    for (int tick = 0; tick < 5 * 180; ++tick) {
        d.step();
        if (page() != pages.back())
            pages.push_back(page());
    }
    ASSERT_EQ(pages.size(), 6u) << "five lines, three seconds each, then the first again";
    EXPECT_EQ(pages[5], pages[0]);
    std::string joined;
    for (std::size_t p = 0; p < 5; ++p) {
        ASSERT_EQ(pages[p].size(), 1u);
        EXPECT_LE(pages[p][0].size(), 36u);
        // Rejoining the lines with single spaces must rebuild notice() exactly, so the wrap breaks
        // only at spaces and drops nothing else.
        joined += (joined.empty() ? "" : " ") + pages[p][0];
    }
    EXPECT_EQ(joined, d.title->notice()) << "every word is shown";
}

TEST(Title, WithoutArtDrawsBlackAndKeepsItsMenu)
{
    // The image is cut at 0x80000, too short for the art. The title still builds and reports no
    // art; it draws an all-black frame without the notice, while its menu still works: two Downs
    // reach row 2, Options.
    auto const rom = fixture::Variant().cut(0x80000);
    Driven d(context(rom));
    ASSERT_FALSE(d.title->has_art());
    d.notice = "SOMETHING";
    d.open();
    render::Frame frame;
    d.title->draw(frame);
    auto const& rgb = frame.rgb();
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v == 0; })) << "black, no notice";
    d.step(DOWN);
    d.step(DOWN);
    EXPECT_EQ(what(d.leave(START)), "Options");
}

TEST(Title, PictureWithTheMenuOpen)
{
    Driven d(context());
    d.continue_available = true;
    d.notice = "Saved run from 1-1";
    d.open();
    d.step(DOWN);
    d.step(DOWN);
    for (int i = 0; i < 400; ++i)
        d.step();
    render::Frame frame;
    d.title->draw(frame);
    // Drawing twice gives the same checksum, so draw leaves the title's state unchanged.
    auto first = frame.checksum();
    render::Frame again;
    d.title->draw(again);
    EXPECT_EQ(again.checksum(), first) << "drawing changes nothing";
    EXPECT_TRUE(frame.write_ppm_file("title_menu.ppm")) << "written for docs/images";
}

} // namespace title_cases
