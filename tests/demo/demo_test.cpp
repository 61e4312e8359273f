// The attract demo over the fixture's start table and tapes: tape reading and
// playback, the states, and the hand-over to the start-up logo.

#include "demo/demo.h"

#include "fixture/default_fixture.h"
#include "fixture/demo_data.h"
#include "fixture/variant.h"
#include "rom/reader.h"

#include <gtest/gtest.h>

namespace quillon::demo {
namespace {

using input::Button;
using input::button_bit;

using namespace quillon::input::mask;

// Stands in for the start-up logo and keeps the context it was built with.
class Logo final : public modes::Mode {
public:
    explicit Logo(modes::SceneContext context)
        : seen(std::move(context))
    {
    }
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override { return std::nullopt; }
    void draw(render::Frame&) override { }
    std::string_view name() const override { return "Logo"; }
    std::optional<game_types::GameOptions> options() const override { return std::nullopt; }
    void set_options(game_types::GameOptions const&) override { }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }
    modes::SceneContext seen;
};

// Only startup_logo is set. When the fade ends, the demo replaces itself with the mode this
// returns, which is why the end check expects the name "Logo". The byte argument is ignored.
std::shared_ptr<modes::SceneBuilders> builders()
{
    auto b = std::make_shared<modes::SceneBuilders>();
    b->startup_logo = [](modes::SceneContext context, std::uint8_t) -> modes::ModePtr {
        return std::make_unique<Logo>(std::move(context));
    };
    return b;
}

// Puts the image behind a shared const RomImage and sets demo_counter. Counter 1 gives stage 1-1
// and counter 2 gives 1-2, so the counter picks the start-table entry.
modes::SceneContext context_over(rom::RomImage image, std::uint16_t counter)
{
    modes::SceneContext context;
    context.rom = std::make_shared<rom::RomImage const>(std::move(image));
    context.demo_counter = counter;
    return context;
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions that
// return void.
std::unique_ptr<Demo> fixture_demo(std::uint16_t counter, std::shared_ptr<modes::SceneBuilders> const& with)
{
    auto demo = Demo::create(context_over(fixture::default_fixture(), counter), with);
    EXPECT_TRUE(demo) << demo.error();
    return std::move(*demo);
}

// Runs the demo until it fades; the count of updates, or none when it never does.
std::optional<std::uint32_t> updates_until_fading(Demo& demo, std::uint32_t limit)
{
    // Counting starts at 1, so a result n means the nth update was the one that reached FADING; a
    // demo fading on its first update gives 1, not 0.
    for (std::uint32_t n = 1; n <= limit; ++n) {
        demo.update(0, 0);
        if (demo.state() == Demo::FADING)
            return n;
    }
    return std::nullopt;
}

// The low seven pad bits each map to one game button and bit 7 maps to none. So 0x80 gives 0, and
// 0xFF gives the seven buttons together, written out as 0x00BF.
TEST(DemoTape, PadBytesBecomeTheGamesButtons)
{
    struct Case {
        std::uint8_t pad;
        std::uint16_t buttons;
    };
    for (Case const& c : {
             Case { 0x01, button_bit(Button::Up) },
             Case { 0x02, button_bit(Button::Down) },
             Case { 0x04, button_bit(Button::Left) },
             Case { 0x08, button_bit(Button::Right) },
             Case { 0x10, button_bit(Button::B) },
             Case { 0x20, button_bit(Button::C) },
             Case { 0x40, button_bit(Button::A) },
             Case { 0x80, 0 },
             Case { 0xFF, static_cast<std::uint16_t>(0x00BF) },
         })
        EXPECT_EQ(pad_to_buttons(c.pad), c.buttons) << int(c.pad);
}

TEST(DemoTape, PairsLastTheirCountPlusOneAndTheFirstItsCount)
{
    rom::RomBytes const rom = fixture::default_fixture();
    auto tape = read_demo_tape(rom, 1);
    ASSERT_TRUE(tape) << tape.error();
    std::vector<std::uint8_t> applied;
    // 111 advances cover the three runs checked below: 60 ticks of 0x08, 10 of 0x28 and 41 more of
    // 0x08.
    for (int i = 0; i < 60 + 10 + 41; ++i) {
        tape->advance(rom);
        applied.push_back(tape->buttons);
    }
    EXPECT_EQ(std::count(applied.begin(), applied.end(), 0x08), 60 + 41);
    EXPECT_EQ(std::count(applied.begin(), applied.end(), 0x28), 10);
    // Index 59 is the last 0x08 of the first run and index 60 the first 0x28, which pins the
    // boundary between the first two pairs.
    EXPECT_EQ(applied[59], 0x08);
    EXPECT_EQ(applied[60], 0x28);

    // A first pair with count 0 is never applied; past the image's end the pairs are (0, 0).
    auto zero = read_demo_tape(rom, 0);
    ASSERT_TRUE(zero) << zero.error();
    zero->advance(rom);
    EXPECT_EQ(zero->buttons, 0x80);
    // Starts at the image's end with non-zero buttons, so reading back buttons 0 and count 0 shows
    // the (0, 0) pair was taken.
    Tape past { rom.size(), 0, 0x08 };
    past.advance(rom);
    EXPECT_EQ(past.buttons, 0);
    EXPECT_EQ(past.count, 0);
}

TEST(DemoTape, BrokenTablesFailWithTheirMessages)
{
    // The table's second entry points at the image's last byte.
    fixture::Variant outside;
    std::uint32_t const table = rom::read_long(outside, 0x649E2).value();
    // The entry is written as two big-endian words, 0x000F then 0xFFFF, which make the long
    // $000FFFFF named in the expected message.
    outside.word(table + 4, 0x000F).word(table + 6, 0xFFFF);
    auto tape = read_demo_tape(outside, 1);
    ASSERT_FALSE(tape);
    EXPECT_EQ(tape.error(), "demo tape $FFFFF outside ROM");

    // Cutting the image at 0x7C72 puts the start table itself past the end, so create fails before
    // any tape is read.
    auto demo = Demo::create(context_over(fixture::Variant().cut(0x7C72).bytes, 1), builders());
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error(), "Demo_StartTable outside ROM");
}

TEST(Demo, TheCounterChoosesTheEntryAndTheGameIsSetUp)
{
    auto const with = builders();
    auto first = fixture_demo(1, with);
    auto second = fixture_demo(2, with);
    EXPECT_EQ(first->game()->stage(), (stage::StageId { 1, 1, 0 }));
    EXPECT_EQ(second->game()->stage(), (stage::StageId { 1, 2, 0 }));
    EXPECT_EQ(first->game()->shuriken_stock(), DEMO_SHURIKENS);
    EXPECT_EQ(first->name(), "Demo");
    // A new demo starts WAITING with the game already built, so stage and stock can be read before
    // any update.
    EXPECT_EQ(first->state(), Demo::WAITING);
}

TEST(Demo, WaitsForTheFadeInThenPlaysTheTape)
{
    auto demo = fixture_demo(1, builders());
    std::uint32_t waited = 0;
    // The bound of 100 makes a demo stuck in WAITING fail here instead of looping forever.
    while (demo->state() == Demo::WAITING && waited < 100) {
        demo->update(0, 0);
        ++waited;
    }
    EXPECT_EQ(demo->state(), Demo::PLAYING);
    EXPECT_GT(waited, 1u);
    // The update that switches to PLAYING adds no playback tick, so ticks is still 0 right after
    // the switch.
    EXPECT_EQ(demo->ticks(), 0u);
    // The tape walks him right: his first 60 ticks of playback move him.
    std::int32_t const before
        = static_cast<game::GameSession const*>(demo->game())->game().player().pixel_position()[0];
    for (int i = 0; i < 60; ++i)
        demo->update(0, 0);
    std::int32_t const after = static_cast<game::GameSession const*>(demo->game())->game().player().pixel_position()[0];
    // A gain of more than 30 pixels over 60 ticks means more than half a pixel a tick on average.
    EXPECT_GT(after, before + 30);
}

TEST(Demo, EndsAfter1800PlaybackTicksAndFadesToTheLogoIn14)
{
    auto const with = builders();
    auto demo = fixture_demo(2, with); // 1-2: nothing there to kill him
    std::uint32_t waiting = 0;
    while (demo->state() == Demo::WAITING) {
        demo->update(0, 0);
        ++waiting;
    }
    // The player's own buttons are ignored, Start aside; the recorded Start does nothing.
    auto const fading = updates_until_fading(*demo, 5000);
    ASSERT_TRUE(fading);
    // Fading arrives on exactly the PLAYBACK_TICKS-th update, and ticks equals that count when it
    // does.
    EXPECT_EQ(*fading, PLAYBACK_TICKS);
    EXPECT_EQ(demo->ticks(), PLAYBACK_TICKS);
    // The fade takes 14 updates: 13 return no transition and the 14th returns a Replace holding
    // the Logo from builders().
    for (int i = 0; i < 13; ++i)
        EXPECT_FALSE(demo->update(0, 0)) << i;
    auto transition = demo->update(0, 0);
    ASSERT_TRUE(transition);
    auto* replace = std::get_if<modes::transition::Replace>(&transition->kind);
    ASSERT_TRUE(replace);
    EXPECT_EQ((*replace).mode->name(), "Logo");
}

TEST(Demo, StartEndsItInEitherState)
{
    auto const with = builders();
    auto waiting = fixture_demo(1, with);
    // Start during WAITING skips playback and goes straight to FADING.
    waiting->update(START, START);
    EXPECT_EQ(waiting->state(), Demo::FADING);

    auto playing = fixture_demo(1, with);
    while (playing->state() == Demo::WAITING)
        playing->update(0, 0);
    playing->update(0, 0);
    playing->update(START, START);
    EXPECT_EQ(playing->state(), Demo::FADING);
    // One plain playback update counts a tick. The update carrying Start ends the demo without
    // adding one, so ticks stays 1.
    EXPECT_EQ(playing->ticks(), 1u);
}

} // namespace
} // namespace quillon::demo
