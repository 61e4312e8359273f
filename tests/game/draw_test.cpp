/*
 * Checks what Game::draw puts into a render::Frame for chosen game states. Each case loads a stage
 * through the support helpers, edits the state through inside(game), draws into a fresh frame of a
 * chosen width and compares the results. Three measures are used. A checksum shows whether two
 * whole pictures are equal. The list of sprite positions in the frame's sprite table shows which
 * mapping was drawn, where and in what order. A bounding box of changed pixels shows where on the
 * frame a picture changed. Mappings made of one 8x8 cell at a chosen offset let a sprite's
 * position tell which mapping was drawn.
 */
#include "game/game.h"

#include "render/frame.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;

// Draws into a new frame and returns its checksum, so two calls compare equal only when they drew
// the same picture. The default width of 320 is the console view.
std::uint64_t picture(Game const& game, std::uint32_t width = 320)
{
    render::Frame frame(width);
    game.draw(frame);
    return frame.checksum();
}

TEST(GameDraw, APictureDependsOnlyOnTheGame)
{
    // Two draws of the same const game must agree at each width, so drawing keeps no state between
    // calls.
    Game const game = loaded({ 1, 1, 0 });
    EXPECT_EQ(picture(game), picture(game));
    EXPECT_EQ(picture(game, 398), picture(game, 398));
    render::Frame frame(398);
    game.draw(frame);
    // At width 398 the 320-pixel view starts at (398 - 320) / 2 = 39.
    EXPECT_EQ(frame.origin_x(), 39); // the HUD's console view is centred again
}

TEST(GameDraw, MarkersBlinkTwelveTicksInSixteen)
{
    Game game = loaded({ 1, 1, 0 });
    // The marker is moved to 100 pixels right of and below the camera so that it lies inside the
    // view.
    ASSERT_EQ(game.loaded().markers.size(), 1u);
    // Bring the marker into view.
    inside(game).loaded().markers[0] = { static_cast<std::uint32_t>(game.player().camera_x + 100),
                                         static_cast<std::uint32_t>(inside(game).player().camera_y + 100), 932 };
    std::vector<std::uint64_t> sums;
    // Only the objects' tick counter changes between these pictures, so any difference comes from
    // the marker's blink.
    for (std::uint64_t tick : { 0, 3, 4, 8, 12, 16 }) {
        inside(game).combat().tick().tick_count = tick;
        sums.push_back(picture(game));
    }
    // With the marker list emptied, the picture is the reference that a hidden marker must match.
    inside(game).loaded().markers.clear();
    std::uint64_t const without = picture(game);
    // Ticks 0 and 3 match the picture with no marker, so the marker is hidden. Ticks 4, 8 and 12
    // show the marker and agree with each other. Tick 16 is hidden again, so the blink repeats
    // after 16 ticks.
    EXPECT_EQ(sums[0], without);
    EXPECT_EQ(sums[1], without);
    EXPECT_NE(sums[2], without);
    EXPECT_EQ(sums[2], sums[3]);
    EXPECT_EQ(sums[3], sums[4]);
    EXPECT_EQ(sums[5], without);
}

TEST(GameDraw, ADeathFadeHidesADoorFade)
{
    Game game = loaded({ 1, 1, 0 });
    std::uint64_t const plain = picture(game);
    // A door fade on its own must change the picture. Otherwise the later comparison would prove
    // nothing.
    inside(game).presentation().door_fade = { Fade::OUT, 7 };
    std::uint64_t const door = picture(game);
    EXPECT_NE(door, plain);
    inside(game).presentation().death_fade = { Fade::OUT, 3 };
    std::uint64_t const both = picture(game);
    // Once a death fade runs, removing the door fade leaves the picture unchanged, so only the
    // death fade is drawn.
    inside(game).presentation().door_fade = {};
    EXPECT_EQ(both, picture(game));
    EXPECT_NE(both, door);
}

