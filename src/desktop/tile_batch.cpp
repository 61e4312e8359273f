/*
 * Draws a batch of 8x8 indexed tiles either on the CPU into a render::Frame, or with raw OpenGL
 * calls inside SDL's OpenGL renderer. The GPU path packs all tiles into one luminance atlas 128
 * texels wide, and all palettes into an RGB texture with a row per display line, so colour changes
 * made partway down the picture take effect from their line. The fragment shader reads a colour
 * index from the atlas and its colour from that line's row. create uploads both textures once,
 * upload_palettes rewrites the palette texture, and draw sends two triangles per run of visible
 * tile rows. Each GL section flushes SDL's queue first and holds a State, which restores the GL
 * state it saved.
 */
#include "desktop/tile_batch.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "desktop/elapsed.h"
#include "render/frame.h"

namespace quillon::desktop {

namespace {

char const* const TILE_VERTEX_SHADER = R"(#version 120
varying vec3 atlas_uv;
varying float line_y;
void main()
{
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
    atlas_uv = gl_MultiTexCoord0.xyz;
    // The display line, 0 at the top of the picture and 224 at its bottom.
    line_y = (1.0 - gl_Vertex.y) * 112.0;
}
)";

// Index 0 is transparent. The palette number rides in the third texture coordinate. With 4
// palettes, palette 2 and index 5 read column (32+5+0.5)/64 in the row of the fragment's display
// line.
char const* const TILE_FRAGMENT_SHADER = R"(#version 120
uniform sampler2D atlas;
uniform sampler2D palettes;
uniform float palette_width;
varying vec3 atlas_uv;
varying float line_y;
void main()
{
    // The atlas holds indices 0..15 unscaled.
    float index = floor(texture2D(atlas, atlas_uv.xy).r * 255.0 + 0.5);
    if (index < 0.5)
        discard;
    float palette = floor(atlas_uv.z + 0.5);
    vec2 at = vec2((palette * 16.0 + index + 0.5) / palette_width, (floor(line_y) + 0.5) / 224.0);
    gl_FragColor = vec4(texture2D(palettes, at).rgb, 1.0);
}
)";

// 128 texels hold 16 tiles side by side.
constexpr uint32_t ATLAS_WIDTH = 128;
constexpr uint32_t TILES_PER_ROW = ATLAS_WIDTH / 8;

using Clock = std::chrono::steady_clock;

std::string error_text(GLenum code) { return fmt::format("Tile compositor OpenGL error 0x{:04x}", code); }

std::vector<uint8_t> atlas_bytes(std::span<render::Tile const> tiles, uint32_t height)
{
    std::vector<uint8_t> bytes(size_t(ATLAS_WIDTH) * height, 0);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Tile i sits at column i%16 and tile row i/16: tile 17 starts at x 8, y 8. Slots past the
        // last tile stay zero.
        size_t const left = (i % TILES_PER_ROW) * 8;
        size_t const top = (i / TILES_PER_ROW) * 8;
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x)
                bytes[(top + y) * ATLAS_WIDTH + left + x] = tiles[i].index(x, y);
    }
    return bytes;
}

