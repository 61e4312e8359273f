/*
 * Checks how `signals` applies a list of game signals: palette operations on one colour line, the
 * palette flash, scroll wobble and override, player and camera changes, part markers, block edits
 * and the input mirror. `palette_game` gives each line of colour RAM a known ramp and the base
 * palettes a ramp from 0x222, so each result can be compared with a ramp changed by hand. After
 * every palette operation the test also checks that the displayed palettes still match the colour
 * RAM. Some signals take effect at once, while pickups and block edits are only queued as deferred
 * signals.
 */
#include "game/game.h"

#include "render/fade.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
using game_types::GameSignal;
using game_types::PaletteOp;
namespace palette = game_types::palette;
namespace signal = game_types::signal;
using Line = std::array<std::uint16_t, 16>;
using Signals = std::vector<GameSignal>;

// Sixteen consecutive colour words starting at `base`, e.g. ramp(0x200) is 0x200 to 0x20F.
Line ramp(std::uint16_t base)
{
    Line line {};
    for (std::size_t i = 0; i < 16; ++i)
        line[i] = static_cast<std::uint16_t>(base + i);
    return line;
}

Game palette_game()
{
    Game game = loaded({ 1, 1, 0 });
    for (std::size_t l = 0; l < 4; ++l) {
        inside(game).scene().assets.cram[l] = ramp(static_cast<std::uint16_t>(0x100 * l));
        // Every base palette line is ramp(0x222); FadeToBase and RestoreBase work toward these
        // values.
        inside(game).scene().assets.data.palettes[l] = ramp(static_cast<std::uint16_t>(0x222));
    }
    return game;
}

TEST(GameSignals, PalettesOperations)
{
    Line const colours = ramp(0x444);
    palette::HalfLine const half { 0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x1, 0x2 };
    auto line_with = [](Line line, std::initializer_list<std::pair<std::size_t, std::uint16_t>> changes) {
        for (auto [i, v] : changes)
            line[i] = v;
        return line;
    };
    Line stepped_white {}, stepped_colours {}, stepped_base {};
    for (std::size_t i = 0; i < 16; ++i) {
        stepped_white[i] = render::fade_step(static_cast<std::uint16_t>(0x200 + i), 0xFFF);
        stepped_colours[i] = render::fade_step(static_cast<std::uint16_t>(0x200 + i), colours[i]);
        stepped_base[i]
            = render::fade_step(static_cast<std::uint16_t>(0x200 + i), static_cast<std::uint16_t>(0x222 + i));
    }
    std::uint16_t const fade_entry_5 = render::fade_step(0x205, 0xFFF);
    Line filled {};
    filled.fill(0x0EE);
    struct Case {
        char const* name;
        PaletteOp op;
        Line line2;
        std::uint8_t backdrop = 0;
    };
    for (Case const& c : {
             Case { "stop", palette::StopFlash {}, ramp(0x200) },
             Case { "whiten", palette::Whiten { 2 }, stepped_white },
             Case { "fade to colours", palette::FadeTo { colours, 2 }, stepped_colours },
             Case { "fade the first 3", palette::FadeFirst { colours, 2, 3 },
                    line_with(ramp(0x200),
                              { { 0, stepped_colours[0] }, { 1, stepped_colours[1] }, { 2, stepped_colours[2] } }) },
             Case { "fade the first 0: nothing", palette::FadeFirst { colours, 2, 0 }, ramp(0x200) },
             Case { "fade one entry", palette::FadeEntry { 0xFFF, 2, 5 },
                    line_with(ramp(0x200), { { 5, fade_entry_5 } }) },
             Case { "fill the line", palette::FillLine { 0x0EE, 2 }, filled },
             Case { "fill the first 2", palette::FillFirst { 0x0EE, 2, 2 },
                    line_with(ramp(0x200), { { 0, 0xEE }, { 1, 0xEE } }) },
             Case { "fill the first 0: nothing", palette::FillFirst { 0x0EE, 2, 0 }, ramp(0x200) },
             Case { "fade toward the base", palette::FadeToBase { 2 }, stepped_base },
             Case { "restore the base", palette::RestoreBase { 2 }, ramp(0x222) },
             Case { "set the line", palette::SetLine { colours, 2 }, colours },
             Case { "eight entries from 8", palette::SetEntries { half, 2, 8 },
                    line_with(ramp(0x200),
                              { { 8, 0xA },
                                { 9, 0xB },
                                { 10, 0xC },
                                { 11, 0xD },
                                { 12, 0xE },
                                { 13, 0xF },
                                { 14, 0x1 },
                                { 15, 0x2 } }) },
             Case { "eight entries from 9: nothing", palette::SetEntries { half, 2, 9 }, ramp(0x200) },
             Case { "one entry", palette::SetEntry { 0x0EE, 2, 15 }, line_with(ramp(0x200), { { 15, 0xEE } }) },
             Case { "one entry past 15: nothing", palette::SetEntry { 0x0EE, 2, 16 }, ramp(0x200) },
             Case { "rotate 3 from 13", palette::RotateRight { 2, 13, 3 },
                    line_with(ramp(0x200), { { 13, 0x20F }, { 14, 0x20D }, { 15, 0x20E } }) },
             Case { "rotate 3 from 14: nothing", palette::RotateRight { 2, 14, 3 }, ramp(0x200) },
             Case { "end", palette::EndFlash {}, ramp(0x200) },
             Case { "backdrop", palette::Backdrop { 0x2B }, ramp(0x200), 0x2B },
             Case { "a line past 3 does nothing", palette::SetLine { colours, 4 }, ramp(0x200) },
         }) {
        Game game = palette_game();
        inside(game).signals(Signals { signal::Palette { c.op } });
        EXPECT_EQ(game.scene().assets.cram[2], c.line2) << c.name;
        EXPECT_EQ(game.scene().assets.cram[0], ramp(0)) << c.name;
        EXPECT_EQ(game.scene().backdrop, c.backdrop) << c.name;
        // The displayed palettes must be rebuilt from colour RAM after each operation.
        EXPECT_EQ(game.scene().palettes, assets::palettes_of(game.scene().assets.cram)) << c.name;
    }
}

