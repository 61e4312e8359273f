/*
 * Draws a section's combat state into a frame: enemy instances, combat and ambient objects,
 * weapons and priority particles. Every sprite goes through a Painter, which looks up a mapping id
 * in the shared mapping table and hands its pieces to render::draw_mapping at camera-relative
 * positions. Tiles come from CombatTileSource, which searches the context's tile maps before the
 * loaded tiles. draw_combat_objects runs once per pass, drawing hostile objects only in their own
 * pass, then that pass's ambient objects, then its instances. gather_extra_pieces collects the
 * extra pieces each live instance's handler adds.
 */
#include "section_combat/draw.h"

#include "core/fixed.h"
#include "player_assets/ninjutsu_dma.h"
#include "render/frame.h"
#include "section_combat/object_steps.h"

#include <algorithm>

namespace quillon::section_combat {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;
using enemies::EnemySlot;

// Powered tiles win only while the player is powered, and alternate tiles only when the painter
// asked for them. Resident, then extra art, then the loaded tiles by index follow; a number past
// all of them finds nothing.
std::optional<render::Tile> CombatTileSource::tile(std::uint32_t number) const
{
    auto from = [number](combat::TileMap const& tiles) { return player_assets::tile_at(tiles, number); };
    std::optional<render::Tile> found;
    if (m_context.weapons().player_block.powered && (found = from(m_context.data().powered_tiles)))
        return found;
    if (m_alternate && (found = from(m_context.data().alternate_tiles)))
        return found;
    if ((found = from(m_context.data().resident_tiles)))
        return found;
    if ((found = from(m_context.data().extra_art.tiles)))
        return found;
    if (number < m_values.loaded.size())
        return render::Tile { m_values.loaded[number] };
    return std::nullopt;
}

render::Lines flash_lines(render::Lines const& lines, std::uint16_t flash_word)
{
    render::Lines flashed = lines;
    render::Palette colors = lines[1].colors();
    std::fill(colors.begin(), colors.begin() + 8, render::lumora_color(flash_word));
    // A palette of its own, so that no CRAM change to line 1 undoes the flash.
    flashed[1] = render::PaletteRef::fixed(colors);
    return flashed;
}

namespace {

inline constexpr std::uint16_t ATTR_HORIZONTAL_FLIP = 0x0800;
// Instances of these types never flash, even while their timer runs.
inline constexpr std::uint16_t NOT_FLASHING_TYPES[] = { 0xB4, 0xB8 };

// One routine's drawing: the frame, palettes, tiles and camera every sprite shares.
struct Painter {
    CombatContext const& context;
    render::Frame& frame;
    render::Lines const& lines;
    SpriteTiles const& tiles;
    std::int32_t camera_x;
    std::int32_t camera_y;

    // An id missing from the mappings draws nothing. Pieces past SPRITE_MAPPING_MAX_PIECES are
    // dropped, and palettes, when given, replace the painter's lines.
    void mapping(std::uint16_t id, std::uint16_t attr, std::int32_t x, std::int32_t y, bool mirrored,
                 bool alternate = false, render::Lines const* palettes = nullptr) const
    {
        auto found = context.data().mappings.find(id);
        if (found == context.data().mappings.end())
            return;
        std::array<render::MappingPiece, rom::SPRITE_MAPPING_MAX_PIECES> pieces;
        std::size_t count = 0;
        for (auto const& piece : found->second.pieces) {
            if (count == pieces.size())
                break;
            pieces[count++] = { piece.width, piece.height, piece.x_offset, piece.y_offset, piece.attributes };
        }
        CombatTileSource const source(context, alternate, tiles);
        // Positions become screen-relative, wrapped to 32 bits: x 100 with camera_x 40 draws at
        // 60.
        render::draw_mapping(frame, std::span(pieces.data(), count), palettes ? *palettes : lines, attr,
                             wrap32(std::int64_t(x) - camera_x), wrap32(std::int64_t(y) - camera_y), mirrored,
                             render::SatWriter::Object, source);
    }