// Nearest filtering keeps indices and colours from being blended with their neighbours.
void set_nearest_clamped(GlFunctions const& gl)
{
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

TileShaders const TILE_SHADERS { TILE_VERTEX_SHADER, TILE_FRAGMENT_SHADER };

// Tiles fill rows of 16, rounded up, and there is at least one row: 0 tiles give 8 texels, 17
// tiles give 16. The sum is kept in 64 bits so that it cannot wrap before create compares it with
// the texture limit.
uint64_t atlas_height(uint64_t tiles) { return std::max<uint64_t>((tiles + TILES_PER_ROW - 1) / TILES_PER_ROW, 1) * 8; }

// Bit r of rows marks tile row r. A row is drawn when its bit is set and its line y+r lies above
// end. The comparison is made in 64 bits so that a y near INT32_MAX does not wrap.
RowRuns row_runs(Command const& command)
{
    auto drawable
        = [&](unsigned row) { return (command.rows >> row & 1) && int64_t(command.y) + row < int64_t(command.end); };
    RowRuns runs;
    // Groups consecutive drawable rows into half-open runs: with end far below, rows 0b11100110
    // give [1,3) and [5,8).
    for (unsigned top = 0; top < 8;) {
        if (!drawable(top)) {
            ++top;
            continue;
        }
        unsigned bottom = top + 1;
        while (bottom < 8 && drawable(bottom))
            ++bottom;
        runs.runs[runs.count++] = { top, bottom };
        top = bottom;
    }
    return runs;
}

// Clears the frame to the backdrop and applies the line changes before any tile, then draws the
// commands in order, later ones over earlier ones.
void Batch::cpu_draw(render::Frame& frame) const
{
    frame.clear(backdrop);
    for (auto const& change : changes)
        frame.change_cram_line(change);
    for (auto const& command : commands) {
        // A command whose tile or palette is out of range is skipped here, whereas the GPU path's
        // fits refuses the whole batch.
        if (command.tile >= tiles.size() || command.palette >= palettes.size())
            continue;
        auto const palette = render::PaletteRef::cram(command.palette, palettes[command.palette]);
        auto const& tile = tiles[command.tile];
        // The command's end is handed to the frame before its pixels are drawn. It is reset after
        // the loop so that it does not hold for later drawing.
        frame.clip_lines(command.end);
        // A full row mask draws the whole tile through the frame's own tile routine; otherwise it
        // is drawn pixel by pixel.
        if (command.rows == 0xFF) {
            frame.tile(tile, palette, command.x, command.y, command.flip);
            continue;
        }
        render::Slot const slot = frame.slot(palette);
        for (unsigned r = 0; r < 8; ++r) {
            int64_t const y = int64_t(command.y) + r;
            // Skips rows outside the mask and lines beyond int32 range, which index_pixel cannot
            // take.
            if (!(command.rows & (1u << r)) || y > INT32_MAX)
                continue;
            for (unsigned c = 0; c < 8; ++c) {
                int64_t const x = int64_t(command.x) + c;
                // With a flip, column c reads source column 7-c, and row r reads source row 7-r.
                uint8_t const index = tile.index(command.flip.x ? 7 - c : c, command.flip.y ? 7 - r : r);
                if (index != 0 && x <= INT32_MAX)
                    frame.index_pixel(int32_t(x), int32_t(y), slot, index);
            }
        }
    }
    // Removes the line clip set by the last command.
    frame.clip_lines(std::nullopt);
}

void Batch::palette_rgb(std::vector<uint8_t>& out) const
{
    // One row holds every palette's 16 colours as RGB: 4 palettes make a 192-byte row, repeated
    // for each display line.
    size_t const row_bytes = palettes.size() * 16 * 3;
    out.resize(row_bytes * render::HEIGHT);
    uint8_t* row = out.data();
    for (auto const& palette : palettes)
        for (auto const& color : palette) {
            *row++ = color.r;
            *row++ = color.g;
            *row++ = color.b;
        }
    for (uint32_t y = 0; y < render::HEIGHT; ++y) {
        uint8_t* line = out.data() + y * row_bytes;
        // Each line starts as a copy of the line above it, so a change holds from its own line
        // down to the bottom.
        if (y > 0)
            std::copy_n(line - row_bytes, row_bytes, line);
        // A change holds from its first line down; two on one line apply in list order, as in the frame.
        for (auto const& change : changes) {
            // A change aimed at a palette the batch does not have is ignored.
            if (change.line != y || change.cram_line >= palettes.size())
                continue;
            uint8_t* at = line + size_t(change.cram_line) * 16 * 3;
            for (auto const& color : change.colors) {
                *at++ = color.r;
                *at++ = color.g;
                *at++ = color.b;
            }
        }
    }
}

std::vector<uint8_t> Batch::palette_rgb() const
{
    std::vector<uint8_t> out;
    palette_rgb(out);
    return out;
}

State::State(GlFunctions const& gl, TexCoord4f tex_coord)
    : m_gl(gl)
    , m_tex_coord(tex_coord)
{
    // The values read here are those SDL's renderer and the GUI rely on; the destructor puts them
    // back.
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &m_program);
    gl.GetIntegerv(GL_VIEWPORT, m_viewport);
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &m_active);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture[1]);
    // The current texture coordinate is unit 0's, which glTexCoord4f sets.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture[0]);
    gl.GetFloatv(GL_CURRENT_TEXTURE_COORDS, m_coord);
    for (size_t i = 0; i < std::size(CAPABILITIES); ++i)
        m_enabled[i] = gl.IsEnabled(CAPABILITIES[i]) == GL_TRUE;
}

// Unit 0 is bound, then unit 1, and only then is the saved active unit restored, so rebinding does
// not leave the wrong unit active.
State::~State()
{
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture[0]));
    m_gl.ActiveTexture(GL_TEXTURE1);
    m_gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture[1]));
    m_gl.ActiveTexture(static_cast<GLenum>(m_active));
    m_gl.UseProgram(static_cast<GLuint>(m_program));
    m_gl.Viewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    for (size_t i = 0; i < std::size(CAPABILITIES); ++i) {
        if (m_enabled[i])
            m_gl.Enable(CAPABILITIES[i]);
        else
            m_gl.Disable(CAPABILITIES[i]);
    }
    m_tex_coord(m_coord[0], m_coord[1], m_coord[2], m_coord[3]);
}