TEST(GameDraw, AProtectedPlayerBlinks)
{
    Game game = loaded({ 1, 1, 0 });
    // With invulnerable_timer at 40, the player's tick count alone decides whether the sprite is
    // drawn. Tick 2 hides it and tick 3 shows it.
    inside(game).combat().run().invulnerable_timer = 40;
    inside(game).player().tick_count = 2;
    std::uint64_t const hidden = picture(game);
    inside(game).player().tick_count = 3;
    std::uint64_t const shown = picture(game);
    EXPECT_NE(hidden, shown);
    // At timer 4, tick 2 gives the shown picture, so this low timer no longer blinks.
    inside(game).combat().run().invulnerable_timer = 4;
    inside(game).player().tick_count = 2;
    EXPECT_EQ(picture(game), shown);
}

TEST(GameDraw, WhichPlayerStatesAreDrawn)
{
    struct Case {
        std::uint64_t state;
        bool protected_player;
        bool drawn;
    };
    // Tick 2 with timer 40 is the hidden tick from AProtectedPlayerBlinks. Protected cases that
    // are still drawn are states that ignore the blink. Unprotected cases that are not drawn are
    // states that are never drawn on this stage.
    for (Case const& c : {
             Case { 30, true, true },
             Case { 41, true, true },
             Case { 62, true, true }, // always
             Case { 42, false, false },
             Case { 54, false, false }, // never here
             Case { 1, false, true },
             Case { 1, true, false }, // blinking while protected
             Case { 29, true, true },
             Case { 50, true, true },
             Case { 44, true, true },
             Case { 64, true, true },
         }) {
        Game game = loaded({ 1, 1, 0 });
        // Each state number is cast straight into the animation enum, with frame 1 so that a frame
        // exists to draw.
        inside(game).player().animation.anim = static_cast<player_animation::Anim>(c.state);
        inside(game).player().animation.frame = 1;
        inside(game).player().tick_count = 2;
        inside(game).combat().run().invulnerable_timer = c.protected_player ? 40 : 0;
        std::uint64_t const with_player = picture(game);
        // More than 255 pixels from the screen's middle nothing of the player is drawn.
        inside(game).player().x += 2000 * 256;
        // The player is moved 2000 pixels (x is in 1/256 pixel) away, so the second picture lacks
        // the player. The two pictures differ exactly when the player was drawn.
        EXPECT_EQ(with_player != picture(game), c.drawn) << "state " << c.state;
    }
}

using Spot = std::pair<std::int32_t, std::int32_t>;

// Where the picture's sprites lie in the console view, in the order they were recorded (back to front).
std::vector<Spot> spots(Game const& game, std::uint32_t width = 320)
{
    render::Frame frame(width);
    game.draw(frame);
    std::vector<Spot> out;
    // Sprite table entries keep the order in which draw recorded them, so a lower index lies
    // further back.
    for (auto const& entry : frame.sat().entries)
        out.push_back({ entry.sprite.x, entry.sprite.y });
    return out;
}

// An exact count: 0 means the mapping was not drawn at that spot, and 2 would mean it was drawn
// twice.
std::size_t count_at(std::vector<Spot> const& all, Spot spot) { return std::ranges::count(all, spot); }

// One 8x8 piece at the object's own position, so a sprite's place tells which mapping it was.
rom::SpriteMapping one_cell(std::int32_t dx = 0, std::int32_t dy = 0)
{
    rom::SpriteMapping mapping;
    mapping.pieces.push_back({ 1, 1, dx, dy, 0 });
    return mapping;
}

TEST(GameDraw, StageObjectsLieOverTheCombatObjectsOfTheirPass)
{
    Game game = loaded({ 1, 1, 0 });
    constexpr std::uint16_t ART = 950;
    // Both objects use mapping 950, a single cell, and stand 2 pixels apart. Each sprite is then
    // found by its position alone.
    inside(game).combat().data().mappings[ART] = one_cell();
    std::int32_t const cx = game.player().camera_x, cy = game.player().camera_y;
    combat::AmbientObject dust;
    dust.kind = combat::AmbientKind::Sparkle;
    // The ambient object shares the pickups' pass, so only the order inside that pass is tested.
    dust.draw_pass = 7; // the pickups' pass
    dust.mapping = ART;
    dust.x = cx + 41;
    dust.y = cy + 101;
    inside(game).combat().objects().ambient_objects.push_back(dust);
    stage_objects::Pickup pickup;
    pickup.frame = ART;
    pickup.x = cx + 43;
    pickup.y = cy + 103;
    inside(game).objects().pickups.push_back(pickup);
    auto const all = spots(game);
    auto const combat_at = std::ranges::find(all, Spot { 41, 101 });
    auto const stage_at = std::ranges::find(all, Spot { 43, 103 });
    ASSERT_NE(combat_at, all.end());
    ASSERT_NE(stage_at, all.end());
    // The combat object's sprite comes earlier in the table, so it is drawn under the stage
    // object.
    EXPECT_LT(combat_at, stage_at);
}

