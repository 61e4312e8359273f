/*
 * Tests the combat draw functions. draw_combat_objects draws enemy instances, hostile combat
 * objects and ambient objects by pass number. draw_weapons, draw_priority_ambient,
 * draw_ambient_object and gather_extra_pieces are tested alongside it, as is the lookup order of
 * CombatTileSource. A Scene holds a context with one test mapping and two handler doubles, a frame
 * with an open sprite table, and four palette lines whose colours reveal which line a sprite used.
 * Tests add objects, draw, then read sprite entries, cells and overlays for order, position,
 * layer, palette and markers. A picture test draws every pass over the fixture mappings and writes
 * a PPM file.
 */
#include "section_combat/draw.h"

#include "combat/loading.h"
#include "fixture/default_fixture.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillon::section_combat {
namespace {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;
using enemies::EnemySlot;

constexpr std::uint16_t NO_MARKER_TYPE = 0x14; // a handler that draws no marker
constexpr std::uint16_t MARKED_TYPE = 0x18;    // a handler that asks for the marker
constexpr std::uint16_t BARE_TYPE = 0x20;      // no handler
constexpr std::uint16_t MAPPING = 10;          // one 8x8 cell at the object's position, box (0, -8, 8, 8)

// A handler whose marker answer is fixed at construction. Its extra_pieces returns one piece at
// the slot's x, with the scroll_x argument in the y field, which the gather test reads back.
class HandlerDouble final : public enemies::EnemyHandler {
public:
    explicit HandlerDouble(bool marker)
        : m_marker(marker)
    {
    }
    std::string name() const override { return "double"; }
    void update(enemies::EnemyCtx&, EnemySlot&, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
    }
    bool draws_marker() const override { return m_marker; }
    std::vector<enemies::ExtraPiece> extra_pieces(EnemySlot const& slot, combat::SpawnRecord const&,
                                                  std::int32_t scroll_x, std::int32_t) const override
    {
        return { { slot.x, scroll_x, 0, 1, 1 } };
    }

private:
    bool m_marker;
};

// Packs two 4-bit pixels per byte, so every pixel of the 32-byte tile has the colour; colour 3
// fills each byte with 0x33.
render::Tile solid_tile(std::uint8_t colour)
{
    render::Tile tile;
    tile.bytes.fill(std::uint8_t(colour << 4 | colour));
    return tile;
}

// Line n's colour c is (40n, 10c, 0), so a sprite's palette tells its line.
render::Lines test_lines()
{
    render::Lines lines;
    for (std::size_t n = 0; n < 4; ++n) {
        render::Palette colours;
        for (std::size_t c = 0; c < 16; ++c)
            colours[c] = { std::uint8_t(40 * n), std::uint8_t(10 * c), 0 };
        lines[n] = render::PaletteRef::fixed(colours);
    }
    return lines;
}

// Holds what a draw call needs: the context, the frame, the lines and empty loaded tiles. In the
// context, MAPPING is one piece over resident tile 0x300, filled with colour 1, and both handled
// types have handler doubles. The frame is cleared to black with its sprite table begun.
struct Scene {
    CombatContext context;
    render::Frame frame;
    render::Lines lines = test_lines();
    SpriteTiles tiles;

    Scene()
    {
        rom::SpriteMapping mapping;
        // std::uint8_t(-8) stores the header's -8 in a byte, giving the box (0, -8, 8, 8) named at
        // MAPPING.
        mapping.header = { 0, std::uint8_t(-8), 8, 8 };
        mapping.pieces.push_back({ 1, 1, 0, 0, 0 });
        context.data().mappings[MAPPING] = mapping;
        // 0x300 is the low 11 bits of 0x2300, the attribute word an instance uses with no override
        // or art base, so a default instance draws a solid colour 1 cell.
        context.data().resident_tiles[0x300] = solid_tile(1).bytes;
        context.data().registry.register_handler(NO_MARKER_TYPE, std::make_shared<HandlerDouble>(false));
        context.data().registry.register_handler(MARKED_TYPE, std::make_shared<HandlerDouble>(true));
        frame.clear(render::BLACK);
        frame.begin_sprite_table();
    }

