/*
 * Drives a ProfileScreen built on the front-menu test context through button masks, pointer events
 * and status changes, and checks what it shows by drawing into a Frame and reading back the
 * positioned texts. Each test builds a fresh screen from profile Data, an opening page and an
 * optional notice. Helpers turn one draw into "x,y text" lines and feed repeated presses,
 * expecting update to return no transition until the screen leaves. Cursor, scroll and tab are
 * read through tab_state and tab, so per-tab state is checked directly rather than through the
 * picture.
 */
#include "profile_screen/profile_screen.h"

#include "fixture/default_fixture.h"
#include "title/front_menus.h"
#include "input/input.h"
#include "profile/achievements.h"
#include "render/frame.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace screen_cases {

using namespace quillon;
using namespace quillon::profile;
using namespace quillon::profile_screen;
using input::Button;
using input::button_bit;

namespace {

using front_menus_test::context;

using namespace quillon::input::mask;

// The notice defaults to empty, which leaves the error details closed.
ProfileScreen screen(Data profile, ProfilePage page, std::string notice = {})
{
    return ProfileScreen(context(), std::move(profile), std::move(notice), page, front_menus_test::builders());
}

// Only the run's practice flag is set; its stats stay default, so its time reads 0:00:00 unless a
// test fills it.
Data with_last_run(bool practice)
{
    Data data;
    data.last_run = Run { .practice = practice };
    return data;
}

// The texts the next draw paints, as "x,y text".
std::vector<std::string> drawn(ProfileScreen& s)
{
    render::Frame frame;
    s.draw(frame);
    std::vector<std::string> out;
    for (auto const& t : s.texts())
        out.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " + t.text);
    return out;
}

bool shows(ProfileScreen& s, std::string const& line)
{
    auto const lines = drawn(s);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The mask goes in as both held and newly pressed, so each call counts as a fresh press rather
// than a hold.
void press(ProfileScreen& s, std::uint16_t buttons, int times = 1)
{
    for (int i = 0; i < times; ++i)
        EXPECT_FALSE(s.update(buttons, buttons));
}

} // namespace

// A practice last run opens statistics on tab 1; a standard run or none opens tab 0, and the
// achievements page opens on tab 0 even after a practice run.
TEST(ProfileScreen, StatisticsOpenOnTheTabOfTheLastRun)
{
    EXPECT_EQ(screen(Data {}, ProfilePage::Statistics).tab(), 0u);
    EXPECT_EQ(screen(with_last_run(false), ProfilePage::Statistics).tab(), 0u);
    EXPECT_EQ(screen(with_last_run(true), ProfilePage::Statistics).tab(), 1u);
    EXPECT_EQ(screen(with_last_run(true), ProfilePage::Achievements).tab(), 0u);

    auto none = screen(Data {}, ProfilePage::Statistics);
    EXPECT_TRUE(shows(none, "16,24 NO RUN RECORDED YET"));
    EXPECT_TRUE(shows(none, "200,70 --")); // the RUN column of the first row
    EXPECT_TRUE(shows(none, "16,200 START NEW GAME TO RECORD A RUN"));
    auto practised = screen(with_last_run(true), ProfilePage::Achievements);
    EXPECT_TRUE(shows(practised, "16,24 PRACTICE RUN - NO NEW UNLOCKS"));
}

// Tabs 0 and 1 share one cursor, so moving to tab 1 keeps row 3, while tab 2 keeps its own
// starting at row 0. Right from tab 2 wraps to tab 0 and Left from tab 0 wraps to tab 2.
TEST(ProfileScreen, StandardAndPracticeShareTheCursorButBestTimesDoNot)
{
    auto s = screen(Data {}, ProfilePage::Statistics);
    press(s, DOWN, 3);
    press(s, RIGHT);
    EXPECT_EQ(s.tab(), 1u);
    EXPECT_EQ(s.tab_state().cursor, 3u);
    press(s, RIGHT);
    EXPECT_EQ(s.tab(), 2u);
    EXPECT_EQ(s.tab_state().cursor, 0u);
    press(s, DOWN);
    press(s, RIGHT); // to STANDARD, which kept its own row
    EXPECT_EQ(s.tab(), 0u);
    EXPECT_EQ(s.tab_state().cursor, 3u);
    press(s, LEFT);
    EXPECT_EQ(s.tab(), 2u);
    EXPECT_EQ(s.tab_state().cursor, 1u);
}

// Empty data leaves tab 2 with no rows and its placeholder text; with all 49 unlocked tab 1
// reports nothing left, and tab 0 totals 49 of 49 and 590 points.
TEST(ProfileScreen, EmptyAchievementTabs)
{
    auto none = screen(Data {}, ProfilePage::Achievements);
    none.select_tab(2);
    EXPECT_EQ(none.row_count(), 0u);
    auto lines = drawn(none);
    for (char const* line : { "32,80 NO ACHIEVEMENTS UNLOCKED YET", "32,100 START NEW GAME TO EARN THEM", "16,144 0 OF 0",
                              "16,160 TRY ANOTHER FILTER", "16,176 LEFT/RIGHT OR CLICK THE TABS" })
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

    Data all;
    for (std::uint64_t i = 0; i < ACHIEVEMENT_COUNT; ++i)
        all.unlocked[i] = 1;
    auto every = screen(all, ProfilePage::Achievements);
    every.select_tab(1);
    EXPECT_TRUE(shows(every, "32,80 EVERY CHALLENGE IS COMPLETE"));
    every.select_tab(0);
    EXPECT_TRUE(shows(every, "16,8 ACHIEVEMENTS 49/49"));
    EXPECT_TRUE(shows(every, "216,144 590/590 PTS"));
}

// Seven rows fit the list: Up from row 0 wraps to row 48 and scrolls to 42 so rows 43-49 show, and
// Down from the last row wraps back to 0 with scroll 0.
TEST(ProfileScreen, CursorWrapsScrollsAndRepeats)
{
    auto s = screen(Data {}, ProfilePage::Achievements);
    EXPECT_TRUE(shows(s, "16,144 1-7 OF 49"));
    press(s, UP);
    EXPECT_EQ(s.tab_state().cursor, 48u);
    EXPECT_EQ(s.tab_state().scroll, 42u);
    EXPECT_TRUE(shows(s, "16,144 43-49 OF 49"));
    press(s, DOWN);
    EXPECT_EQ(s.tab_state().cursor, 0u);
    EXPECT_EQ(s.tab_state().scroll, 0u);

    // Held Down: once on the press, then on hold counts 20, 24, 28, ...
    std::vector<std::uint64_t> moved_at;
    // Nothing is held first, so the DOWN that follows is a new press.
    EXPECT_FALSE(s.update(0, 0));
    EXPECT_FALSE(s.update(DOWN, DOWN));
    for (int tick = 1; tick <= 30; ++tick) {
        auto const before = s.tab_state().cursor;
        EXPECT_FALSE(s.update(DOWN, 0));
        if (s.tab_state().cursor != before)
            moved_at.push_back(tick);
    }
    // One move for the press plus one for each repeat.
    EXPECT_EQ(s.tab_state().cursor, 1u + moved_at.size());
    EXPECT_EQ(moved_at, (std::vector<std::uint64_t> { 20, 24, 28 }));
}

// Without a notice B steps to the next tab. With one the screen opens with details shown and B
// closes them instead of moving; each notice kind maps to a fixed first explanation line, and
// other text shows upper-cased.
TEST(ProfileScreen, BStepsTabsWithoutANoticeAndTogglesDetailsWithOne)
{
    auto plain = screen(Data {}, ProfilePage::Achievements);
    press(plain, B);
    EXPECT_EQ(plain.tab(), 1u);
    EXPECT_TRUE(shows(plain, "16,214 UP/DOWN SCROLL  LEFT/RIGHT TABS"));

    struct Case {
        char const* notice;
        char const* first_line;
    };
    for (auto const& c : std::vector<Case> {
             { "PROFILE SAVE ERROR: disk full", "YOUR PROFILE COULD NOT BE SAVED." },
             { "PROFILE READ ERROR: denied", "YOUR PROFILE COULD NOT BE OPENED." },
             { "NEWER PROFILE v9", "THIS PROFILE NEEDS A NEWER GAME" },
             { "PROFILE DAMAGED at 3", "YOUR PROFILE COULD NOT BE READ. THE" },
             { "short note", "SHORT NOTE" },
         }) {
        auto s = screen(Data {}, ProfilePage::Achievements, c.notice);
        EXPECT_TRUE(s.details()) << c.notice;
        EXPECT_TRUE(shows(s, "16,24 PROFILE NOT SAVING - B FOR DETAILS"));
        EXPECT_TRUE(shows(s, "16,160 PROFILE NOT SAVING"));
        EXPECT_TRUE(shows(s, std::string("16,172 ") + c.first_line)) << c.notice;
        EXPECT_TRUE(shows(s, "16,214 UP/DOWN SCROLL  B ERROR DETAILS"));
        press(s, B);
        EXPECT_EQ(s.tab(), 0u);
        EXPECT_FALSE(s.details());
    }
}

// set_status opens the details only when the notice changes: the same text again after closing
// keeps them closed, and an empty notice lets B step tabs again.
TEST(ProfileScreen, StatusOpensAndClosesTheExplanation)
{
    auto s = screen(Data {}, ProfilePage::Statistics);
    s.set_status(false, "PROFILE SAVE ERROR: x");
    EXPECT_TRUE(s.details());
    press(s, B);
    EXPECT_FALSE(s.details());
    s.set_status(false, "PROFILE SAVE ERROR: x"); // unchanged: stays closed
    EXPECT_FALSE(s.details());
    s.set_status(false, "");
    EXPECT_FALSE(s.details());
    press(s, B);
    EXPECT_EQ(s.tab(), 1u);
}

// Rows show abbreviated counts, as 1,000,000 as 1.0M, while the panel for the cursor row shows the
// exact total. On tab 2 row 0 shows best_rounds[0] as a time and row 1 has no clear recorded.
TEST(ProfileScreen, RowsShowAbbreviatedCountsAndThePanelExactOnes)
{
    Data data = with_last_run(false);
    data.lifetime.enemies = 1'000'000;
    data.lifetime.ticks = 360'000;
    data.best_rounds[0] = 3'725;
    auto s = screen(data, ProfilePage::Statistics);
    EXPECT_TRUE(shows(s, "160,70 0:00:00"));
    press(s, DOWN, 5);
    auto lines = drawn(s);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "256,130 1.0M"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "16,186 TOTAL 1000000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "16,160 ENEMY KILLS"), lines.end());
    press(s, UP, 5);
    EXPECT_TRUE(shows(s, "16,186 TOTAL 1:40:00"));
    EXPECT_TRUE(shows(s, "16,200 TIME COUNTS ACTIVE PLAY ONLY"));
    s.select_tab(2);
    EXPECT_TRUE(shows(s, "16,176 0:01:02"));
    press(s, DOWN);
    EXPECT_TRUE(shows(s, "16,176 NO STANDARD CLEAR RECORDED"));
}

TEST(ProfileScreen, TheRunStandsBesideTheTotalsItCountsTowards)
{
    // A practice run counts towards the practice totals only: the standard tab does not set it against its own.
    for (bool const practice : { false, true }) {
        Data data = with_last_run(practice);
        data.last_run->stats.ticks = 15'900;
        (practice ? data.practice : data.lifetime).ticks = 15'900;
        auto s = screen(data, ProfilePage::Statistics);
        for (std::uint64_t tab : { 0u, 1u }) {
            s.select_tab(tab);
            // The run counts only where the tab matches its kind: tab 1 for a practice run, tab 0
            // for a standard one.
            bool const counted = (tab == 1) == practice;
            SCOPED_TRACE(fmt::format("practice {} tab {}", practice, tab));
            // 15,900 ticks is 265 s, shown 0:04:25 in the row and the panel; an uncounted tab
            // shows -- in both.
            EXPECT_TRUE(shows(s, counted ? "160,70 0:04:25" : "200,70 --"));
            EXPECT_TRUE(shows(s, counted ? "16,174 RUN   0:04:25" : "16,174 RUN   --"));
        }
    }
}

// A click at y 40 picks a tab by its x, hovering a row moves the cursor, and a wheel step of 100
// is clamped to the last scroll position 42, pulling the cursor along.
TEST(ProfileScreen, PointerEvents)
{
    auto s = screen(Data {}, ProfilePage::Achievements);
    s.menu_event(input::MenuClick { 110, 40, false });
    EXPECT_EQ(s.tab(), 1u);
    s.menu_event(input::MenuClick { 16, 40, false });
    EXPECT_EQ(s.tab(), 0u);
    // Rows are 12 high from list top 56, so y 97 falls in row 3.
    s.menu_event(input::MenuHover { 100, 56 + 3 * 12 + 5 });
    EXPECT_EQ(s.tab_state().cursor, 3u);
    s.menu_event(input::MenuScroll { 100 });
    EXPECT_EQ(s.tab_state().scroll, 42u);
    EXPECT_EQ(s.tab_state().cursor, 42u);

    // The scroll bar: list top 56, 84 high; the arrows step by one, the track pages.
    struct Case {
        std::int32_t y;
        std::uint64_t from;
        std::uint64_t to;
    };
    for (auto const& c : std::vector<Case> {
             { 60, 10, 9 },    // the up arrow
             { 130, 10, 11 },  // the down arrow
             { 70, 10, 3 },    // the track above the thumb
             { 84, 10, 10 },   // the thumb
             { 100, 10, 17 },  // the track below the thumb
             { 140, 10, 10 },  // past the list: nothing
             { 55, 10, 10 },   // above the list: nothing
         }) {
        // Scrolling up by 100 resets to 0, then a scroll of from puts the list at row 10 before
        // the click at x 300, the scroll bar's column.
        s.menu_event(input::MenuScroll { -100 });
        s.menu_event(input::MenuScroll { static_cast<std::int32_t>(c.from) });
        s.menu_event(input::MenuClick { 300, c.y, false });
        EXPECT_EQ(s.tab_state().scroll, c.to) << c.y;
    }

    EXPECT_FALSE(s.leaving());
    // A click at (200, 10) only marks the screen as leaving; the transition to the Title mode
    // comes from the next update.
    s.menu_event(input::MenuClick { 200, 10, false });
    EXPECT_TRUE(s.leaving());
    auto left = s.update(0, 0);
    ASSERT_TRUE(left);
    auto* replace = std::get_if<modes::transition::Replace>(&left->kind);
    ASSERT_TRUE(replace && replace->mode);
    EXPECT_EQ(replace->mode->name(), "Title");
}

TEST(ProfileScreen, StartLeavesForTheTitle)
{
    auto s = screen(Data {}, ProfilePage::Statistics);
    // START returns a Replace transition on the first update.
    auto left = s.update(START, START);
    ASSERT_TRUE(left);
    EXPECT_TRUE(std::holds_alternative<modes::transition::Replace>(left->kind));
}

// The apostrophe is drawn differently from a period, and the hyphen drawn at y 100 lights row 104
// at x 2 but not at x 6. shown_name keeps the apostrophe in the name.
TEST(ProfileScreen, ApostrophesAndHyphensAreMadeUp)
{
    auto s = screen(Data {}, ProfilePage::Achievements);
    auto paint = [&](char const* text) {
        render::Frame frame;
        frame.clear({ 0, 0, 0 });
        s.draw_text(frame, 0, 100, text, { 255, 255, 255 });
        return std::vector<std::uint32_t>(frame.pixels().begin(), frame.pixels().end());
    };
    EXPECT_NE(paint("."), paint("'"));
    auto const hyphen = paint("-");
    EXPECT_EQ(hyphen[104 * render::WIDTH + 2], render::Frame::direct({ 255, 255, 255 }));
    EXPECT_EQ(hyphen[104 * render::WIDTH + 6], render::Frame::direct({ 0, 0, 0 }));
    EXPECT_EQ(shown_name(ACHIEVEMENTS[36]), "GENIN'S MARKS");
}

} // namespace screen_cases
