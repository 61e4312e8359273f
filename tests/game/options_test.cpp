/*
 * Tests the helpers that turn GameOptions into starting values read from the ROM image: shurikens,
 * lives and health, continues and the extra-life rule, plus BCD decoding and the button remapping
 * of each control scheme. The tests also check start_run applying all of these to a fresh run and
 * check_extra_life granting lives. Expected values come from the default fixture and from the
 * game_data tables. Each case table runs under SCOPED_TRACE or a streamed name, so a failure names
 * its row. Reads past the end of a short image count as zero.
 */
#include "game/game.h"
#include "game/options.h"

#include "fixture/default_fixture.h"
#include "fixture/game_data.h"
#include "fixture/sound_tables.h"
#include "input/input.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
using game_types::GameOptions;
namespace gd = fixture::game_data;

// Builds options in field order with the last field 0; `shurikens` is the row index the case names
// call a row.
GameOptions with(std::uint8_t level, std::uint8_t shurikens, bool infinite = false, bool invincible = false)
{
    return { infinite, invincible, level, shurikens, 0 };
}

TEST(GameOptions, StartingValuesComeFromTheLevelAndRowTables)
{
    rom::RomBytes rom = fixture::default_fixture();
    struct Case {
        char const* name;
        GameOptions options;
        std::uint16_t shurikens;
        LivesHealth lives_health;
        std::uint8_t continues;
        ExtraLifeRule extra_life;
    };
    // Worked rows: level 5 gives the same values as level 1 because the level is masked with 3 (5
    // & 3 = 1). Infinite sets 999 whatever the row is, except row 8, which means melee only and
    // gives 0 even with infinite set.
    for (Case const& c : {
             Case { "defaults", {}, 20, { 3, 8 }, 3, { true, 25000 } },
             Case { "level 1, row 3", with(1, 3), 30, { 5, 10 }, 2, { true, 50000 } },
             Case {
                 "level 2: a non-zero second word disables the rule", with(2, 7), 99, { 2, 6 }, 1, { false, 100000 } },
             Case { "level 3: a step of 0 disables the rule", with(3, 1), 0, { 1, 4 }, 0, { false, 0 } },
             Case { "level 5 reads level 1's rows", with(5, 0), 20, { 5, 10 }, 2, { true, 50000 } },
             Case { "infinite", with(0, 2, true), 999, { 3, 8 }, 3, { true, 25000 } },
             Case { "melee only wins over infinite", with(0, 8, true), 0, { 3, 8 }, 3, { true, 25000 } },
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(starting_shurikens(c.options, rom), c.shurikens);
        EXPECT_EQ(level_lives_health(c.options, rom), c.lives_health);
        EXPECT_EQ(starting_continues(c.options, rom), c.continues);
        EXPECT_EQ(extra_life_rule(c.options, rom), c.extra_life);
    }
}

TEST(GameOptions, ReadsOutsideTheImageCountAsZero)
{
    // A 0x100-byte image filled with 0xFF holds none of the tables, so every helper falls back to
    // zero and the extra-life rule is disabled.
    rom::RomImage tiny(0x100, 0xFF);
    GameOptions const options = with(1, 3);
    EXPECT_EQ(starting_shurikens(options, tiny), 0u);
    EXPECT_EQ(level_lives_health(options, tiny), (LivesHealth { 0, 0 }));
    EXPECT_EQ(starting_continues(options, tiny), 0u);
    EXPECT_EQ(extra_life_rule(options, tiny), (ExtraLifeRule { false, 0 }));
}

TEST(GameOptions, BcdWords)
{
    // Each hex nibble is read as one decimal digit: 0x1234 gives 1*1000 + 2*100 + 3*10 + 4 = 1234.
    EXPECT_EQ(bcd_word(0x0025), 25u);
    EXPECT_EQ(bcd_word(0x1234), 1234u);
    EXPECT_EQ(bcd_word(0x9999), 9999u);
}

TEST(GameOptions, StartRunAppliesTheOptions)
{
    struct Case {
        char const* name;
        GameOptions options;
        std::uint16_t shurikens;
        bool melee_only, infinite, practice;
        std::uint8_t continues;
    };
    for (Case const& c : {
             Case { "defaults", {}, 20, false, false, false, 3 },
             Case { "infinite row 4", with(0, 4, true), 999, false, true, true, 3 },
             Case { "melee only and infinite", with(0, 8, true), 0, true, false, true, 3 },
             Case { "invincible counts as practice", with(2, 0, false, true), 20, false, false, true, 1 },
         }) {
        SCOPED_TRACE(c.name);
        Game game = loaded({ 1, 1, 0 });
        // Score, game over and deaths are dirtied first so that the checks below show start_run
        // resetting them.
        inside(game).combat().run().score = 777;
        inside(game).session().game_over = true;
        inside(game).session().run.stats.deaths = 4;
        game.start_run(c.options);
        EXPECT_EQ(game.session().options, c.options);
        EXPECT_EQ(game.combat().run().shurikens, c.shurikens);
        EXPECT_EQ(game.combat().weapons().melee_only, c.melee_only);
        EXPECT_EQ(game.combat().weapons().infinite_stars, c.infinite);
        // Practice is set by infinite stars or by invincibility, even when the stock itself is
        // unchanged.
        EXPECT_EQ(game.session().run.practice, c.practice);
        EXPECT_EQ(game.session().run.round_start_ammo, c.shurikens);
        EXPECT_EQ(game.session().run.initial_ammo, c.shurikens);
        EXPECT_EQ(game.session().run.stats.deaths, 0u);
        EXPECT_EQ(game.session().run.level, c.options.level);
        EXPECT_EQ(game.session().continues_left, c.continues);
        EXPECT_EQ(game.combat().run().score, 0u);
        EXPECT_FALSE(game.session().game_over);
        // The same mask with 3 that makes level 5 read level 1's rows.
        std::uint8_t const level = c.options.level & 3;
        EXPECT_EQ(game.combat().run().lives, gd::LEVEL_LIVES[level]);
        EXPECT_EQ(game.combat().run().health, gd::LEVEL_HEALTH[level]);
        EXPECT_EQ(game.combat().run().max_health, gd::LEVEL_HEALTH[level]);
        // The enemies and bosses read the level from the combat state the tick hands them.
        game.tick(0, 0);
        // Difficulty is only copied into the combat state by a tick, so start_run alone would
        // leave it stale.
        EXPECT_EQ(game.combat().run().difficulty, level);
    }
}

// Worked case: with the next threshold at 30000 and a step of 25000, a score of 60000 gains one
// life and the threshold moves only to 55000, still below the score, so a second call would grant
// another. At 255 lives the count stays put but the threshold still advances and the sound still
// plays. A next threshold of 0xFFFFFF00 + 0x1000 would overflow, so it stops at 0xFFFFFFFF.
TEST(GameOptions, OneExtraLifePerCall)
{
    std::uint8_t const sound = fixture::default_fixture()[EXTRA_LIFE_SOUND];
    struct Case {
        char const* name;
        std::optional<ExtraLife> rule;
        std::uint32_t score;
        std::uint8_t lives;
        std::uint8_t lives_after;
        std::optional<ExtraLife> rule_after;
        bool sound;
    };
    for (Case const& c : {
             Case { "below the threshold", ExtraLife { 30000, 25000 }, 29999, 3, 3, ExtraLife { 30000, 25000 }, false },
             Case { "two thresholds passed give one life", ExtraLife { 30000, 25000 }, 60000, 3, 4,
                    ExtraLife { 55000, 25000 }, true },
             Case { "lives stay at 255", ExtraLife { 100, 100 }, 100, 255, 255, ExtraLife { 200, 100 }, true },
             Case { "the next score saturates", ExtraLife { 0xFFFFFF00, 0x1000 }, 0xFFFFFFFF, 1, 2,
                    ExtraLife { 0xFFFFFFFF, 0x1000 }, true },
             Case { "no rule", std::nullopt, 1000000, 3, 3, std::nullopt, false },
         }) {
        SCOPED_TRACE(c.name);
        Game game = loaded({ 1, 1, 0 });
        // Loading the stage queues sounds of its own; draining them first leaves only
        // check_extra_life's sound in the queue.
        take_sounds(game);
        inside(game).session().extra_life = c.rule;
        inside(game).combat().run().score = c.score;
        inside(game).combat().run().lives = c.lives;
        inside(game).check_extra_life();
        EXPECT_EQ(game.combat().run().lives, c.lives_after);
        EXPECT_EQ(game.session().extra_life, c.rule_after);
        EXPECT_EQ(game.sound().queue, c.sound ? std::vector<std::uint8_t> { sound } : std::vector<std::uint8_t> {});
    }
}

TEST(GameOptions, ControlSchemesRemapTheButtons)
{
    using input::Button;
    // ORs each listed button's bit into one mask.
    auto bits = [](std::initializer_list<Button> buttons) {
        std::uint16_t mask = 0;
        for (Button b : buttons)
            mask |= input::button_bit(b);
        return mask;
    };
    rom::RomBytes rom = fixture::default_fixture();
    struct Case {
        char const* name;
        std::uint8_t scheme;
        std::uint16_t held, pressed, held_out, pressed_out;
    };
    std::uint16_t const all_face = bits({ Button::A, Button::B, Button::C, Button::Start });
    // Worked mappings: scheme 1 turns A into C and B into A, scheme 2 turns A into B and C into A,
    // and both let Left and Start through. Scheme 3 keeps only Start of the face buttons. Schemes
    // 4 and 5 add B or A beside the pressed X, Y or Z rather than replacing them.
    for (Case const& c : {
             Case { "scheme 0 passes", 0, all_face | bits({ Button::X }), bits({ Button::Z }),
                    all_face | bits({ Button::X }), bits({ Button::Z }) },
             Case { "scheme 1 from its table", 1, bits({ Button::A, Button::Left }), bits({ Button::B, Button::Start }),
                    bits({ Button::C, Button::Left }), bits({ Button::A, Button::Start }) },
             Case { "scheme 2 from its table", 2, bits({ Button::A, Button::C }), bits({ Button::B }),
                    bits({ Button::B, Button::A }), bits({ Button::C }) },
             Case { "scheme 3: bytes without exactly one bit 4..7 drop the button", 3, all_face, all_face,
                    bits({ Button::Start }), bits({ Button::Start }) },
             Case { "scheme 4: held A is B, Z pressed is A", 4, bits({ Button::A, Button::B }),
                    bits({ Button::A, Button::Z }), bits({ Button::B }), bits({ Button::A, Button::Z }) },
             Case { "scheme 4: X or Y pressed is B", 4, 0, bits({ Button::Y }), 0, bits({ Button::B, Button::Y }) },
             Case { "scheme 5: held Y is B; A or Z pressed is A", 5, bits({ Button::Y, Button::A }),
                    bits({ Button::A }), bits({ Button::Y, Button::B }), bits({ Button::A }) },
             Case { "scheme 5: B or X pressed is B", 5, 0, bits({ Button::X }), 0, bits({ Button::B, Button::X }) },
         }) {
        auto [held, pressed] = remap_buttons(rom, c.scheme, c.held, c.pressed);
        EXPECT_EQ(held, c.held_out) << c.name;
        EXPECT_EQ(pressed, c.pressed_out) << c.name;
    }
    // A table beyond the image drops the buttons.
    rom::RomImage tiny(0x3C50);
    EXPECT_EQ(remap_buttons(tiny, 1, all_face, 0).first, 0u);
}

} // namespace
} // namespace quillon::game
