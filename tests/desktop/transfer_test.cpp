/*
 * Checks Buffers::upload and draw on a 320 × 224 flat texture, with the CRT slot holding either an
 * error string or a working Crt. When the slot holds an error, draw falls back to the flat picture
 * and returns an empty inner result. With a working Crt, an upload made while crt is set goes to
 * the CRT and leaves the flat texture as it was.
 */
#include <gtest/gtest.h>

#include "desktop/transfer.h"
#include "gl_window.h"
#include "render/frame.h"

using namespace quillon;
using namespace quillon::desktop;

namespace {

// Widescreen off and aspect 0; each test sets crt and scanlines on top.
settings::Settings flat_native()
{
    settings::Settings s;
    s.widescreen = false;
    s.aspect = 0;
    return s;
}

SDL_Texture* flat_texture(SDL_Renderer* renderer)
{
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, 320, 224);
}

} // namespace

TEST(Transfer, FlatPathGreysAndDarkensLinesWhenTheCrtIsUnavailable)
{
    GlWindow gl(320, 224);
    SKIP_WITHOUT_GL(gl);
    SDL_Texture* texture = flat_texture(gl.renderer);
    ASSERT_NE(texture, nullptr);
    render::Frame frame(320);
    frame.clear(render::Color { 200, 200, 200 });
    auto s = flat_native();
    s.crt = true;
    s.scanlines = 50;
    // A CrtSlot holding a string instead of a Crt; draw must still succeed with it.
    CrtSlot crt = std::string("CRT requires the desktop OpenGL renderer.");
    Buffers buffers;
    auto transfer = buffers.upload(gl.renderer, texture, crt, frame, s, false);
    ASSERT_TRUE(transfer.has_value()) << transfer.error();
    // 320 × 224 × 3 = 215,040 bytes, one RGB24 frame.
    EXPECT_EQ(transfer->bytes, 215'040u);
    auto fallback = draw(gl.renderer, texture, crt, frame, s, false, buffers);
    ASSERT_TRUE(fallback.has_value()) << fallback.error();
    // The outer result is success and the inner value empty, marking the fallback rather than an
    // error.
    EXPECT_FALSE(fallback->has_value());
    auto even = gl.pixel(10, 50), odd = gl.pixel(10, 51);
    EXPECT_EQ(even.r, 120);
    EXPECT_EQ(even.b, 120);
    EXPECT_EQ(odd.g, 60);
    SDL_DestroyTexture(texture);
}

TEST(Transfer, TheCrtPathLeavesTheFlatTextureAlone)
{
    GlWindow gl(320, 224);
    SKIP_WITHOUT_GL(gl);
    SDL_Texture* texture = flat_texture(gl.renderer);
    ASSERT_NE(texture, nullptr);
    auto pass = Crt::create(gl.renderer);
    ASSERT_TRUE(pass.has_value()) << pass.error();
    CrtSlot crt = std::move(*pass);
    Buffers buffers;
    auto s = flat_native();

    render::Frame frame(320);
    frame.clear(render::Color { 0, 0, 255 });
    // With crt still off, the blue frame goes into the flat texture.
    ASSERT_TRUE(buffers.upload(gl.renderer, texture, crt, frame, s, true).has_value()); // flat: blue

    s.crt = true;
    frame.clear(render::Color { 255, 0, 0 });
    auto transfer = buffers.upload(gl.renderer, texture, crt, frame, s, true);
    ASSERT_TRUE(transfer.has_value());
    EXPECT_EQ(transfer->bytes, 215'040u);

    // The flat texture still holds the blue frame.
    s.crt = false;
    ASSERT_TRUE(draw(gl.renderer, texture, crt, frame, s, true, buffers).has_value());
    EXPECT_EQ(gl.pixel(160, 112).b, 255);
    EXPECT_EQ(gl.pixel(160, 112).r, 0);
    // The CRT shows the red one.
    s.crt = true;
    SDL_RenderClear(gl.renderer);
    // Cleared first so a leftover blue picture cannot pass the red check.
    ASSERT_TRUE(draw(gl.renderer, texture, crt, frame, s, true, buffers).has_value());
    EXPECT_GT(gl.pixel(160, 112).r, 100);
    EXPECT_EQ(gl.pixel(160, 112).b, 0);
    // The slot still holds a live Crt after both paths have run.
    EXPECT_NE(live_crt(crt), nullptr);
    SDL_DestroyTexture(texture);
}