TEST(GameDraw, TheShieldReplacesThePlayersImage)
{
    // The four shield images sit 8 pixels apart to the player's right.
    constexpr std::array<std::uint16_t, 4> IMAGES = { 98, 99, 134, 135 };
    struct Case {
        std::uint8_t shield_hits;
        std::uint64_t flags; // the player's, or the ninjutsu effect's while one runs
        std::uint64_t state;
        bool effect;
        int image; // index into IMAGES, or -1 for the player's own frame
    };
    for (Case const& c : {
             Case { 0, 0, 1, false, -1 },
             Case { 1, 0, 1, false, 0 },
             Case { 3, 4, 1, false, 1 },
             Case { 1, 1, 1, false, -1 },
             Case { 1, 2, 1, false, -1 },
             Case { 1, 0, 32, false, 2 },
             Case { 1, 4, 44, false, 3 },
             Case { 1, 0, 48, false, 0 },
             // During an effect its tick counter decides: 8 shows, 9 does not, whatever the player's flags.
             Case { 1, 8, 1, true, 0 },
             Case { 1, 9, 1, true, -1 },
             Case { 1, 12, 1, true, 1 },
         }) {
        Game game = loaded({ 1, 1, 0 });
        // Each shield image gets a cell offset by 200 + 8 * i. Its spot in the view then tells
        // which of the four was used.
        for (std::size_t i = 0; i < IMAGES.size(); ++i)
            inside(game).combat().data().extra_art.mappings[IMAGES[i]] = one_cell(200 + 8 * std::int32_t(i));
        inside(game).player().animation.anim = static_cast<player_animation::Anim>(c.state);
        // The facing is fixed so that the expected spots do not depend on it.
        inside(game).player().facing_left = 0;
        inside(game).combat().weapons().shield_hits = c.shield_hits;
        // With an effect running, the player's tick count is zeroed and the effect's ticks carry
        // the case's flags. Without one, the flags go straight into the player's tick count.
        if (c.effect) {
            inside(game).ninjutsu_fx() = ninjutsu_fx::NinjutsuFx {};
            inside(game).ninjutsu_fx()->ticks = static_cast<std::uint16_t>(c.flags);
            inside(game).player().tick_count = 0;
        } else {
            inside(game).player().tick_count = c.flags;
        }
        auto const [px, py] = game.player().pixel_position();
        auto const all = spots(game);
        for (std::size_t i = 0; i < IMAGES.size(); ++i) {
            // The expected spot for image i is the player's position in the view plus the image's
            // own offset. For example, image 2 lies 216 pixels right of the player.
            Spot const at { px - game.player().camera_x + 200 + 8 * std::int32_t(i), py - game.player().camera_y };
            EXPECT_EQ(count_at(all, at), c.image == int(i) ? 1u : 0u)
                << "state " << c.state << " flags " << c.flags << " image " << IMAGES[i];
        }
    }
}

TEST(GameDraw, AMissingShieldImageLeavesThePlayersFrame)
{
    Game game = loaded({ 1, 1, 0 });
    // Mapping 98 is the image that one shield hit with flags 0 would use, so erasing it tests the
    // fallback.
    inside(game).combat().data().extra_art.mappings.erase(98);
    inside(game).player().tick_count = 0;
    inside(game).combat().run().invulnerable_timer = 0;
    // Timer and tick count are zeroed so that no blink makes the two drawings differ.
    auto const bare = spots(game);
    inside(game).combat().weapons().shield_hits = 1;
    // The sprite list is the same as without a shield, so the player's own frame is drawn in place
    // of the missing image.
    EXPECT_EQ(spots(game), bare);
}

