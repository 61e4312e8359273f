/*
 * Checks make_scene, which turns a request byte into a transition, and SceneContext's create and
 * from_game. Recorded supplies SceneBuilders that log the screen they build and keep the context
 * they were handed, so tests see which builder ran and with what. Requests with a screen give a
 * Replace, others give requests the host serves, and requests without a builder or with an unknown
 * number fail. The logo tests follow the context's random word from one build to the next.
 */
#include "modes/factory.h"

#include "doubles.h"
#include "fixture/default_fixture.h"

#include <gtest/gtest.h>

namespace quillon::modes {
namespace {

// Builders that record what they were given.
struct Recorded {
    std::vector<std::string> built;
    // The context the most recent builder received, as passed on by make_scene.
    std::optional<SceneContext> last;
    // When false, attract_demo fails instead of building.
    bool demo_loads = true;

    ModePtr make(std::string what, SceneContext context)
    {
        built.push_back(what);
        last = std::move(context);
        return test::screen(what);
    }

    SceneBuilders builders()
    {
        SceneBuilders b;
        // The lambdas capture this, so a Recorded must outlive the builders it returns.
        b.intro = [this](SceneContext c, bool second) { return make(second ? "Intro 2" : "Intro 1", c); };
        b.startup_logo
            = [this](SceneContext c, std::uint8_t variant) { return make(fmt::format("OrvoLogo {}", variant), c); };
        b.story = [this](SceneContext c) { return make("Story", c); };
        b.title = [this](SceneContext c) { return make("Title", c); };
        b.options_screen = [this](SceneContext c) { return make("Options", c); };
        b.attract_demo = [this](SceneContext c) -> Result<ModePtr> {
            if (!demo_loads)
                return fail("no demo");
            return make("Demo", c);
        };
        return b;
    }
};

// A context with only an empty ROM image; every other field keeps its default.
SceneContext blank_context()
{
    SceneContext c;
    c.rom = std::make_shared<rom::RomImage const>();
    return c;
}

// Points at the transition's kind when it holds a T, else null, including when there is no
// transition.
template <typename T>
T const* as(std::optional<Transition> const& t)
{
    return t ? std::get_if<T>(&t->kind) : nullptr;
}

TEST(MakeScene, EveryRequestGivesItsScreenOrItsRequest)
{
    struct Case {
        std::uint8_t request;
        char const* built; // the screen built, or empty for a request the host serves
    };
    // Requests 0 to 2, 4 to 6 and 12 build screens; 7 to 11 and 13 are served by the host without
    // building anything.
    for (auto const& c : { Case { 0, "Intro 1" }, Case { 1, "Intro 2" }, Case { 2, "OrvoLogo 0" }, Case { 4, "Story" },
                           Case { 5, "Title" }, Case { 6, "Options" }, Case { 12, "Demo" }, Case { 7, "" },
                           Case { 8, "" }, Case { 9, "" }, Case { 10, "" }, Case { 11, "" }, Case { 13, "" } }) {
        Recorded r;
        auto t = make_scene(r.builders(), blank_context(), c.request);
        ASSERT_TRUE(t) << int(c.request);
        // An empty built name marks a host request.
        if (*c.built) {
            EXPECT_NE(as<transition::Replace>(t), nullptr) << int(c.request);
            EXPECT_EQ(r.built, std::vector<std::string> { c.built }) << int(c.request);
        } else {
            EXPECT_TRUE(r.built.empty()) << int(c.request);
        }
    }
    Recorded r;
    auto const builders = r.builders();
    auto const ctx = blank_context();
    EXPECT_EQ(as<transition::OpenProfile>(make_scene(builders, ctx, 7))->tab, 0);
    EXPECT_EQ(as<transition::OpenProfile>(make_scene(builders, ctx, 8))->tab, 1);
    // Request 9 finishes practice with no outcome, no stage and an unchosen kind.
    auto practice = make_scene(builders, ctx, 9);
    ASSERT_NE(as<transition::FinishPractice>(practice), nullptr);
    EXPECT_FALSE(as<transition::FinishPractice>(practice)->outcome);
    EXPECT_FALSE(as<transition::FinishPractice>(practice)->stage);
    EXPECT_EQ(as<transition::FinishPractice>(practice)->kind, PracticeKind::Unchosen);
    EXPECT_NE(as<transition::StartGame>(make_scene(builders, ctx, 10)), nullptr);
    EXPECT_NE(as<transition::Continue>(make_scene(builders, ctx, 11)), nullptr);
    EXPECT_NE(as<transition::Quit>(make_scene(builders, ctx, 13)), nullptr);
}

TEST(MakeScene, ScreensThisBuildLacksAndUnknownRequestsStay)
{
    // Default builders are empty, so screen requests fail along with 3, 14 and 255.
    for (std::uint8_t request : { 0, 1, 2, 4, 5, 6, 3, 14, 255 })
        EXPECT_FALSE(make_scene(SceneBuilders {}, blank_context(), request)) << int(request);
}

TEST(MakeScene, TheLogoVariantFollowsTheRandomWordAlongTheChain)
{
    Recorded r;
    auto const builders = r.builders();
    SceneContext ctx = blank_context();
    // Each pair is the variant built and the random word handed to the builder: from 0 the variant
    // is 0 and 1 is handed on, from 1 it is 0 and 6, from 6 it is 1 and 31.
    for (auto [variant, handed_on] : { std::pair { 0, 1 }, std::pair { 0, 6 }, std::pair { 1, 31 } }) {
        make_scene(builders, ctx, 2);
        EXPECT_EQ(r.built.back(), fmt::format("OrvoLogo {}", variant));
        EXPECT_EQ(r.last->random, handed_on);
        // The handed-on context becomes the next call's input.
        ctx = *r.last;
    }
    // The caller's context never changes: asking again gives the same variant.
    SceneContext const same = ctx;
    // make_scene works on its own copy, so repeating the same context repeats the variant.
    make_scene(builders, same, 2);
    make_scene(builders, same, 2);
    EXPECT_EQ(r.built[r.built.size() - 1], r.built[r.built.size() - 2]);
    EXPECT_EQ(same.random, 31);
}

TEST(MakeScene, ADemoThatCannotBeBuiltGivesTheLogoWithTheCountRaised)
{
    Recorded r;
    r.demo_loads = false;
    SceneContext ctx = blank_context();
    // Raising 0xFFFF wraps the count to 0 in the context given to the logo.
    ctx.demo_counter = 0xFFFF;
    ctx.random = 4;
    // Request 12 with a failing demo builds the logo instead, using random 4 to pick variant 1 and
    // hand on 21.
    make_scene(r.builders(), ctx, 12);
    EXPECT_EQ(r.built, std::vector<std::string> { "OrvoLogo 1" });
    EXPECT_EQ(r.last->demo_counter, 0);
    EXPECT_EQ(r.last->random, 21);
    // The caller's context keeps its count.
    EXPECT_EQ(ctx.demo_counter, 0xFFFF);
}

TEST(SceneContext, CreatedWithTheTextArtAndTheStartingValues)
{
    auto const& image = fixture::default_fixture();
    auto ctx = SceneContext::create(image);
    ASSERT_TRUE(ctx) << ctx.error();
    // The context holds an image equal to the one given.
    EXPECT_EQ(*ctx->rom, image);
    EXPECT_EQ(ctx->top_score, 10000u);
    EXPECT_EQ(ctx->effects, (std::array<bool, 4> { true, true, true, true }));
    EXPECT_FALSE(ctx->menu_open);
    EXPECT_FALSE(ctx->music);
    EXPECT_EQ(ctx->options, game_types::GameOptions {});
    EXPECT_EQ(ctx->text_art.font_map, text::load_fonts_and_hud_art(image)->font_map);

    // A 0x100-byte image fails, with the same error text as loading its fonts directly.
    auto broken = SceneContext::create(rom::RomImage(0x100));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), text::load_fonts_and_hud_art(rom::RomImage(0x100)).error());
}

TEST(SceneContext, FromAGameKeepsTheHigherScoreAndOpensTheMenu)
{
    test::FakeGame game;
    // The score beats the top score, so from_game raises top_score to 12000.
    game.score_value = 12000;
    game.top_score_value = 10000;
    game.demo = 5;
    game.effect_switches = { false, true, true, false };
    game.game_options.level = 1;
    game.rom_image = std::make_shared<rom::RomImage const>(rom::RomImage { 1, 2, 3 });
    auto ctx = SceneContext::from_game(game);
    EXPECT_EQ(ctx.top_score, 12000u);
    EXPECT_EQ(ctx.demo_counter, 5);
    EXPECT_EQ(ctx.effects, game.effect_switches);
    EXPECT_EQ(ctx.options.level, 1);
    // A context made from a game always opens the menu.
    EXPECT_TRUE(ctx.menu_open);
    EXPECT_EQ(*ctx.rom, *game.rom_image);
    // Equal contents behind a different pointer: the context holds its own image rather than
    // sharing the game's.
    EXPECT_NE(ctx.rom, game.rom_image);
}

} // namespace
} // namespace quillon::modes
