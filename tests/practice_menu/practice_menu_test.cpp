/*
 * Tests PracticeMenu, built by practice() from the shared front-menu test context and builders
 * with a profile, a practice kind, an optional stage and a message. The menu first lists practice
 * kinds, then the chosen kind's stages. Tests drive it with update(held, pressed) button masks and
 * with pointer, scroll and back events through menu_event. They then draw it and look up the text
 * shown at exact screen positions. Cases cover which stages are allowed, locked-stage messages,
 * best times, scrolling, reopening at a stage, going back, key repeat, pointer choice and the
 * queued title music.
 */
#include "practice_menu/practice_menu.h"

#include "fixture/default_fixture.h"
#include "title/front_menus.h"
#include "input/input.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace practice_menu_cases {

using namespace quillon;
using namespace quillon::menu;
using namespace quillon::practice_menu;
using input::Button;
using input::button_bit;
using modes::PracticeKind;

namespace {

using front_menus_test::context;

using namespace quillon::input::mask;

constexpr render::Color TEXT { 220, 224, 232 };
constexpr render::Color LOCKED { 128, 140, 160 };

PracticeMenu practice(profile::Data profile, PracticeKind kind = PracticeKind::Unchosen,
                      std::optional<stage::StageId> stage = {}, std::string message = {})
{
    // The defaults open the kind list with no preselected stage and no message.
    return PracticeMenu(context(), std::move(profile), kind, stage, std::move(message), front_menus_test::builders());
}

profile::Data completed(std::initializer_list<char const*> keys)
{
    profile::Data data;
    for (auto key : keys)
        data.completed_stages.insert(key);
    return data;
}

std::optional<profile_screen::ShownText> text_at(PracticeMenu& m, std::int32_t x, std::int32_t y)
{
    // texts() is filled by draw, so each lookup draws into a throwaway frame first. Only an exact
    // (x, y) match counts.
    render::Frame frame;
    m.draw(frame);
    for (auto const& t : m.texts())
        if (t.x == x && t.y == y)
            return t;
    return std::nullopt;
}

std::string line_at(PracticeMenu& m, std::int32_t x, std::int32_t y)
{
    auto t = text_at(m, x, y);
    // An empty string stands for no text at that position.
    return t ? t->text : "";
}

} // namespace

TEST(PracticeMenu, AStageIsAllowedByCompletionOrByItsRoundsClear)
{
    profile::Data data = completed({ "2-1" });
    data.unlocked[2] = 1; // round 3 cleared
    auto m = practice(data);
    struct Case {
        stage::StageId stage;
        bool allowed;
    };
    // 2-1 is allowed by its completion and 2-2 is not. Every round-3 stage is allowed by the
    // cleared round. 1-1 is neither completed nor cleared.
    for (auto const& c : std::vector<Case> { { { 2, 1, 0 }, true },
                                             { { 2, 2, 0 }, false },
                                             { { 3, 1, 0 }, true },
                                             { { 3, 3, 0 }, true },
                                             { { 1, 1, 0 }, false } })
        EXPECT_EQ(m.allowed(c.stage), c.allowed) << int(c.stage.round) << "-" << int(c.stage.substage);
}

TEST(PracticeMenu, ALockedStageOnlySetsTheMessage)
{
    auto m = practice(completed({ "1-2" }), PracticeKind::Explore);
    // Stage rows sit 18 pixels apart, from y 61 for 1-1 to 79 for 1-2.
    EXPECT_EQ(m.stages().size(), 21u);
    EXPECT_EQ(line_at(m, 240, 61), "LOCKED");
    EXPECT_EQ(text_at(m, 28, 61)->color, LOCKED);
    EXPECT_EQ(line_at(m, 232, 79), "EXPLORE");
    EXPECT_EQ(text_at(m, 28, 79)->color, TEXT);
    EXPECT_EQ(line_at(m, 24, 196), "NO ENEMIES. START: EXPLORE");

    // START on a locked stage chooses nothing and only sets the message. The next cursor move
    // clears it.
    EXPECT_FALSE(m.update(START, START));
    EXPECT_EQ(m.message(), "COMPLETE THIS STAGE IN NORMAL GAME");
    EXPECT_EQ(line_at(m, 24, 196), "COMPLETE THIS STAGE IN NORMAL GAME");
    EXPECT_FALSE(m.update(DOWN, DOWN));
    EXPECT_EQ(m.message(), "");

    // The cursor is now on 1-2, which is completed, so START starts the practice.
    auto chosen = m.update(0, START);
    ASSERT_TRUE(chosen);
    auto const* start = std::get_if<modes::transition::StartPractice>(&chosen->kind);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->kind, PracticeKind::Explore);
    EXPECT_EQ(start->stage, (stage::StageId { 1, 2, 0 }));
}

