/*
 * Turns the request byte of a finished screen into a Transition. Screen requests go through the
 * matching SceneBuilders entry and come back as a Replace, while profile, practice-menu, new-game,
 * continue and quit requests become host transitions that carry a copy of the context. A missing
 * builder, or a builder that returns a null mode, gives no transition. The attract demo raises the
 * demo counter before it is built, and falls back to the start-up logo when building fails.
 */
#include "modes/factory.h"

namespace quillon::modes {

namespace {

std::optional<Transition> replace(ModePtr mode)
{
    // A null mode becomes no transition, not a Replace that holds nothing.
    if (!mode)
        return std::nullopt;
    return Transition { transition::Replace { std::move(mode) } };
}

// The start-up logo picks its variant from bit 2 of the random word it takes.
std::optional<Transition> startup_logo(SceneBuilders const& builders, SceneContext context)
{
    if (!builders.startup_logo)
        return std::nullopt;
    // The random word is drawn before the context moves into the builder. A word of 4 (bit 2 set)
    // gives variant 1; a word of 11 (bit 2 clear) gives 0.
    std::uint8_t const variant = (context.step_random() >> 2) & 1;
    return replace(builders.startup_logo(std::move(context), variant));
}

} // namespace

std::optional<Transition> make_scene(SceneBuilders const& builders, SceneContext const& context, std::uint8_t request)
{
    // The builders take the context by value, and the attract demo changes its counter, so one
    // copy serves every case.
    SceneContext copy = context;
    switch (static_cast<SceneRequest>(request)) {
    case SceneRequest::IntroFirst:
    case SceneRequest::IntroSecond:
        if (!builders.intro)
            return std::nullopt;
        // Only IntroSecond (1) asks for the second part.
        return replace(builders.intro(std::move(copy), request == 1));
    case SceneRequest::StartupLogo: return startup_logo(builders, std::move(copy));
    case SceneRequest::Story:
        if (!builders.story)
            return std::nullopt;
        return replace(builders.story(std::move(copy)));
    case SceneRequest::Title:
        if (!builders.title)
            return std::nullopt;
        return replace(builders.title(std::move(copy)));
    case SceneRequest::Options:
        if (!builders.options_screen)
            return std::nullopt;
        return replace(builders.options_screen(std::move(copy)));
    case SceneRequest::ProfileAchievements:
    case SceneRequest::ProfileStatistics:
        // The tab is the request less 7: achievements 7 gives tab 0, statistics 8 gives tab 1.
        return Transition { transition::OpenProfile { std::move(copy), std::uint8_t(request - 7) } };
    case SceneRequest::PracticeMenu:
        // No outcome and no stage, so the host shows the practice menu without a result message.
        return Transition { transition::FinishPractice { std::move(copy), std::nullopt, std::nullopt,
                                                         PracticeKind::Unchosen } };
    case SceneRequest::NewGame: return Transition { transition::StartGame { std::move(copy) } };
    case SceneRequest::Continue: return Transition { transition::Continue { std::move(copy) } };
    case SceneRequest::AttractDemo: {
        // The counter wraps at 16 bits, so 65535 becomes 0. The demo and the fallback logo both
        // see the raised value.
        copy.demo_counter = static_cast<std::uint16_t>(copy.demo_counter + 1u);
        if (builders.attract_demo) {
            // Only a failed result reaches the fallback below.
            if (auto demo = builders.attract_demo(copy))
                return replace(std::move(*demo));
        }
        // A demo that cannot be built gives way to the start-up logo.
        return startup_logo(builders, std::move(copy));
    }
    case SceneRequest::Quit: return Transition { transition::Quit {} };
    }
    // Values outside the enum, such as 3 or 14, end here.
    return std::nullopt;
}

} // namespace quillon::modes
