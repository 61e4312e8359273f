/*
 * Runs a self-contained platformer figure in 8.8 fixed point. tick reads button masks, moves and
 * clamps x, applies jumps, gravity and landing on the floor or one of three platforms, and counts
 * down the attack. draw lays out the sky, a slow disc, two parallax pillar layers, the tiled
 * ground and platforms, the figure and a status bar. Everything is shifted by camera(), which
 * turns the figure's x into the view's left edge.
 */
#include "entry/engine_demo.h"

#include "input/input.h"
#include "render/frame.h"

#include <algorithm>
#include <array>

namespace quillon::entry {

namespace {

constexpr int32_t MIN_X = 8 * 256;
constexpr int32_t MAX_X = 1272 * 256;
constexpr int32_t FLOOR = 192 * 256;
constexpr int32_t WALK_SPEED = 2 * 256;
// Per-tick speeds in 8.8: a jump starts at -5.75 pixels a tick and gravity adds 0.25, so the rise
// lasts 1472 / 64 = 23 ticks before vy turns non-negative.
constexpr int32_t JUMP_SPEED = -1472;
constexpr int32_t GRAVITY = 64;
constexpr int32_t MAX_FALL_SPEED = 2048;
constexpr uint8_t ATTACK_TICKS = 10;

struct Platform {
    int32_t left;  // 8.8
    int32_t width; // 8.8
    int32_t top;   // 8.8
};

// Tops in 8.8; for example the first, 39424 / 256, is 154 pixels, the y its tiles are drawn at in
// draw.
constexpr std::array<Platform, 3> PLATFORMS = { {
    { 35584, 19200, 39424 },
    { 72448, 23296, 32768 },
    { 119552, 19200, 39424 },
} };

// The ground tile's pixel indices, row by row.
constexpr uint8_t GROUND_PIXELS[8][8] = {
    { 1, 1, 1, 4, 1, 1, 1, 4 }, { 2, 2, 1, 2, 2, 2, 1, 2 }, { 3, 3, 2, 3, 3, 3, 2, 3 }, { 3, 2, 3, 3, 3, 2, 3, 3 },
    { 3, 3, 3, 3, 3, 3, 3, 3 }, { 3, 3, 3, 2, 3, 3, 3, 2 }, { 3, 3, 3, 3, 3, 3, 3, 3 }, { 2, 3, 3, 3, 2, 3, 3, 3 },
};

constexpr render::Tile ground_tile()
{
    render::Tile tile {};
    for (int row = 0; row < 8; ++row) {
        // Each byte packs two 4-bit palette indices with the left pixel in the high nibble, so 8
        // pixels fill 4 bytes; row 0 starts 1,1, giving byte 0x11.
        for (int column = 0; column < 8; column += 2)
            tile.bytes[row * 4 + column / 2]
                = static_cast<uint8_t>(GROUND_PIXELS[row][column] << 4 | GROUND_PIXELS[row][column + 1]);
    }
    return tile;
}

constexpr render::Tile GROUND_TILE = ground_tile();

constexpr render::Palette ground_palette()
{
    render::Palette palette {};
    palette[1] = render::Color { 85, 151, 120 };
    palette[2] = render::Color { 49, 86, 78 };
    palette[3] = render::Color { 30, 51, 58 };
    palette[4] = render::Color { 178, 204, 149 };
    return palette;
}

constexpr render::Palette GROUND_PALETTE = ground_palette();

// The floor, or a platform whose top the feet reach or cross from above during this tick.
int32_t ground_at(int32_t x, int32_t old_y, int32_t new_y)
{
    for (auto const& platform : PLATFORMS) {
        bool const over = x >= platform.left && x - platform.left < platform.width;
        // A landing needs the feet at or above the top before the move and at or below it after,
        // so a figure rising from beneath passes through. One standing on the top lands again each
        // tick, because gravity carries new_y past it.
        if (over && old_y <= platform.top && new_y >= platform.top)
            return platform.top;
    }
    return FLOOR;
}

} // namespace

bool EngineDemo::tick(uint16_t held, uint16_t pressed)
{
    input::Input const input { held, pressed };
    if (input.is_pressed(input::Button::Start)) {
        *this = EngineDemo {};
        return false;
    }

    int32_t const direction
        = (input.is_held(input::Button::Right) ? 1 : 0) - (input.is_held(input::Button::Left) ? 1 : 0);
    // Facing changes only when exactly one of Left and Right is held; both or neither keep the
    // previous facing.
    if (input.is_held(input::Button::Left) != input.is_held(input::Button::Right))
        facing_left = direction < 0;
    int32_t const moved = x + direction * WALK_SPEED;
    x = std::clamp(moved, MIN_X, MAX_X);

    // A jump needs a fresh C press while grounded and replaces vy rather than adding to it;
    // otherwise gravity accumulates up to the 8-pixel fall cap.
    bool const jump = input.is_pressed(input::Button::C) && grounded;
    vy = std::min(jump ? JUMP_SPEED : vy + GRAVITY, MAX_FALL_SPEED);
    int32_t const new_y = y + vy;
    grounded = false;

    // The ground is looked up at the unclamped position, as the figure meant to move.
    int32_t const ground = ground_at(moved, y, new_y);
    y = new_y;
    // Only a non-rising figure lands, so the jump's first ticks are not snapped back onto the
    // ground it left.
    if (vy >= 0 && new_y >= ground) {
        y = ground;
        vy = 0;
        grounded = true;
    }

    bool const attacking = input.is_pressed(input::Button::B);
    if (attacking)
        attack = ATTACK_TICKS;
    else if (attack > 0)
        --attack;
    return attacking || jump;
}

int32_t EngineDemo::camera() const
{
    int32_t const px = x / 256;
    // The figure stays at screen x 160 until the camera reaches 960, whose view ends at 1280; x
    // 400 pixels gives camera 240.
    return px < 160 ? 0 : std::min(px - 160, 960);
}

void EngineDemo::draw(render::Frame& frame) const
{
    int32_t const camera = this->camera();
    frame.clear(render::Color { 15, 24, 42 });

    // The disc drifts at a tenth of the camera's speed.
    frame.rect(238 - (camera * 6554) / 65536, 30, 24, 24, render::Color { 201, 211, 184 });

    struct PillarRow {
        int32_t divisor;
        int32_t top;
        int32_t height;
        render::Color color;
    };
    constexpr PillarRow PILLAR_ROWS[] = {
        { 3, 62, 130, render::Color { 24, 42, 58 } },
        { 2, 94, 98, render::Color { 32, 61, 68 } },
    };
    for (auto const& row : PILLAR_ROWS) {
        // Each layer repeats every 64 pixels, so its offset wraps at 64; the far row scrolls at a
        // third of the camera, the near one at half.
        int32_t const offset = (camera / row.divisor) % 64;
        for (int32_t i = 0; i <= 12; ++i) {
            frame.rect(64 * i - 64 - offset, row.top, 16, row.height, row.color);
            frame.rect(64 * i - 79 - offset, row.top + 16, 48, 8, row.color);
        }
    }

    render::Slot const ground = frame.slot(render::PaletteRef::fixed(GROUND_PALETTE));
    for (int32_t column = 0; column <= 1272; column += 8) {
        int32_t const sx = column - camera;
        if (sx < -8 || sx > 319)
            continue;
        for (int32_t y = 192; y <= 216; y += 8)
            frame.tile_slot(GROUND_TILE, ground, sx, y);
    }

    struct PlatformRow {
        int32_t x;
        int32_t y;
        int32_t tiles;
    };
    constexpr PlatformRow PLATFORM_ROWS[] = { { 144, 154, 8 }, { 288, 128, 10 }, { 472, 154, 8 } };
    for (auto const& row : PLATFORM_ROWS) {
        for (int32_t i = 0; i < row.tiles; ++i)
            frame.tile_slot(GROUND_TILE, ground, row.x + 8 * i - camera, row.y);
    }

    int32_t const fx = x / 256 - camera;
    int32_t const fy = y / 256;
    frame.rect(fx - 5, fy - 24, 10, 9, render::Color { 231, 222, 190 });
    frame.rect(fx - 6, fy - 21, 12, 3, render::Color { 191, 70, 85 });
    frame.rect(fx - 6, fy - 15, 12, 9, render::Color { 223, 229, 209 });
    frame.rect(fx - 5, fy - 6, 4, 6, render::Color { 159, 182, 178 });
    frame.rect(fx + 1, fy - 6, 4, 6, render::Color { 159, 182, 178 });
    if (attack > 0)
        frame.rect(facing_left ? fx - 25 : fx + 6, fy - 15, 19, 2, render::Color { 248, 239, 185 });

    frame.rect(8, 8, 6, 6, grounded ? render::Color { 85, 151, 120 } : render::Color { 191, 70, 85 });
    frame.rect(18, 8, attack, 6, render::Color { 248, 239, 185 });
    frame.rect(8, 20, 80, 2, render::Color { 32, 61, 68 });
    // x / 4096 is the pixel x divided by 16, so the 1272 maximum fills 79 of the bar's 80 pixels.
    frame.rect(8, 20, x / 4096, 2, render::Color { 178, 204, 149 });
}

} // namespace quillon::entry
