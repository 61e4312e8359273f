#pragma once

// The combat's sprites: the hostile objects, the ambient effects and the
// instances of one draw pass, the player's weapons, the particles that lie
// over the high planes, and the extra pieces handlers add. Drawing changes
// nothing in the combat state.

#include "combat/objects.h"
#include "enemies/handler.h"
#include "render/color.h"
#include "render/sat.h"
#include "section_combat/context.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::section_combat {

// Draw passes of the game's sprite order that hold combat things.
inline constexpr std::uint8_t PASS_FRONT = 9; // counted particles and instances flagged for it
inline constexpr std::uint8_t PASS_BOSS = 8;
inline constexpr std::uint8_t PASS_ENEMIES = 5;
inline constexpr std::uint8_t PASS_HOSTILE_OBJECTS = 4;

inline constexpr render::Color MARKER_COLOR { 0xFF, 0x00, 0xFF };
inline constexpr std::uint16_t DEFAULT_OBJECT_ATTR = 0x2300; // tile $300 on palette line 1

// What the game's drawing lends the combat's tile source: the section's
// loaded sprite tiles, looked up after the combat's own tile maps.
struct SpriteTiles {
    std::span<std::array<std::uint8_t, 32> const> loaded;
};

// A tile number is looked up in the powered art while the player is powered,
// in the alternate block's tiles when the sprite asks for them, in the
// resident art, in the extra art, and then in the loaded sprite tiles.
class CombatTileSource final : public render::TileSource {
public:
    CombatTileSource(CombatContext const& context, bool alternate, SpriteTiles const& values)
        : m_context(context)
        , m_alternate(alternate)
        , m_values(values)
    {
    }

    std::optional<render::Tile> tile(std::uint32_t number) const override;

private:
    CombatContext const& m_context;
    bool m_alternate;
    SpriteTiles const& m_values;
};

// The palette set of a flashing instance: line 1's colours 0 to 7 become the flash colour.
render::Lines flash_lines(render::Lines const& lines, std::uint16_t flash_word);

void draw_combat_objects(CombatContext const& context, render::Frame& frame, std::uint8_t pass,
                         render::Lines const& lines, SpriteTiles const& tiles, std::int32_t camera_x,
                         std::int32_t camera_y);
// star_layer: the layer the burst and fallen stars are drawn on (the player's).
void draw_weapons(CombatContext const& context, render::Frame& frame, render::Lines const& lines,
                  SpriteTiles const& tiles, std::int32_t camera_x, std::int32_t camera_y, std::uint8_t star_layer);
// Leaves the frame's sprite layer as the caller set it.
void draw_ambient_object(CombatContext const& context, render::Frame& frame, render::Lines const& lines,
                         SpriteTiles const& tiles, std::int32_t camera_x, std::int32_t camera_y,
                         combat::AmbientObject const& object);
// The particles with the priority bit, drawn after every pass.
void draw_priority_ambient(CombatContext const& context, render::Frame& frame, render::Lines const& lines,
                           SpriteTiles const& tiles, std::int32_t camera_x, std::int32_t camera_y);

// The handlers' extra pieces of every drawn instance in slot order, then the
// caller's own; `out` is emptied first and reused from frame to frame.
// scroll_x and scroll_step are the camera's x and its step per tick, in 1/256 pixel.
void gather_extra_pieces(CombatContext const& context, std::int32_t scroll_x, std::int32_t scroll_step,
                         std::span<enemies::ExtraPiece const> caller_pieces, std::vector<enemies::ExtraPiece>& out);

} // namespace quillon::section_combat