// The box, in frame pixels, where two pictures differ: left, top, right, bottom (the last two exclusive).
std::array<std::int64_t, 4> changed_box(Game const& before, Game const& after, std::uint32_t width)
{
    render::Frame a(width), b(width);
    before.draw(a);
    after.draw(b);
    // Both buffers hold three bytes per pixel, so byte i belongs to pixel i / 3.
    auto const pa = a.rgb(), pb = b.rgb();
    // The box starts inverted so that the first differing pixel sets all four edges. If no pixel
    // differs, it stays inverted: {width, HEIGHT, 0, 0}.
    std::array<std::int64_t, 4> box { std::int64_t(width), render::HEIGHT, 0, 0 };
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (pa[i] != pb[i]) {
            // For example, at width 320 byte 1935 is pixel 645, which is x = 645 % 320 = 5 and y =
            // 645 / 320 = 2.
            std::int64_t const x = std::int64_t(i / 3 % width), y = std::int64_t(i / 3 / width);
            box = { std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1) };
        }
    return box;
}

TEST(GameDraw, RidingHintsBlinkAtTheRightEdgeOfTheFrame)
{
    struct Case {
        std::vector<std::uint16_t> ages;
        std::uint32_t width;
        std::size_t hints;
    };
    // Ages 4, 8 and 12 show a hint, ages 3, 16 and 19 do not, and age 0 does not either, so the
    // last case counts 2.
    for (Case const& c : {
             Case { { 4 }, 320, 1 },
             Case { { 12 }, 398, 1 },
             Case { { 8 }, 640, 1 },
             Case { { 3, 16, 19 }, 398, 0 },
             Case { { 4, 8, 0 }, 320, 2 },
         }) {
        Game const plain = [] {
            Game game = loaded({ 2, 1, 0 });
            inside(game).combat().data().mappings[934] = one_cell();
            // The piece's attributes and the filled resident tile share the index 0x7F0, which
            // makes the hint paint pixels that changed_box can see.
            inside(game).combat().data().mappings[934].pieces[0].attributes = 0x7F0;
            inside(game).combat().data().resident_tiles[0x7F0].fill(0xFF);
            // Away from the stage's left end, so that a wide view reaches out on both sides.
            inside(game).scene().scroll.camera_x += 400;
            return game;
        }();
        ASSERT_EQ(plain.special().kind, riding::KIND_HORSE);
        Game hinted = plain;
        for (std::uint16_t age : c.ages)
            inside(hinted).special().cues.active.push_back({ 100, age });
        auto const on_line = [&](Game const& game) {
            auto const all = spots(game, c.width);
            // Hints are counted as the sprites on row 80. Other sprites on that row cancel out
            // because the count is compared against the plain game.
            return std::ranges::count_if(all, [](Spot s) { return s.second == 80; });
        };
        EXPECT_EQ(std::size_t(on_line(hinted) - on_line(plain)), c.hints) << "width " << c.width;
        if (c.hints != 0) {
            std::int64_t const right = c.width;
            // A hint is one 8x8 cell whose left edge is 64 pixels from the frame's right edge. At
            // width 398 it covers x 334 to 342 and y 80 to 88.
            std::array<std::int64_t, 4> const box { right - 64, 80, right - 56, 88 };
            EXPECT_EQ(changed_box(plain, hinted, c.width), box) << "width " << c.width;
        }
    }
    // Only a riding stage has hints.
    Game game = loaded({ 1, 1, 0 });
    // Stage 1-1 is not a riding stage. Even with mapping 934 present and a cue queued, the sprites
    // stay the same.
    inside(game).combat().data().mappings[934] = one_cell();
    auto const before = spots(game);
    inside(game).special().cues.active.push_back({ 100, 4 });
    EXPECT_EQ(spots(game), before);
}

