/*
 * Tests what a collected pickup gives, how a pickup in the hold is set up, rises and vanishes, how
 * blinking pickups hide and expire, and how box debris flies and then animates. Each test builds a
 * World, plants a pickup, debris or stock by hand, runs World::tick and checks the world's fields
 * and the outcome's sounds, collected items and item events. Stock gathers eight counters that
 * live across the combat run, the weapons block and the bonus state. stock_of and set_stock read
 * and write them in the same order, so a case's before and after compare with the defaulted
 * equality.
 */
#include "harness.h"

#include <gtest/gtest.h>

namespace quillon::stage_objects {
namespace {

using test::World;

// Fields a case leaves out take these defaults, both when set_stock writes the before and when the
// after is compared, so 16 here is also the full health the fixture expects.
struct Stock {
    std::uint16_t shurikens = 50;
    std::uint8_t powered = 0, power_bonus = 0, lives = 2, ninjutsu = 1, health = 16, full_bonus = 0;
    std::uint32_t score = 0;

    bool operator==(Stock const&) const = default;
};

// The braces fill Stock in declaration order, so the order here must stay that of the fields.
Stock stock_of(World const& w)
{
    return { w.combat.run().shurikens,
             w.combat.weapons().player_block.powered,
             w.bonus.power_bonus,
             w.combat.run().lives,
             w.combat.weapons().ninjutsu_stock,
             w.combat.run().health,
             w.bonus.full_health_bonus,
             w.combat.run().score };
}

void set_stock(World& w, Stock const& s)
{
    w.combat.run().shurikens = s.shurikens;
    w.combat.weapons().player_block.powered = s.powered;
    w.bonus.power_bonus = s.power_bonus;
    w.combat.run().lives = s.lives;
    w.combat.weapons().ninjutsu_stock = s.ninjutsu;
    w.combat.run().health = s.health;
    w.bonus.full_health_bonus = s.full_bonus;
    w.combat.run().score = s.score;
}

TEST(Pickups, WhatEachItemGives)
{
    // Fixture: scores 10, 20, 100, 1000, 500, 50, 200, 0; shuriken cap 99 (+10, +20); health +4 of 16;
    // ninjutsu cap 3; bonus shift cap 2.
    struct Case {
        const char* name;
        Item item;
        Stock before, after;
        // Indexes into the tables' sound_bytes; an empty list means the tick reports no sound for
        // the item.
        std::vector<std::uint8_t> sound_rows; // extra life first, then the item's own
        // When set, the extra-life sound is expected ahead of the item's own sound.
        bool extra_life = false;
    };
    // Worked examples: 95 shurikens plus 10 caps at 99 and scores 10; a power-up with power_bonus
    // 1 scores 100 shifted by 1, 200, while with power_bonus 5 the shift stops at the cap of 2,
    // giving 400; a score of 0xFFFFFF00 plus 1000 saturates at 0xFFFFFFFF instead of wrapping.
    Case const cases[] = {
        { "shurikens up to the cap", Item::Shurikens, { .shurikens = 95 }, { .shurikens = 99, .score = 10 }, { 1 } },
        { "shurikens above the cap come down to it",
          Item::ShurikensAlt,
          { .shurikens = 120 },
          { .shurikens = 99, .score = 20 },
          { 2 } },
        { "first power-up", Item::PowerUp, {}, { .powered = 1, .score = 100 }, { 3 } },
        { "second power-up doubles",
          Item::PowerUp,
          { .powered = 1 },
          { .powered = 1, .power_bonus = 1, .score = 200 },
          { 3 } },
        { "the shift stops at its cap",
          Item::PowerUp,
          { .powered = 1, .power_bonus = 5 },
          { .powered = 1, .power_bonus = 6, .score = 400 },
          { 3 } },
        { "a life", Item::ExtraLife, {}, { .lives = 3, .score = 1000 }, { 4 }, true },
        { "ninjutsu up to its cap", Item::Ninjutsu, { .ninjutsu = 3 }, { .ninjutsu = 3, .score = 500 }, { 5 } },
        { "health below the maximum",
          Item::Health,
          { .health = 10, .full_bonus = 2 },
          { .health = 14, .score = 50 },
          { 6 } },
        { "health at full scores twice", Item::Health, {}, { .full_bonus = 1, .score = 150 }, { 6 } },
        { "full health item below the maximum",
          Item::FullHealth,
          { .health = 3 },
          { .health = 16, .score = 200 },
          { 7 } },
        { "full health item at full", Item::FullHealth, { .full_bonus = 2 }, { .full_bonus = 2, .score = 800 }, { 7 } },
        { "the bomb item does nothing, quietly", Item::Bomb, {}, {}, {} },
        { "the score stops at its top",
          Item::ExtraLife,
          { .score = 0xFFFFFF00u },
          { .lives = 3, .score = 0xFFFFFFFFu },
          { 4 },
          true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        set_stock(w, c.before);
        auto const item = static_cast<std::uint8_t>(c.item);
        // The pickup starts already Collected, so one tick applies its item without any contact
        // with the player.
        w.objects.pickups.push_back(
            Pickup { .x = 10, .y = 20, .rest_frame = 99, .item = item, .state = PickupState::Collected });
        auto outcome = w.tick();
        EXPECT_EQ(stock_of(w), c.after);
        std::vector<std::uint8_t> sounds;
        if (c.extra_life)
            sounds.push_back(w.objects.tables.extra_life_sound);
        for (auto row : c.sound_rows)
            sounds.push_back(w.objects.tables.sound_bytes[row]);
        EXPECT_EQ(outcome.sounds, sounds);
        EXPECT_EQ(outcome.collected_items, (std::vector<std::uint8_t> { item }));
        // An item event holds x, item and y in that order, here 10, the item and 20.
        EXPECT_EQ(outcome.item_events, (std::vector<ItemEvent> { { 10, item, 20 } }));
    }
}

TEST(Pickups, TouchedInHoldIsCollectedOnTheNextTick)
{
    World w;
    auto const& t = w.objects.tables;
    test::add_mapping(w.combat.data().mappings, t.item_frames[4], { 0, -8, 8, 8 });
    w.objects.pickups.push_back(Pickup { .x = 160, .y = 370, .frame = t.item_frames[4], .item = 4 });
    w.place_player(160, 370);
    // Starting on an odd count keeps record activation out of this tick.
    w.objects.tick = 1;
    w.tick(); // breaks the box
    EXPECT_EQ(w.objects.box_debris.size(), 4u);
    // Touching the set-up pickup marks it Collected, but its item is only reported on the
    // following tick.
    auto held = w.tick(); // set up and touched
    EXPECT_EQ(w.objects.pickups[0].state, PickupState::Collected);
    EXPECT_TRUE(held.collected_items.empty());
    // Moving the player away shows that the collection no longer needs contact.
    w.place_player(600, 370);
    auto collected = w.tick();
    EXPECT_EQ(collected.collected_items, (std::vector<std::uint8_t> { 4 }));
    // It rises for the rise time (from the collecting tick on), then plays the vanishing frames and goes.
    EXPECT_EQ(w.objects.pickups[0].y, 369);
    for (int i = 0; i < t.pickup_rise_time; ++i)
        w.tick();
    // After the rise time the pickup stays at its height while the vanishing frames play.
    EXPECT_EQ(w.objects.pickups[0].y, 370 - t.pickup_rise_time);
    for (std::size_t i = 0; i < t.pickup_vanish_frames.size(); ++i) {
        EXPECT_EQ(w.objects.pickups[0].frame, t.pickup_vanish_frames[i]);
        w.tick();
    }
    EXPECT_TRUE(w.objects.pickups.empty());
}

// With blink time and timer both 1000, four ticks show frames 0, 5, 0, 5 and the timer falls by 2,
// one for each shown tick.
TEST(Pickups, BlinkingHidesOnTheStagesBitAndCountsOnlyShownTicks)
{
    World w;
    w.objects.tables.pickup_blink_time = 1000;
    w.objects.pickups.push_back(
        Pickup { .x = 10, .y = 20, .timer = 1000, .frame = 5, .rest_frame = 5, .state = PickupState::Blink });
    std::vector<std::uint16_t> frames;
    for (int i = 0; i < 4; ++i) {
        w.tick();
        frames.push_back(w.objects.pickups[0].frame);
    }
    EXPECT_EQ(frames, (std::vector<std::uint16_t> { 0, 5, 0, 5 })); // hidden on odd ticks
    EXPECT_EQ(w.objects.pickups[0].timer, 998);
    // Choosing a bit that the tick count can never set keeps the pickup shown on every tick.
    w.objects.pickups[0].blink_stage = 20; // bit 20 of a 16-bit count is never set
    frames.clear();
    for (int i = 0; i < 3; ++i) {
        w.tick();
        frames.push_back(w.objects.pickups[0].frame);
    }
    EXPECT_EQ(frames, (std::vector<std::uint16_t> { 5, 5, 5 }));

    World gone;
    gone.objects.pickups.push_back(
        Pickup { .timer = 0, .blink_stage = 3, .rest_frame = 5, .ticks = 1, .state = PickupState::Blink });
    gone.tick(); // ticks 2: bit 3 clear, the timer runs out on the last stage
    EXPECT_TRUE(gone.objects.pickups.empty());
}

// Four pieces are pushed and stored in reverse piece order, so entry i holds piece 3 - i.
TEST(BoxDebris, FlyAtTheirAnglesThenAnimate)
{
    World w;
    auto const& t = w.objects.tables;
    push_box_debris(w.objects.box_debris, 100, 200);
    w.objects.tick = 1;
    w.tick();
    ASSERT_EQ(w.objects.box_debris.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        auto const& d = w.objects.box_debris[i];
        std::size_t piece = 3 - i;
        EXPECT_EQ(d.frame, t.box_debris_piece_frames[piece]);
        // Adding 256 to a 1024-step angle takes the sine a quarter turn on, giving the cosine.
        std::int32_t c = t.sine[(t.box_debris_angles[piece] + 256) & 1023];
        std::int32_t s = t.sine[t.box_debris_angles[piece] & 1023];
        // vx is 16c plus a quarter of c times 4, roughly 17c; vy is 16s with one step of gravity
        // already added by the first tick.
        EXPECT_EQ(d.vx, 16 * c + 4 * (c >> 2));
        EXPECT_EQ(d.vy, 16 * s + t.box_debris_gravity);
    }
    // The flight lasts flight_time + 1 ticks counted from the tick above; then every piece shows
    // the first animation frame.
    for (int i = 0; i <= t.box_debris_flight_time; ++i)
        w.tick();
    for (auto const& d : w.objects.box_debris)
        EXPECT_EQ(d.frame, t.box_debris_frames[0]);
    for (std::size_t i = 1; i < t.box_debris_frames.size(); ++i)
        w.tick();
    EXPECT_EQ(w.objects.box_debris.size(), 4u);
    // One tick past the last animation frame removes all four pieces together.
    w.tick();
    EXPECT_TRUE(w.objects.box_debris.empty());
}

} // namespace
} // namespace quillon::stage_objects