    void combat_object(CombatObject const& object) const
    {
        mapping(object.mapping, object.attr, object.x, object.y, object.drawn_mirrored());
    }
};

// Kinds whose particles may carry the priority bit; those that do are drawn after every pass.
bool priority_particle_kind(combat::AmbientKind kind)
{
    using enum combat::AmbientKind;
    switch (kind) {
    case BlownParticle:
    case Drip:
    case Bubble:
    case SplashSpot:
    case FallingDrop:
    case SidedParticle: return true;
    default: return false;
    }
}

// A counted object is always drawn in the front pass, whatever its draw_pass.
std::uint8_t ambient_pass(AmbientObject const& object) { return object.counted ? PASS_FRONT : object.draw_pass; }

// Priority particles with the priority bit are left to draw_priority_ambient, and boss parts are
// never drawn in pass 1.
bool drawn_in_pass(AmbientObject const& object, std::uint8_t pass)
{
    if (ambient_pass(object) != pass)
        return false;
    auto const kind = object.kind;
    if (priority_particle_kind(kind) && (object.attr & ATTR_PRIORITY))
        return false;
    if (combat::drawn_with_player_art(kind))
        return false; // the game draws these itself
    return !(kind == AmbientKind::BossPart && pass == 1);
}

// A slot drawn in front goes to the front pass; otherwise type 256 goes to the boss pass and every
// other type to the enemy pass.
std::uint8_t instance_pass(EnemySlot const& slot, std::uint16_t type)
{
    if (slot.drawn_in_front)
        return PASS_FRONT;
    return type == 256 ? PASS_BOSS : PASS_ENEMIES;
}

// Slots below STATE_ACTIVE are not drawn; a defeated one is drawn only while its defeat is still
// running.
bool instance_drawn(EnemySlot const& slot)
{
    return slot.state >= enemies::STATE_ACTIVE && (slot.state != enemies::STATE_DEFEATED || slot.defeat_running);
}

// Null when spawn_index is past the records, so callers skip such a slot.
combat::SpawnRecord const* record_of(PartObjects const& context, EnemySlot const& slot)
{
    return slot.spawn_index < context.spawn_records.size() ? &context.spawn_records[slot.spawn_index] : nullptr;
}

// Walks the list back to front and draws only active, visible, on-screen objects whose hostile
// value is nonzero, each on its own layer.
void draw_hostile_objects(Painter const& painter)
{
    auto const& objects = painter.context.objects().combat_objects;
    for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
        if (object->active != 1 || object->hidden || object->offscreen || object->hostile == 0)
            continue;
        painter.frame.set_sprite_layer(object->layer);
        painter.combat_object(*object);
    }
    painter.frame.set_sprite_layer(0);
}

// Objects with late 0 are drawn first, back to front, then those with late 1 in list order; any
// other late value is not drawn.
void draw_pass_ambient(Painter const& painter, std::uint8_t pass)
{
    auto const& objects = painter.context.objects().ambient_objects;
    auto draw = [&](AmbientObject const& object) {
        if (!drawn_in_pass(object, pass))
            return;
        painter.frame.set_sprite_layer(object.layer);
        draw_ambient_object(painter.context, painter.frame, painter.lines, painter.tiles, painter.camera_x,
                            painter.camera_y, object);
    };
    for (auto object = objects.rbegin(); object != objects.rend(); ++object)
        if (object->late == 0)
            draw(*object);
    for (auto const& object : objects)
        if (object.late == 1)
            draw(object);
}

// The attribute is the slot's override if set, else its type's art base, else DEFAULT_OBJECT_ATTR.
// While the timer runs, types outside NOT_FLASHING_TYPES draw with the flash palette.
void draw_instance(Painter const& painter, EnemySlot const& slot, std::uint16_t type)
{
    auto const& context = painter.context;
    bool const flashing
        = slot.timer != 0 && std::ranges::find(NOT_FLASHING_TYPES, type) == std::end(NOT_FLASHING_TYPES);
    std::uint16_t attr = DEFAULT_OBJECT_ATTR;
    if (slot.attr_override) {
        attr = *slot.attr_override;
    } else if (auto base = context.data().object_art_bases.find(type); base != context.data().object_art_bases.end()) {
        attr = base->second;
    }
    painter.frame.set_sprite_layer(slot.layer);
    if (flashing) {
        render::Lines const flashed = flash_lines(painter.lines, context.data().tables.flash_colour);
        painter.mapping(slot.box_id, attr, slot.x, slot.y, slot.facing_left != 0, false, &flashed);
    } else {
        painter.mapping(slot.box_id, attr, slot.x, slot.y, slot.facing_left != 0);
    }
    painter.frame.set_sprite_layer(0);
}

bool draws_marker(CombatData const& context, std::uint16_t type)
{
    auto const* handler = context.registry.find(type);
    // A type with no registered handler always gets a marker.
    return handler == nullptr || handler->draws_marker();
}

// The outline of an instance whose type has no drawing of its own.
void draw_marker(Painter const& painter, EnemySlot const& slot)
{
    combat::BoxPlacement const placement { slot.x,
                                           slot.y,
                                           slot.facing_left ? combat::Facing::Left : combat::Facing::Right,
                                           slot.box_id,
                                           slot.explicit_box,
                                           slot.attr_override };
    auto box = combat::object_hit_box(painter.context.data().mappings, placement);
    // An empty box falls back to one 32 wide and 48 high standing on the slot's position. A slot
    // at (100, 200) gives a centre of (100, 176), spanning x 84 to 116 and y 152 to 200.
    if (box.half_w < 1 || box.half_h < 1)
        box = { slot.x, wrap32(std::int64_t(slot.y) - 24), 16, 24 };
    // Widened to 64 bits and saturated, so a huge half-size clamps instead of overflowing.
    auto const width = saturate<std::int32_t>(2 * std::int64_t(box.half_w));
    auto const height = saturate<std::int32_t>(2 * std::int64_t(box.half_h));
    auto const left = saturate<std::int32_t>(std::int64_t(box.x) - box.half_w - painter.camera_x);
    auto const top = saturate<std::int32_t>(std::int64_t(box.y) - box.half_h - painter.camera_y);
    auto& frame = painter.frame;
    // Four one-pixel overlay edges: top, bottom, left and right.
    frame.overlay_rect(left, top, width, 1, MARKER_COLOR);
    frame.overlay_rect(left, saturate<std::int32_t>(std::int64_t(top) + height - 1), width, 1, MARKER_COLOR);
    frame.overlay_rect(left, top, 1, height, MARKER_COLOR);
    frame.overlay_rect(saturate<std::int32_t>(std::int64_t(left) + width - 1), top, 1, height, MARKER_COLOR);
}

// Older instances end up on top: the order is (activation serial, slot index), largest first.
void draw_pass_instances(Painter const& painter, std::uint8_t pass)
{
    auto const& context = painter.context;
    // Reused per thread so each call keeps the buffer's capacity.
    thread_local std::vector<std::pair<std::uint64_t, std::size_t>> order;
    order.clear();
    for (std::size_t index = 0; index < context.objects().slots.size(); ++index) {
        auto const& slot = context.objects().slots[index];
        auto const* record = record_of(context.objects(), slot);
        if (record && instance_drawn(slot) && instance_pass(slot, record->type) == pass)
            order.emplace_back(slot.activation_serial, index);
    }
    // Descending by serial; equal serials put the higher slot index first.
    std::ranges::sort(order, std::greater {});
    for (auto const& [serial, index] : order) {
        auto const& slot = context.objects().slots[index];
        std::uint16_t const type = record_of(context.objects(), slot)->type;
        // A box_id of 0 has no sprite, but the marker below may still be drawn.
        if (slot.box_id != 0)
            draw_instance(painter, slot, type);
        if (draws_marker(context.data(), type))
            draw_marker(painter, slot);
    }
}

// The enumerator order is the tie-break order among equal serials in draw_weapons.
enum class WeaponGroup : std::uint8_t { Object, Star, Fallen };

struct WeaponEntry {
    std::int64_t serial = 0;
    WeaponGroup group = WeaponGroup::Object;
    std::size_t index = 0;
};

} // namespace

