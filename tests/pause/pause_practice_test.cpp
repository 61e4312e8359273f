// Quitting from the pause screen ends a practice attempt instead of going to the title.

#include "pause/play_fixture.h"

#include "fixture/play_screens.h"
#include "input/input.h"

namespace quillon {
namespace {

using input::Button;
using input::button_bit;

TEST(Pause, QuittingAPracticeAttemptFinishesItNotCompleted)
{
    play_screens_test::Play play;
    pause::Pause paused(play.game({ 1, 1, 0 }, fixture::default_fixture()), play.builders);
    auto context = modes::SceneContext::create(fixture::default_fixture());
    ASSERT_TRUE(context) << context.error();
    // Starts a time-trial attempt on the game the pause screen holds, after the screen was built
    // around it.
    play_screens_test::game_in(paused).start_practice(*context, modes::PracticeKind::TimeTrial, std::nullopt);
    ASSERT_TRUE(paused.game() && paused.game()->is_practice_attempt());

    auto press = [&](std::uint16_t buttons) { return paused.update(buttons, buttons); };
    // Seventeen idle updates bring the menu up; B there opens the quit prompt.
    for (int i = 0; i < 17; ++i)
        press(0);
    press(button_bit(Button::B)); // QUIT
    std::optional<modes::Transition> left;
    // C accepts the quit on the first update; the transition must arrive within the next fifteen.
    for (int i = 0; i <= 15 && !left; ++i)
        left = press(i == 0 ? button_bit(Button::C) : 0);
    ASSERT_TRUE(left);
    // Rather than a replacement, the quit yields a FinishPractice carrying the attempt's kind and
    // stage and an outcome marked not completed.
    auto const* finish = std::get_if<modes::transition::FinishPractice>(&left->kind);
    ASSERT_TRUE(finish);
    ASSERT_TRUE(finish->outcome);
    EXPECT_FALSE(finish->outcome->completed);
    EXPECT_EQ(finish->kind, modes::PracticeKind::TimeTrial);
    EXPECT_EQ(finish->stage, (stage::StageId { 1, 1, 0 }));
}

} // namespace
} // namespace quillon
