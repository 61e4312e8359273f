/*
 * Checks that GpuBatch draws the same pixels as the CPU path, refuses batches and shaders it
 * cannot handle, reports its upload sizes and driver, and leaves the renderer's OpenGL state
 * untouched. Each drawing case builds a Batch and creates a GpuBatch from it. It then uploads
 * palettes, draws into a rectangle, reads that rectangle back and compares it byte by byte with
 * Batch::cpu_draw on a Frame. Palettes are uploaded before draw in every use here. A GpuBatch
 * refuses later batches whose tile or palette count differs from the one it was created from.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/tile_batch.h"
#include "gl_window.h"
#include "render/frame.h"

using namespace quillon;
using desktop::Batch;
using desktop::Command;
using desktop::GpuBatch;

namespace {

// Packs an 8×8 tile at four bits per pixel, two pixels per byte with the even column in the high
// nibble, so each row takes 4 bytes. Index 0 runs along the diagonal and the rest cycle through 1
// to 15; for seed 0, pixel (1, 0) gets (1 + 0 + 0) % 15 + 1 = 2.
render::Tile ramp_tile(uint8_t seed)
{
    render::Tile tile;
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            uint8_t const index = x == y ? 0 : uint8_t((x + 3 * y + seed) % 15 + 1);
            // The OR relies on a fresh Tile having all bytes zero; byte y * 4 + x / 2 holds
            // columns x and x + 1 (x even) of row y.
            tile.bytes[y * 4 + x / 2] |= x % 2 == 0 ? uint8_t(index << 4) : index;
        }
    return tile;
}

Batch small_batch(uint32_t width, std::vector<Command> commands)
{
    Batch batch;
    batch.width = width;
    for (uint8_t seed = 0; seed < 17; ++seed)
        batch.tiles.push_back(ramp_tile(seed));
    for (unsigned p = 0; p < 3; ++p) {
        render::Palette palette;
        for (unsigned i = 0; i < 16; ++i)
            palette[i] = { uint8_t(40 * p + 13 * i), uint8_t(250 - 15 * i), uint8_t(60 + 7 * i + p) };
        batch.palettes.push_back(palette);
    }
    render::Palette changed = batch.palettes[1];
    std::reverse(changed.begin(), changed.end());
    batch.changes = { { .line = 113, .cram_line = 1, .colors = changed } };
    batch.commands = std::move(commands);
    batch.backdrop = { 17, 23, 31 };
    return batch;
}

std::vector<uint8_t> read_back(SDL_Renderer* renderer, SDL_Rect rect)
{
    // Three bytes per pixel with rows packed and no padding, matching the pitch of rect.w * 3
    // passed to the read.
    std::vector<uint8_t> rgb(size_t(rect.w) * rect.h * 3);
    // SDL_RenderReadPixels returns 0 on success; on failure the check fails but the zero-filled
    // buffer is still returned.
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGB24, rgb.data(), rect.w * 3), 0)
        << SDL_GetError();
    return rgb;
}

// Counts byte positions that differ and counts every byte one span has beyond the other as
// different; spans of 6 and 9 bytes that agree on the first 6 give 3.
size_t differing(std::span<uint8_t const> a, std::span<uint8_t const> b)
{
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += a[i] != b[i];
    return count + std::max(a.size(), b.size()) - std::min(a.size(), b.size());
}

// Clears to the backdrop, draws on the GPU into `rect` and reads it back.
std::vector<uint8_t> gpu_picture(GlWindow& gl, GpuBatch& gpu, Batch const& batch, SDL_Rect rect)
{
    // Clearing to the backdrop first makes pixels the GPU leaves unpainted match the CPU frame,
    // which shows the backdrop wherever no tile is opaque.
    SDL_SetRenderDrawColor(gl.renderer, batch.backdrop.r, batch.backdrop.g, batch.backdrop.b, 255);
    SDL_RenderClear(gl.renderer);
    auto const uploaded = gpu.upload_palettes(gl.renderer, batch);
    EXPECT_TRUE(uploaded.has_value()) << uploaded.error();
    auto const drawn = gpu.draw(gl.renderer, rect, batch);
    EXPECT_TRUE(drawn.has_value()) << drawn.error();
    return read_back(gl.renderer, rect);
}

} // namespace

TEST(GpuBatch, DrawsWhatTheCpuDraws)
{
    // The window is 440 × 300 so the largest picture fits: the last case's rect reaches x = 30 +
    // 398 = 428 and y = 61 + 224 = 285.
    GlWindow gl(440, 300);
    SKIP_WITHOUT_GL(gl);
    // Among the cases, tiles 3, 4, 16 and 5 overlap with every flip, so later commands cover
    // earlier ones except at index 0. Tile 7 at y 196 with end 200 keeps rows 196 to 199. The two
    // tile-9 commands at y 109 straddle the line-113 change: the palette 1 copy changes colour and
    // the palette 0 copy does not. In the 426-wide frame x = -53 is the left column, so tile 2 at
    // (370, 220) loses 3 columns and 4 rows.
    struct Case {
        char const* name;
        uint32_t width;
        // Where on the window the GPU draws and read_back reads; its width equals the batch width
        // so the readback lines up with the frame's rows.
        SDL_Rect rect;
        std::vector<Command> commands;
    } const cases[] = {
        { "flips, overlaps and transparency",
          320,
          { 0, 0, 320, 224 },
          { { .tile = 3, .palette = 0, .x = 10, .y = 10 },
            { .tile = 4, .palette = 2, .x = 13, .y = 12, .flip = { true, false } },
            { .tile = 16, .palette = 1, .x = 17, .y = 14, .flip = { true, true } },
            { .tile = 5, .palette = 0, .x = 20, .y = 10, .flip = { false, true } } } },
        { "a row mask and an end line",
          320,
          { 0, 0, 320, 224 },
          { { .tile = 2, .palette = 2, .x = 50, .y = 60, .flip = { true, true }, .rows = 0b1011'0101 },
            { .tile = 7, .palette = 0, .x = 90, .y = 196, .end = 200 },
            { .tile = 8, .palette = 1, .x = 100, .y = 194, .rows = 0b1101'1011, .end = 200 } } },
        { "a palette change at line 113 under a tile across it",
          320,
          { 0, 0, 320, 224 },
          { { .tile = 9, .palette = 1, .x = 200, .y = 109 }, { .tile = 9, .palette = 0, .x = 208, .y = 109 } } },
        { "tiles over every edge of a wide frame",
          426,
          { 0, 0, 426, 224 },
          { { .tile = 1, .palette = 0, .x = -53, .y = -4 },
            { .tile = 2, .palette = 1, .x = 370, .y = 220 },
            { .tile = 11, .palette = 2, .x = 150, .y = 100, .rows = 0b0011'1100 } } },
        { "a picture away from the window's corner",
          398,
          { 30, 61, 398, 224 },
          { { .tile = 12, .palette = 2, .x = -39, .y = 0 }, { .tile = 13, .palette = 1, .x = 351, .y = 216 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh GpuBatch per case, since one created for another batch would refuse a different
        // tile count, as the refusal test shows.
        Batch const batch = small_batch(c.width, c.commands);
        auto gpu = GpuBatch::create(gl.renderer, batch);
        ASSERT_TRUE(gpu.has_value()) << gpu.error();
        render::Frame frame(c.width);
        // cpu_draw paints the backdrop itself, so the frame needs no separate clear.
        batch.cpu_draw(frame);
        // Any differing byte or length fails the case: the readback holds rect.w × rect.h × 3
        // bytes and must equal the frame's RGB exactly.
        EXPECT_EQ(differing(gpu_picture(gl, **gpu, batch, c.rect), frame.rgb()), 0u);
    }
}

TEST(GpuBatch, RefusesWhatItCannotDraw)
{
    GlWindow gl(320, 224);
    SKIP_WITHOUT_GL(gl);
    // One command using the last tile and the last palette, both valid, so each change below
    // pushes exactly one thing out of range.
    Batch const good = small_batch(320, { { .tile = 16, .palette = 2 } });
    auto gpu = GpuBatch::create(gl.renderer, good);
    ASSERT_TRUE(gpu.has_value()) << gpu.error();

    Batch no_palettes = good;
    no_palettes.palettes.clear();
    // An empty palette list is refused at creation with the texture-limits message rather than
    // being left for draw to find.
    auto refused = GpuBatch::create(gl.renderer, no_palettes);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Batch exceeds texture limits");

    // Keeps the real vertex stage and gives a fragment stage that cannot compile; only the "CRT
    // shader: " prefix of the error is checked.
    desktop::TileShaders const broken { desktop::TILE_SHADERS.vertex, "#version 120\nvoid main() { oops }\n" };
    auto unbuilt = GpuBatch::create(gl.renderer, good, broken);
    ASSERT_FALSE(unbuilt.has_value());
    EXPECT_TRUE(unbuilt.error().starts_with("CRT shader: ")) << unbuilt.error();

    struct Case {
        char const* name;
        std::function<void(Batch&)> change;
    } const draws[] = {
        { "a tile index equal to the tile count", [](Batch& b) { b.commands[0].tile = 17; } },
        { "a palette index equal to the palette count", [](Batch& b) { b.commands[0].palette = 3; } },
        { "another tile count", [](Batch& b) { b.tiles.pop_back(); } },
        { "a width below 320", [](Batch& b) { b.width = 319; } },
    };
    // Each change is made on a fresh copy of good, so exactly one thing is wrong per draw. Tile
    // index 17 and palette index 3 are one past the last valid entries, and all four cases get the
    // same message.
    for (auto const& c : draws) {
        Batch batch = good;
        c.change(batch);
        // Drawn with the GpuBatch created from good, so a batch with 16 tiles counts as a changed
        // atlas.
        auto const drawn = (*gpu)->draw(gl.renderer, { 0, 0, 320, 224 }, batch);
        ASSERT_FALSE(drawn.has_value()) << c.name;
        EXPECT_EQ(drawn.error(), "Invalid batch command or changed atlas") << c.name;
    }
    // Uploading 2 palettes to a GpuBatch built for 3 fails with its own message.
    Batch fewer = good;
    fewer.palettes.pop_back();
    auto const uploaded = (*gpu)->upload_palettes(gl.renderer, fewer);
    ASSERT_FALSE(uploaded.has_value());
    EXPECT_EQ(uploaded.error(), "Palette atlas dimensions changed");
}

TEST(GpuBatch, NeedsTheOpenGlRenderer)
{
    // Asks SDL for its software render driver, so no desktop OpenGL context backs the renderer and
    // create must refuse.
    GlWindow gl(320, 224, "software");
    SKIP_WITHOUT_GL(gl);
    auto gpu = GpuBatch::create(gl.renderer, small_batch(320, {}));
    ASSERT_FALSE(gpu.has_value());
    EXPECT_EQ(gpu.error(), "Tile batching requires desktop OpenGL");
}

TEST(GpuBatch, ReportsItsDriverAndUploadSizes)
{
    GlWindow gl(320, 224);
    SKIP_WITHOUT_GL(gl);
    // One command with the other fields defaulted; the sizes checked below come from 17 tiles, 3
    // palettes and 224 lines.
    Batch const batch = small_batch(320, { { .tile = 0 } });
    auto gpu = GpuBatch::create(gl.renderer, batch);
    ASSERT_TRUE(gpu.has_value()) << gpu.error();
    // 17 tiles take two bands of the atlas.
    EXPECT_EQ((*gpu)->atlas_upload_bytes(), 128u * 16);
    // Three palettes of 16 colours for each of 224 lines at 3 bytes each: 3 × 16 × 224 × 3 =
    // 32,256 bytes. The atlas figure 128 × 16 = 2,048 matches atlas_height(17) = 16 rows.
    EXPECT_EQ((*gpu)->palette_upload_bytes(), 3u * 16 * 224 * 3);
    auto const transfer = (*gpu)->upload_palettes(gl.renderer, batch);
    ASSERT_TRUE(transfer.has_value()) << transfer.error();
    // A palette upload reports the full table size, so its byte count equals palette_upload_bytes.
    EXPECT_EQ(transfer->bytes, (*gpu)->palette_upload_bytes());
    auto functions = desktop::GlFunctions::load();
    ASSERT_TRUE(functions.has_value()) << functions.error();
    // glGetString returns a NUL-terminated unsigned char string owned by the driver; it is copied
    // so the three can be joined with " / ".
    auto text = [&](GLenum name) { return std::string(reinterpret_cast<char const*>(functions->GetString(name))); };
    EXPECT_EQ((*gpu)->description(), text(GL_VENDOR) + " / " + text(GL_RENDERER) + " / " + text(GL_VERSION));
}

namespace {

// Everything the compositor promises to leave as it found it.
struct GlState {
    // viewport holds x, y, width and height. active is the selected texture unit, and texture0 and
    // texture1 are the 2D bindings on units 0 and 1.
    GLint program, viewport[4], active, texture0, texture1, alignment, row_length, skip_rows, skip_pixels, buffer;
    // One flag per entry of State::CAPABILITIES; read loops over exactly five, so this size and
    // that loop must agree.
    GLboolean enabled[5];
    // The current texture coordinate of unit 0, which is where the test sets it.
    GLfloat coord[4];

    static GlState read(desktop::GlFunctions const& gl)
    {
        // Value-initialised so any field a query leaves unwritten compares as zero.
        GlState s {};
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        gl.GetIntegerv(GL_VIEWPORT, s.viewport);
        gl.GetIntegerv(GL_ACTIVE_TEXTURE, &s.active);
        // Bindings are per texture unit, so read switches to unit 1 and then to unit 0 to query
        // each. It then restores the saved unit so the reading itself changes nothing that is
        // compared.
        gl.ActiveTexture(GL_TEXTURE1);
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture1);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture0);
        // Queried while unit 0 is active, because the current texture coordinate is kept per unit.
        gl.GetFloatv(GL_CURRENT_TEXTURE_COORDS, s.coord);
        gl.ActiveTexture(GLenum(s.active));
        gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &s.alignment);
        gl.GetIntegerv(GL_UNPACK_ROW_LENGTH, &s.row_length);
        gl.GetIntegerv(GL_UNPACK_SKIP_ROWS, &s.skip_rows);
        gl.GetIntegerv(GL_UNPACK_SKIP_PIXELS, &s.skip_pixels);
        // A bound pixel unpack buffer turns the data pointer of texture uploads into an offset
        // into that buffer, so this binding must come back unchanged.
        gl.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.buffer);
        for (size_t i = 0; i < 5; ++i)
            s.enabled[i] = gl.IsEnabled(desktop::State::CAPABILITIES[i]);
        return s;
    }
};

// Compares field by field under a trace naming the step just taken, so a failure shows whether
// building, uploading or drawing disturbed which piece.
void expect_same(GlState const& a, GlState const& b, char const* after)
{
    SCOPED_TRACE(after);
    EXPECT_EQ(a.program, b.program);
    // C arrays are compared by content with std::equal; == on them would compare addresses.
    EXPECT_TRUE(std::equal(a.viewport, a.viewport + 4, b.viewport));
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.texture0, b.texture0);
    EXPECT_EQ(a.texture1, b.texture1);
    EXPECT_EQ(a.alignment, b.alignment);
    EXPECT_EQ(a.row_length, b.row_length);
    EXPECT_EQ(a.skip_rows, b.skip_rows);
    EXPECT_EQ(a.skip_pixels, b.skip_pixels);
    EXPECT_EQ(a.buffer, b.buffer);
    EXPECT_TRUE(std::equal(a.enabled, a.enabled + 5, b.enabled));
    EXPECT_TRUE(std::equal(a.coord, a.coord + 4, b.coord));
}

} // namespace

TEST(GpuBatch, LeavesTheRenderersStateAsItFoundIt)
{
    GlWindow gl(320, 224);
    SKIP_WITHOUT_GL(gl);
    // Flushes SDL's queued render commands first, so SDL does not submit them with its own state
    // in the middle of what the test sets and reads.
    SDL_RenderFlush(gl.renderer);
    auto functions = desktop::GlFunctions::load();
    ASSERT_TRUE(functions.has_value()) << functions.error();
    auto const& f = *functions;
    // These entry points are loaded by name, and the ASSERT requires all three to load before any
    // is called.
    void(APIENTRY * tex_coord)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(APIENTRY * gen_buffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY * buffer_data)(GLenum, GLsizeiptr, void const*, GLenum) = nullptr;
    ASSERT_TRUE(desktop::load_entry(tex_coord, "glTexCoord4f") && desktop::load_entry(gen_buffers, "glGenBuffers")
                && desktop::load_entry(buffer_data, "glBufferData"));

    // A state unlike the compositor's own in every piece.
    auto program = desktop::compile_sources(f, desktop::TILE_SHADERS.vertex, desktop::TILE_SHADERS.fragment);
    ASSERT_TRUE(program.has_value()) << program.error();
    GLuint textures[2] = {};
    f.GenTextures(2, textures);
    GLuint buffer = 0;
    // A real 64-byte buffer is bound as the pixel unpack source, so an upload made under this
    // binding would read from it and a binding left changed would show.
    gen_buffers(1, &buffer);
    f.BindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    buffer_data(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
    f.UseProgram(*program);
    f.Viewport(3, 5, 101, 77);
    f.ActiveTexture(GL_TEXTURE0);
    f.BindTexture(GL_TEXTURE_2D, textures[0]);
    // Set while unit 0 is active, matching where GlState::read queries it.
    tex_coord(0.25f, 0.5f, 0.75f, 0.125f);
    f.ActiveTexture(GL_TEXTURE1);
    f.BindTexture(GL_TEXTURE_2D, textures[1]);
    f.Enable(GL_BLEND);
    f.Enable(GL_SCISSOR_TEST);
    f.Enable(GL_CULL_FACE);
    // Three capabilities are enabled and two disabled, so forcing either value would be caught.
    f.Disable(GL_DEPTH_TEST);
    f.Disable(GL_DITHER);
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 8);
    // OpenGL's defaults are alignment 4 and zero for row length and both skips, so 8, 509, 3 and 7
    // differ from each default.
    f.PixelStorei(GL_UNPACK_ROW_LENGTH, 509);
    f.PixelStorei(GL_UNPACK_SKIP_ROWS, 3);
    f.PixelStorei(GL_UNPACK_SKIP_PIXELS, 7);
    // A clear error flag here means the GL_NO_ERROR check after drawing reflects only GpuBatch's
    // calls.
    ASSERT_EQ(f.GetError(), GLenum(GL_NO_ERROR));
    // Taken after all setup and before GpuBatch runs; each of the three steps is compared against
    // this one snapshot.
    GlState const before = GlState::read(f);

    // Mask 0b0101'0101 keeps rows 0, 2, 4 and 6, four separate row runs.
    Batch const batch = small_batch(320, { { .tile = 1, .palette = 1, .rows = 0b0101'0101 } });
    auto gpu = GpuBatch::create(gl.renderer, batch);
    ASSERT_TRUE(gpu.has_value()) << gpu.error();
    expect_same(before, GlState::read(f), "building");
    auto const uploaded = (*gpu)->upload_palettes(gl.renderer, batch);
    ASSERT_TRUE(uploaded.has_value()) << uploaded.error();
    expect_same(before, GlState::read(f), "uploading the palettes");
    auto const drawn = (*gpu)->draw(gl.renderer, { 0, 0, 320, 224 }, batch);
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    expect_same(before, GlState::read(f), "drawing");
    EXPECT_EQ(f.GetError(), GLenum(GL_NO_ERROR));

    // Unbinds the program before deleting it, since OpenGL only flags a program still in use for
    // deletion.
    f.UseProgram(0);
    f.DeleteProgram(*program);
    f.DeleteTextures(2, textures);
}