    // Appends a spawn record of the type and an active slot that points at it by index, at (x,
    // 100) with MAPPING as its box. The returned reference is only good until the next call, which
    // may reallocate slots.
    EnemySlot& instance(std::uint16_t type, std::int32_t x, std::uint64_t serial)
    {
        combat::SpawnRecord record;
        record.type = type;
        context.objects().spawn_records.push_back(record);
        EnemySlot slot;
        slot.spawn_index = context.objects().spawn_records.size() - 1;
        slot.state = enemies::STATE_ACTIVE;
        slot.x = x;
        slot.y = 100;
        slot.box_id = MAPPING;
        slot.activation_serial = serial;
        context.objects().slots.push_back(slot);
        return context.objects().slots.back();
    }

    // Camera offsets default to 0, so a sprite's x equals the object's world x.
    void draw_pass(std::uint8_t pass, std::int32_t camera_x = 0, std::int32_t camera_y = 0)
    {
        draw_combat_objects(context, frame, pass, lines, tiles, camera_x, camera_y);
    }

    // Sprite x positions, in the order their entries entered the sprite table.
    std::vector<std::int32_t> xs()
    {
        std::vector<std::int32_t> xs;
        for (auto const& entry : frame.sat().entries)
            xs.push_back(entry.sprite.x);
        return xs;
    }
    std::vector<std::uint8_t> layers()
    {
        std::vector<std::uint8_t> layers;
        for (auto const& entry : frame.sat().entries)
            layers.push_back(entry.layer);
        return layers;
    }
};

// The enemy pass draws active slots and a defeated slot whose defeat is still running. Higher
// activation serial comes first, and among equal serials the later slot: 140 and 120 (serial 5),
// then 100 (2), then 240 (1).
TEST(CombatDraw, InstancesByPassOlderOnTop)
{
    Scene scene;
    scene.instance(NO_MARKER_TYPE, 100, 2);
    scene.instance(NO_MARKER_TYPE, 120, 5);
    scene.instance(NO_MARKER_TYPE, 140, 5);
    // Type 256 marks the boss record, which is drawn only in PASS_BOSS.
    scene.instance(256, 160, 0);
    scene.instance(NO_MARKER_TYPE, 180, 0).drawn_in_front = 1;
    // Defeated without a running defeat, dormant, and box id 0 below: none of these three is drawn
    // in any pass.
    scene.instance(NO_MARKER_TYPE, 200, 9).state = enemies::STATE_DEFEATED;
    scene.instance(NO_MARKER_TYPE, 220, 9).state = enemies::STATE_DORMANT;
    auto& defeating = scene.instance(NO_MARKER_TYPE, 240, 1);
    defeating.state = enemies::STATE_DEFEATED;
    defeating.defeat_running = 1;
    scene.instance(NO_MARKER_TYPE, 260, 9).box_id = 0;

    scene.draw_pass(PASS_ENEMIES);
    EXPECT_EQ(scene.xs(), (std::vector<std::int32_t> { 140, 120, 100, 240 }));
    // A new sprite table per pass lets each pass's entries be read alone.
    scene.frame.begin_sprite_table();
    scene.draw_pass(PASS_BOSS);
    EXPECT_EQ(scene.xs(), (std::vector<std::int32_t> { 160 }));
    scene.frame.begin_sprite_table();
    scene.draw_pass(PASS_FRONT);
    EXPECT_EQ(scene.xs(), (std::vector<std::int32_t> { 180 }));
}

TEST(CombatDraw, InstanceAttributeWordFlashAndLayer)
{
    struct Case {
        char const* name;
        std::optional<std::uint16_t> attr_override;
        std::optional<std::uint16_t> art_base;
        std::uint16_t type;
        std::uint16_t timer;
        std::size_t line;
        bool flashed;
        bool mirrored;
    } const cases[] = {
        { "no override and no art base: $2300, line 1", {}, {}, NO_MARKER_TYPE, 0, 1, false, false },
        { "the type's art base", {}, 0x4300, NO_MARKER_TYPE, 0, 2, false, false },
        { "the override before the art base", 0x6300, 0x4300, NO_MARKER_TYPE, 0, 3, false, true },
        { "a hurt instance flashes line 1", {}, {}, NO_MARKER_TYPE, 5, 1, true, false },
        { "type $B4 does not flash", {}, {}, 0xB4, 5, 1, false, false },
        { "type $B8 does not flash", {}, {}, 0xB8, 5, 1, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.context.data().tables.flash_colour = 0x000E;
        if (c.art_base)
            scene.context.data().object_art_bases[c.type] = *c.art_base;
        auto& slot = scene.instance(c.type, 100, 0);
        slot.attr_override = c.attr_override;
        slot.timer = c.timer;
        slot.layer = 1;
        slot.facing_left = c.mirrored;
        // The tile key is the word's low 11 bits, so 0x6300 and 0x4300 both name tile 0x300 and
        // every case draws a solid tile.
        if (c.attr_override)
            scene.context.data().resident_tiles[*c.attr_override & 0x7FF] = solid_tile(1).bytes;
        if (c.art_base)
            scene.context.data().resident_tiles[*c.art_base & 0x7FF] = solid_tile(1).bytes;
        scene.draw_pass(PASS_ENEMIES, 10, 20);

        auto const& entries = scene.frame.sat().entries;
        ASSERT_EQ(entries.size(), 1u);
        // Mirroring flips the 8-wide cell about the object's x: 100 - 10 - 8 = 82 instead of 100 -
        // 10 = 90.
        EXPECT_EQ(entries[0].sprite.x, c.mirrored ? 82 : 90);
        // y is 100 - 20 = 80, since the piece's own offset is 0.
        EXPECT_EQ(entries[0].sprite.y, 80);
        EXPECT_EQ(entries[0].layer, 1);
        // Each entry takes its layer from the slot, while the frame's current sprite layer stays
        // at 0.
        EXPECT_EQ(scene.frame.sprite_layer(), 0);
        auto expected = scene.lines[c.line].colors();
        if (c.flashed)
            std::fill(expected.begin(), expected.begin() + 8, render::Color { 255, 0, 0 });
        EXPECT_EQ(entries[0].colors, expected);
    }
}

// A marker is four one-pixel overlay lines in MARKER_COLOR. The mapping box is a centre offset
// plus half sizes. For MAPPING at screen (90, 80), the centre is (90, 72) and half sizes 8 give x
// 82 to 97 and y 64 to 79. With box id 0, the centre is (90, 56) with half sizes 16 and 24: x 74
// to 105, y 32 to 79.
TEST(CombatDraw, OutlineMarker)
{
    using Rect = std::array<std::int32_t, 4>;
    struct Case {
        char const* name;
        std::uint16_t type;
        std::uint16_t box_id;
        std::vector<Rect> lines;
        std::size_t sprites;
    } const cases[] = {
        { "a type without a handler: the mapping's box",
          BARE_TYPE,
          MAPPING,
          { { 82, 64, 16, 1 }, { 82, 79, 16, 1 }, { 82, 64, 1, 16 }, { 97, 64, 1, 16 } },
          1 },
        { "box id 0: not drawn, but marked around (x, y - 24)",
          BARE_TYPE,
          0,
          { { 74, 32, 32, 1 }, { 74, 79, 32, 1 }, { 74, 32, 1, 48 }, { 105, 32, 1, 48 } },
          0 },
        { "a handler that asks for the marker",
          MARKED_TYPE,
          MAPPING,
          { { 82, 64, 16, 1 }, { 82, 79, 16, 1 }, { 82, 64, 1, 16 }, { 97, 64, 1, 16 } },
          1 },
        { "a handler that draws its type itself", NO_MARKER_TYPE, MAPPING, {}, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.instance(c.type, 100, 0).box_id = c.box_id;
        scene.draw_pass(PASS_ENEMIES, 10, 20);
        std::vector<Rect> drawn;
        for (auto const& overlay : scene.frame.sat().overlays) {
            drawn.push_back({ overlay.x, overlay.y, overlay.w, overlay.h });
            EXPECT_EQ(overlay.color, MARKER_COLOR);
        }
        EXPECT_EQ(drawn, c.lines);
        EXPECT_EQ(scene.frame.sat().entries.size(), c.sprites);
    }
}

CombatObject combat_object(std::int32_t x, std::uint8_t hostile)
{
    CombatObject object;
    object.x = x;
    object.y = 100;
    object.mapping = MAPPING;
    object.attr = 0x2300;
    object.active = 1;
    object.hostile = hostile;
    return object;
}

// Only active hostile objects that are neither offscreen nor hidden are drawn, and only in
// PASS_HOSTILE_OBJECTS, walking the list last to first.
TEST(CombatDraw, HostileObjectsInPassFourOnly)
{
    Scene scene;
    auto& objects = scene.context.objects().combat_objects;
    objects.push_back(combat_object(100, 1));
    objects.back().layer = 1;
    objects.push_back(combat_object(110, 0));
    objects.push_back(combat_object(120, 1));
    objects.back().offscreen = 1;
    objects.push_back(combat_object(130, 1));
    objects.back().hidden = 1;
    objects.push_back(combat_object(140, 1));
    objects.back().active = 0;
    objects.push_back(combat_object(150, 1));
    objects.back().vx = -1;

    scene.draw_pass(PASS_ENEMIES);
    EXPECT_TRUE(scene.xs().empty());
    // Mirroring moves the cell left by its width, so the object at 150 moving left lands at 142.
    scene.draw_pass(PASS_HOSTILE_OBJECTS);
    // Last to first; the one moving left is mirrored.
    EXPECT_EQ(scene.xs(), (std::vector<std::int32_t> { 142, 100 }));
    // Each entry keeps its object's layer: 0 for the object at 150, 1 for the one at 100.
    EXPECT_EQ(scene.layers(), (std::vector<std::uint8_t> { 0, 1 }));
    EXPECT_EQ(scene.frame.sprite_layer(), 0);
}

// An Ember by default, at (x, 100) with MAPPING and attribute 0x2300.
AmbientObject ambient(std::int32_t x, combat::AmbientKind kind = AmbientKind::Ember)
{
    AmbientObject object;
    object.kind = kind;
    object.x = x;
    object.y = 100;
    object.mapping = MAPPING;
    object.attr = 0x2300;
    return object;
}

// Each object changes one field from a default Ember, to show which objects pass 1 draws. Skipped
// are a counted object, the DroppedMount, BossPart, BlownParticle and SplashSpot kinds, flicker at
// age 3 (age 4 is drawn), flags 0x0800 or OUT_OF_RANGE, a delay, and mapping 0.
TEST(CombatDraw, AmbientObjectsOfAPass)
{
    Scene scene;
    auto& objects = scene.context.objects().ambient_objects;
    // add appends a default Ember at x and lets the lambda change that one object before the next
    // is added.
    auto add = [&](std::int32_t x, auto&& set) {
        objects.push_back(ambient(x));
        set(objects.back());
    };
    add(100, [](auto&) {});
    add(110, [](auto& o) { o.late = 1; });
    add(120, [](auto&) {});
    add(130, [](auto& o) { o.late = 1; });
    add(140, [](auto& o) { o.counted = 1; });
    add(150, [](auto& o) { o.kind = AmbientKind::DroppedMount; });
    add(160, [](auto& o) { o.kind = AmbientKind::BossPart; });
    add(170, [](auto& o) { o.kind = AmbientKind::BlownParticle, o.attr = 0xA300; });
    add(180, [](auto& o) { o.flicker = 1, o.age = 3; });
    add(190, [](auto& o) { o.flags = 0x0800; });
    add(200, [](auto& o) { o.flags = AmbientObject::OUT_OF_RANGE; });
    add(210, [](auto& o) { o.delay = 1; });
    add(220, [](auto& o) { o.mapping = 0; });
    add(230, [](auto& o) { o.layer = 1; });
    add(240, [](auto& o) { o.flicker = 1, o.age = 4; });
    add(250, [](auto& o) { o.kind = AmbientKind::BossPart, o.draw_pass = 4; });
    add(260, [](auto& o) { o.kind = AmbientKind::SplashSpot, o.attr = 0x8300, o.delay = 5, o.flags = 0x0880; });
    add(270, [](auto& o) { o.kind = AmbientKind::SplashSpot, o.draw_pass = 6; });

    // Pass 1 walks the objects that are not late from last to first (240, 230, 120, 100), then the
    // late ones from first to last (110, 130).
    scene.draw_pass(1);
    EXPECT_EQ(scene.xs(), (std::vector<std::int32_t> { 240, 230, 120, 100, 110, 130 }));
    EXPECT_EQ(scene.layers(), (std::vector<std::uint8_t> { 0, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(scene.frame.sprite_layer(), 0);

    // Pass 9 draws the counted object, pass 4 the BossPart given draw_pass 4, and pass 6 the
    // SplashSpot given draw_pass 6. The BossPart at 160 appears in none of the passes run here.
    for (auto [pass, x] : { std::pair { 9, 140 }, { 4, 250 }, { 6, 270 } }) {
        scene.frame.begin_sprite_table();
        scene.draw_pass(std::uint8_t(pass));
        EXPECT_EQ(scene.xs(), (std::vector<std::int32_t> { x })) << "pass " << pass;
    }

    // The priority particles, in list order and without the other tests.
    scene.frame.begin_sprite_table();
    // The only objects here with bit 15 of the attribute set are 170 (0xA300) and 260 (0x8300),
    // and only they come out of the priority draw, which leaves the frame's layer at the 1 set
    // here.
    scene.frame.set_sprite_layer(1);
    draw_priority_ambient(scene.context, scene.frame, scene.lines, scene.tiles, 0, 0);
    EXPECT_EQ(scene.xs(), (std::vector<std::int32_t> { 170, 260 }));
    EXPECT_EQ(scene.frame.sprite_layer(), 1);
}

// CombatTileSource tries the powered tiles (only while the player block is powered), then the
// alternate block (only when asked), then resident tiles, extra art, and last the loaded tiles by
// index. An index found nowhere gives nullopt.
TEST(CombatDraw, TileSourceOrder)
{
    struct Case {
        char const* name;
        bool powered;
        bool alternate;
        std::uint8_t expected; // colour of the tile found, 0 for none
    } const cases[] = {
        { "resident art before the extra art and the loaded tiles", false, false, 3 },
        { "powered art first while powered", true, false, 1 },
        { "the alternate block when the sprite asks for it", false, true, 2 },
        { "powered before alternate", true, true, 1 },
    };
    for (auto const& c : cases) {
        CombatContext context;
        context.weapons().player_block.powered = c.powered;
        context.data().powered_tiles[5] = solid_tile(1).bytes;
        context.data().alternate_tiles[5] = solid_tile(2).bytes;
        context.data().resident_tiles[5] = solid_tile(3).bytes;
        context.data().extra_art.tiles[5] = solid_tile(4).bytes;
        context.data().extra_art.tiles[6] = solid_tile(4).bytes;
        // Eight loaded tiles cover indices 0 to 7, so index 8 is past them and 6, held in extra
        // art too, shows extra art winning.
        std::vector<std::array<std::uint8_t, 32>> loaded(8, solid_tile(5).bytes);
        SpriteTiles const values { loaded };
        CombatTileSource const source(context, c.alternate, values);
        EXPECT_EQ(source.tile(5), solid_tile(c.expected)) << c.name;
        EXPECT_EQ(source.tile(6), solid_tile(4)) << c.name;
        EXPECT_EQ(source.tile(7), solid_tile(5)) << c.name;
        EXPECT_EQ(source.tile(8), std::nullopt) << c.name;
    }

    // Debris and shards draw from the alternate block.
    for (AmbientKind kind : { AmbientKind::Debris, AmbientKind::Shard, AmbientKind::Ember }) {
        // Each kind is drawn once with the same tile 0x300 in the alternate block (colour 2) and
        // in the resident tiles (colour 1).
        Scene scene;
        scene.context.data().alternate_tiles[0x300] = solid_tile(2).bytes;
        draw_ambient_object(scene.context, scene.frame, scene.lines, scene.tiles, 0, 0, ambient(100, kind));
        auto const& cells = scene.frame.sat().cells;
        ASSERT_EQ(cells.size(), 1u);
        // Ember reads the resident colour 1 tile, while Debris and Shard get colour 2 from the
        // alternate block.
        EXPECT_EQ(cells[0].tile, solid_tile(kind == AmbientKind::Ember ? 1 : 2)) << int(kind);
    }
}

// draw_weapons merges fallen stars, thrown stars and non-hostile combat objects by descending
// serial. The hostile serial 9 object is left out.
TEST(CombatDraw, WeaponsByDescendingSerial)
{
    Scene scene;
    auto& c = scene.context;
    c.objects().combat_objects.push_back(combat_object(100, 0));
    c.objects().combat_objects.back().serial = 3;
    c.objects().combat_objects.back().layer = 1;
    c.objects().combat_objects.push_back(combat_object(105, 1));
    c.objects().combat_objects.back().serial = 9;
    ThrownStar star;
    star.mapping = MAPPING;
    star.serial = 5;
    // Thrown star positions are 16.16 fixed point, and the 0xFFFF fraction is dropped, not
    // rounded, so the mirrored cell lands at 110 - 8 = 102.
    star.x = (110 << 16) | 0xFFFF;
    star.y = 100 << 16;
    star.vx = -1;
    star.has_flip_bits = 0;
    star.facing_left = 0;
    c.weapons().thrown_stars.push_back(star);
    star.serial = 3;
    star.x = 120 << 16;
    star.vx = -1;
    // With flip bits present and zero, this star is drawn unmirrored at 120 even though its vx is
    // negative.
    star.has_flip_bits = 1;
    star.flip_bits = 0;
    c.weapons().thrown_stars.push_back(star);
    FallenStar fallen;
    fallen.mapping = MAPPING;
    fallen.serial = 3;
    fallen.x = 130;
    fallen.y = 100;
    // Attribute bit 0x0800 mirrors this fallen star to 130 - 8 = 122; the next one's attribute 0
    // leaves it at 140.
    fallen.attr = 0x0800;
    c.weapons().fallen_stars.push_back(fallen);
    fallen.serial = 7;
    fallen.x = 140;
    fallen.attr = 0;
    c.weapons().fallen_stars.push_back(fallen);
    // Both fallen stars' attributes (0x0800 and 0) name tile 0, filled here.
    c.data().resident_tiles[0] = solid_tile(1).bytes;

    // The last argument is the layer for weapon sprites, while combat objects keep their own: the
    // serial 3 object gets layer 1 and the rest layer 2.
    draw_weapons(c, scene.frame, scene.lines, scene.tiles, 0, 0, 2);
    // Fallen 7, the never-turned star 5 mirrored by its vx, then serial 3: the object, the turned star, the
    // fallen star mirrored by its attribute.
    EXPECT_EQ(scene.xs(), (std::vector<std::int32_t> { 140, 102, 100, 120, 122 }));
    EXPECT_EQ(scene.layers(), (std::vector<std::uint8_t> { 2, 2, 1, 2, 2 }));
    EXPECT_EQ(scene.frame.sprite_layer(), 0);
}

// gather_extra_pieces replaces the contents of pieces with the extra pieces of each drawn instance
// that has a handler, in list order, then appends the caller's pieces. Drawn means active, or
// defeated with its defeat running. The dormant, finished and handler-less instances add nothing,
// and the starting {1, ...} piece is gone.
TEST(CombatDraw, ExtraPiecesOfDrawnInstancesThenTheCallers)
{
    Scene scene;
    scene.instance(NO_MARKER_TYPE, 10, 0);
    scene.instance(NO_MARKER_TYPE, 20, 0).state = enemies::STATE_DORMANT;
    auto& running = scene.instance(MARKED_TYPE, 30, 0);
    running.state = enemies::STATE_DEFEATED;
    running.defeat_running = 1;
    scene.instance(NO_MARKER_TYPE, 40, 0).state = enemies::STATE_DEFEATED;
    scene.instance(BARE_TYPE, 50, 0);
    std::vector<enemies::ExtraPiece> const caller { { 99, 0, 0, 1, 1 } };
    std::vector<enemies::ExtraPiece> pieces { { 1, 1, 1, 1, 1 } };
    // 777 reaches each handler as scroll_x, which the double stores as the piece's y.
    gather_extra_pieces(scene.context, 777, 3, caller, pieces);
    std::vector<std::int32_t> xs;
    for (auto const& piece : pieces)
        xs.push_back(piece.x);
    EXPECT_EQ(xs, (std::vector<std::int32_t> { 10, 30, 99 }));
    EXPECT_EQ(pieces[0].y, 777);
}

} // namespace
} // namespace quillon::section_combat

namespace quillon::section_combat {
namespace {

// ---- picture

// Tile n of the loaded sprite tiles: a frame of colour 1 around a fill of colour 2 + n % 14.
std::vector<std::array<std::uint8_t, 32>> patterned_tiles()
{
    // 0x800 tiles, so any 11-bit tile index in an attribute word finds a loaded tile.
    std::vector<std::array<std::uint8_t, 32>> tiles(0x800);
    for (std::size_t n = 0; n < tiles.size(); ++n) {
        render::Tile tile;
        for (unsigned row = 0; row < 8; ++row)
            for (unsigned column = 0; column < 8; ++column) {
                bool const edge = row == 0 || row == 7 || column == 0 || column == 7;
                // Tile 15, for example, has its inside filled with colour 2 + 15 % 14 = 3.
                std::uint8_t const colour = edge ? 1 : std::uint8_t(2 + n % 14);
                // Four bytes per row and two pixels per byte, with even columns in the high nibble
                // and odd ones in the low nibble.
                auto& byte = tile.bytes[row * 4 + column / 2];
                byte = std::uint8_t(column & 1 ? (byte & 0xF0) | colour : (byte & 0x0F) | colour << 4);
            }
        tiles[n] = tile.bytes;
    }
    return tiles;
}

// Colour 1 is the same dark grey on every line, and colours 2 to 15 scale the line's hue by (c +
// 2) / 17, so colour 15 is the full hue.
render::Lines picture_lines()
{
    render::Lines lines;
    std::array<render::Color, 4> const hues {
        { { 80, 200, 255 }, { 255, 180, 60 }, { 120, 255, 120 }, { 230, 120, 255 } }
    };
    for (std::size_t n = 0; n < 4; ++n) {
        render::Palette colours;
        colours[1] = { 20, 20, 30 };
        for (std::size_t c = 2; c < 16; ++c)
            colours[c] = { std::uint8_t(hues[n].r * (c + 2) / 17), std::uint8_t(hues[n].g * (c + 2) / 17),
                           std::uint8_t(hues[n].b * (c + 2) / 17) };
        lines[n] = render::PaletteRef::fixed(colours);
    }
    return lines;
}

// Draws a whole scene over the 1-1-0 fixture mappings and patterned tiles with camera x 1000.
// Passes run from 9 down to 1 with weapons after pass 3, then the priority ambient, and the test
// checks a marker pixel and a flashed pixel.
TEST(CombatDrawPicture, SceneOverTheFixtureMappings)
{
    auto data = combat::load_section_combat_data(fixture::default_fixture(), { 1, 1, 0 });
    ASSERT_TRUE(data) << data.error();
    Scene scene;
    auto& c = scene.context;
    // Only the mappings and tables come from the loaded data, so the art comes only from the
    // patterned tiles set below.
    c.data().mappings = data->mappings.mappings;
    // The tiles are the patterned loaded ones alone, so that every piece shows its place.
    c.data().resident_tiles.clear();
    c.data().tables = data->tables;
    c.data().tables.flash_colour = 0x0EEE; // a white flash
    auto const loaded = patterned_tiles();
    scene.tiles = SpriteTiles { loaded };
    scene.lines = picture_lines();

    // Instances: two of a type that draws itself (the right one hurt and flashing), one without a handler.
    auto& first = scene.instance(NO_MARKER_TYPE, 1060, 1);
    first.box_id = 1;
    first.attr_override = 0x0000;
    auto& flashing = scene.instance(NO_MARKER_TYPE, 1120, 2);
    flashing.box_id = 1;
    flashing.attr_override = 0x2000;
    flashing.facing_left = 1;
    flashing.timer = 4;
    auto& bare = scene.instance(BARE_TYPE, 1240, 3);
    bare.box_id = 2;
    bare.attr_override = 0x0000;
    // A hostile star flying left, the player's stars, sparks and a priority particle.
    auto star = combat_object(1190, 1);
    star.mapping = 0xCA;
    star.attr = 0x6000;
    // The negative vx makes this hostile star draw mirrored, as in the hostile pass test.
    star.vx = -0x20000;
    c.objects().combat_objects.push_back(star);
    ThrownStar thrown;
    thrown.mapping = 0xCA;
    // 16.16 fixed point, so 1020 << 16 puts the star at x 1020.
    thrown.x = 1020 << 16;
    thrown.y = 90 << 16;
    thrown.vx = 0x40000;
    thrown.serial = 4;
    c.weapons().thrown_stars.push_back(thrown);
    thrown.x = 1035 << 16;
    thrown.y = 80 << 16;
    thrown.serial = 5;
    c.weapons().thrown_stars.push_back(thrown);
    for (std::int32_t i = 0; i < 3; ++i) {
        auto spark = ambient(1140 + 12 * i, AmbientKind::HurtSpark);
        spark.mapping = 0xD7;
        spark.attr = 0x4000;
        spark.y = 60 + 10 * i;
        c.objects().ambient_objects.push_back(spark);
    }
    auto particle = ambient(1290, AmbientKind::Bubble);
    particle.mapping = 0xD2;
    particle.attr = 0xE000;
    particle.y = 150;
    c.objects().ambient_objects.push_back(particle);

    auto& frame = scene.frame;
    frame.clear({ 16, 16, 24 });
    frame.begin_sprite_table();
    // Higher passes enter the sprite table first, and the weapons go in right after pass 3.
    for (std::uint8_t pass = 9; pass >= 1; --pass) {
        draw_combat_objects(c, frame, pass, scene.lines, scene.tiles, 1000, 0);
        if (pass == 3)
            draw_weapons(c, frame, scene.lines, scene.tiles, 1000, 0, 0);
    }
    draw_priority_ambient(c, frame, scene.lines, scene.tiles, 1000, 0);
    frame.end_sprite_table();
    // Renders every entry collected since begin_sprite_table into the pixels read below.
    frame.draw_sprite_table(0, frame.sprite_count());

    auto const rgb = frame.rgb();
    auto colour_at = [&](std::int32_t x, std::int32_t y) {
        // rgb holds three bytes per pixel, row by row, so pixel (x, y) starts at 3 * (y * width +
        // x).
        std::size_t const at = 3 * (std::size_t(y) * frame.width() + std::size_t(x));
        return render::Color { rgb[at], rgb[at + 1], rgb[at + 2] };
    };
    // The unhandled type's box (mapping 2: centre 16 left, 4 up, 16 by 4) outlined in magenta.
    EXPECT_EQ(colour_at(1240 - 16 - 16 - 1000, 100 - 4 - 4), MARKER_COLOR);
    // The check above hits the top-left corner, (1240 - 16 - 16 - 1000, 100 - 4 - 4) = (208, 92).
    // This one hits the bottom-right, (239, 99): half width 16 and half height 4 span 32 by 8
    // pixels.
    EXPECT_EQ(colour_at(1240 - 16 + 15 - 1000, 100 - 4 + 3), MARKER_COLOR);
    // The flashing instance's first piece (mirrored to 120..136) has its colour 1 edge flashed white.
    EXPECT_EQ(colour_at(120, 84), (render::Color { 255, 255, 255 }));

    // Written beside the test for a look (docs/images holds a PNG of it).
    auto written = frame.write_ppm_file("combat_draw.ppm");
    ASSERT_TRUE(written) << written.error();
}

} // namespace
} // namespace quillon::section_combat
