#pragma once

// The headless loop: runs a scene for a fixed number of ticks without a window, writing traces, frame dumps and
// sound samples as asked.

#include "core/result.h"
#include "input/input.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::loop {
class TickSound;
}

namespace quillon::entry {

class Scene;
class TraceWriter;

struct HeadlessRun {
    std::optional<uint64_t> frames;
    // The input script: one input a tick, then no buttons once it runs out.
    std::optional<std::span<input::Input const>> tape;
    bool assets = false;
    // Sound demo (sound without play): B sounds an effect; with `scripted` it plays the sound-demo pattern.
    bool sound_demo = false;
    bool scripted = false;
    std::optional<std::filesystem::path> dump_frames;
    TraceWriter* trace = nullptr;
    // Collects every rendered tick of sound when set.
    std::vector<int16_t>* wav_samples = nullptr;
};

// Ticks a run makes: --frames, else the tape's length, else 1 for the viewer, else 600.
uint64_t headless_ticks(HeadlessRun const& run);

// Runs every tick (the scene's quit request does not stop it), then draws the final frame; returns the ticks run.
Result<uint64_t> run_headless(HeadlessRun const& run, Scene& scene, render::Frame& frame, loop::TickSound* soundtrack);

// "{path}: {system error}".
std::string path_error(std::filesystem::path const& path, std::error_code error);

// Writes the frame as a PPM file: a file that cannot be created gives path_error, a failed write the
// system's error text alone.
Result<void> write_frame_file(render::Frame& frame, std::filesystem::path const& path);

} // namespace quillon::entry
