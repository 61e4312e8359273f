#include "boot_screens/intro.h"

#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "render/frame.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::boot_screens {
namespace {

using fixture::Variant;
using namespace test;

// Updates counted from 1; a signal is given before the update it is listed with.
struct IntroRun {
    Intro intro;
    std::uint32_t update = 0;
    std::optional<modes::Transition> left;

    explicit IntroRun(IntroPart part, modes::SceneContext context = fixture_context(), WithTitle title = WithTitle::Yes)
        : intro(std::move(context), part, boot_factory(title))
    {
    }

    // Runs until the intro leaves or `limit` updates have run; answers the update it left on.
    std::uint32_t until_left(std::uint32_t limit, std::map<std::uint32_t, std::uint8_t> const& signals = {},
                             std::map<std::uint32_t, std::uint16_t> const& presses = {})
    {
        while (!left && update < limit) {
            ++update;
            if (auto signal = signals.find(update); signal != signals.end())
                intro.sound_signal(signal->second);
            auto press = presses.find(update);
            std::uint16_t const pressed = press != presses.end() ? press->second : 0;
            left = intro.update(pressed, pressed);
        }
        return left ? update : 0;
    }
    modes::Mode* next() { return test::replaced(left); }
};

TEST(Intro, TheFirstPartWaitsForTheFourthCue)
{
    struct Case {
        char const* name;
        std::map<std::uint32_t, std::uint8_t> signals;
        std::uint32_t leaves_on;
    };
    // Without signals the table's cue 4 arrives with tick count 193 (update 194); the slide takes 16 updates,
    // the black screen one timer tick.
    Case const cases[] = {
        { "the table stands in for the music", {}, 211 },
        { "cue 4 from the music comes earlier", { { 190, 4 } }, 207 },
        { "cue 5 before tick 193 keeps the table's 4 out", { { 100, 5 } }, 0 },
        { "then only a real cue 4 ends the wait", { { 100, 5 }, { 300, 4 } }, 317 },
    };
    for (auto const& c : cases) {
        IntroRun run(IntroPart::First);
        EXPECT_EQ(run.until_left(400, c.signals), c.leaves_on) << c.name;
        if (c.leaves_on) {
            ASSERT_NE(run.next(), nullptr) << c.name;
            EXPECT_EQ(run.next()->name(), "Story") << c.name;
        }
    }
}

TEST(Intro, TheFirstPartHandsOnABlackPaletteAndItsCounter)
{
    IntroRun run(IntroPart::First);
    ASSERT_EQ(run.until_left(400), 211u);
    auto const* story = run.next();
    ASSERT_NE(story, nullptr);
    // Every update advanced the counter: commits, and timer ticks without a hold.
    auto const& handed = run.intro.context();
    EXPECT_EQ(handed.screen_ticks, 211);
    EXPECT_EQ(handed.blink_mask, 0);
    EXPECT_EQ(handed.palette, (std::array<std::uint16_t, 64> {}));
    EXPECT_EQ(handed.music, fixture::default_fixture().at(0x5A56));
    std::vector<std::uint8_t> sounds;
    run.intro.take_sound_commands(sounds);
    EXPECT_EQ(sounds, (std::vector<std::uint8_t> { fixture::default_fixture().at(0x5A56) }));
}

TEST(Intro, StartFadesToBlackAndGoesToTheTitle)
{
    struct Case {
        char const* name;
        std::uint32_t pressed_on;
        std::uint32_t leaves_on;
    };
    Case const cases[] = {
        // Update 2 is inside the setup's timer: Start is not looked at.
        { "during the setup timer Start is ignored", 2, 211 },
        // On update 13 nothing has faded in yet: black at once, two timer ticks, the title.
        { "right after the timer", 13, 15 },
    };
    for (auto const& c : cases) {
        IntroRun run(IntroPart::First);
        std::uint32_t const left = run.until_left(400, {}, { { c.pressed_on, START } });
        EXPECT_EQ(left, c.leaves_on) << c.name;
        ASSERT_NE(run.next(), nullptr) << c.name;
        EXPECT_EQ(run.next()->name(), c.leaves_on == 211 ? "Story" : "Title") << c.name;
        EXPECT_EQ(run.intro.context().palette, (std::array<std::uint16_t, 64> {})) << c.name;
    }

    // Start again while the fade-out runs does not restart it.
    IntroRun twice(IntroPart::First);
    EXPECT_EQ(twice.until_left(400, {}, { { 13, START }, { 14, START } }), 15u);
}

TEST(Intro, WithoutItsPictureTheIntroGivesWayToTheTitle)
{
    // The logo's first 1-bit art block points past the image.
    auto const rom = Variant {}.word(0x3E1C0, 0x00FF).word(0x3E1C2, 0xFFF0);
    IntroRun run(IntroPart::First, fixture_context(rom));
    EXPECT_EQ(run.until_left(10), 1u);
    ASSERT_NE(run.next(), nullptr);
    EXPECT_EQ(run.next()->name(), "Title");
}

TEST(Intro, TheSecondPartLoadsAtOnceAndEndsWhitenedOnTheSixthCue)
{
    IntroRun run(IntroPart::Second);
    run.until_left(1);
    EXPECT_EQ(run.intro.phase(), 8);
    EXPECT_EQ(run.intro.timer(), 16u);
    // The flight sprites are staged, the first picture's tiles are in video memory.
    EXPECT_EQ(run.intro.screen().sprites[0][2], 0x6105);
    auto const& vram = run.intro.screen().vdp.vram;
    EXPECT_TRUE(std::any_of(vram.begin() + 0x200 * 32, vram.begin() + 0x205 * 32, [](auto b) { return b != 0; }));

    // The snapshot frame: left of the new map's columns the new picture, over them the old one.
    while (!run.intro.has_snapshot() && run.update < 400)
        run.until_left(run.update + 1);
    ASSERT_TRUE(run.intro.has_snapshot());
    render::Frame with_snapshot, plain, old;
    run.intro.draw(with_snapshot);
    run.intro.screen().vdp.render(plain, render::Fade::in(render::FADE_STEPS));
    EXPECT_NE(with_snapshot.checksum(), plain.checksum());

    std::uint32_t const left = run.until_left(2000);
    ASSERT_NE(left, 0u);
    ASSERT_NE(run.next(), nullptr);
    EXPECT_EQ(run.next()->name(), "Title");
    auto const& handed = run.intro.context();
    EXPECT_EQ(handed.blink_mask, 3);
    for (std::uint16_t word : handed.palette)
        EXPECT_EQ(word & 0x0EEE, 0x0EEE);
}

TEST(Intro, TheTableNeverRepeatsACueTheMusicAlreadyGave)
{
    // After the music's 6 (and a 0 that clears it) the table's 6 at tick 215 is not above the highest cue.
    IntroRun run(IntroPart::Second);
    run.intro.sound_signal(6);
    run.intro.sound_signal(0);
    run.until_left(300);
    EXPECT_EQ(run.intro.cue(), 0);
}

} // namespace
} // namespace quillon::boot_screens