// Refuses anything but an OpenGL renderer. Flushing first makes SDL's queued drawing reach GL
// before these raw calls.
Result<std::unique_ptr<GpuBatch>> GpuBatch::create(SDL_Renderer* renderer, Batch const& batch,
                                                   TileShaders const& shaders)
{
    if (!is_opengl(renderer))
        return fail("Tile batching requires desktop OpenGL");
    if (SDL_RenderFlush(renderer) != 0)
        return fail(SDL_GetError());
    std::unique_ptr<GpuBatch> gpu(new GpuBatch);
    // glBegin, glVertex2f, glTexCoord4f and glEnd are needed for immediate-mode drawing; without
    // them creation fails.
    if (!load_entry(gpu->m_begin, "glBegin") || !load_entry(gpu->m_vertex, "glVertex2f")
        || !load_entry(gpu->m_tex_coord, "glTexCoord4f") || !load_entry(gpu->m_end, "glEnd"))
        return fail("Compatibility drawing unavailable");
    gpu->m_gl = TRY(GlFunctions::load());
    GlFunctions const& gl = gpu->m_gl;

    GLint max_size = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    uint64_t const limit = uint64_t(std::max(max_size, 0));
    uint64_t const height = atlas_height(batch.tiles.size());
    // The atlas height, the palette width (16 texels per palette) and the display lines must each
    // fit the largest texture. A batch with no palettes is refused. A 4096 limit allows 8192 tiles
    // and 256 palettes.
    if (height > limit || batch.palettes.empty() || uint64_t(batch.palettes.size()) * 16 > limit
        || render::HEIGHT > limit)
        return fail("Batch exceeds texture limits");
    gpu->m_atlas_height = uint32_t(height);
    gpu->m_tiles = batch.tiles.size();
    gpu->m_palettes = batch.palettes.size();

    // From here the destructor deletes whatever was made.
    gpu->m_program = TRY(compile_sources(gl, shaders.vertex, shaders.fragment));
    gl.GenTextures(1, &gpu->m_atlas);
    if (gpu->m_atlas == 0)
        return fail(error_text(gl.GetError()));
    gl.GenTextures(1, &gpu->m_palette_texture);
    if (gpu->m_palette_texture == 0)
        return fail(error_text(gl.GetError()));
    gpu->m_atlas_uniform = gl.GetUniformLocation(gpu->m_program, "atlas");
    gpu->m_palettes_uniform = gl.GetUniformLocation(gpu->m_program, "palettes");
    gpu->m_palette_width_uniform = gl.GetUniformLocation(gpu->m_program, "palette_width");

    // The palette bytes are kept in the object, so later uploads reuse the buffer rather than
    // allocating again.
    batch.palette_rgb(gpu->m_palette_rgb);
    {
        State const state(gl, gpu->m_tex_coord);
        Unpack const unpack(gl);
        auto const atlas = atlas_bytes(batch.tiles, gpu->m_atlas_height);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, gpu->m_atlas);
        // Luminance stores one byte per texel, holding each index as it is; the shader multiplies
        // by 255 to get it back.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, ATLAS_WIDTH, GLsizei(gpu->m_atlas_height), 0, GL_LUMINANCE,
                      GL_UNSIGNED_BYTE, atlas.data());
        set_nearest_clamped(gl);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, gpu->m_palette_texture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(gpu->m_palettes * 16), render::HEIGHT, 0, GL_RGB,
                      GL_UNSIGNED_BYTE, gpu->m_palette_rgb.data());
        set_nearest_clamped(gl);
    }
    // Errors are checked after State has restored the bindings, so a failure still leaves SDL's
    // state as it was.
    TRY(gpu->check_error());
    return gpu;
}

// A name of 0 was never made, so an object whose create failed partway deletes only what exists.
GpuBatch::~GpuBatch()
{
    if (m_palette_texture)
        m_gl.DeleteTextures(1, &m_palette_texture);
    if (m_atlas)
        m_gl.DeleteTextures(1, &m_atlas);
    if (m_program)
        m_gl.DeleteProgram(m_program);
}

Result<void> GpuBatch::check_error() const
{
    GLenum const code = m_gl.GetError();
    if (code != GL_NO_ERROR)
        return fail(error_text(code));
    return {};
}

std::string GpuBatch::description() const
{
    auto text = [&](GLenum name) {
        auto const* value = reinterpret_cast<char const*>(m_gl.GetString(name));
        return std::string(value ? value : "");
    };
    return fmt::format("{} / {} / {}", text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION));
}