// Announces a fixed list of pickups to come, as the pickup scheduler does.
class ComingPickups final : public enemies::EnemyHandler {
public:
    // Hands back the same pieces for any slot and record, and its update changes nothing, so the
    // pieces stay fixed across ticks.
    explicit ComingPickups(std::vector<enemies::ExtraPiece> pieces)
        : m_pieces(std::move(pieces))
    {
    }
    std::string name() const override { return "coming pickups"; }
    void update(enemies::EnemyCtx&, enemies::EnemySlot&, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
    }
    std::vector<enemies::ExtraPiece> extra_pieces(enemies::EnemySlot const&, combat::SpawnRecord const&, std::int32_t,
                                                  std::int32_t) const override
    {
        return m_pieces;
    }

private:
    // Returned as a copy on each call to extra_pieces.
    std::vector<enemies::ExtraPiece> m_pieces;
};

// The horse stage scrolling on its own. Pickup kind k shows mapping 970 + k, one cell k lines down.
Game riding_ahead()
{
    // Stage 2-1 with automatic scrolling turned on. Pickups, devices and records are emptied so
    // that only what a test adds is drawn.
    Game game = loaded({ 2, 1, 0 });
    inside(game).special().auto_run = 1;
    inside(game).special().scroll_speed = 256;
    inside(game).objects().pickups.clear();
    inside(game).objects().devices.clear();
    inside(game).objects().records.clear();
    // Pickup kind k uses mapping 970 + k with its cell k lines down, so a sprite's row gives its
    // kind.
    for (std::uint16_t kind = 0; kind < 8; ++kind) {
        inside(game).objects().tables.item_frames[kind] = std::uint16_t(970 + kind);
        inside(game).combat().data().mappings[std::uint16_t(970 + kind)] = one_cell(0, kind);
    }
    return game;
}

TEST(GameDraw, ThePickupLookAheadAnnouncesWhatFitsBesideTheLivePickups)
{
    struct Piece {
        std::uint8_t kind;
        std::uint8_t variant;
        std::int32_t screen_x;
        bool drawn;
    };
    struct Case {
        char const* name;
        std::size_t live;
        bool melee_only;
        std::uint32_t width;
        std::vector<Piece> pieces;
    };
    // Live and announced pickups together stay within 8. Six live pickups leave room for two
    // announcements, and eight leave none. Each piece that is not drawn because it is too near, or
    // has variant 255, still takes one of the two places. In melee-only mode, kinds 0 and 1 are
    // passed over without taking a place. The 320-pixel console view shows no announcements.
    for (Case const& c : {
             Case { "console view", 0, false, 320, { { 2, 0, 340, false } } },
             Case { "budget of two",
                    6,
                    false,
                    640,
                    { { 2, 0, 340, true }, { 3, 0, 350, true }, { 4, 0, 360, false }, { 5, 0, 370, false } } },
             Case { "too near and variant 255 use the budget",
                    6,
                    false,
                    640,
                    { { 2, 0, 335, false }, { 3, 255, 350, false }, { 4, 0, 360, false } } },
             Case { "kind taken modulo 8", 0, false, 398, { { 10, 1, 340, true } } },
             Case { "melee only passes over shurikens",
                    6,
                    true,
                    640,
                    { { 0, 0, 340, false },
                      { 1, 0, 350, false },
                      { 2, 0, 360, true },
                      { 3, 0, 370, true },
                      { 5, 0, 380, false } } },
             Case { "full", 8, false, 640, { { 2, 0, 340, false } } },
         }) {
        Game game = riding_ahead();
        std::int32_t const cx = game.player().camera_x, cy = game.player().camera_y;
        std::vector<enemies::ExtraPiece> coming;
        for (Piece const& p : c.pieces) {
            enemies::ExtraPiece piece;
            piece.x = cx + p.screen_x;
            piece.y = cy + 100;
            piece.pickup_kind = static_cast<std::uint8_t>(p.kind);
            piece.pickup_variant = static_cast<std::uint8_t>(p.variant);
            coming.push_back(piece);
        }
        constexpr std::uint16_t TYPE = 0xF8;
        // The handler is registered under type 0xF8. One spawn record of that type and one active
        // slot pointing at it make the enemy system ask the handler for its extra pieces.
        inside(game).combat().data().registry.register_handler(TYPE, std::make_shared<ComingPickups>(coming));
        inside(game).combat().objects().spawn_records.assign(1, {});
        inside(game).combat().objects().spawn_records[0].type = TYPE;
        enemies::EnemySlot slot;
        slot.spawn_index = 0;
        slot.state = enemies::STATE_ACTIVE;
        inside(game).combat().objects().slots.assign(1, slot);
        // Default-built pickups count as live pickups, even though nothing of them is drawn.
        inside(game).objects().pickups.resize(c.live); // hidden ones
        inside(game).objects().melee_only = c.melee_only;
        auto const all = spots(game, c.width);
        // Kind 10 is expected on row 100 + (10 & 7) = 102, the same row as kind 2.
        for (Piece const& p : c.pieces)
            EXPECT_EQ(count_at(all, { p.screen_x, 100 + (p.kind & 7) }), p.drawn ? 1u : 0u)
                << c.name << ": piece at " << p.screen_x;
    }
}