TEST(GameSignals, TheFlashStartsOnlyInCalmPlay)
{
    // The flash program is kept exactly as given and stays active until a StopFlash arrives.
    palette::StartFlash const start { ramp(0x111), 4, 1 };
    Game game = palette_game();
    inside(game).signals(Signals { signal::Palette { start } });
    EXPECT_TRUE(game.presentation().palette_flash.active);
    EXPECT_EQ(game.presentation().palette_flash.program, start);
    inside(game).signals(Signals { signal::Palette { palette::StopFlash {} } });
    EXPECT_FALSE(game.presentation().palette_flash.active);

    Game dark = palette_game();
    inside(dark).scene().assets.cram[1][0] = 0;
    inside(dark).signals(Signals { signal::Palette { start } });
    EXPECT_FALSE(dark.presentation().palette_flash.active);
    Game fading = palette_game();
    // A running fade-in also stops the flash from starting.
    inside(fading).presentation().fade_in = Fade::fade_in();
    inside(fading).signals(Signals { signal::Palette { start } });
    EXPECT_FALSE(fading.presentation().palette_flash.active);
}

TEST(GameSignals, PassesApplyByKindNotByOrder)
{
    Game game = palette_game();
    // A palette change, the stage's end and a wobble: the end first, the palettes, the wobble last.
    inside(game).signals(Signals { signal::Palette { palette::FillLine { 0, 2 } }, signal::WobbleOn { 5, 7 },
                                   signal::StageClear {}, signal::Palette { palette::FadeTo { ramp(0xFFF), 0 } },
                                   signal::Palette { palette::SetLine { ramp(0x333), 0 } } });
    EXPECT_TRUE(game.requests() & REQUEST_STAGE_FINISHED);
    EXPECT_EQ(game.scene().assets.cram[2], Line {});
    EXPECT_EQ(game.scene().assets.cram[0], ramp(0x333));
    EXPECT_EQ(game.scene().scroll.wobble.present, 1);
    EXPECT_EQ(game.scene().scroll.wobble.amplitude, 5);
    EXPECT_EQ(game.scene().scroll.wobble.phase, 7);
    inside(game).signals(Signals { signal::WobbleOff {}, signal::ScrollOverride { 2, 3, 4 } });
    EXPECT_EQ(game.scene().scroll.wobble.present, 0);
    EXPECT_EQ(game.scene().scroll.scroll_override.active, 1);
    EXPECT_EQ(game.scene().scroll.scroll_override.kind, 2);
}

