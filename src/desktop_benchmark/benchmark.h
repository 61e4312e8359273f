#pragma once

// The rendering benchmark: every presentation path of the window (flat, two CRT paths, the GPU tile
// compositor) timed at four viewports in one 3840 x 2160 window on procedural art, with the GPU compositor
// checked against the CPU byte for byte, and three stage parts of a cartridge when one is given.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/result.h"
#include "desktop/tile_batch.h"
#include "json/record.h"

namespace quillon::art_pack {
class ArtPack;
}

namespace quillon::render {
class Frame;
}

namespace quillon::desktop_benchmark {

inline constexpr uint64_t MAX_SAMPLES = 10'000;
// Frames run before the recorded samples of each configuration.
inline constexpr uint32_t WARMUP = 5;

// The procedural scene at a frame width and tick: a screen of background tiles, 160 sprites over it and one
// mid-frame palette change.
desktop::Batch fixture(uint32_t width, uint64_t tick);

// Writes the generated 10x pack into "procedural-hd10" inside `folder` and loads it.
Result<std::shared_ptr<art_pack::ArtPack const>> hd_pack(std::filesystem::path const& folder);

// Milliseconds since `start`.
float ms(std::chrono::steady_clock::time_point start);

// One GPU-against-CPU check.
struct Comparison {
    uint64_t channels = 0;
    uint64_t different_channels = 0;
    uint32_t width = 0;
};
constexpr json::Shape json_shape(Comparison const&) { return { "struct Comparison" }; }
template <typename Io>
void walk(Io& io, Comparison& c)
{
    io.field("channels", c.channels);
    io.field("different_channels", c.different_channels);
    io.field("width", c.width);
}

// Composes `batch` into `frame` on the CPU and draws it with `gpu` into the window's top-left width x 224
// pixels over the backdrop, then compares the two byte for byte. A difference writes "gpu-mismatch.png" and
// "cpu-mismatch.png" into `folder` and ends with the count.
Result<Comparison> compare(SDL_Renderer* renderer, desktop::GpuBatch& gpu, desktop::Batch const& batch,
                           render::Frame& frame, std::filesystem::path const& folder);

// Runs the whole benchmark into `folder`; `command` is the program's arguments, the program path first.
Result<void> run(std::filesystem::path const& folder, uint64_t samples, std::optional<std::filesystem::path> const& rom,
                 std::vector<std::string> const& command);

} // namespace quillon::desktop_benchmark