void draw_combat_objects(CombatContext const& context, render::Frame& frame, std::uint8_t pass,
                         render::Lines const& lines, SpriteTiles const& tiles, std::int32_t camera_x,
                         std::int32_t camera_y)
{
    Painter const painter { context, frame, lines, tiles, camera_x, camera_y };
    // Hostile objects are drawn only in their own pass, ahead of that pass's ambient objects and
    // instances.
    if (pass == PASS_HOSTILE_OBJECTS)
        draw_hostile_objects(painter);
    draw_pass_ambient(painter, pass);
    // Reset so instances start on layer 0 whatever the last ambient object set.
    frame.set_sprite_layer(0);
    draw_pass_instances(painter, pass);
}

void draw_weapons(CombatContext const& context, render::Frame& frame, render::Lines const& lines,
                  SpriteTiles const& tiles, std::int32_t camera_x, std::int32_t camera_y, std::uint8_t star_layer)
{
    Painter const painter { context, frame, lines, tiles, camera_x, camera_y };
    thread_local std::vector<WeaponEntry> entries;
    entries.clear();
    for (std::size_t i = 0; i < context.objects().combat_objects.size(); ++i) {
        auto const& object = context.objects().combat_objects[i];
        // Active, visible objects whose hostile value is not 1 count as the player's weapons.
        if (object.active == 1 && !object.hidden && object.hostile != 1)
            entries.push_back({ object.serial, WeaponGroup::Object, i });
    }
    for (std::size_t i = 0; i < context.weapons().thrown_stars.size(); ++i)
        entries.push_back({ context.weapons().thrown_stars[i].serial, WeaponGroup::Star, i });
    for (std::size_t i = 0; i < context.weapons().fallen_stars.size(); ++i)
        entries.push_back({ context.weapons().fallen_stars[i].serial, WeaponGroup::Fallen, i });
    // Largest serial first; equal serials keep objects, stars, fallen stars and list order.
    std::ranges::sort(entries, [](WeaponEntry const& a, WeaponEntry const& b) {
        if (a.serial != b.serial)
            return a.serial > b.serial;
        if (a.group != b.group)
            return a.group < b.group;
        return a.index < b.index;
    });
    for (auto const& entry : entries) {
        switch (entry.group) {
        case WeaponGroup::Object: {
            auto const& object = context.objects().combat_objects[entry.index];
            frame.set_sprite_layer(object.layer);
            painter.combat_object(object);
            break;
        }
        case WeaponGroup::Star: {
            auto const& star = context.weapons().thrown_stars[entry.index];
            frame.set_sprite_layer(star_layer);
            // A star that never turned shows the way it flies.
            bool const mirrored = star.has_flip_bits ? (star.flip_bits & ATTR_HORIZONTAL_FLIP) != 0 : star.vx < 0;
            std::uint16_t const attr = star.has_flip_bits ? star.flip_bits & combat::ATTR_VERTICAL_FLIP : 0;
            // Positions are 16.16, so the upper half is the signed pixel: x 0x00A48000 draws at
            // 164.
            painter.mapping(star.mapping, attr, std::int16_t(std::uint32_t(star.x) >> 16),
                            std::int16_t(std::uint32_t(star.y) >> 16), mirrored);
            break;
        }
        case WeaponGroup::Fallen: {
            auto const& star = context.weapons().fallen_stars[entry.index];
            frame.set_sprite_layer(star_layer);
            // Only the vertical flip passes as attribute; the horizontal flip becomes the mirrored
            // flag.
            painter.mapping(star.mapping, star.attr & combat::ATTR_VERTICAL_FLIP, star.x, star.y,
                            (star.attr & ATTR_HORIZONTAL_FLIP) != 0);
            break;
        }
        }
    }
    frame.set_sprite_layer(0);
}