TEST(GameSignals, SessionKinds)
{
    Game game = loaded({ 1, 1, 0 });
    // Each coordinate carries a sub-pixel part below 256, so the checks below show which signals
    // keep it and which drop it.
    inside(game).player().x = 500 * 256 + 0x20;
    inside(game).player().y = 300 * 256 + 0x10;
    inside(game).player().vx = inside(game).player().vy = 77;
    inside(game).signals(Signals { signal::LimitPlayerX { 400 } });
    // The clamp to pixel 400 also drops the 0x20 sub-pixel part.
    EXPECT_EQ(game.player().x, 400 * 256);
    inside(game).signals(Signals { signal::PushPlayer { -3 } });
    EXPECT_EQ(game.player().x, 397 * 256);
    inside(game).signals(Signals { signal::PlacePlayer { 10, 20 } });
    EXPECT_EQ(game.player().x, 10 * 256);
    // PlacePlayer sets whole pixels but keeps y's 0x10 sub-pixel part, and clears the horizontal
    // speed and `settle`.
    EXPECT_EQ(game.player().y, 20 * 256 + 0x10);
    EXPECT_EQ(game.player().vx, 0);
    EXPECT_EQ(game.player().settle, 0);
    inside(game).signals(Signals { signal::PushBack { -9 }, signal::FlipFacing {}, signal::MirrorOn {},
                                   signal::MirrorAux {}, signal::VerticalOffset { 12 }, signal::LimitCameraX { 300 } });
    EXPECT_EQ(game.player().push_x, -9);
    EXPECT_EQ(game.player().facing_left, 1);
    EXPECT_TRUE(game.presentation().mirror.on && game.presentation().mirror.aux);
    EXPECT_EQ(game.scene().scroll.vertical_offset, 12);
    // LimitCameraX writes the limit both into bound 0 of the part and into the second value of the
    // camera limits.
    EXPECT_EQ(game.loaded().part_bounds[0].x_max, 300);
    EXPECT_EQ(game.scene().camera_limits->second, 300);
    // Pickups, pins and block edits wait for the stage objects' step.
    inside(game).signals(Signals { signal::BlockEdit { 16, 16, 3 }, signal::SpawnPickup { 1, 2, 3, 4, 5 },
                                   signal::GameFlags { 1 }, signal::FightStart {} });
    // Of these four, only the block edit and the pickup are queued; the flags and the fight start
    // apply at once.
    EXPECT_EQ(inside(game).deferred_signals().size(), 2u);
}

TEST(GameSignals, MarkersStopAt32)
{
    Game game = loaded({ 1, 1, 0 });
    // Forty identical markers; only the first 32 are kept.
    std::vector<GameSignal> list(40, signal::PartMarker::from_command(0x0010'2345));
    inside(game).signals(list);
    ASSERT_EQ(game.loaded().markers.size(), 32u);
    // The decoded fields of the command word 0x0010'2345 as `from_command` produces them.
    EXPECT_EQ(game.loaded().markers.back(), (PartMarker { 0x345, 0x10, 934 }));
}

TEST(GameSignals, BlockEditsAreUndoneByARespawn)
{
    Game game = loaded({ 1, 1, 0 });
    auto& data = inside(game).scene().assets.data;
    std::vector<std::uint8_t> const original = data.layout;
    struct Case {
        std::int32_t x, y;
        std::optional<std::uint64_t> index;
    };
    // A horizontal part: index = cell x * 32 + cell y; the layout of 1-1 part 0 is 64 columns.
    for (Case const& c : { Case { 40, 70, 2 * 32 + 4 }, Case { -1, 0, std::nullopt }, Case { 0, 512, std::nullopt },
                           Case { 1023, 511, 63 * 32 + 31 }, Case { 1024, 0, std::nullopt } }) {
        std::vector<std::uint8_t> before = data.layout;
        inside(game).apply_block_edit(c.x, c.y, 0x77);
        if (c.index)
            before[*c.index] = 0x77;
        EXPECT_EQ(data.layout, before) << c.x << "," << c.y;
    }
    // The same cell as the first case; the count stays at 2 because a cell already edited gets no
    // second record, and only the two in-range cells were recorded.
    inside(game).apply_block_edit(40, 70, 0x78);
    EXPECT_EQ(data.edits.size(), 2u);
    inside(game).combat().run().lives = 2;
    // A respawn needs a life left; it puts back every edited block and forgets the records.
    inside(game).restart_section();
    EXPECT_EQ(game.scene().assets.data.layout, original);
    EXPECT_TRUE(game.scene().assets.data.edits.empty());
}

TEST(GameSignals, TheInputMirror)
{
    constexpr std::uint16_t L = 1, R = 2, A = 0x80;
    struct Step {
        bool on;
        std::uint16_t held, pressed;
        std::uint16_t held_out, pressed_out;
    };
    InputMirror mirror;
    // Left and right (bits 1 and 2) swap while the mirror is on, and holding both gives neither. A
    // button counts as pressed whenever it appears in the output and was not in the previous
    // output: turning the mirror on makes a held L come out as a newly pressed R, and turning it
    // off makes L newly pressed again. The same mirror object runs through all steps, so their
    // order matters.
    for (Step const& s : { Step { false, L, L, L, L }, Step { true, L | A, A, R | A, A | R }, Step { true, L, 0, R, 0 },
                           Step { true, L | R, 0, 0, 0 }, Step { false, L, 0, L, L }, Step { false, L, 0, L, 0 } }) {
        mirror.on = s.on;
        std::uint16_t held = s.held, pressed = s.pressed;
        mirror.apply(held, pressed);
        EXPECT_EQ(held, s.held_out);
        EXPECT_EQ(pressed, s.pressed_out);
    }
}

} // namespace
} // namespace quillon::game
