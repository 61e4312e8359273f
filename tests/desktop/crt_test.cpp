/*
 * Draws through the CRT pass into a real OpenGL window and reads pixels back, skipping when no GL
 * window is available. Crt::create needs SDL's OpenGL renderer. upload takes an RGB frame with its
 * size, and draw takes the target rectangle, the frame width, a curvature and one more setting.
 * Besides the picture, the cases check that upload and draw leave the GL state SDL relies on as it
 * was, so SDL's own drawing still works afterwards.
 */
#include <vector>

#include <gtest/gtest.h>

#include "desktop/crt.h"
#include "gl_window.h"

using namespace quillon::desktop;

namespace {

// Makes w*h pixels of one colour, three bytes each, in row order.
std::vector<uint8_t> filled(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < size_t(w) * h; ++i)
        rgb.insert(rgb.end(), { r, g, b });
    return rgb;
}

// Red top-left, green top-right, blue bottom-left, white bottom-right.
std::vector<uint8_t> quarters(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            bool right = x >= w / 2, bottom = y >= h / 2;
            if (!right && !bottom)
                rgb.insert(rgb.end(), { 255, 0, 0 });
            else if (right && !bottom)
                rgb.insert(rgb.end(), { 0, 255, 0 });
            else if (!right)
                rgb.insert(rgb.end(), { 0, 0, 255 });
            else
                rgb.insert(rgb.end(), { 255, 255, 255 });
        }
    return rgb;
}

} // namespace

TEST(Crt, RedFrameAtTheCorner)
{
    GlWindow gl(398, 224);
    SKIP_WITHOUT_GL(gl);
    auto crt = Crt::create(gl.renderer);
    ASSERT_TRUE(crt.has_value()) << crt.error();
    ASSERT_TRUE((*crt)->upload(gl.renderer, filled(398, 224, 255, 0, 0), 398, 224).has_value());
    SDL_SetRenderDrawColor(gl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(gl.renderer);
    ASSERT_TRUE((*crt)->draw(gl.renderer, { 0, 0, 398, 224 }, 398, 0, 0).has_value());
    auto p = gl.pixel(100, 100);
    // Red is only required above 100 because the pass may dim it, but green and blue must be
    // exactly 0.
    EXPECT_GT(p.r, 100);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
}

TEST(Crt, QuartersAtEveryCurvature)
{
    GlWindow gl(400, 300);
    SKIP_WITHOUT_GL(gl);
    auto crt = Crt::create(gl.renderer);
    ASSERT_TRUE(crt.has_value()) << crt.error();
    auto picture = quarters(320, 224);
    for (uint8_t curvature : { 0, 25, 100 }) {
        // Uploading the picture, then a 24x24 grey frame, then the picture again means a size
        // change must leave only the last frame. Any grey left over would show as non-zero
        // channels in the checks below.
        ASSERT_TRUE((*crt)->upload(gl.renderer, picture, 320, 224).has_value());
        ASSERT_TRUE((*crt)->upload(gl.renderer, filled(24, 24, 9, 9, 9), 24, 24).has_value());
        ASSERT_TRUE((*crt)->upload(gl.renderer, picture, 320, 224).has_value());
        SDL_SetRenderDrawColor(gl.renderer, 0, 0, 0, 255);
        SDL_RenderClear(gl.renderer);
        // At (40, 38) the 320x224 picture spans x 40-359 and y 38-261. The samples at (120, 95),
        // (280, 95) and (120, 205) map to frame points (80, 57), (240, 57) and (80, 167), one in
        // each coloured quarter.
        ASSERT_TRUE((*crt)->draw(gl.renderer, { 40, 38, 320, 224 }, 320, curvature, 35).has_value());
        auto outside = gl.pixel(10, 10);
        auto corner = gl.pixel(40, 38);
        auto red = gl.pixel(120, 95), green = gl.pixel(280, 95), blue = gl.pixel(120, 205);
        EXPECT_EQ(outside.r + outside.g + outside.b, 0) << int(curvature);
        // The exact corner pixel must be black at every curvature, 0 included.
        EXPECT_EQ(corner.r + corner.g + corner.b, 0) << int(curvature);
        EXPECT_GT(red.r, 150) << int(curvature);
        EXPECT_EQ(red.g + red.b, 0) << int(curvature);
        EXPECT_GT(green.g, 150) << int(curvature);
        EXPECT_EQ(green.r + green.b, 0) << int(curvature);
        EXPECT_GT(blue.b, 150) << int(curvature);
        EXPECT_EQ(blue.r + blue.g, 0) << int(curvature);
    }
}

TEST(Crt, UploadRestoresThePixelStore)
{
    GlWindow gl(64, 64);
    SKIP_WITHOUT_GL(gl);
    auto crt = Crt::create(gl.renderer);
    ASSERT_TRUE(crt.has_value()) << crt.error();
    auto functions = GlFunctions::load();
    ASSERT_TRUE(functions.has_value());
    auto& f = *functions;
    // These three buffer calls are fetched straight through SDL_GL_GetProcAddress.
    auto gen_buffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(SDL_GL_GetProcAddress("glGenBuffers"));
    auto buffer_data = reinterpret_cast<PFNGLBUFFERDATAPROC>(SDL_GL_GetProcAddress("glBufferData"));
    auto delete_buffers = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteBuffers"));
    ASSERT_TRUE(gen_buffers && buffer_data && delete_buffers);
    // SDL batches its draw commands. Flushing runs them before the state is changed behind SDL's
    // back.
    SDL_RenderFlush(gl.renderer);
    GLuint buffer = 0;
    gen_buffers(1, &buffer);
    // While a pixel unpack buffer is bound, GL texture uploads read from that buffer, and the odd
    // row length, skips and alignment below would mis-stride a tightly packed frame. So the blue
    // frame drawing correctly means upload set its own values.
    f.BindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    buffer_data(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STREAM_DRAW);
    f.PixelStorei(GL_UNPACK_ROW_LENGTH, 509);
    f.PixelStorei(GL_UNPACK_SKIP_PIXELS, 7);
    f.PixelStorei(GL_UNPACK_SKIP_ROWS, 3);
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 8);

    ASSERT_TRUE((*crt)->upload(gl.renderer, filled(64, 64, 0, 0, 255), 64, 64).has_value());
    GLint value = 0;
    f.GetIntegerv(GL_UNPACK_ROW_LENGTH, &value);
    EXPECT_EQ(value, 509);
    f.GetIntegerv(GL_UNPACK_SKIP_PIXELS, &value);
    EXPECT_EQ(value, 7);
    f.GetIntegerv(GL_UNPACK_SKIP_ROWS, &value);
    EXPECT_EQ(value, 3);
    f.GetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 8);
    f.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(buffer));
    // Put SDL's state back before SDL draws again.
    f.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    delete_buffers(1, &buffer);
    f.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    f.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 4);

    SDL_RenderClear(gl.renderer);
    ASSERT_TRUE((*crt)->draw(gl.renderer, { 0, 0, 64, 64 }, 64, 0, 0).has_value());
    auto p = gl.pixel(32, 32);
    EXPECT_GT(p.b, 100);
    EXPECT_EQ(p.r + p.g, 0);
}