void draw_ambient_object(CombatContext const& context, render::Frame& frame, render::Lines const& lines,
                         SpriteTiles const& tiles, std::int32_t camera_x, std::int32_t camera_y,
                         AmbientObject const& object)
{
    // Objects still delayed, flagged NOT_DRAWN or without a mapping draw nothing.
    if (object.delay != 0 || (object.flags & AmbientObject::NOT_DRAWN) || object.mapping == 0)
        return;
    // A flickering object is drawn only on even ages, so it shows every other tick.
    if (object.flicker && (object.age & 1))
        return;
    // Debris and shards show tiles of the alternate block.
    auto const kind = object.kind;
    bool const alternate = kind == AmbientKind::Debris || kind == AmbientKind::Shard;
    Painter const painter { context, frame, lines, tiles, camera_x, camera_y };
    painter.mapping(object.mapping, object.attr, object.x, object.y, object.flip != 0, alternate);
}

void draw_priority_ambient(CombatContext const& context, render::Frame& frame, render::Lines const& lines,
                           SpriteTiles const& tiles, std::int32_t camera_x, std::int32_t camera_y)
{
    // Draws each priority particle carrying the priority bit, the ones drawn_in_pass leaves out of
    // every pass.
    Painter const painter { context, frame, lines, tiles, camera_x, camera_y };
    for (auto const& object : context.objects().ambient_objects)
        if (priority_particle_kind(object.kind) && (object.attr & ATTR_PRIORITY))
            painter.mapping(object.mapping, object.attr, object.x, object.y, object.flip != 0);
}

void gather_extra_pieces(CombatContext const& context, std::int32_t scroll_x, std::int32_t scroll_step,
                         std::span<enemies::ExtraPiece const> caller_pieces, std::vector<enemies::ExtraPiece>& out)
{
    // The output is rebuilt each call: live slots' handler pieces in slot order, then the caller's
    // pieces last.
    out.clear();
    for (auto const& slot : context.objects().slots) {
        auto const* record = record_of(context.objects(), slot);
        // Slots without a record or not live, and types without a handler, add nothing.
        if (!record || !slot.live())
            continue;
        auto const* handler = context.data().registry.find(record->type);
        if (!handler)
            continue;
        auto const pieces = handler->extra_pieces(slot, *record, scroll_x, scroll_step);
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    out.insert(out.end(), caller_pieces.begin(), caller_pieces.end());
}

} // namespace quillon::section_combat