// The palette count must match the texture made by create, since the upload rewrites it in place
// at its original size. Building the bytes and uploading them are timed separately.
Result<Transfer> GpuBatch::upload_palettes(SDL_Renderer* renderer, Batch const& batch)
{
    if (batch.palettes.size() != m_palettes)
        return fail("Palette atlas dimensions changed");
    Transfer transfer;
    auto start = Clock::now();
    batch.palette_rgb(m_palette_rgb);
    transfer.resolve_ms = ms_since(start);
    start = Clock::now();
    if (SDL_RenderFlush(renderer) != 0)
        return fail(SDL_GetError());
    {
        State const state(m_gl, m_tex_coord);
        m_gl.ActiveTexture(GL_TEXTURE1);
        m_gl.BindTexture(GL_TEXTURE_2D, m_palette_texture);
        Unpack const unpack(m_gl);
        m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_palettes * 16), render::HEIGHT, GL_RGB, GL_UNSIGNED_BYTE,
                           m_palette_rgb.data());
    }
    TRY(check_error());
    transfer.upload_ms = ms_since(start);
    transfer.bytes = palette_upload_bytes();
    return transfer;
}

bool GpuBatch::fits(Batch const& batch) const
{
    // Width, tile count and palette count must be those create sized for, and every command must
    // index inside them; otherwise draw fails the whole batch.
    if (batch.width < render::WIDTH || batch.tiles.size() != m_tiles || batch.palettes.size() != m_palettes)
        return false;
    return std::all_of(batch.commands.begin(), batch.commands.end(),
                       [&](Command const& command) { return command.tile < m_tiles && command.palette < m_palettes; });
}

Result<void> GpuBatch::draw(SDL_Renderer* renderer, SDL_Rect rect, Batch const& batch)
{
    if (!fits(batch))
        return fail("Invalid batch command or changed atlas");
    int output_w = 0, output_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &output_w, &output_h) != 0)
        return fail(SDL_GetError());
    if (SDL_RenderFlush(renderer) != 0)
        return fail(SDL_GetError());
    {
        State const state(m_gl, m_tex_coord);
        // Disables the capabilities State saved, so settings left by SDL do not affect the tiles;
        // State turns them back on.
        for (GLenum capability : State::CAPABILITIES)
            m_gl.Disable(capability);
        m_gl.ActiveTexture(GL_TEXTURE1);
        m_gl.BindTexture(GL_TEXTURE_2D, m_palette_texture);
        m_gl.ActiveTexture(GL_TEXTURE0);
        m_gl.BindTexture(GL_TEXTURE_2D, m_atlas);
        // OpenGL counts rows from the bottom.
        m_gl.Viewport(rect.x, output_h - rect.y - rect.h, rect.w, rect.h);
        m_gl.UseProgram(m_program);
        m_gl.Uniform1i(m_atlas_uniform, 0);
        m_gl.Uniform1i(m_palettes_uniform, 1);
        // The shader divides by this width to find a palette's column, so it must match the
        // texture's width.
        m_gl.Uniform1f(m_palette_width_uniform, float(m_palettes * 16));

        double const width = batch.width;
        // The origin shifts game x, measured from a WIDTH-wide centre, into a wider frame: a frame
        // 107 wider gives an origin of 53, since the halving is done before the value becomes
        // double.
        double const origin = (batch.width - render::WIDTH) / 2;
        double const atlas_h = m_atlas_height;
        m_begin(GL_TRIANGLES);
        for (auto const& command : batch.commands) {
            double const tile_u = double(command.tile % TILES_PER_ROW) * 8;
            double const tile_v = double(command.tile / TILES_PER_ROW) * 8;
            auto corner = [&](unsigned dx, unsigned dy) {
                // A flipped tile swaps the ends of its texture span, which mirrors it with no
                // change to the vertices.
                double const u = tile_u + (command.flip.x ? 8 - dx : dx);
                double const v = tile_v + (command.flip.y ? 8 - dy : dy);
                m_tex_coord(float(u / ATLAS_WIDTH), float(v / atlas_h), float(command.palette), 1.0f);
                m_vertex(float((double(command.x) + dx + origin) / width * 2 - 1),
                         float(1 - (double(command.y) + dy) / render::HEIGHT * 2));
            };
            auto const runs = row_runs(command);
            for (unsigned i = 0; i < runs.count; ++i) {
                auto const [top, bottom] = runs.runs[i];
                // Two triangles cover rows top to bottom of the tile. Rows missing from the mask
                // fall between runs and are not drawn.
                corner(0, top);
                corner(0, bottom);
                corner(8, top);
                corner(8, top);
                corner(0, bottom);
                corner(8, bottom);
            }
        }
        m_end();
    }
    // Errors are checked once State's scope has restored SDL's GL state.
    return check_error();
}

} // namespace quillon::desktop