TEST(Crt, Failures)
{
    GlWindow gl(64, 64);
    SKIP_WITHOUT_GL(gl);
    auto crt = Crt::create(gl.renderer);
    ASSERT_TRUE(crt.has_value()) << crt.error();
    // Three bytes cannot hold a 398x224 RGB frame, so the size check rejects it; a 0x0 frame is
    // rejected as well.
    auto bad = (*crt)->upload(gl.renderer, std::vector<uint8_t>(3), 398, 224);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "Invalid CRT RGB frame dimensions");
    EXPECT_FALSE((*crt)->upload(gl.renderer, {}, 0, 0).has_value());

    auto functions = GlFunctions::load();
    ASSERT_TRUE(functions.has_value());
    SDL_RenderFlush(gl.renderer);
    // A fragment shader that does not compile fails with the "CRT shader: " prefix. GetError
    // afterwards must be GL_NO_ERROR, so the failure path leaves no pending GL error.
    auto broken = compile_sources(*functions, "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n",
                                  "#version 120\nvoid main() { this is not glsl }\n");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().rfind("CRT shader: ", 0), 0u) << broken.error();
    EXPECT_EQ(functions->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Crt, SdlDrawsCorrectlyAfterAPass)
{
    GlWindow gl(200, 100);
    SKIP_WITHOUT_GL(gl);
    auto crt = Crt::create(gl.renderer);
    ASSERT_TRUE(crt.has_value()) << crt.error();
    ASSERT_TRUE((*crt)->upload(gl.renderer, filled(32, 32, 255, 0, 0), 32, 32).has_value());
    ASSERT_TRUE((*crt)->draw(gl.renderer, { 0, 0, 100, 100 }, 32, 25, 50).has_value());

    // After a CRT pass, an SDL texture copy and SDL geometry must still give exact colours: green
    // 200 on the right half and a blue triangle near the top-left.
    SDL_Texture* texture = SDL_CreateTexture(gl.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, 2, 2);
    ASSERT_NE(texture, nullptr);
    uint8_t green[12] = { 0, 200, 0, 0, 200, 0, 0, 200, 0, 0, 200, 0 };
    ASSERT_EQ(SDL_UpdateTexture(texture, nullptr, green, 6), 0);
    SDL_Rect right { 100, 0, 100, 100 };
    ASSERT_EQ(SDL_RenderCopy(gl.renderer, texture, nullptr, &right), 0);
    SDL_Vertex triangle[3] = {
        { { 0, 0 }, { 0, 0, 255, 255 }, { 0, 0 } },
        { { 40, 0 }, { 0, 0, 255, 255 }, { 0, 0 } },
        { { 0, 40 }, { 0, 0, 255, 255 }, { 0, 0 } },
    };
    ASSERT_EQ(SDL_RenderGeometry(gl.renderer, nullptr, triangle, 3, nullptr, 0), 0);
    auto copied = gl.pixel(150, 50);
    EXPECT_EQ(copied.r, 0);
    EXPECT_EQ(copied.g, 200);
    EXPECT_EQ(copied.b, 0);
    auto drawn = gl.pixel(5, 5);
    EXPECT_EQ(drawn.b, 255);
    SDL_DestroyTexture(texture);
    auto functions = GlFunctions::load();
    ASSERT_TRUE(functions.has_value());
    EXPECT_EQ(functions->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Crt, NeedsTheOpenGlRenderer)
{
    // The "software" renderer has no GL context, so create refuses it with the message below.
    GlWindow gl(64, 64, "software");
    SKIP_WITHOUT_GL(gl);
    auto crt = Crt::create(gl.renderer);
    ASSERT_FALSE(crt.has_value());
    EXPECT_EQ(crt.error(), "CRT requires the desktop OpenGL renderer.");
}