TEST(PracticeMenu, TimeTrialTimes)
{
    profile::Data data = completed({ "1-1", "1-2", "1-3" });
    auto record = [](std::uint64_t ticks, std::size_t frames) {
        return profile::Record { .ticks = ticks, .frames = std::vector<profile::GhostFrame>(frames) };
    };
    // 3,725 ticks read 01:02.08, that is 62 s and 5 sixtieths. Records of 0 ticks and of 216,001
    // ticks show dashes instead.
    data.time_trials["1-1"] = record(3'725, 3'726);
    data.time_trials["1-2"] = record(0, 1);
    data.time_trials["1-3"] = record(216'001, 216'002);
    auto m = practice(data, PracticeKind::TimeTrial);
    EXPECT_EQ(line_at(m, 24, 36), "STAGE              BEST TIME");
    EXPECT_EQ(line_at(m, 224, 61), "01:02.08");
    EXPECT_EQ(line_at(m, 224, 79), "--:--.--");
    EXPECT_EQ(line_at(m, 224, 97), "--:--.--");
    EXPECT_EQ(line_at(m, 24, 196), "RACE YOUR BEST GHOST. START: RACE");
}

TEST(PracticeMenu, TheWindowScrollsOverTwentyOneStages)
{
    auto m = practice({}, PracticeKind::Explore);
    EXPECT_EQ(line_at(m, 280, 184), "V");
    EXPECT_EQ(line_at(m, 280, 46), "");
    // Seven presses move the cursor to row 7. The window shows seven rows, so it scrolls by one.
    for (int i = 0; i < 7; ++i)
        m.update(0, DOWN), m.update(0, 0);
    EXPECT_EQ(m.list().scroll, 1u);
    EXPECT_EQ(line_at(m, 280, 46), "^");
    // A large scroll stops at 14, that is 21 stages minus the seven visible rows.
    m.menu_event(input::MenuScroll { 100 });
    EXPECT_EQ(m.list().scroll, 14u);
    EXPECT_EQ(line_at(m, 280, 184), "");
}

TEST(PracticeMenu, ReopenedAfterAnAttemptSelectsItsStage)
{
    auto m = practice({}, PracticeKind::TimeTrial, stage::StageId { 3, 2, 0 }, "FINISHED IN 00:10.00");
    // Stage 3-2 is the eighth in the list (three substages per round), so the cursor is on row 7
    // and the window is scrolled by one.
    EXPECT_EQ(m.list().cursor, 7u);
    EXPECT_EQ(m.list().scroll, 1u);
    EXPECT_EQ(line_at(m, 24, 196), "FINISHED IN 00:10.00");
}

TEST(PracticeMenu, BackGoesToTheKindsThenToTheTitle)
{
    auto m = practice({});
    EXPECT_EQ(line_at(m, 24, 196), "EXPLORE STAGES WITHOUT ENEMIES");
    m.update(DOWN, DOWN);
    EXPECT_EQ(line_at(m, 24, 196), "RACE THE GHOST OF YOUR BEST TIME");
    m.update(0, C);
    EXPECT_EQ(m.kind(), PracticeKind::TimeTrial);
    EXPECT_EQ(line_at(m, 24, 16), "TIME TRIAL");
    // The back event takes effect on the next update. It returns to the kind list with the cursor
    // on TIME TRIAL.
    m.menu_event(input::MenuBack {});
    EXPECT_FALSE(m.update(0, 0));
    EXPECT_EQ(m.kind(), PracticeKind::Unchosen);
    EXPECT_EQ(m.list().cursor, 1u);
    // In the kind list, A leaves for the title even with the cursor on a kind.
    auto left = m.update(0, A);
    ASSERT_TRUE(left);
    auto* replace = std::get_if<modes::transition::Replace>(&left->kind);
    ASSERT_TRUE(replace && replace->mode);
    EXPECT_EQ(replace->mode->name(), "Title");
}

TEST(PracticeMenu, HeldDownRepeatsAfterTwentyFourThenEveryFive)
{
    auto m = practice({}, PracticeKind::Explore);
    std::vector<int> moved_at;
    for (int tick = 0; tick < 40; ++tick) {
        auto const before = m.list().cursor;
        m.update(DOWN, tick == 0 ? DOWN : 0);
        if (m.list().cursor != before)
            moved_at.push_back(tick);
    }
    // The first move comes on the press. Holding then repeats after 24 ticks and every 5 ticks
    // after that.
    EXPECT_EQ(moved_at, (std::vector<int> { 0, 24, 29, 34, 39 }));
}

TEST(PracticeMenu, PointerChoosesAndBackLabelLeaves)
{
    auto m = practice({});
    // y 78 falls in the second row when rows start at 56 and are 18 pixels apart. The kind is
    // entered on the next update.
    m.menu_event(input::MenuClick { 100, 56 + 18 + 4, false });
    EXPECT_EQ(m.list().cursor, 1u);
    m.update(0, 0);
    EXPECT_EQ(m.kind(), PracticeKind::TimeTrial);
    m.menu_event(input::MenuClick { 200, 20, false });
    m.update(0, 0);
    EXPECT_EQ(m.kind(), PracticeKind::Unchosen);
}

TEST(PracticeMenu, QueuesTheTitleMusic)
{
    auto m = practice({});
    std::vector<std::uint8_t> sounds;
    m.take_sound_commands(sounds);
    ASSERT_EQ(sounds.size(), 1u);
    // The single command is the byte stored at TITLE_MUSIC in the fixture image.
    EXPECT_EQ(sounds[0], fixture::default_fixture()[PracticeMenu::TITLE_MUSIC]);
}

} // namespace practice_menu_cases
