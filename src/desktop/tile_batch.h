#pragma once

// An experimental compositor that draws a frame of indexed 8x8 tiles on the GPU: the tiles live once in an
// atlas of colour indices, the palettes of every display line in a palette texture, and a shader turns the
// indices into colours. `Batch::cpu_draw` composes the same list through the frame's own drawing; the GPU
// result must equal it pixel for pixel.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>

#include "core/result.h"
#include "desktop/crt.h"
#include "desktop/transfer.h"
#include "render/color.h"

namespace quillon::render {
class Frame;
}

namespace quillon::desktop {

// One tile to draw.
struct Command {
    uint32_t tile = 0;
    // The batch's palette, and the CRAM line whose mid-frame changes it follows.
    uint8_t palette = 0;
    // Top-left pixel on the 320-pixel game screen; a wider frame adds its centring offset.
    int32_t x = 0;
    int32_t y = 0;
    render::Flip flip {};
    // Bit n draws row n of the tile as seen on screen.
    uint8_t rows = 0xFF;
    // The display line at and below which nothing is drawn.
    uint32_t end = render::HEIGHT;
};

struct Batch {
    uint32_t width = render::WIDTH;
    std::vector<render::Tile> tiles;
    std::vector<render::Palette> palettes;
    // In display-line order.
    std::vector<render::CramChange> changes;
    // Painter's order.
    std::vector<Command> commands;
    render::Color backdrop {};

    // The reference: the batch composed through the frame's own drawing. Commands naming a tile or
    // palette the batch lacks are skipped.
    void cpu_draw(render::Frame& frame) const;
    // The palette texture: 224 rows of every palette's 16 colours as they stand on that line, RGB.
    std::vector<uint8_t> palette_rgb() const;
    void palette_rgb(std::vector<uint8_t>& out) const;
};

// Rows [top, bottom) of a tile drawn as one quad.
struct RowRun {
    unsigned top = 0;
    unsigned bottom = 0;
    friend bool operator==(RowRun, RowRun) = default;
};
// At most four runs fit in eight rows.
struct RowRuns {
    std::array<RowRun, 4> runs {};
    unsigned count = 0;
};
// The command's rows that are set in its mask and lie above its end line, merged into runs.
RowRuns row_runs(Command const& command);

// Atlas rows for `tiles` tiles, 16 to an 8-row band, at least one band.
uint64_t atlas_height(uint64_t tiles);

// The compositor's program sources; tests swap them to plant faults.
struct TileShaders {
    char const* vertex;
    char const* fragment;
};
extern TileShaders const TILE_SHADERS;

// The renderer state the compositor touches, saved when made and restored when it ends.
class State {
public:
    using TexCoord4f = void(APIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
    static constexpr GLenum CAPABILITIES[] = { GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_DITHER };

    // Saves; `tex_coord` is glTexCoord4f, which puts the current texture coordinate back.
    State(GlFunctions const& gl, TexCoord4f tex_coord);
    ~State();
    State(State const&) = delete;
    State& operator=(State const&) = delete;

private:
    GlFunctions const& m_gl;
    TexCoord4f m_tex_coord;
    GLint m_program = 0;
    GLint m_viewport[4] {};
    GLint m_active = GL_TEXTURE0;
    GLint m_texture[2] {};
    bool m_enabled[std::size(CAPABILITIES)] {};
    GLfloat m_coord[4] { 0, 0, 0, 1 };
};

// The indexed batch on the GPU, built for one batch shape: its tiles, tile count and palette count.
// Destroy it before the renderer.
class GpuBatch {
public:
    static Result<std::unique_ptr<GpuBatch>> create(SDL_Renderer* renderer, Batch const& batch,
                                                    TileShaders const& shaders = TILE_SHADERS);
    ~GpuBatch();
    GpuBatch(GpuBatch const&) = delete;
    GpuBatch& operator=(GpuBatch const&) = delete;

    // Rebuilds the palette texture from a batch with the same palette count.
    Result<Transfer> upload_palettes(SDL_Renderer* renderer, Batch const& batch);
    // Draws the batch's commands into `rect` (output pixels, from the top left).
    Result<void> draw(SDL_Renderer* renderer, SDL_Rect rect, Batch const& batch);

    // "vendor / renderer / version" of the OpenGL driver.
    std::string description() const;
    uint64_t palette_upload_bytes() const { return uint64_t(m_palettes) * 16 * render::HEIGHT * 3; }
    uint64_t atlas_upload_bytes() const { return 128 * uint64_t(m_atlas_height); }

private:
    using Begin = void(APIENTRY*)(GLenum);
    using Vertex2f = void(APIENTRY*)(GLfloat, GLfloat);
    using End = void(APIENTRY*)();

    GpuBatch() = default;
    Result<void> check_error() const;
    bool fits(Batch const& batch) const;

    GlFunctions m_gl {};
    GLuint m_program = 0;
    GLuint m_atlas = 0;
    GLuint m_palette_texture = 0;
    uint32_t m_atlas_height = 0;
    size_t m_tiles = 0;
    size_t m_palettes = 0;
    GLint m_atlas_uniform = -1, m_palettes_uniform = -1, m_palette_width_uniform = -1;
    std::vector<uint8_t> m_palette_rgb;
    Begin m_begin = nullptr;
    Vertex2f m_vertex = nullptr;
    State::TexCoord4f m_tex_coord = nullptr;
    End m_end = nullptr;
};

} // namespace quillon::desktop