TEST(GameDraw, TheObstacleLookAheadPlacesObstaclesWhereTheyWillSpawn)
{
    struct Case {
        char const* name;
        std::int64_t distance; // from the scroll position to the record's spawn point, 1/256 pixel
        std::int32_t speed;
        std::uint64_t counter;
        std::uint16_t param;
        bool spawned;
        std::optional<Spot> at; // the record stands at screen (200, 120)
    };
    // Cases differ in scroll distance, speed, the objects' tick counter and the record's
    // parameter. Each case expects the look-ahead sprite at one spot, or at none.
    for (Case const& c : {
             Case { "next update, even counter", 256, 256, 2, 0, false, Spot { 200, 120 } },
             Case { "next update, odd counter", 256, 256, 3, 0, false, Spot { 208, 120 } },
             Case { "counter 0 counts as 1", 256, 256, 0, 0, false, Spot { 208, 120 } },
             Case { "already passed", -5000, 256, 2, 0, false, Spot { 200, 120 } },
             Case { "rounded up", 10 * 256 + 1, 256, 3, 0, false, Spot { 288, 120 } },
             Case { "high parameter", 256, 256, 2, 0x100, false, Spot { 200, 121 } },
             Case { "spawned", 256, 256, 2, 0, true, std::nullopt },
             Case { "standing still", 256, 0, 2, 0, false, std::nullopt },
         }) {
        Game game = riding_ahead();
        // Mapping 243 sits one line below mapping 242, so spot (200, 121) shows that 243 was
        // chosen.
        inside(game).combat().data().mappings[242] = one_cell();
        inside(game).combat().data().mappings[243] = one_cell(0, 1);
        std::int32_t const cx = game.player().camera_x, cy = game.player().camera_y;
        inside(game).special().scroll_speed = c.speed;
        // The record's spawn point sits at 1000 pixels, written in 1/256 pixel, so the scroll
        // position starts c.distance short of it.
        inside(game).special().scroll_x = std::int32_t(1000 * 256 - c.distance);
        stage_objects::StageObjectRecord record;
        record.kind = stage_objects::RIDER_OBSTACLE;
        record.x_min = 1384;
        record.x_max = 1484;
        record.y_min = cy;
        record.y_max = cy + 100;
        record.x = cx + 200;
        record.y = cy + 120;
        record.param = c.param;
        inside(game).objects().records.push_back(record);
        inside(game).objects().tick = c.counter;
        // Bit 0 of active_mask marks this record as already spawned, and then nothing is announced
        // for it.
        inside(game).objects().active_mask = c.spawned ? 1 : 0;
        auto const all = spots(game, 640);
        for (Spot const& candidate : { Spot { 200, 120 }, Spot { 208, 120 }, Spot { 288, 120 }, Spot { 200, 121 } })
            EXPECT_EQ(count_at(all, candidate), c.at == candidate ? 1u : 0u) << c.name;
        // At width 320 the game draws exactly as it does with no records at all.
        EXPECT_EQ(spots(game, 320),
                  spots(
                      [&] {
                          Game bare = game;
                          inside(bare).objects().records.clear();
                          return bare;
                      }(),
                      320))
            << c.name << ": the console view shows no look-ahead";
    }
}

} // namespace
} // namespace quillon::game
