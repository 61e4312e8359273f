/*
 * Checks desktop_benchmark::compare, which draws a fixture batch through a GpuBatch and through
 * the CPU into frame, then counts differing RGB channels. It writes both pictures as PNGs into the
 * folder only when they differ. The first test expects zero differences and an empty folder at
 * three widths. The second compiles a fragment stage shifted by one palette entry, then checks the
 * error text against the saved images.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../desktop/gl_window.h"
#include "art_pack/source.h"
#include "desktop_benchmark/benchmark.h"
#include "render/frame.h"

using namespace quillon;
using desktop::GpuBatch;
using desktop_benchmark::compare;
using desktop_benchmark::fixture;

namespace {

std::filesystem::path fresh_folder(char const* name)
{
    // Removing and recreating the folder clears PNGs left by an earlier run, which would break the
    // is_empty check or be read as this run's output.
    auto const folder = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The compositor's fragment stage picking the next colour of the palette.
std::string off_by_one()
{
    std::string fragment = desktop::TILE_SHADERS.fragment;
    std::string const index = "index + 0.5";
    // If the text is absent, at is npos: the EXPECT fails and replace throws std::out_of_range.
    auto const at = fragment.find(index);
    EXPECT_NE(at, std::string::npos);
    // Each colour lookup moves one palette entry up, and mod 16 wraps 15 to 0.
    return fragment.replace(at, index.size(), "mod(index + 1.0, 16.0) + 0.5");
}

} // namespace

TEST(BenchmarkCompare, GpuMatchesCpuOnTheFixture)
{
    GlWindow gl(426, 224);
    SKIP_WITHOUT_GL(gl);
    auto const folder = fresh_folder("quillon-benchmark-compare");
    for (uint32_t width : { 320u, 398u, 426u }) {
        auto const batch = fixture(width, 0);
        auto gpu = GpuBatch::create(gl.renderer, batch);
        ASSERT_TRUE(gpu.has_value()) << gpu.error();
        render::Frame frame(width);
        auto const comparison = compare(gl.renderer, **gpu, batch, frame, folder);
        ASSERT_TRUE(comparison.has_value()) << comparison.error();
        EXPECT_EQ(comparison->width, width);
        // Three channels per pixel over 224 lines; at width 398 that is 267,456.
        EXPECT_EQ(comparison->channels, uint64_t(width) * 224 * 3);
        EXPECT_EQ(comparison->different_channels, 0u);
    }
    // No PNGs are written when every width matches.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(BenchmarkCompare, APlantedShaderFaultIsCaughtWithBothPictures)
{
    GlWindow gl(320, 224);
    SKIP_WITHOUT_GL(gl);
    auto const folder = fresh_folder("quillon-benchmark-mismatch");
    auto const batch = fixture(320, 0);
    auto const fragment = off_by_one();
    auto gpu = GpuBatch::create(gl.renderer, batch, { desktop::TILE_SHADERS.vertex, fragment.c_str() });
    ASSERT_TRUE(gpu.has_value()) << gpu.error();
    render::Frame frame(320);
    auto const comparison = compare(gl.renderer, **gpu, batch, frame, folder);
    ASSERT_FALSE(comparison.has_value());
    EXPECT_TRUE(comparison.error().starts_with("GPU batch differs from CPU at width 320: ")) << comparison.error();
    EXPECT_TRUE(comparison.error().ends_with(" channels")) << comparison.error();

    auto const cpu = art_pack::decode_png_rgba(folder / "cpu-mismatch.png");
    auto const drawn = art_pack::decode_png_rgba(folder / "gpu-mismatch.png");
    ASSERT_TRUE(cpu.has_value()) << cpu.error();
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    EXPECT_EQ(cpu->width, 320u);
    EXPECT_EQ(cpu->height, 224u);
    EXPECT_EQ(drawn->width, 320u);
    // compare drew the CPU picture into frame, and cpu-mismatch.png must hold exactly that
    // picture.
    auto const rgb = frame.rgb();
    size_t same_as_cpu = 0, differing = 0;
    for (size_t i = 0; i < cpu->pixels.size(); ++i) {
        // Only the first three channels of each RGBA pixel are compared; alpha is ignored.
        same_as_cpu += cpu->pixels[i][0] == rgb[i * 3] && cpu->pixels[i][1] == rgb[i * 3 + 1]
            && cpu->pixels[i][2] == rgb[i * 3 + 2];
        for (size_t c = 0; c < 3; ++c)
            differing += cpu->pixels[i][c] != drawn->pixels[i][c];
    }
    EXPECT_EQ(same_as_cpu, cpu->pixels.size());
    // The count in the error must equal the channel differences between the two saved PNGs.
    EXPECT_EQ(comparison.error(), fmt::format("GPU batch differs from CPU at width 320: {} channels", differing));
}
